/*
 * Brings interleaved stereo to one output rate by way of float buffers and a libsamplerate state.
 * SetRate must come before Convert for a stream at another rate, as it makes that state and the
 * ratio; Convert then sends each block through Process, and Flush follows once the input has
 * ended. Without a state samples are copied unchanged, and Flush has nothing to give.
 */
#include "platform/audio/Resampler.h"

#include <samplerate.h>

namespace audio {

Resampler::Resampler(int out_rate) : out_rate_(out_rate) {}

Resampler::~Resampler() { src_delete(state_); }

bool Resampler::SetRate(long rate) {
  src_delete(state_);
  state_ = nullptr;
  if (rate == out_rate_) return true;
  int error = 0;
  state_ = src_new(SRC_SINC_FASTEST, 2, &error);
  ratio_ = static_cast<double>(out_rate_) / static_cast<double>(rate);
  return state_ != nullptr;
}

bool Resampler::Convert(const std::int16_t* samples, std::size_t frames, std::vector<std::int16_t>& pcm) {
  if (!state_) {
    pcm.insert(pcm.end(), samples, samples + frames * 2);
    return true;
  }
  return Process(samples, frames, false, pcm);
}

bool Resampler::Flush(std::vector<std::int16_t>& pcm) {
  if (!state_) return false;
  const std::size_t start = pcm.size();
  return Process(nullptr, 0, true, pcm) && pcm.size() > start;
}

bool Resampler::Process(const std::int16_t* samples, std::size_t frames, bool flush,
                        std::vector<std::int16_t>& pcm) {
  in_.resize(frames * 2);
  if (frames > 0) src_short_to_float_array(samples, in_.data(), static_cast<int>(frames * 2));
  // An estimate with 64 frames to spare: 1152 frames from 22050 to 44100 (ratio 2) get room for
  // 2368. Too low a guess costs only another round of the loop, and the 64 are the whole room when
  // flushing without input.
  const auto out_frames = static_cast<std::size_t>(static_cast<double>(frames) * ratio_) + 64;
  out_.resize(out_frames * 2);
  SRC_DATA data{};
  data.data_in = in_.data();
  data.input_frames = static_cast<long>(frames);
  data.end_of_input = flush ? 1 : 0;
  data.src_ratio = ratio_;
  // A call may leave input unused or fill the output before the end is flushed: go on until
  // the input is used and, when flushing, nothing more comes.
  while (true) {
    data.data_out = out_.data();
    data.output_frames = static_cast<long>(out_frames);
    if (src_process(state_, &data) != 0) return false;
    const std::size_t start = pcm.size();
    // Grows pcm by just what this round made, so that the next round can fill out_ from its start
    // again.
    pcm.resize(start + static_cast<std::size_t>(data.output_frames_gen) * 2);
    src_float_to_short_array(out_.data(), pcm.data() + start, static_cast<int>(data.output_frames_gen * 2));
    data.data_in += data.input_frames_used * 2;
    data.input_frames -= data.input_frames_used;
    if (data.input_frames == 0 && (!flush || data.output_frames_gen == 0)) return true;
  }
}

}  // namespace audio
