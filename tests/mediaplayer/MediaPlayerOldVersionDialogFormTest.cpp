/*
 * Checks the dialog's fixed texts, geometry and window flags, then what its link and button do.
 * Both tests read the child widgets directly; the second runs the real modal loop and clicks from
 * a queued timer, while a FakeLinkOpener records the address that was opened.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <string>
#include <vector>

#include "playback/MediaPlayerOldVersionDialogFormUnit.h"
#include "tests/support/FakeLinkOpener.h"

namespace {

TEST(TMediaPlayerOldVersionDialogForm, ShowsItsTextsWhereTheyBelong) {
  TMediaPlayerOldVersionDialogForm dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("AirwaveConsole Warning Message"));
  EXPECT_EQ(dialog.size(), QSize(408, 169));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(dialog.spSkinRichEdit1->toPlainText(),
            QStringLiteral("To play AirwaveConsole TV channels you must install latest \n"
                           "version of Windows Media Player at the URL below:"));
  EXPECT_TRUE(dialog.spSkinRichEdit1->isReadOnly());
  // Shown and given a round of events first, so that the text is laid out at the box's real width,
  // on which the line count below depends.
  dialog.show();
  QCoreApplication::processEvents();
  dialog.spSkinRichEdit1->document()->documentLayout()->documentSize();  // lays the text out
  int lines = 0;  // as laid out in the box: the first line must not wrap
  for (QTextBlock block = dialog.spSkinRichEdit1->document()->begin(); block.isValid();
       block = block.next()) {
    // Counts lines after wrapping, not paragraphs: the text has one line break, so 2 is the least
    // possible and a wrapped line would make it 3.
    lines += block.layout()->lineCount();
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(dialog.spSkinRichEdit1->geometry(), QRect(32, 22, 348, 64));
  EXPECT_EQ(dialog.spSkinLinkLabel1->text(), TMediaPlayerOldVersionDialogForm::kDownloadAddress);
  EXPECT_EQ(dialog.spSkinLinkLabel1->geometry(), QRect(51, 92, 308, 14));
  EXPECT_TRUE(dialog.spSkinLinkLabel1->font().underline());
  EXPECT_EQ(dialog.spSkinLinkLabel1->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(dialog.spSkinButton1->text(), QStringLiteral("Close"));
  EXPECT_EQ(dialog.spSkinButton1->geometry(), QRect(151, 127, 101, 32));
}

TEST(TMediaPlayerOldVersionDialogForm, TheLinkOpensTheDownloadPageAndCloseEndsTheModalLoop) {
  const FakeLinkOpener opener;
  TMediaPlayerOldVersionDialogForm dialog;
  bool clicked_while_shown = false;
  // exec() blocks until the dialog closes, so the clicks are queued beforehand and run inside its
  // loop. The link comes before the button because the button ends that loop.
  QTimer::singleShot(0, &dialog, [&] {
    clicked_while_shown = dialog.isVisible();
    QTest::mouseClick(dialog.spSkinLinkLabel1, Qt::LeftButton);
    QTest::mouseClick(dialog.spSkinButton1, Qt::LeftButton);
  });
  dialog.exec();
  EXPECT_TRUE(clicked_while_shown);
  EXPECT_FALSE(dialog.isVisible());
  // Polls instead of checking at once, so the test does not depend on the link being opened before
  // the modal loop ends.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.Opened().empty(); }));
  EXPECT_EQ(opener.Opened(),
            std::vector<std::string>{TMediaPlayerOldVersionDialogForm::kDownloadAddress.toStdString()});
}

}  // namespace
