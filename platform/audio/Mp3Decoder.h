// Decodes an MP3 stream read through a callback with libmpg123 into interleaved signed 16-bit
// stereo at a fixed rate (another rate of the stream resampled, see Resampler.h); ID3v2 tags in the stream
// are handed out as titles. Both libraries are in the process already (SDL2 needs libsamplerate, and its
// PulseAudio libmpg123 through libsndfile), so radio's common format costs no library of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/Resampler.h"

struct mpg123_handle_struct;

namespace audio {

class Mp3Decoder final : public Decoder {
 public:
  Mp3Decoder(Reader reader, int out_rate, TitleHandler on_title = {});
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;
  ~Mp3Decoder() override;

  bool Open() override;
  bool DecodeNext(std::vector<std::int16_t>& pcm) override;

  // True when bytes decode to MP3 audio (see DecodesTwoFrames).
  static bool Recognizes(const std::string& bytes);

 private:
  void ReportNewTitle();
  // True for one of the first frames while all of them were zeros, which are dropped (see
  // kFramesWithoutReservoir).
  bool IsLeadingSilence(const std::int16_t* samples, std::size_t count);

  Reader reader_;
  TitleHandler on_title_;
  mpg123_handle_struct* handle_ = nullptr;
  Resampler resampler_;
  bool ended_ = false;
  int leading_frames_seen_ = 0;
  bool sounded_ = false;
};

}  // namespace audio
