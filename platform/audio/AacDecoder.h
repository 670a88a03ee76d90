// Decodes an ADTS AAC stream (AAC-LC, and HE-AAC with SBR and parametric stereo) read through a
// callback with libfaad2 into interleaved signed 16-bit stereo at a fixed rate, mono doubled and
// more channels mixed down, another rate of the stream resampled (see Resampler.h). AAC radio
// plays through it without FFmpeg's module, whose libraries cost some 16 MiB; libfaad2 is 260 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/Resampler.h"

namespace audio {

class AacDecoder final : public Decoder {
 public:
  AacDecoder(Reader reader, int out_rate);
  AacDecoder(const AacDecoder&) = delete;
  AacDecoder& operator=(const AacDecoder&) = delete;
  ~AacDecoder() override;

  bool Open() override;
  bool DecodeNext(std::vector<std::int16_t>& pcm) override;

  // True when bytes decode to ADTS AAC audio (see DecodesTwoFrames).
  static bool Recognizes(const std::string& bytes);

 private:
  // The length of the next whole ADTS frame, which then begins at input_[start_]; 0 at the end.
  // Bytes before a frame are dropped; out of sync, a frame counts only when the next one follows
  // it, so that a chance sync word in compressed data is not taken for one.
  std::size_t NextFrame();
  // Reads more of the stream into input_, or notes its end.
  void ReadMore();
  // Appends the samples of a decoded frame, as stereo at the output's rate, to pcm.
  bool AppendStereo(const std::int16_t* samples, unsigned long count, int channels, unsigned long rate,
                    std::vector<std::int16_t>& pcm);

  Reader reader_;
  Resampler resampler_;
  void* handle_ = nullptr;
  std::vector<unsigned char> input_;
  std::size_t start_ = 0;
  bool synced_ = false;
  bool initialized_ = false;
  bool ended_ = false;
  unsigned long rate_ = 0;
  std::vector<std::int16_t> stereo_;
};

}  // namespace audio
