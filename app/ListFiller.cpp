#include "app/ListFiller.h"

#include <QTreeWidget>
#include <algorithm>

namespace {

// Rows added in one pass of the event loop: some 1 ms of work in a release build, a few in a
// debug one, and the list's layout after each pass grows with the rows already in.
constexpr std::size_t kRowsAtOnce = 1000;

}  // namespace

TListFiller::TListFiller(QTreeWidget* list) : QObject(list), list_(list) {
  next_chunk_.setSingleShot(true);
  next_chunk_.setInterval(0);
  // Main thread, from the event loop.
  connect(&next_chunk_, &QTimer::timeout, this, [this] { AddChunk(); });
  // Main thread, from whoever clears the list.
  connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { Forget(); });
}

void TListFiller::Fill(std::size_t count, MakeRow make_row, std::function<void()> chunk_added) {
  Forget();
  count_ = count;
  make_row_ = std::move(make_row);
  chunk_added_ = std::move(chunk_added);
  AddChunk();
}

void TListFiller::Extend(std::size_t count) {
  if (!make_row_) return;
  const bool all_added = AllAdded();
  count_ = count;
  if (all_added) AddChunk();
}

void TListFiller::Forget() {
  next_chunk_.stop();
  make_row_ = nullptr;
  chunk_added_ = nullptr;
  count_ = 0;
  added_ = 0;
}

void TListFiller::AddChunk() {
  const std::size_t end = std::min(count_, added_ + kRowsAtOnce);
  QList<QTreeWidgetItem*> rows;
  rows.reserve(static_cast<qsizetype>(end - added_));
  for (; added_ < end; ++added_) rows.append(make_row_(added_));
  list_->addTopLevelItems(rows);
  // What runs after the chunk may clear the list, which ends the fill.
  if (chunk_added_) chunk_added_();
  if (added_ < count_) next_chunk_.start();
}
