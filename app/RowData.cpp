/*
 * Files catalog records by genre, makes list rows for them, and marks and finds the tree nodes of
 * the user's own stations. Rows and nodes are told apart by data stored under item roles, not by
 * their captions.
 */
#include "app/RowData.h"

#include <QTreeWidget>
#include <memory>

void FileByGenre(TVArr3& by_genre, const TVArr3& genres, const TVArr3& records, const char* genre_field) {
  for (int i = 0; i < genres.ValueCount(); ++i) {
    by_genre.AddGroup(genres.GetValue(i), std::make_shared<TVArr3>());
  }
  for (int i = 0; i < records.GroupCount(); ++i) {
    const TVArr3Ptr record = records.GetGroup(i);
    // An unknown genre gives a null group, and the record is skipped.
    if (const TVArr3Ptr genre = by_genre.GetGroup(record->GetValue(genre_field))) {
      genre->AppendGroup(record);
    }
  }
}

void AddRecordRows(QTreeWidget* list, const TVArr3& records,
                   const std::function<QStringList(const TVArr3& record)>& cells) {
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < records.GroupCount(); ++i) {
    const TVArr3Ptr record = records.GetGroup(i);
    auto* row = new QTreeWidgetItem(cells(*record));
    // The row keeps a bare pointer, so the record must outlive the list's rows.
    SetRowRecord(row, record.get());
    rows.append(row);
  }
  // The rows go in with one insertion instead of one for each record.
  list->addTopLevelItems(rows);
}

namespace {

const char* EntryCaption(StationsEntry entry) {
  switch (entry) {
    case StationsEntry::kFavourites:
      return "Favourites";
    case StationsEntry::kRecentlyPlayed:
      return "Recently Played";
    case StationsEntry::kSearch:
      return "Search";
    case StationsEntry::kNone:
      break;
  }
  return "";
}

}  // namespace

void AddStationsEntry(QTreeWidget* tree, StationsEntry entry) {
  auto* node = new QTreeWidgetItem(tree, {QString::fromLatin1(EntryCaption(entry))});
  node->setData(0, kEntryRole, static_cast<int>(entry));
}

StationsEntry EntryOf(const QTreeWidgetItem* node) {
  // A node without the role gives an invalid QVariant, whose toInt() is 0; kNone must therefore
  // stay the enum's first value.
  return node == nullptr ? StationsEntry::kNone
                         : static_cast<StationsEntry>(node->data(0, kEntryRole).toInt());
}

// The first match wins, and nullptr means the tree has no such entry.
QTreeWidgetItem* FindEntry(const QTreeWidget* tree, StationsEntry entry) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    if (EntryOf(tree->topLevelItem(i)) == entry) return tree->topLevelItem(i);
  }
  return nullptr;
}
