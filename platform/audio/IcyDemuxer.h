// Separates the metadata blocks that an ICY server interleaves with the audio: after every
// metaint audio bytes comes one length byte L, then L x 16 bytes of text padded with NULs.
// Data may be split anywhere; the demuxer keeps its place across calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace audio {

// A metadata text and its place: the size the audio output had when the block came, so that the
// text falls between the audio bytes where the server put it.
struct IcyMeta {
  std::size_t audio_offset;
  std::string text;
  bool operator==(const IcyMeta&) const = default;
};

class IcyDemuxer {
 public:
  // metaint 0: the stream carries no metadata and every byte is audio.
  explicit IcyDemuxer(std::size_t metaint);

  // Appends the audio bytes of data to audio and each completed metadata text (NUL padding
  // removed; empty blocks left out) to metas, with its offset in audio.
  void Feed(const char* data, std::size_t size, std::string& audio, std::vector<IcyMeta>& metas);

 private:
  std::size_t metaint_;
  std::size_t audio_left_;  // audio bytes until the next length byte
  std::size_t meta_left_ = 0;
  bool in_meta_ = false;
  std::string meta_;
};

// The value of an "icy-metaint:" header: a decimal count of 1 .. 2^31 - 1, else 0 (no metadata).
std::size_t ParseMetaInterval(const std::string& value);

}  // namespace audio
