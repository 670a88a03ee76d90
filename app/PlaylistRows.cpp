#include "app/PlaylistRows.h"

#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/RowData.h"

void SetPlaylistItem(QTreeWidgetItem* item, PlaylistItem what) {
  item->setData(0, kPlaylistRole, QVariant::fromValue((qulonglong{what.playlist} << 32) | what.item));
}

std::optional<PlaylistItem> PlaylistItemOf(const QTreeWidgetItem* item) {
  const QVariant value = item->data(0, kPlaylistRole);
  if (!value.isValid()) return std::nullopt;
  const qulonglong both = value.toULongLong();
  return PlaylistItem{static_cast<std::uint32_t>(both >> 32), static_cast<std::uint32_t>(both)};
}

bool AddPlaylistNode(QTreeWidget* tree, const awc::playlists::Playlist& playlist, std::uint32_t index, bool radio) {
  // One pass over the entries tells which groups have any of the tab's.
  std::vector<bool> group_shown(playlist.Groups().size(), false);
  bool ungrouped_shown = false;
  for (std::size_t i = 0; i < playlist.EntryCount(); ++i) {
    const awc::playlists::PlaylistEntry entry = playlist.Entry(i);
    if (entry.is_radio != radio) continue;
    if (entry.group == awc::playlists::Playlist::kNoGroup) {
      ungrouped_shown = true;
    } else {
      group_shown[entry.group] = true;
    }
  }
  if (!ungrouped_shown && std::find(group_shown.begin(), group_shown.end(), true) == group_shown.end()) {
    return false;
  }
  auto* node = new QTreeWidgetItem(QStringList{DisplayText(playlist.Title())});
  SetPlaylistItem(node, {index, PlaylistItem::kAllUngrouped});
  for (std::uint32_t group = 0; group < group_shown.size(); ++group) {
    if (!group_shown[group]) continue;
    auto* child = new QTreeWidgetItem(node, QStringList{DisplayText(playlist.Groups()[group])});
    SetPlaylistItem(child, {index, group});
  }
  // After the genres and the playlists opened before, ahead of the user's own stations.
  QTreeWidgetItem* first_entry = FindEntry(tree, StationsEntry::kFavourites);
  tree->insertTopLevelItem(first_entry ? tree->indexOfTopLevelItem(first_entry) : tree->topLevelItemCount(), node);
  return true;
}

std::vector<std::uint32_t> EntriesOfNode(const awc::playlists::Playlist& playlist, std::uint32_t group, bool radio) {
  const std::span<const std::uint32_t> all =
      group == PlaylistItem::kAllUngrouped ? playlist.UngroupedEntries() : playlist.EntriesOfGroup(group);
  std::vector<std::uint32_t> shown;
  shown.reserve(all.size());
  for (const std::uint32_t entry : all) {
    if (playlist.Entry(entry).is_radio == radio) shown.push_back(entry);
  }
  return shown;
}
