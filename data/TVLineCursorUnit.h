// TVLineCursor: hands out the lines of block text one by one, without copying. CR, LF and CR LF
// each end a line (LF CR is two line ends); a zero byte ends the input; a line end at the very end
// adds no empty line.
#pragma once

#include <string_view>

class TVLineCursor {
 public:
  explicit TVLineCursor(std::string_view bytes);

  // The next line, or false at the end of the input.
  bool Next(std::string_view& line);

 private:
  // The next CR and LF at or after `from`, searched again only once passed (end_ when none).
  const char* NextOf(char byte, const char*& cached, const char* from) const;

  const char* pos_;
  const char* end_;
  const char* next_cr_ = nullptr;
  const char* next_lf_ = nullptr;
};
