// A playlist as read: its entries, its groups in the playlist's order, the guide addresses of its
// header, and what was left out and why. Texts are the playlist's own bytes (a Latin-1 name stays
// Latin-1; DisplayTextUtf8 in core/TVUtf8Unit.h turns it into text for the screen) and all of them
// share one arena, so that 200,000 entries take 24 bytes each beside their texts.
// A Playlist is made by PlaylistReader; once made it is only read, from any one thread at a time,
// and moves cheaply to the thread that shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/LargePages.h"
#include "playlists/TextArena.h"

namespace awc::playlists {

enum class PlaylistFormat { kM3u, kPls };

// Longest line read, without its line end; a longer one is skipped whole.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// Why an item of a playlist was left out.
enum class SkipReason : std::uint8_t {
  kLongLine,            // a line longer than kMaxLineBytes
  kNoAddress,           // an #EXTINF or a PLS TitleN with no address after it
  kUnsupportedAddress,  // an address that is neither http(s) nor a local file
  kDuplicate,           // the same address under the same name in the same group as an earlier entry
};
inline constexpr std::size_t kSkipReasons = 4;

// A skipped item and the line (from 1) that it was on.
struct PlaylistFault {
  SkipReason reason;
  std::uint64_t line;
};

// One entry. The views stay valid as long as the Playlist they came from, moved or not.
struct PlaylistEntry {
  std::string_view name;     // never empty: the entry's title, else its tvg-name, else its address
  std::string_view address;  // an http(s) URL, a file:// URL or an absolute local path
  std::string_view tvg_id;   // the guide's channel id; may be empty, as may the next two
  std::string_view tvg_name;
  std::string_view logo;
  std::uint32_t group;  // an index into Groups(), or Playlist::kNoGroup
  bool is_radio;        // belongs on the Radio tab rather than the TV tab
};

class Playlist {
 public:
  static constexpr std::uint32_t kNoGroup = UINT32_MAX;
  // The first faults are named, with their lines; the rest are only counted.
  static constexpr std::size_t kMaxNamedFaults = 5;

  std::size_t EntryCount() const { return entries_.size(); }
  PlaylistEntry Entry(std::size_t index) const;
  // The group names in the order the playlist first names them.
  const std::vector<std::string>& Groups() const { return groups_; }
  // The indexes of a group's entries, in the playlist's order; none for a group that is not there.
  std::span<const std::uint32_t> EntriesOfGroup(std::size_t group) const {
    return group < groups_.size() ? SortedRun(group) : std::span<const std::uint32_t>();
  }
  // The entries that name no group, in the playlist's order.
  std::span<const std::uint32_t> UngroupedEntries() const { return SortedRun(groups_.size()); }

  // The XMLTV addresses of the M3U header (url-tvg, x-tvg-url), in their order, each once.
  const std::vector<std::string>& GuideAddresses() const { return guide_addresses_; }
  // The #PLAYLIST: title, else the name of the file or of the address's last part.
  const std::string& Title() const { return title_; }
  // How faults name the playlist: the path or address it was read from.
  const std::string& SourceName() const { return source_name_; }
  PlaylistFormat Format() const { return format_; }
  // A radio playlist: it has entries and all of them are radio.
  bool IsRadio() const { return !entries_.empty() && radio_entries_ == entries_.size(); }

  std::uint64_t Skipped(SkipReason reason) const { return skipped_[static_cast<std::size_t>(reason)]; }
  std::uint64_t SkippedTotal() const;
  // The first kMaxNamedFaults faults, by line.
  const std::vector<PlaylistFault>& Faults() const { return faults_; }
  // "SOURCE:LINE: what was wrong", for the status list.
  std::string FaultText(const PlaylistFault& fault) const;

 private:
  friend class PlaylistReader;

  // An entry's texts lie one after another in the arena from text: its address, then name,
  // tvg-id, tvg-name and logo, which come from one line each and so fit 16 bits.
  struct StoredEntry {
    std::uint32_t text;
    std::uint32_t address_length;
    std::array<std::uint16_t, 4> lengths;
    std::uint32_t group;
    bool is_radio;
  };
  static_assert(kMaxLineBytes <= 65535 + sizeof("#EXTINF:") - 1, "a text of one line fits 16 bits");

  // Run number run of group_order_ (see there).
  std::span<const std::uint32_t> SortedRun(std::size_t run) const;

  TextArena texts_;
  std::vector<StoredEntry, LargePageAllocator<StoredEntry>> entries_;
  std::vector<std::string> groups_;
  // The entries by group in runs: those of group g are group_order_[group_starts_[g] ..
  // group_starts_[g+1]), and the ungrouped ones come last, as run Groups().size().
  std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> group_order_;
  std::vector<std::uint32_t> group_starts_;
  std::vector<std::string> guide_addresses_;
  std::string title_;
  std::string source_name_;
  PlaylistFormat format_ = PlaylistFormat::kM3u;
  std::size_t radio_entries_ = 0;
  std::array<std::uint64_t, kSkipReasons> skipped_{};
  std::vector<PlaylistFault> faults_;
};

}  // namespace awc::playlists
