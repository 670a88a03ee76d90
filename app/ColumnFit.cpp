/*
 * Gives the yielding column whatever width the others leave in the viewport, at construction and
 * after each resize; the fitter is the list's child and dies with it.
 */
#include "app/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

namespace {

class ColumnFitter : public QObject {
 public:
  ColumnFitter(QTreeWidget* list, int yielding_column)
      : QObject(list),
        list_(list),
        yielding_(yielding_column),
        designed_(list->columnWidth(yielding_column)) {
    for (int column = 0; column < list->columnCount(); ++column) {
      if (column != yielding_) others_ += list->columnWidth(column);
    }
    list->header()->setStretchLastSection(true);
    // The viewport is watched because a scroll bar that appears narrows it without resizing the
    // list.
    list->viewport()->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) Fit();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fit() {
    // With others_ 300 and designed_ 200, a viewport of 420 gives 120, one of 600 gives 200 and
    // one of 250 gives 0.
    list_->setColumnWidth(yielding_, std::clamp(list_->viewport()->width() - others_, 0, designed_));
  }

  QTreeWidget* list_;
  int yielding_;
  int designed_;
  int others_ = 0;
};

}  // namespace

void KeepColumnsInView(QTreeWidget* list, int yielding_column) { new ColumnFitter(list, yielding_column); }
