// The user's playlists in the trees and lists of the Radio and TV tabs: a node per playlist after
// the catalog's genres, a child per group, and rows that name an entry by its playlist and place.
#pragma once

#include <QTreeWidgetItem>
#include <optional>
#include <vector>

#include "playlists/Playlist.h"

inline constexpr int kPlaylistRole = Qt::UserRole + 5;

// What a node or row of a playlist stands for: playlist is its place among the open playlists;
// item is, for a node, the group (kAllUngrouped for the playlist's own node, which lists the
// entries that name no group) and, for a row, the entry.
struct PlaylistItem {
  static constexpr std::uint32_t kAllUngrouped = awc::playlists::Playlist::kNoGroup;
  std::uint32_t playlist;
  std::uint32_t item;
};

void SetPlaylistItem(QTreeWidgetItem* item, PlaylistItem what);
// Nothing for a node or row that is not a playlist's.
std::optional<PlaylistItem> PlaylistItemOf(const QTreeWidgetItem* item);

// What a playlist has for one tab, radio entries or the others: the groups with any, in the
// playlist's order, whether any of its entries of no group are the tab's, and whether all of its
// entries are.
struct TabEntries {
  std::vector<std::uint32_t> groups;
  bool ungrouped = false;
  bool all = false;
  bool Any() const { return ungrouped || !groups.empty(); }
};
struct PlaylistTabs {
  TabEntries radio;
  TabEntries tv;
  const TabEntries& Of(bool radio_tab) const { return radio_tab ? radio : tv; }
};
// One pass over the playlist's entries: some 45 ms for 200,000 in a debug build, so it is made on
// the thread that read the playlist rather than by the window.
PlaylistTabs TabsOf(const awc::playlists::Playlist& playlist);

// Adds the playlist's node, with the tab's groups as children, before the tree's first entry of
// the user's own stations; a playlist with nothing for the tab gets no node. False when it got none.
bool AddPlaylistNode(QTreeWidget* tree, const awc::playlists::Playlist& playlist, const TabEntries& tab,
                     std::uint32_t index);

// The entries that a node of the playlist lists on the tab, in the playlist's order.
std::vector<std::uint32_t> EntriesOfNode(const awc::playlists::Playlist& playlist, std::uint32_t group,
                                         bool radio, const TabEntries& tab);

// The row of entry, the playlist's at index, in the tab's list.
QTreeWidgetItem* PlaylistRow(const awc::playlists::Playlist& playlist, std::uint32_t index,
                             std::uint32_t entry, bool radio);
