// Which container a response's Content-Type announces, as far as the recorder can write it.
#pragma once

#include <string>

namespace recording {

enum class StreamFormat {
  kMpegAudio,  // audio/mpeg: MPEG audio frames, ".mp3"
  kAdts,       // audio/aac, audio/aacp, audio/x-aac: ADTS frames, ".aac"
  kOgg,        // application/ogg, audio/ogg, audio/opus, audio/vorbis: ".ogg" or ".opus"
  kMpegTs,     // video/mp2t: the elementary audio inside
  kSniff,      // application/octet-stream: a transport stream when its bytes say so
  kNone,       // anything else cannot be recorded
};

// content_type as a header gives it: case and parameters do not matter.
StreamFormat FormatOf(const std::string& content_type);

}  // namespace recording
