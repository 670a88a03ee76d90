/*
 * Checks the TV player object in two parts: how it judges the control's version, and how Play and
 * Stop drive the control. The fixture joins a control, a player and a status row, so that its
 * tests can compare the whole sequence of texts shown, with media from the local test server.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVMediaPlayerUnit.h"
#include "tests/mediaplayer/MediaTestSupport.h"
#include "tests/mediaplayer/TVStatusRow.h"

namespace {

TEST(TVMediaPlayerVersionRule, MajorVersionIsTheDigitsBeforeTheFirstPoint) {
  // The result is 0 unless digits alone stand before a first point: "10" has no point, ".9.0" has
  // no digits and "9a.0.0.0" has a letter among them.
  const struct {
    const char* version_info;
    int major;
  } cases[] = {
      {"9.0.0.0", 9}, {"12.0.0.0", 12}, {"8.0.0.0", 8},  {"7.1.0.0", 7}, {"9.2.0.0", 9},
      {"10", 0},      {".9.0", 0},      {"9a.0.0.0", 0}, {"", 0},        {"0.0.0.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TVMediaPlayer::MajorVersionOf(c.version_info), c.major) << c.version_info;
  }
}

TEST(TVMediaPlayerVersionRule, TheControlIsJudgedOnceOnFirstNeed) {
  TWindowsMediaPlayer control;
  TVMediaPlayer player;
  player.Init(&control);
  EXPECT_EQ(player.Player, &control);
  player.JudgeVersion();
  EXPECT_EQ(player.MajorVersion, 9);
  EXPECT_TRUE(player.Supported);
  // The opposite of what judging this control gives, so a second judgement inside Stop would show
  // by turning it back to true.
  player.Supported = false;
  player.Stop();  // judges no more
  EXPECT_FALSE(player.Supported);
}

// TVMediaPlayer on the control, with the main window's handlers of it.
class TVMediaPlayerTest : public ::testing::Test {
 protected:
  TVMediaPlayerTest() { player.Init(&control); }

  void Play(const std::string& url) {
    player.URL = url;
    player.Play();
  }

  // The order of these members matters: row connects to control and player, so both must be built
  // before it, and status_row refers into row.
  TWindowsMediaPlayer control;
  TVMediaPlayer player;
  TVStatusRow row{control, player};
  QStringList& status_row = row.entries;
};

TEST_F(TVMediaPlayerTest, PlayAndStopDriveTheControl) {
  Play(MediaServer::Get().ClipUrl());
  EXPECT_EQ(control.URL().toStdString(), MediaServer::Get().ClipUrl());
  ASSERT_TRUE(WaitUntil([&] { return control.status() == QStringLiteral("Playing"); }, 10000));
  player.Stop();
  // There is no wait after Stop, so its entry must already be in the row when the call returns.
  EXPECT_EQ(status_row, (QStringList{"Opening...", "Playing", "Stopped"}));
}

TEST_F(TVMediaPlayerTest, AFailedChannelLeavesItsDescriptionInTheStatusRow) {
  Play(MediaServer::Get().MissingUrl());
  ASSERT_TRUE(WaitUntil([&] { return control.Error()->errorCount() > 0; }, 15000));
  ProcessEventsFor(1000);  // nothing late may overwrite the description
  // The first "Stopped" is the control's state change, the second the error handler's caption.
  // Stopping the already stopped control adds no third, so the description stays last.
  EXPECT_EQ(status_row, (QStringList{"Opening...", "Stopped", "Stopped",
                                     "Media not found at this address (HTTP 404 Not Found)."}));
}

TEST_F(TVMediaPlayerTest, WithoutSupportPlayAndStopLeaveTheControlUntouched) {
  Play(MediaServer::Get().ClipUrl());
  ASSERT_TRUE(WaitUntil([&] { return control.status() == QStringLiteral("Playing"); }, 10000));
  // Cleared only once the clip plays, so that a Play or Stop that got through would show as a
  // changed address or an extra entry.
  player.Supported = false;
  Play(MediaServer::Get().NotMediaUrl());
  player.Stop();
  ProcessEventsFor(300);
  EXPECT_EQ(control.URL().toStdString(), MediaServer::Get().ClipUrl());
  EXPECT_EQ(control.status(), QStringLiteral("Playing"));
  EXPECT_EQ(status_row, (QStringList{"Opening...", "Playing"}));
}

}  // namespace
