// Reads an extended M3U/M3U8 or a PLS playlist from bytes fed in pieces of any size, as they come
// from a file or a download, keeping only the line being read beside what it builds. Lines longer
// than kMaxLineBytes, entries without an address, addresses that are neither http(s) nor a local
// file, and duplicates are skipped and counted (see SkipReason), the first few named by line.
//
// What is radio: an M3U entry marked radio="true" or whose address names a sound file (see
// NamesAudioFile), and every entry of a PLS, the format of the radio stations' own playlists.
// A playlist all of whose entries are radio is a radio playlist (Playlist::IsRadio).
// Groups: an entry's group-title, else the last #EXTGRP before it (which holds until the next).
// A duplicate is an entry with the address, the name and the group of an earlier one; the same
// channel listed under two groups stays in both, as the community lists do on purpose.
// Without an #EXTM3U header, an M3U must begin with #EXTINF or an http(s) address: a text that
// merely has lines in it is not a playlist.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/HashIndex.h"
#include "playlists/Playlist.h"
#include "playlists/PlaylistAddress.h"

namespace awc::playlists {

enum class PlaylistError {
  kNone,
  kNotAPlaylist,    // neither M3U nor PLS, or empty
  kHlsStream,       // the playlist of one HLS stream (its segments or variants), not of channels
  kTooLarge,        // more than a playlist may hold (see TextArena), or than a download may bring
  kUnreadable,      // the file could not be opened or read
  kDownloadFailed,  // the address gave no playlist within the bounds of the download
  kCancelled,       // the caller stopped the reading
};

// A playlist, or why there is none. Errors are values: reading happens on a worker thread, and
// this is what it hands to the window.
struct PlaylistResult {
  PlaylistError error = PlaylistError::kNone;
  std::string message;  // for the status list; empty when there was no error
  Playlist playlist;    // empty on an error
};

// A reader is used by one thread, which is then the only one to touch what Finish gives until it
// hands it on.
class PlaylistReader {
 public:
  // source_name names the playlist in faults and messages (its path or address); location is
  // where relative addresses start from (see PlaylistAddress).
  PlaylistReader(std::string source_name, std::string location);

  // The size of the whole playlist when it is known beforehand (a file's), so that the tables are
  // sized once instead of grown on the way.
  void ExpectBytes(std::uint64_t bytes);
  // Reads the next bytes. False once the reading has stopped (the bytes are no playlist, or more
  // than one may hold; Finish says why), after which more bytes change nothing.
  bool Feed(std::string_view bytes);
  // Ends the reading: the last line, even without a line end, counts. Call once.
  PlaylistResult Finish();
  // Stops the reading with an error of the caller's (a failed read, a cancel), which Finish gives.
  void Fail(PlaylistError error, std::string message);

 private:
  enum class Format { kUnknown, kM3u, kPls };
  // What the FileN and TitleN lines of one PLS entry said; kept until the end, as the numbers
  // give the order and may come in any.
  struct PlsItem {
    std::string address, title;
    std::uint64_t address_line = 0, title_line = 0;
  };
  // The texts of an entry as its playlist gives them, its address not yet resolved.
  struct EntryTexts {
    std::string_view title, tvg_id, tvg_name, logo, group;
    bool radio = false;
  };

  // head: the first bytes of the line, which line_ counts already.
  void TakeLongLine(std::string_view head);
  // Copies the pending #EXTINF line out of the bytes it lies in, which are about to go.
  void KeepPending();
  void TakeLine(std::string_view line);
  void TakeFirstLine(std::string_view line);
  void TakeM3uLine(std::string_view line);
  void TakePlsLine(std::string_view line);
  void TakeHeader(std::string_view rest);
  void AddEntry(std::string_view ref, std::uint64_t line, const EntryTexts& texts);
  std::uint32_t GroupIndex(std::string_view group);
  // Takes out the entries with the address, name and group of an earlier one.
  void DropDuplicates();
  void Skip(SkipReason reason, std::uint64_t line);
  void FinishPls();
  void SortByGroup();

  Playlist playlist_;
  PlaylistAddress address_;
  Format format_ = Format::kUnknown;
  PlaylistError error_ = PlaylistError::kNone;
  std::string message_;
  std::uint64_t line_ = 0;     // lines taken so far
  std::string partial_;        // the start of a line whose end has not come yet
  bool in_long_line_ = false;  // skipping the rest of a line that is too long
  // An #EXTINF line was too long: the address after it goes with it.
  bool skip_next_address_ = false;
  std::string scratch_;  // a resolved address
  // The #EXTINF line read last (after its "#EXTINF:"), until its address comes: a view into the
  // bytes being read while they last, most often until the next line, else into pending_copy_.
  bool pending_ = false;
  std::uint64_t pending_line_ = 0;
  std::string_view pending_extinf_;
  std::string pending_copy_;
  std::string extgrp_;  // the last #EXTGRP
  bool in_pls_section_ = true;
  std::map<std::uint32_t, PlsItem> pls_items_;
  HashIndex groups_by_name_;
  // Each entry's hash of its address, name and group, and its line, for telling duplicates once all
  // are read: sorting the hashes then costs a fraction of a table probed at random for each entry.
  struct EntryKey {
    std::uint32_t hash;
    std::uint32_t entry;
  };
  std::vector<EntryKey, LargePageAllocator<EntryKey>> entry_keys_;
  // Lines beyond 4 Gi are named as that last one: no playlist loaded here has so many.
  std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> entry_lines_;
};

}  // namespace awc::playlists
