#include "playback/StreamTitle.h"

#include <cstring>

std::optional<std::string> StreamTitleOf(const char* meta) {
  const char* found = std::strstr(meta, "StreamTitle=");
  if (!found) return std::nullopt;
  const char* semicolon = std::strchr(meta, ';');
  // 1-based positions, as the title's bounds are defined by them.
  const long p = found - meta + 1;
  const long q = semicolon ? semicolon - meta + 1 : 0;
  const long count = q - p - 14;
  return count > 0 ? std::string(meta + p + 12, static_cast<std::size_t>(count)) : std::string();
}
