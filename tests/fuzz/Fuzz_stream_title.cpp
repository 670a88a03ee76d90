// An ICY metadata text of any bytes (as the demuxer hands it over, up to its first NUL): the title
// is a part of the text, or there is none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "playback/StreamTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string meta(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> title = StreamTitleOf(meta.c_str());
  if (!title) {
    if (std::strstr(meta.c_str(), "StreamTitle=")) __builtin_trap();
    return 0;
  }
  if (!title->empty() && std::strstr(meta.c_str(), title->c_str()) == nullptr) __builtin_trap();
  return 0;
}
