#include "data/TVLineCursorUnit.h"

#include <algorithm>
#include <cstring>

TVLineCursor::TVLineCursor(std::string_view bytes) {
  const std::string_view input = bytes.substr(0, bytes.find('\0'));
  pos_ = input.data();
  end_ = input.data() + input.size();
}

const char* TVLineCursor::NextOf(char byte, const char*& cached, const char* from) const {
  if (cached == nullptr || cached < from) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
    cached = found ? static_cast<const char*>(found) : end_;
  }
  return cached;
}

bool TVLineCursor::Next(std::string_view& line) {
  if (pos_ == end_) return false;
  const char* lineEnd = std::min(NextOf('\r', nextCr_, pos_), NextOf('\n', nextLf_, pos_));
  line = std::string_view(pos_, static_cast<std::size_t>(lineEnd - pos_));
  if (lineEnd != end_) lineEnd += (*lineEnd == '\r' && lineEnd + 1 != end_ && lineEnd[1] == '\n') ? 2 : 1;
  pos_ = lineEnd;
  return true;
}
