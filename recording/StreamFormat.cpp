/*
 * Maps a Content-Type value to a stream format by exact match, after cutting its parameters,
 * lowering its case and trimming blanks.
 */
#include "recording/StreamFormat.h"

#include <array>
#include <string_view>
#include <utility>

namespace recording {

StreamFormat FormatOf(const std::string& content_type) {
  // Without a ';' find returns npos and substr takes the whole string. " Audio/MPEG ; x=1" ends up
  // as "audio/mpeg".
  std::string type = content_type.substr(0, content_type.find(';'));
  for (char& c : type) {
    // Lowers ASCII letters only, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(0, 1);
  static constexpr std::array<std::pair<std::string_view, StreamFormat>, 11> kTypes = {{
      {"audio/mpeg", StreamFormat::kMpegAudio},
      {"audio/aac", StreamFormat::kAdts},
      {"audio/aacp", StreamFormat::kAdts},
      {"audio/x-aac", StreamFormat::kAdts},
      {"application/ogg", StreamFormat::kOgg},
      {"audio/ogg", StreamFormat::kOgg},
      {"audio/opus", StreamFormat::kOgg},
      {"audio/vorbis", StreamFormat::kOgg},
      {"video/mp2t", StreamFormat::kMpegTs},
      {"application/octet-stream", StreamFormat::kSniff},
      {"", StreamFormat::kNone},
  }};
  for (const auto& [name, format] : kTypes) {
    if (type == name) return format;
  }
  // An unknown type gives the same answer as an empty one.
  return StreamFormat::kNone;
}

}  // namespace recording
