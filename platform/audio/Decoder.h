// What the audio library's decoders share: MP3's (libmpg123, in the library) and FFmpeg's, which
// lives in a module of its own that DecoderModule loads at run time; these are the types both
// sides are built with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audio {

class Decoder {
 public:
  // Fills out with up to size bytes; returns the count, 0 at the end, -1 when aborted. Blocks.
  using Reader = std::function<long(char* out, std::size_t size)>;
  // The decoder's thread. A title from the stream's own comments ("ARTIST - TITLE").
  using TitleHandler = std::function<void(const std::string& title)>;

  virtual ~Decoder() = default;
  // Opens the container, with the format taken from the Content-Type (probed when it names
  // none), and the decoder of its first audio stream; the MP3 decoder only prepares itself.
  virtual bool Open() = 0;
  // Appends the samples of the next decoded frame (interleaved signed 16-bit stereo) to pcm;
  // false at the end or on a fatal error.
  virtual bool DecodeNext(std::vector<std::int16_t>& pcm) = 0;
};

// True when decoder opens and gives at least two frames of samples, so that noise that happens to
// hold one frame header is not taken for a stream.
inline bool DecodesTwoFrames(Decoder& decoder) {
  if (!decoder.Open()) return false;
  std::vector<std::int16_t> pcm;
  int frames = 0;
  while (frames < 2 && decoder.DecodeNext(pcm)) {
    if (!pcm.empty()) ++frames;
    pcm.clear();
  }
  return frames >= 2;
}

// A reader that gives bytes, then the end; bytes must outlive it.
inline Decoder::Reader ReaderOf(const std::string& bytes) {
  return [&bytes, offset = std::size_t{0}](char* out, std::size_t size) mutable -> long {
    std::size_t take = std::min(size, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, take, out);
    offset += take;
    return static_cast<long>(take);
  };
}

// The title that a stream's tags give: "ARTIST - TITLE", or the one of the two that is there.
inline std::string TitleOfTags(const std::string& artist, const std::string& title) {
  if (artist.empty()) return title;
  return title.empty() ? artist : artist + " - " + title;
}

struct DecoderRequest {
  Decoder::Reader reader;
  std::string content_type;
  int out_rate = 44100;
  Decoder::TitleHandler on_title;
};

// The module's entry points, exported under these names with C linkage. Both take and give C++
// types: the module is built with the library, never on its own.
using CreateDecoderFunction = Decoder*(const DecoderRequest& request);
// True when bytes open and decode to audio of the given Content-Type.
using RecognizesFunction = bool(const std::string& bytes, const std::string& content_type);
inline constexpr char kCreateDecoderSymbol[] = "awc_audio_create_decoder";
inline constexpr char kRecognizesSymbol[] = "awc_audio_recognizes";

}  // namespace audio
