// The rows of a list of the user's own stations (Favourites, Recently Played, a search's results),
// added a chunk at a time (TListFiller), so that thousands of stations show without keeping the
// window from its events.
#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "stations/StationStore.h"

class QTreeWidget;
class QTreeWidgetItem;
class TListFiller;

// Whether two kept stations are one: by the directory's id when either has one, else by address.
bool SameStation(const awc::stations::StoredStation& a, const awc::stations::StoredStation& b);

class TStationRows : public QObject {
 public:
  // Main thread; a child of list. A clear() of the list, by anyone, ends the adding of rows, so
  // that a genre chosen meanwhile gets no rows of the stations shown before.
  explicit TStationRows(QTreeWidget* list);

  // Main thread. The list shows stations in their order, then the "more" row when more; the row
  // of chosen, when it is among them, becomes the current one once it is added.
  void Show(std::vector<awc::stations::StoredStation> stations, bool more,
            const std::optional<awc::stations::StoredStation>& chosen);
  // Main thread. Adds stations after those shown, then the "more" row when more.
  void Append(const std::vector<awc::stations::StoredStation>& stations, bool more);
  // The stations the rows stand for, by their RowStation, including those still to be added.
  const std::vector<awc::stations::StoredStation>& Stations() const { return stations_; }

 private:
  void Forget();
  QTreeWidgetItem* MakeRow(std::size_t index);
  void ChunkAdded();

  QTreeWidget* list_;
  TListFiller* rows_;  // a child of the list
  std::vector<awc::stations::StoredStation> stations_;
  bool more_ = false;
  std::optional<awc::stations::StoredStation> chosen_;  // until its row is added
  QTreeWidgetItem* to_choose_ = nullptr;                // chosen_'s row, made but not yet in the list
};
