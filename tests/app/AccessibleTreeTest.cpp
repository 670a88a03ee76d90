// The main window as a screen reader finds it: the window runs here, on an accessibility bus of the
// suite's own, and accessible_tree.py reads its accessible tree over that bus the way a screen
// reader does, checks it against its table of names and roles, presses Play through it and waits
// for the status change to be announced.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTreeWidget>

#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

// Longer than the status list is wide: the reader is to hear all of it.
const std::string kLongTitle =
    "The Extraordinarily Long Extended Twelve-Inch Remix of a Song Whose Title Goes On Well Past the "
    "Edge of the Status List";

TEST(AccessibleTree, AScreenReaderReadsEveryControlByNameAndRoleAndHearsTheStatusChange) {
  apptest::ProgramWindows windows;
  windows.Start();
  ASSERT_TRUE(apptest::ChooseRadioGenre(windows.Form, "Pop/Rock"));
  windows.Form.ControlSongCaption(kLongTitle);

  QProcess reader;
  reader.setProcessChannelMode(QProcess::MergedChannels);
  reader.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(AWC_ACCESSIBLE_TREE_READER),
                QString::number(QCoreApplication::applicationPid()), QString::fromStdString(kLongTitle)});
  // The window answers the reader's questions from this loop while it reads.
  ASSERT_TRUE(awc_test::WaitUntil([&] { return reader.state() == QProcess::NotRunning; },
                                  3 * awc_test::kGenerousWait,
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }));
  const QString said = QString::fromUtf8(reader.readAll());
  EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(reader.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(windows.Messages.empty());
}

}  // namespace
