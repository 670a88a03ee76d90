/*
 * Files records under their genres and builds list rows from them; a row keeps a bare pointer, so
 * the table passed in must outlive the rows.
 */
#include "app/RowData.h"

#include <QTreeWidget>
#include <memory>

void FileByGenre(TVArr3& by_genre, const TVArr3& genres, const TVArr3& records, const char* genre_field) {
  // All groups are made first, so a genre without records still gets an empty one.
  for (int i = 0; i < genres.ValueCount(); ++i) {
    by_genre.AddGroup(genres.GetValue(i), std::make_shared<TVArr3>());
  }
  for (int i = 0; i < records.GroupCount(); ++i) {
    const TVArr3Ptr record = records.GetGroup(i);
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
    SetRowRecord(row, record.get());
    rows.append(row);
  }
  // Adding the rows in one call spares the view an update per row.
  list->addTopLevelItems(rows);
}
