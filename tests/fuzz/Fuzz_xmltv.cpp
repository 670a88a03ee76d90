// Any bytes as a programme guide (plain XML or gzip): the reader reads them whole and in pieces of
// a size the input picks, to the same guide, and what it keeps holds to the guide's rules: within
// the window, in order, titles within their bound; the lookups and texts run on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "guide/GuideText.h"
#include "guide/XmltvReader.h"

namespace {

// 2024-03-09 11:00 UTC, the moment of the seeds.
const std::chrono::sys_seconds kNow =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours{11};

guide::GuideLoad Read(std::string_view bytes, std::size_t piece) {
  guide::XmltvReader reader(kNow);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!reader.Feed(bytes.substr(at, piece))) break;
  return reader.Finish();
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const guide::GuideLoad whole = Read(bytes, bytes.size() + 1);
  const guide::Guide& guide = *whole.guide;
  // Where the pieces fall changes nothing, but for the bound on long tags, counted by pieces.
  if (size < guide::XmltvReader::kMaxTokenBytes) {
    const guide::GuideLoad pieces = Read(bytes, 1 + size % 61);
    Check(pieces.status == whole.status && pieces.guide->ProgrammeCount() == guide.ProgrammeCount() &&
          pieces.guide->ChannelCount() == guide.ChannelCount());
  }
  Check(whole.refresh_at >= kNow + guide::kShortestRefresh && whole.refresh_at <= guide.WindowEnd());
  for (guide::ChannelIndex channel = 0; channel < guide.ChannelCount(); ++channel) {
    Check(guide.FindChannel(guide.ChannelId(channel), "").has_value());
    for (const std::string& name : guide.DisplayNames(channel))
      Check(guide.FindChannel("", name).has_value());
    std::optional<std::chrono::sys_seconds> previous;
    for (const guide::Programme& programme : guide.Programmes(channel)) {
      Check(programme.start < guide.WindowEnd() &&
            (!programme.stop || *programme.stop > guide.WindowStart()));
      Check(!programme.stop || *programme.stop > programme.start);
      Check(!programme.title.empty() && programme.title.size() <= guide::XmltvReader::kMaxTextBytes);
      Check(!previous || *previous < programme.start);
      previous = programme.start;
    }
    const guide::NowAndNext on = guide.OnAt(channel, kNow);
    if (on.now)
      Check(on.now->start <= kNow && (!on.now->stop || kNow < *on.now->stop) && !NowText(*on.now).empty());
    if (on.next) Check(on.next->start > kNow && !NextText(*on.next).empty());
  }
  return 0;
}
