// Decodes one compressed audio stream (MP3, AAC, Ogg Vorbis, Ogg Opus) read through a callback
// into interleaved signed 16-bit stereo samples at a fixed rate. Ogg comment changes, ID3 tags in
// the stream and timed ID3 beside the audio in MPEG-TS are handed out as titles. Built into the decoder module only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVInputFormat;
struct AVDictionary;

namespace audio {

class StreamDecoder final : public Decoder {
 public:
  StreamDecoder(Reader reader, const std::string& content_type, int out_rate, TitleHandler on_title = {});
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;
  ~StreamDecoder() override;

  bool Open() override;
  bool DecodeNext(std::vector<std::int16_t>& pcm) override;

  // True when bytes open and decode to audio (see DecodesTwoFrames).
  static bool Recognizes(const std::string& bytes, const std::string& content_type);

 private:
  bool ConvertFrame(std::vector<std::int16_t>& pcm);
  // Hands on the title that tags hold; false when they hold none.
  bool ReportTitle(const AVDictionary* tags);
  static int ReadPacket(void* self, std::uint8_t* buffer, int size);

  Reader reader_;
  const AVInputFormat* format_;
  int out_rate_;
  TitleHandler on_title_;
  AVFormatContext* container_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_index_ = -1;
  int resampler_rate_ = 0;
  int resampler_format_ = -1;
  int resampler_channels_ = 0;
  bool draining_ = false;
};

// The FFmpeg input format named by a Content-Type, or null when it names none we know.
const AVInputFormat* InputFormatForContentType(const std::string& content_type);

}  // namespace audio
