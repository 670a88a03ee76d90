/*
 * Walks block text forward once, ending each line at the nearer of two remembered line-end
 * positions.
 */
#include "data/TVLineCursorUnit.h"

#include <algorithm>
#include <cstring>

TVLineCursor::TVLineCursor(std::string_view bytes) {
  const std::string_view input = bytes.substr(0, bytes.find('\0'));
  pos_ = input.data();
  end_ = input.data() + input.size();
}

const char* TVLineCursor::NextOf(char byte, const char*& cached, const char* from) const {
  // In text with LF alone, the first CR search stores end_; without that, each line would scan the
  // whole rest again.
  if (cached == nullptr || cached < from) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
    cached = found ? static_cast<const char*>(found) : end_;
  }
  return cached;
}

bool TVLineCursor::Next(std::string_view& line) {
  if (pos_ == end_) return false;
  const char* line_end = std::min(NextOf('\r', next_cr_, pos_), NextOf('\n', next_lf_, pos_));
  line = std::string_view(pos_, static_cast<std::size_t>(line_end - pos_));
  // For "a\r\nb" pos_ moves from 0 to 3.
  if (line_end != end_)
    line_end += (*line_end == '\r' && line_end + 1 != end_ && line_end[1] == '\n') ? 2 : 1;
  pos_ = line_end;
  return true;
}
