#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>

namespace audio {
namespace {

constexpr std::size_t kFeedBytes = 4096;
// Joined in the middle of a stream, the first frames' data lies partly in frames never received
// (the bit reservoir): libmpg123 gives zeros for them, FFmpeg what it can. Two such frames held
// back a station's first sound by 52 ms.
constexpr int kFramesWithoutReservoir = 2;

std::string TextOf(const mpg123_string* text) {
  return text && text->p && text->fill > 0 ? std::string(text->p) : std::string();
}

}  // namespace

Mp3Decoder::Mp3Decoder(Reader reader, int out_rate, TitleHandler on_title)
    : reader_(std::move(reader)), on_title_(std::move(on_title)), resampler_(out_rate) {}

Mp3Decoder::~Mp3Decoder() { mpg123_delete(handle_); }

bool Mp3Decoder::Open() {
  handle_ = mpg123_new(nullptr, nullptr);
  if (!handle_) return false;
  // Stereo 16-bit at the stream's own rate; a live stream that loses sync is searched on for its
  // next frame for as long as it goes on.
  if (mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0) != MPG123_OK ||
      mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK ||
      mpg123_format_none(handle_) != MPG123_OK) {
    return false;
  }
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    if (mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
  }
  return mpg123_open_feed(handle_) == MPG123_OK;
}

bool Mp3Decoder::DecodeNext(std::vector<std::int16_t>& pcm) {
  while (!ended_) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    int result = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
    if (result == MPG123_OK) {
      ReportNewTitle();
      const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
      const std::size_t count = bytes / sizeof(std::int16_t);
      if (IsLeadingSilence(samples, count)) continue;
      return resampler_.Convert(samples, count / 2, pcm);
    }
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || !resampler_.SetRate(rate))
        return false;
      continue;
    }
    if (result != MPG123_NEED_MORE) return false;
    unsigned char input[kFeedBytes];
    long count = reader_(reinterpret_cast<char*>(input), sizeof input);
    if (count <= 0) {
      // The end of the download: what the resampler still holds is the last of the sound.
      ended_ = true;
      return resampler_.Flush(pcm);
    }
    if (mpg123_feed(handle_, input, static_cast<std::size_t>(count)) != MPG123_OK) return false;
  }
  return false;
}

bool Mp3Decoder::IsLeadingSilence(const std::int16_t* samples, std::size_t count) {
  if (sounded_ || leading_frames_seen_ >= kFramesWithoutReservoir) return false;
  ++leading_frames_seen_;
  sounded_ = std::any_of(samples, samples + count, [](std::int16_t sample) { return sample != 0; });
  return !sounded_;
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
  // libmpg123 searches the whole stream for a sync, and in a few KiB of compressed audio of
  // another kind two frame headers in a row turn up by chance (about one Vorbis file in fifty).
  // A stream that opens with another container's signature is that container.
  for (const char* signature : {"OggS", "fLaC"})
    if (bytes.starts_with(signature)) return false;
  Mp3Decoder decoder(ReaderOf(bytes), 44100);
  return DecodesTwoFrames(decoder);
}

}  // namespace audio
