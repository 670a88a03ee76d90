/*
 * Picks a decoder in two steps: RecognizeStream tries a response's first bytes on the decoders its
 * type allows, FFmpeg last, and CreateDecoder builds the kind found. For later responses
 * DecoderForResponse goes by the type alone, without looking at bytes.
 */
#include "platform/audio/DecoderChoice.h"

#include "platform/audio/AacDecoder.h"
#include "platform/audio/DecoderModule.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/Playlist.h"
#include "platform/audio/ResponseHeaders.h"

namespace audio {

bool NamesMp3(const std::string& content_type) {
  const std::string type = MediaTypeOf(content_type);
  return type == "audio/mpeg" || type == "audio/mp3" || type == "audio/x-mpeg";
}

bool NamesAdts(const std::string& content_type) {
  const std::string type = MediaTypeOf(content_type);
  return type == "audio/aac" || type == "audio/aacp" || type == "audio/x-aac";
}

bool MayNeedFfmpeg(const std::string& content_type) {
  return !NamesMp3(content_type) && !NamesAdts(content_type) &&
         PlaylistKindOfType(content_type) == PlaylistKind::kNone;
}

std::optional<DecoderKind> RecognizeStream(const std::string& bytes, const std::string& content_type) {
  if (NamesMp3(content_type) && Mp3Decoder::Recognizes(bytes)) return DecoderKind::kMp3;
  // Skipped for MP3 and playlist types: bytes sent as audio/mpeg that Mp3Decoder refuses go
  // straight to FFmpeg.
  if ((NamesAdts(content_type) || MayNeedFfmpeg(content_type)) && AacDecoder::Recognizes(bytes))
    return DecoderKind::kAac;
  // Asked for only after the tests above, since Get loads the module and waits for it.
  const DecoderModule* ffmpeg = DecoderModule::Get();
  if (ffmpeg && ffmpeg->Recognizes(bytes, content_type)) return DecoderKind::kFfmpeg;
  return std::nullopt;
}

// Never moves between MP3's and AAC's decoders: a kMp3 stream whose next response is audio/aac
// gets kFfmpeg, not kAac.
DecoderKind DecoderForResponse(DecoderKind stream_kind, const std::string& content_type) {
  if (stream_kind == DecoderKind::kMp3 && NamesMp3(content_type)) return DecoderKind::kMp3;
  if (stream_kind == DecoderKind::kAac && NamesAdts(content_type)) return DecoderKind::kAac;
  return DecoderKind::kFfmpeg;
}

std::unique_ptr<Decoder> CreateDecoder(DecoderKind kind, const DecoderRequest& request) {
  if (kind == DecoderKind::kMp3)
    return std::make_unique<Mp3Decoder>(request.reader, request.out_rate, request.on_title);
  if (kind == DecoderKind::kAac) return std::make_unique<AacDecoder>(request.reader, request.out_rate);
  const DecoderModule* ffmpeg = DecoderModule::Get();
  return ffmpeg ? ffmpeg->Create(request) : nullptr;
}

}  // namespace audio
