// A list's rows added a chunk at a time from the event loop, so that tens of thousands of rows
// show without keeping the window from its events for longer than a frame. The first chunk is in
// when Fill or Extend returns, so a short list shows at once, as it did when it was added in one go.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

class TListFiller : public QObject {
 public:
  // The row of item index; run from the event loop, a chunk of items at a time.
  using MakeRow = std::function<QTreeWidgetItem*(std::size_t index)>;

  // Main thread; a child of list. A clear() of the list, by anyone, ends the adding of rows, so
  // that an entry chosen meanwhile gets no rows of the one shown before.
  explicit TListFiller(QTreeWidget* list);

  // Main thread. Adds the rows of items 0 to count - 1, in their order, after the list's rows
  // (the caller clears it first); a fill in progress is given up. chunk_added, when given, runs
  // after each chunk is in, the last one included, and once for a fill of no items.
  void Fill(std::size_t count, MakeRow make_row, std::function<void()> chunk_added = {});
  // Main thread. The fill has count items now, the new ones after the others; their rows follow.
  // Nothing once the list was cleared.
  void Extend(std::size_t count);
  // Main thread. Every item of the fill has its row.
  bool AllAdded() const { return added_ == count_; }

 private:
  void Forget();
  void AddChunk();

  QTreeWidget* list_;
  MakeRow make_row_;
  std::function<void()> chunk_added_;
  std::size_t count_ = 0;
  std::size_t added_ = 0;  // the first added_ items have their rows
  QTimer next_chunk_;
};
