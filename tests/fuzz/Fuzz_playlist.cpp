// Any bytes as a playlist (extended M3U or PLS, told by their first line), read whole and again in
// pieces of a size the input's length picks: both readings agree, and what they give holds
// together: every entry has a name and an address, sits in the one group it names, and the faults
// are named in the order of their lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playlists/PlaylistReader.h"

namespace {

using awc::playlists::Playlist;
using awc::playlists::PlaylistResult;

PlaylistResult Read(std::string_view bytes, std::size_t piece) {
  awc::playlists::PlaylistReader reader("fuzz.m3u", "http://127.0.0.1/lists/fuzz.m3u");
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (!reader.Feed(bytes.substr(at, piece))) break;
  }
  return reader.Finish();
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const PlaylistResult whole = Read(bytes, size == 0 ? 1 : size);
  const PlaylistResult pieces = Read(bytes, size % 61 + 1);
  const Playlist& playlist = whole.playlist;
  Check(whole.error == pieces.error && playlist.EntryCount() == pieces.playlist.EntryCount() &&
        playlist.SkippedTotal() == pieces.playlist.SkippedTotal() &&
        playlist.Groups() == pieces.playlist.Groups());

  std::size_t listed = playlist.UngroupedEntries().size();
  for (std::size_t group = 0; group < playlist.Groups().size(); ++group) {
    for (const std::uint32_t index : playlist.EntriesOfGroup(group))
      Check(playlist.Entry(index).group == group);
    listed += playlist.EntriesOfGroup(group).size();
  }
  Check(listed == playlist.EntryCount());
  for (std::size_t i = 0; i < playlist.EntryCount(); ++i) {
    const awc::playlists::PlaylistEntry entry = playlist.Entry(i);
    Check(!entry.name.empty() && !entry.address.empty());
    Check(entry.group == Playlist::kNoGroup || entry.group < playlist.Groups().size());
    const awc::playlists::PlaylistEntry again = pieces.playlist.Entry(i);
    Check(again.name == entry.name && again.address == entry.address && again.group == entry.group);
  }
  const auto& faults = playlist.Faults();
  Check(faults.size() <= Playlist::kMaxNamedFaults && faults.size() <= playlist.SkippedTotal());
  for (std::size_t i = 1; i < faults.size(); ++i) Check(faults[i - 1].line <= faults[i].line);
  return 0;
}
