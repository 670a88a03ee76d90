// The Movie Trailers tab's handlers; its catalog and player live in MovieTrailersUnit.
#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/RowData.h"
#include "app/Unit1.h"
#include "data/CatalogFields.h"
#include "platform/browser/TWebBrowser.h"

// Fills the trailer list from the record behind the chosen tree node, one row per entry in its
// files group, and passes the browser control its current geometry when the panel is resized.
void TForm1::MovieTrailersTreeViewChange(QTreeWidgetItem* node) {
  const TVArr3* record = node == nullptr ? nullptr : RowRecord(node);
  if (record == nullptr) {
    return;
  }
  const TVArr3Ptr urls = record->GetGroup(catalog_field::kFiles);
  // A record without files empties the list, while a node without a record has already returned
  // and leaves the old rows.
  MovieTrailersListView->clear();
  if (!urls) {
    return;
  }
  AddRecordRows(MovieTrailersListView, *urls, [record](const TVArr3& file) {
    return QStringList{DisplayText(record->GetValue(catalog_field::kTitle) + " Trailer (" +
                                   file.GetValue(catalog_field::kResolution) + ")")};
  });
}

void TForm1::spSkinPanel10Resize() {
  MovieTrailersWebBrowser1->SetObjectRects(MovieTrailersWebBrowser1->geometry(), QRect(0, 0, 32767, 32767));
}
