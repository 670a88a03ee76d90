// Any bytes through the ICY metadata demuxer: the first two bytes give the metadata interval, each
// next byte the size of a piece, the rest is the stream, fed in those pieces. Every byte comes out
// as audio or as a metadata block's framing or text, and the texts' places are in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/IcyDemuxer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t metaint = (static_cast<std::size_t>(data[0]) << 8 | data[1]);
  const std::size_t piece = data[2] == 0 ? 1 : data[2];
  const char* stream = reinterpret_cast<const char*>(data + 3);
  const std::size_t streamBytes = size - 3;
  audio::IcyDemuxer demuxer(metaint);
  std::string audio;
  std::vector<audio::IcyMeta> metas;
  for (std::size_t offset = 0; offset < streamBytes; offset += piece) {
    const std::size_t length = streamBytes - offset < piece ? streamBytes - offset : piece;
    demuxer.Feed(stream + offset, length, audio, metas);
  }
  std::size_t metaBytes = 0;
  std::size_t lastOffset = 0;
  for (const audio::IcyMeta& meta : metas) {
    if (meta.text.empty() || meta.text.size() > 255 * 16) __builtin_trap();
    if (meta.audio_offset < lastOffset || meta.audio_offset > audio.size()) __builtin_trap();
    lastOffset = meta.audio_offset;
    metaBytes += meta.text.size();
  }
  if (audio.size() + metaBytes > streamBytes) __builtin_trap();
  if (metaint == 0 && audio.size() != streamBytes) __builtin_trap();
  return 0;
}
