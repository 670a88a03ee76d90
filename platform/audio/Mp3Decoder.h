// Decodes an MP3 stream read through a callback with libmpg123 into interleaved signed 16-bit
// stereo at a fixed rate; ID3v2 tags in the stream are handed out as titles. libmpg123 is in the
// process already (the audio output's PulseAudio brings it through libsndfile), so radio's common
// format costs no library of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"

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

  Reader reader_;
  int out_rate_;
  TitleHandler on_title_;
  mpg123_handle_struct* handle_ = nullptr;
};

}  // namespace audio
