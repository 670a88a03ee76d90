/*
 * Turns an opened playlist into tree nodes and list rows for the radio and TV tabs. TabsOf decides
 * which groups and loose entries belong to each tab, AddPlaylistNode builds the tree node from
 * that, EntriesOfNode lists the entries behind a chosen node, and PlaylistRow makes the row of one
 * entry. Nodes and rows carry their playlist and item numbers in their data, which leads from an
 * item back to its entry.
 */
#include "app/PlaylistRows.h"

#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/RowData.h"

using awc::playlists::Playlist;

void SetPlaylistItem(QTreeWidgetItem* item, PlaylistItem what) {
  // The playlist number goes in the upper 32 bits and the item in the lower 32: playlist 2, item 5
  // is stored as 8589934597. The item is a group number or kAllUngrouped on a tree node, but an
  // entry number on a row.
  item->setData(0, kPlaylistRole, QVariant::fromValue((qulonglong{what.playlist} << 32) | what.item));
}

std::optional<PlaylistItem> PlaylistItemOf(const QTreeWidgetItem* item) {
  const QVariant value = item->data(0, kPlaylistRole);
  // Playlist 0 with item 0 packs to 0, so only the missing value, not a zero, marks an item that
  // is not a playlist's.
  if (!value.isValid()) return std::nullopt;
  const qulonglong both = value.toULongLong();
  return PlaylistItem{static_cast<std::uint32_t>(both >> 32), static_cast<std::uint32_t>(both)};
}

PlaylistTabs TabsOf(const Playlist& playlist) {
  // One flag per group lists a group once however many entries it has, and in the playlist's
  // order. A group with both kinds of entries appears in both tabs.
  std::vector<bool> radio_groups(playlist.Groups().size(), false);
  std::vector<bool> tv_groups(playlist.Groups().size(), false);
  PlaylistTabs tabs;
  for (std::size_t i = 0; i < playlist.EntryCount(); ++i) {
    const awc::playlists::PlaylistEntry entry = playlist.Entry(i);
    if (entry.group == Playlist::kNoGroup) {
      (entry.is_radio ? tabs.radio : tabs.tv).ungrouped = true;
    } else {
      (entry.is_radio ? radio_groups : tv_groups)[entry.group] = true;
    }
  }
  for (std::uint32_t group = 0; group < playlist.Groups().size(); ++group) {
    if (radio_groups[group]) tabs.radio.groups.push_back(group);
    if (tv_groups[group]) tabs.tv.groups.push_back(group);
  }
  // When the other tab has nothing of this playlist, EntriesOfNode can copy a node's entries
  // without checking the kind of each.
  tabs.radio.all = !tabs.tv.Any();
  tabs.tv.all = !tabs.radio.Any();
  return tabs;
}

bool AddPlaylistNode(QTreeWidget* tree, const Playlist& playlist, const TabEntries& tab,
                     std::uint32_t index) {
  if (!tab.Any()) return false;
  auto* node = new QTreeWidgetItem(QStringList{DisplayText(playlist.Title())});
  SetPlaylistItem(node, {index, PlaylistItem::kAllUngrouped});
  for (const std::uint32_t group : tab.groups) {
    auto* child = new QTreeWidgetItem(node, QStringList{DisplayText(playlist.Groups()[group])});
    SetPlaylistItem(child, {index, group});
  }
  // After the genres and the playlists opened before, ahead of the user's own stations.
  QTreeWidgetItem* first_entry = FindEntry(tree, StationsEntry::kFavourites);
  // The children are attached already, so the whole branch enters the tree at once, and the tree
  // owns it from here on. With no favourites entry it goes to the end.
  tree->insertTopLevelItem(first_entry ? tree->indexOfTopLevelItem(first_entry) : tree->topLevelItemCount(),
                           node);
  return true;
}

std::vector<std::uint32_t> EntriesOfNode(const Playlist& playlist, std::uint32_t group, bool radio,
                                         const TabEntries& tab) {
  const std::span<const std::uint32_t> all =
      group == PlaylistItem::kAllUngrouped ? playlist.UngroupedEntries() : playlist.EntriesOfGroup(group);
  if (tab.all) return {all.begin(), all.end()};
  std::vector<std::uint32_t> shown;
  shown.reserve(all.size());
  for (const std::uint32_t entry : all) {
    if (playlist.Entry(entry).is_radio == radio) shown.push_back(entry);
  }
  return shown;
}

QTreeWidgetItem* PlaylistRow(const Playlist& playlist, std::uint32_t index, std::uint32_t entry, bool radio) {
  const awc::playlists::PlaylistEntry shown = playlist.Entry(entry);
  const QString group =
      shown.group == Playlist::kNoGroup ? QString() : DisplayText(playlist.Groups()[shown.group]);
  auto* row = new QTreeWidgetItem(radio ? QStringList{DisplayText(shown.name), group, QString()}
                                        : QStringList{DisplayText(shown.name), group});
  // Stores the entry's number in the playlist, not its position in the filtered list: if entries
  // 0, 1 and 4 are shown, the third row carries 4.
  SetPlaylistItem(row, {index, entry});
  return row;
}
