/*
 * Rebuilds what callers ask for from a finished playlist's compact stores: entry texts are cut
 * from the shared arena by running offsets, groups are slices of one index list, and nothing is
 * modified.
 */
#include "playlists/Playlist.h"

#include <numeric>

namespace awc::playlists {

PlaylistEntry Playlist::Entry(std::size_t index) const {
  const StoredEntry& stored = entries_[index];
  const std::string_view address = texts_.View(stored.text, stored.address_length);
  std::array<std::string_view, 4> texts;
  // Only the first offset is stored, so the lengths must be walked in stored order: text 100,
  // address_length 20 and lengths {5, 3, 0, 7} put the name at 120, tvg-id at 125, and both
  // tvg-name and logo at 128.
  std::uint32_t offset = stored.text + stored.address_length;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = texts_.View(offset, stored.lengths[i]);
    offset += stored.lengths[i];
  }
  auto [name, tvg_id, tvg_name, logo] = texts;
  if (name.empty()) name = tvg_name.empty() ? address : tvg_name;
  return {name, address, tvg_id, tvg_name, logo, stored.group, stored.is_radio};
}

std::span<const std::uint32_t> Playlist::SortedRun(std::size_t run) const {
  // A run ends where the next begins, so starts {0, 3, 5} hold two runs; run 2, or any run while
  // the starts are empty, gives an empty span.
  if (run + 1 >= group_starts_.size()) return {};
  return std::span(group_order_).subspan(group_starts_[run], group_starts_[run + 1] - group_starts_[run]);
}

std::uint64_t Playlist::SkippedTotal() const {
  return std::accumulate(skipped_.begin(), skipped_.end(), std::uint64_t{0});
}

std::string Playlist::FaultText(const PlaylistFault& fault) const {
  const char* what = "";
  switch (fault.reason) {
    case SkipReason::kLongLine:
      what = "line longer than 64 KiB skipped";
      break;
    case SkipReason::kNoAddress:
      what = "entry without an address skipped";
      break;
    case SkipReason::kUnsupportedAddress:
      what = "address that is neither http(s) nor a local file skipped";
      break;
    case SkipReason::kDuplicate:
      what = "duplicate entry skipped";
      break;
  }
  return source_name_ + ":" + std::to_string(fault.line) + ": " + what;
}

}  // namespace awc::playlists
