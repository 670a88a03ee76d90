// What the playlist suites compare: a playlist's entries as plain rows, and text read through the
// reader in pieces of a chosen size.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/PlaylistReader.h"

namespace playlist_rows {

struct Row {
  std::string name{};
  std::string address{};
  std::string group{};
  std::string tvg_id{};
  std::string tvg_name{};
  std::string logo{};
  bool radio = false;
  bool operator==(const Row&) const = default;
};

inline void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.name << " | " << row.address << " | group " << row.group << " | id " << row.tvg_id
       << " | tvg-name " << row.tvg_name << " | logo " << row.logo << (row.radio ? " | radio}" : "}");
}

inline std::vector<Row> Rows(const awc::playlists::Playlist& playlist) {
  std::vector<Row> rows;
  for (std::size_t i = 0; i < playlist.EntryCount(); ++i) {
    const awc::playlists::PlaylistEntry entry = playlist.Entry(i);
    const std::string group =
        entry.group == awc::playlists::Playlist::kNoGroup ? "" : playlist.Groups().at(entry.group);
    rows.push_back({std::string(entry.name), std::string(entry.address), group, std::string(entry.tvg_id),
                    std::string(entry.tvg_name), std::string(entry.logo), entry.is_radio});
  }
  return rows;
}

// text fed in pieces of piece bytes (all at once for 0), as the playlist named "list.m3u".
inline awc::playlists::PlaylistResult ReadText(std::string_view text, const std::string& location = "",
                                               std::size_t piece = 0) {
  awc::playlists::PlaylistReader reader("list.m3u", location);
  if (piece == 0) piece = std::max<std::size_t>(text.size(), 1);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (!reader.Feed(text.substr(at, piece))) break;
  }
  return reader.Finish();
}

}  // namespace playlist_rows
