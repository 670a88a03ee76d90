#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>

namespace audio {
namespace {

constexpr std::size_t kFeedBytes = 4096;

std::string TextOf(const mpg123_string* text) {
  return text && text->p && text->fill > 0 ? std::string(text->p) : std::string();
}

}  // namespace

Mp3Decoder::Mp3Decoder(Reader reader, int out_rate, TitleHandler on_title)
    : reader_(std::move(reader)), out_rate_(out_rate), on_title_(std::move(on_title)) {}

Mp3Decoder::~Mp3Decoder() { mpg123_delete(handle_); }

bool Mp3Decoder::Open() {
  handle_ = mpg123_new(nullptr, nullptr);
  if (!handle_) return false;
  // One output format whatever the stream's rate and channels; a live stream that loses sync
  // is searched on for its next frame for as long as it goes on.
  return mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0) == MPG123_OK &&
         mpg123_param(handle_, MPG123_FORCE_RATE, out_rate_, 0) == MPG123_OK &&
         mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0) == MPG123_OK && mpg123_format_none(handle_) == MPG123_OK &&
         mpg123_format(handle_, out_rate_, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK &&
         mpg123_open_feed(handle_) == MPG123_OK;
}

bool Mp3Decoder::DecodeNext(std::vector<std::int16_t>& pcm) {
  while (true) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    int result = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
    if (result == MPG123_OK) {
      ReportNewTitle();
      const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
      pcm.insert(pcm.end(), samples, samples + bytes / sizeof(std::int16_t));
      return true;
    }
    if (result == MPG123_NEW_FORMAT) continue;  // the output format stays the one asked for
    if (result != MPG123_NEED_MORE) return false;
    unsigned char input[kFeedBytes];
    long count = reader_(reinterpret_cast<char*>(input), sizeof input);
    if (count <= 0) return false;
    if (mpg123_feed(handle_, input, static_cast<std::size_t>(count)) != MPG123_OK) return false;
  }
}

void Mp3Decoder::ReportNewTitle() {
  if (!on_title_ || !(mpg123_meta_check(handle_) & MPG123_NEW_ID3)) return;
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  if (mpg123_id3(handle_, &v1, &v2) != MPG123_OK || !v2) return;
  const std::string title = TitleOfTags(TextOf(v2->artist), TextOf(v2->title));
  if (!title.empty()) on_title_(title);
}

bool Mp3Decoder::Recognizes(const std::string& bytes) {
  Mp3Decoder decoder(ReaderOf(bytes), 44100);
  return DecodesTwoFrames(decoder);
}

}  // namespace audio
