// The user's playlists in the trees and lists of the Radio and TV tabs: a node per playlist after
// the catalog's genres, a child per group, and rows that name an entry by its playlist and place.
#pragma once

#include <QTreeWidgetItem>
#include <optional>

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

// Adds the playlist's node, with its groups as children in the playlist's order, before the
// tree's first entry of the user's own stations; only the entries of one tab count (radio ones or
// the others), and a playlist without any gets no node. False when it got none.
bool AddPlaylistNode(QTreeWidget* tree, const awc::playlists::Playlist& playlist, std::uint32_t index, bool radio);

// The entries that a node of the playlist lists on the tab, in the playlist's order.
std::vector<std::uint32_t> EntriesOfNode(const awc::playlists::Playlist& playlist, std::uint32_t group, bool radio);
