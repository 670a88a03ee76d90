// Any bytes through the ICY metadata demuxer: the first two bytes give the metadata interval, each
// next byte the size of a piece, the rest is the stream, fed in those pieces. Every byte comes out
// as audio or as a metadata block's framing or text.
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
  std::vector<std::string> metas;
  for (std::size_t offset = 0; offset < streamBytes; offset += piece) {
    const std::size_t length = streamBytes - offset < piece ? streamBytes - offset : piece;
    demuxer.Feed(stream + offset, length, audio, metas);
  }
  std::size_t metaBytes = 0;
  for (const std::string& meta : metas) {
    if (meta.empty() || meta.size() > 255 * 16) __builtin_trap();
    metaBytes += meta.size();
  }
  if (audio.size() + metaBytes > streamBytes) __builtin_trap();
  if (metaint == 0 && audio.size() != streamBytes) __builtin_trap();
  return 0;
}
