#include "app/StationRows.h"

#include <QTreeWidget>
#include <algorithm>

#include "app/DisplayText.h"
#include "app/RowData.h"

using awc::stations::StationTab;
using awc::stations::StoredStation;

namespace {

// Rows added in one pass of the event loop: some 1 ms of work in a release build, a few in a
// debug one, and the list's layout after each pass grows with the rows already in.
constexpr std::size_t kRowsAtOnce = 1000;

QStringList StationCells(const StoredStation& station) {
  const QString genre = DisplayText(station.genre) + (station.listed ? "" : " (no longer listed)");
  if (station.tab == StationTab::kTv) return {DisplayText(station.name), genre};
  return {DisplayText(station.name), genre,
          station.bitrate_kbps > 0 ? QString::number(station.bitrate_kbps) : QString()};
}

}  // namespace

bool SameStation(const StoredStation& a, const StoredStation& b) {
  return a.directory_id.empty() && b.directory_id.empty() ? a.stream_url == b.stream_url
                                                          : a.directory_id == b.directory_id;
}

TStationRows::TStationRows(QTreeWidget* list) : QObject(list), list_(list) {
  next_chunk_.setSingleShot(true);
  next_chunk_.setInterval(0);
  // Main thread, from the event loop.
  connect(&next_chunk_, &QTimer::timeout, this, [this] { AddChunk(); });
  // Main thread, from whoever clears the list.
  connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { Forget(); });
}

void TStationRows::Show(std::vector<StoredStation> stations, bool more,
                        const std::optional<StoredStation>& chosen) {
  list_->clear();
  Forget();
  stations_ = std::move(stations);
  more_ = more;
  chosen_ = chosen;
  AddChunk();
}

void TStationRows::Append(const std::vector<StoredStation>& stations, bool more) {
  const bool all_added = added_ == stations_.size();
  if (all_added && more_) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  stations_.insert(stations_.end(), stations.begin(), stations.end());
  more_ = more;
  if (all_added) AddChunk();
}

void TStationRows::Forget() {
  next_chunk_.stop();
  stations_.clear();
  added_ = 0;
  more_ = false;
  chosen_.reset();
}

void TStationRows::AddChunk() {
  const std::size_t end = std::min(stations_.size(), added_ + kRowsAtOnce);
  QList<QTreeWidgetItem*> rows;
  QTreeWidgetItem* to_choose = nullptr;
  for (; added_ < end; ++added_) {
    auto* row = new QTreeWidgetItem(StationCells(stations_[added_]));
    SetRowStation(row, static_cast<int>(added_));
    if (chosen_ && !to_choose && SameStation(*chosen_, stations_[added_])) to_choose = row;
    rows.append(row);
  }
  if (added_ == stations_.size() && more_) {
    auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("more")});
    SetRowStation(row, kMoreRow);
    rows.append(row);
  }
  list_->addTopLevelItems(rows);
  if (to_choose) {
    list_->setCurrentItem(to_choose);
    chosen_.reset();
  }
  if (added_ < stations_.size()) next_chunk_.start();
}
