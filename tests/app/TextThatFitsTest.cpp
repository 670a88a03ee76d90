// Texts longer than their cell: the cell ends at its list's edge with an ellipsis, and the whole
// text is the cell's tooltip and its accessible name; a text that fits has no tooltip.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"

namespace {

const QString kLongTitle = QStringLiteral(
    "The Extraordinarily Long Extended Twelve-Inch Remix of a Song Whose Title Goes On Well Past the "
    "Edge of the Status List");

struct Cell {
  const char* what;
  QTreeWidget* TForm1::*list;
  int row;
  int column;
};

const Cell kCells[] = {
    {"the song in the status list", &TForm1::ControlListView1, 1, kStatusValueColumn},
    {"a station's name", &TForm1::ListView1, 0, 0},
};

// The tooltip the list shows when the mouse rests on the cell; empty for none. A list that shows
// none says so by leaving the event unhandled.
QString ToolTipOf(QTreeWidget* list, const QModelIndex& index) {
  const QPoint at = list->visualRect(index).center();
  QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &rest);
  return rest.isAccepted() ? QToolTip::text() : QString();
}

TEST(TextThatFits, ALongTextEndsAtItsListsEdgeAndIsWholeInTheTooltipAndTheAccessibleName) {
  apptest::ProgramWindows windows;
  windows.Start();
  ASSERT_TRUE(apptest::ChooseRadioGenre(windows.Form, "Pop/Rock"));
  for (const Cell& cell : kCells) {
    SCOPED_TRACE(cell.what);
    QTreeWidget* list = windows.Form.*cell.list;
    QTreeWidgetItem* item = list->topLevelItem(cell.row);
    ASSERT_NE(item, nullptr);
    const QModelIndex index = list->model()->index(cell.row, cell.column);

    item->setText(cell.column, QStringLiteral("Short"));
    EXPECT_EQ(ToolTipOf(list, index), QString());

    if (list == windows.Form.ControlListView1) {
      windows.Form.ControlSongCaption(kLongTitle.toStdString());
    } else {
      item->setText(cell.column, kLongTitle);
    }
    // The ellipsis is drawn at the cell's right end, which is inside the list.
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    EXPECT_LE(list->visualRect(index).right(), list->viewport()->width());
    EXPECT_EQ(ToolTipOf(list, index), kLongTitle);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->cellAt(cell.row, cell.column)->text(QAccessible::Name), kLongTitle);
  }
  QToolTip::hideText();
}

}  // namespace
