// The TV tab's player library: not in the process while the window stays on the Radio tab, loaded
// in the background once the user shows the TV tab, before anything plays there. A program of its
// own, so that no earlier test has loaded the library.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr int kGenerousWaitMs = 10000;

bool Mapped(const char* file_name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
  return maps.readAll().contains(file_name);
}

TEST(TVTabPreload, ShowingTheTVTabLoadsThePlayerWithoutPlaying) {
  apptest::ProgramWindows windows;
  windows.Start();
  TWindowsMediaPlayer& player = *windows.Form.WindowsMediaPlayer1;
  // The version check has run and the window has settled on the Radio tab.
  EXPECT_TRUE(player.versionInfo().startsWith(QStringLiteral("9.")));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Mapped("libawc_media_engine"));
  EXPECT_FALSE(Mapped("libmpv"));

  windows.SelectTab("TV");
  EXPECT_TRUE(QTest::qWaitFor([] { return Mapped("libawc_media_engine") && Mapped("libmpv"); }, kGenerousWaitMs));
  EXPECT_EQ(player.playState(), TWMPPlayState::Undefined);
  EXPECT_TRUE(player.status().isEmpty());
  EXPECT_TRUE(windows.Messages.empty()) << windows.Messages.front();
}

}  // namespace
