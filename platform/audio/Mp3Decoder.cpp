#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>
#include <samplerate.h>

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
    : reader_(std::move(reader)), out_rate_(out_rate), on_title_(std::move(on_title)) {}

Mp3Decoder::~Mp3Decoder() {
  src_delete(resampler_);
  mpg123_delete(handle_);
}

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
      if (!resampler_) {
        pcm.insert(pcm.end(), samples, samples + count);
        return true;
      }
      return Resample(samples, count / 2, false, pcm);
    }
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || !SetRate(rate)) return false;
      continue;
    }
    if (result != MPG123_NEED_MORE) return false;
    unsigned char input[kFeedBytes];
    long count = reader_(reinterpret_cast<char*>(input), sizeof input);
    if (count <= 0) {
      // The end of the download: what the resampler still holds is the last of the sound.
      ended_ = true;
      if (!resampler_) return false;
      const std::size_t start = pcm.size();
      return Resample(nullptr, 0, true, pcm) && pcm.size() > start;
    }
    if (mpg123_feed(handle_, input, static_cast<std::size_t>(count)) != MPG123_OK) return false;
  }
  return false;
}

bool Mp3Decoder::SetRate(long rate) {
  // What the last rate left in the resampler is dropped: a rate change is a new stream.
  src_delete(resampler_);
  resampler_ = nullptr;
  if (rate == out_rate_) return true;
  int error = 0;
  resampler_ = src_new(SRC_SINC_FASTEST, 2, &error);
  resample_ratio_ = static_cast<double>(out_rate_) / static_cast<double>(rate);
  return resampler_ != nullptr;
}

bool Mp3Decoder::Resample(const std::int16_t* samples, std::size_t frames, bool flush,
                          std::vector<std::int16_t>& pcm) {
  resample_in_.resize(frames * 2);
  if (frames > 0) src_short_to_float_array(samples, resample_in_.data(), static_cast<int>(frames * 2));
  const auto out_frames = static_cast<std::size_t>(static_cast<double>(frames) * resample_ratio_) + 64;
  resample_out_.resize(out_frames * 2);
  SRC_DATA data{};
  data.data_in = resample_in_.data();
  data.input_frames = static_cast<long>(frames);
  data.end_of_input = flush ? 1 : 0;
  data.src_ratio = resample_ratio_;
  // A call may leave input unused or fill the output before the end is flushed: go on until
  // the input is used and, when flushing, nothing more comes.
  while (true) {
    data.data_out = resample_out_.data();
    data.output_frames = static_cast<long>(out_frames);
    if (src_process(resampler_, &data) != 0) return false;
    const std::size_t start = pcm.size();
    pcm.resize(start + static_cast<std::size_t>(data.output_frames_gen) * 2);
    src_float_to_short_array(resample_out_.data(), pcm.data() + start,
                             static_cast<int>(data.output_frames_gen * 2));
    data.data_in += data.input_frames_used * 2;
    data.input_frames -= data.input_frames_used;
    if (data.input_frames == 0 && (!flush || data.output_frames_gen == 0)) return true;
  }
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
