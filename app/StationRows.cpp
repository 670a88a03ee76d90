/*
 * Turns stored stations into list rows through a TListFiller, which calls MakeRow for a row and
 * ChunkAdded after a chunk. Stations_ backs the rows by index, and a reset of the list's model
 * empties it together with the pending choice.
 */
#include "app/StationRows.h"

#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/ListFiller.h"
#include "app/RowData.h"

using awc::stations::StationTab;
using awc::stations::StoredStation;

namespace {

QStringList StationCells(const StoredStation& station) {
  const QString genre = DisplayText(station.genre) + (station.listed ? "" : " (no longer listed)");
  if (station.tab == StationTab::kTv) return {DisplayText(station.name), genre};
  return {DisplayText(station.name), genre,
          station.bitrate_kbps > 0 ? QString::number(station.bitrate_kbps) : QString()};
}

}  // namespace

// If only one of the two has an id, the ids differ and the stations do not match, even with equal
// addresses.
bool SameStation(const StoredStation& a, const StoredStation& b) {
  return a.directory_id.empty() && b.directory_id.empty() ? a.stream_url == b.stream_url
                                                          : a.directory_id == b.directory_id;
}

TStationRows::TStationRows(QTreeWidget* list) : QObject(list), list_(list), rows_(new TListFiller(list)) {
  // Main thread, from whoever clears the list.
  connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { Forget(); });
}

void TStationRows::Show(std::vector<StoredStation> stations, bool more,
                        const std::optional<StoredStation>& chosen) {
  // Clearing comes first: it resets the model and so runs Forget, which would wipe the members set
  // below.
  list_->clear();
  stations_ = std::move(stations);
  more_ = more;
  chosen_ = chosen;
  rows_->Fill(
      stations_.size(), [this](std::size_t index) { return MakeRow(index); }, [this] { ChunkAdded(); });
}

void TStationRows::Append(const std::vector<StoredStation>& stations, bool more) {
  // The "more" row exists only once all rows are in; it is removed so that the new stations follow
  // the old ones directly. Taking it hands over ownership, hence the delete.
  if (rows_->AllAdded() && more_) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  stations_.insert(stations_.end(), stations.begin(), stations.end());
  more_ = more;
  rows_->Extend(stations_.size());
}

void TStationRows::Forget() {
  stations_.clear();
  more_ = false;
  chosen_.reset();
  to_choose_ = nullptr;
}

QTreeWidgetItem* TStationRows::MakeRow(std::size_t index) {
  auto* row = new QTreeWidgetItem(StationCells(stations_[index]));
  SetRowStation(row, static_cast<int>(index));
  // Only noted here, as the row is not in the list yet; the first match wins.
  if (chosen_ && !to_choose_ && SameStation(*chosen_, stations_[index])) to_choose_ = row;
  return row;
}

void TStationRows::ChunkAdded() {
  // Waits for the last station, so that the "more" row ends the list.
  if (rows_->AllAdded() && more_) {
    auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("more")});
    SetRowStation(row, kMoreRow);
    list_->addTopLevelItem(row);
  }
  if (to_choose_) {
    list_->setCurrentItem(to_choose_);
    to_choose_ = nullptr;
    // Dropped once used, so that stations appended later cannot move the selection again.
    chosen_.reset();
  }
}
