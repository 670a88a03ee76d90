// The decoder module's entry points (see Decoder.h).
#include <type_traits>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/audio/Decoder.h"
#include "platform/audio/StreamDecoder.h"

namespace {

// Damaged frames of live streams are expected, not news; set once as the module loads.
[[maybe_unused]] const bool kQuietFfmpeg = (av_log_set_level(AV_LOG_FATAL), true);

}  // namespace

extern "C" {

__attribute__((visibility("default"))) audio::Decoder* awc_audio_create_decoder(
    const audio::DecoderRequest& request) {
  return new audio::StreamDecoder(request.reader, request.content_type, request.out_rate, request.on_title);
}

__attribute__((visibility("default"))) bool awc_audio_recognizes(const std::string& bytes,
                                                                 const std::string& content_type) {
  return audio::StreamDecoder::Recognizes(bytes, content_type);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(awc_audio_create_decoder), audio::CreateDecoderFunction>);
static_assert(std::is_same_v<decltype(awc_audio_recognizes), audio::RecognizesFunction>);
