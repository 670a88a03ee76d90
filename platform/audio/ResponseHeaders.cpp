/*
 * Stateless helpers that pick single values out of header lines; where a header is repeated, the
 * first match counts.
 */
#include "platform/audio/ResponseHeaders.h"

#include <algorithm>
#include <cctype>

namespace audio {

bool IsStatusLine(const std::string& line) { return line.starts_with("HTTP/") || line.starts_with("ICY "); }

std::string HeaderValue(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    // The length check keeps the index inside the line, and the colon right behind the name keeps
    // a longer header name from matching.
    if (line.size() <= name.size() || line[name.size()] != ':') continue;
    // Only the line's letters are lowered, so a capital in name would match nothing.
    bool same = std::equal(name.begin(), name.end(), line.begin(),
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (!same) continue;
    std::string value = line.substr(name.size() + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  return "";
}

std::string MediaTypeOf(const std::string& content_type) {
  std::string type = content_type.substr(0, content_type.find(';'));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type;
}

}  // namespace audio
