// Any bytes through the recorder's readers of a stream: the first byte picks the container (MPEG
// audio, ADTS, Ogg, MPEG-TS), the second the size of the pieces it is fed in, the rest is the
// stream; a piece size of 0 puts a reconnect (a resync) after each piece of 97 bytes. Frames
// and pages come out whole, in order, inside what was fed; Ogg comment packets found are read
// and rewritten.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/FrameCutter.h"
#include "recording/MpegTsAudio.h"
#include "recording/OggPages.h"
#include "recording/TrackTags.h"

namespace {

struct Feeder {
  std::uint64_t next = 0;  // frames start after the one before
  std::uint64_t fed = 0;

  void Frame(std::string_view frame, std::uint64_t offset) {
    if (frame.empty() || offset < next || offset + frame.size() > fed) __builtin_trap();
    next = offset + frame.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int kind = data[0] % 4;
  const bool resync = data[1] == 0;
  const std::size_t piece = resync ? 97 : data[1];
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
  const recording::TrackTags tags{"Title", "Artist", "Station", "2026-05-04"};

  Feeder feeder;
  recording::FrameCutter cutter(
      kind == 1 ? recording::FrameKind::kAdts : recording::FrameKind::kMpegAudio,
      [&feeder](std::string_view frame, std::uint64_t offset) { feeder.Frame(frame, offset); },
      [&feeder](const std::string& tag, std::uint64_t end) {
        if (tag.size() < 10 || end > feeder.fed) __builtin_trap();
      });
  recording::OggPageReader pages([&tags](recording::OggPage& page) {
    (void)page.Serial();
    std::string packet(page.Body());
    if (recording::CommentTitle(packet) && !recording::RewriteComments(packet, tags)) __builtin_trap();
    recording::DropContinuation(page);
    recording::SetSequence(page, 7);
  });
  std::size_t audio = 0;
  recording::MpegTsAudio ts({[](recording::FrameKind) {},
                             [&audio](std::string_view bytes, std::uint64_t) { audio += bytes.size(); },
                             [](const std::string& tag) {
                               if (tag.size() < 10) __builtin_trap();
                             }});
  for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
    const std::string_view bytes = stream.substr(offset, piece);
    if (kind <= 1) {
      feeder.fed = cutter.Fed() + bytes.size();
      cutter.Feed(bytes);
      if (resync) cutter.Resync();
    } else if (kind == 2) {
      pages.Feed(bytes);
      if (resync) pages.Resync();
    } else {
      ts.Feed(bytes);
      if (resync) ts.Resync();
    }
  }
  if (audio > stream.size()) __builtin_trap();
  return 0;
}
