// Which decoder plays a stream. MP3, radio's common case, goes to libmpg123 (see Mp3Decoder.h),
// ADTS AAC, the next most common, to libfaad2 (see AacDecoder.h); every other format, and a stream
// that neither of them can make out, goes to FFmpeg, whose module brings some 16 MiB of libraries
// and is loaded only then.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/Decoder.h"

namespace audio {

enum class DecoderKind { kMp3, kAac, kFfmpeg };

// Whether content_type names MPEG audio, which MP3's decoder tries first.
bool NamesMp3(const std::string& content_type);
// Whether content_type names ADTS AAC, which AAC's decoder tries first.
bool NamesAdts(const std::string& content_type);
// Whether a response of content_type may need FFmpeg: it names no MP3, no ADTS AAC and no playlist.
bool MayNeedFfmpeg(const std::string& content_type);

// The decoder that makes audio of bytes, the first of a response of content_type; none when
// none does (or FFmpeg's was needed and its module could not be loaded). ADTS AAC under a type
// that names another format or none is AAC's decoder's too.
std::optional<DecoderKind> RecognizeStream(const std::string& bytes, const std::string& content_type);

// The decoder for a later response of a stream whose first response stream_kind played: MP3's
// or AAC's while the response is still of that format by its type, else FFmpeg's.
DecoderKind DecoderForResponse(DecoderKind stream_kind, const std::string& content_type);

// Null when FFmpeg's module could not be loaded.
std::unique_ptr<Decoder> CreateDecoder(DecoderKind kind, const DecoderRequest& request);

}  // namespace audio
