// Catalog records in the windows: the genre tables that file them and the tree nodes and list rows
// that carry them. The tables that own the records live for the whole run, so rows hold plain
// references to them, never copies.
#pragma once

#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>
#include <optional>

#include "core/TVArrUnit3.h"

inline constexpr int kRecordRole = Qt::UserRole + 1;
// kCaptionRole (TVTreeUnit) is Qt::UserRole + 2.
inline constexpr int kStationRole = Qt::UserRole + 3;
inline constexpr int kEntryRole = Qt::UserRole + 4;

// The tree entries of the user's own stations, after the catalog's genres.
enum class StationsEntry { kNone, kFavourites, kRecentlyPlayed, kSearch };

// Appends the entry, captioned "Favourites", "Recently Played" or "Search", to tree.
void AddStationsEntry(QTreeWidget* tree, StationsEntry entry);
// The entry a node is; kNone for a genre.
StationsEntry EntryOf(const QTreeWidgetItem* node);
QTreeWidgetItem* FindEntry(const QTreeWidget* tree, StationsEntry entry);

// A row of the user's stations carries its place in the list's stations; the last row of a
// search with more pages carries kMoreRow.
inline constexpr int kMoreRow = -1;
inline void SetRowStation(QTreeWidgetItem* item, int index) { item->setData(0, kStationRole, index); }
// The row's place, kMoreRow, or nothing for a catalog row.
inline std::optional<int> RowStation(const QTreeWidgetItem* item) {
  const QVariant index = item->data(0, kStationRole);
  return index.isValid() ? std::optional<int>(index.toInt()) : std::nullopt;
}

inline void SetRowRecord(QTreeWidgetItem* item, TVArr3* record) {
  item->setData(0, kRecordRole, QVariant::fromValue(static_cast<void*>(record)));
}

// The record of a row or node, or nullptr when it carries none.
inline TVArr3* RowRecord(const QTreeWidgetItem* item) {
  return static_cast<TVArr3*>(item->data(0, kRecordRole).value<void*>());
}

// Adds to by_genre one group per genre named by the values of genres, in their order, and files
// each record of records, in order, in the group its genre_field names; a record whose genre names
// no group is left out.
void FileByGenre(TVArr3& by_genre, const TVArr3& genres, const TVArr3& records, const char* genre_field);

// Appends to list one row per group of records, in order, with the cells that cells gives it;
// each row carries its record.
void AddRecordRows(QTreeWidget* list, const TVArr3& records,
                   const std::function<QStringList(const TVArr3& record)>& cells);
