// Converts a decoder's interleaved signed 16-bit stereo from the stream's rate to the output's
// with libsamplerate (which SDL2 brings into the process already), or passes it through while the
// two rates are the same. The library's own decoders share it: their libraries' resamplers are
// crude or missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

namespace audio {

class Resampler {
 public:
  explicit Resampler(int out_rate);
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  ~Resampler();

  // Converts from rate from now on. What the last rate left unconverted is dropped: a rate change
  // is a new stream. False when the converter could not be made.
  bool SetRate(long rate);
  // Appends frames (of two samples each) converted to pcm.
  bool Convert(const std::int16_t* samples, std::size_t frames, std::vector<std::int16_t>& pcm);
  // Appends what the converter still holds, the last of the sound at the end of a stream; false
  // when there is none.
  bool Flush(std::vector<std::int16_t>& pcm);

 private:
  bool Process(const std::int16_t* samples, std::size_t frames, bool flush, std::vector<std::int16_t>& pcm);

  int out_rate_;
  SRC_STATE_tag* state_ = nullptr;
  double ratio_ = 1.0;
  std::vector<float> in_;
  std::vector<float> out_;
};

}  // namespace audio
