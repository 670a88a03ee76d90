// The rows of a list of the user's own stations (Favourites, Recently Played, a search's results).
// A long list is added a chunk at a time from the event loop, so that thousands of rows show
// without keeping the window from its events for longer than a frame; the first chunk is in when
// Show or Append returns, so a short list shows at once, as it did when it was added in one go.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <optional>
#include <vector>

#include "stations/StationStore.h"

class QTreeWidget;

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
  void AddChunk();

  QTreeWidget* list_;
  std::vector<awc::stations::StoredStation> stations_;
  std::size_t added_ = 0;  // the first added_ of stations_ have their rows
  bool more_ = false;
  std::optional<awc::stations::StoredStation> chosen_;  // until its row is added
  QTimer next_chunk_;
};
