// The control's states, status texts and error queue, headless (no video or sound output),
// against media served from 127.0.0.1.
#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>
#include <cmath>
#include <memory>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/LiveHlsStream.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

// What the control said, in order: "status text" per state change, "error: text" per error
// event (with the first queued error's description).
class EventLog {
 public:
  // The status is read while the signal is being delivered, so each entry is the text of that very
  // change. The handlers hold this log by address, so it must not be copied or moved into place
  // after construction.
  explicit EventLog(TWindowsMediaPlayer& player) {
    QObject::connect(&player, &TWindowsMediaPlayer::OnPlayStateChange,
                     [this, &player](int) { entries << player.status(); });
    QObject::connect(&player, &TWindowsMediaPlayer::OnError, [this, &player] {
      // Item(0) throws on an empty queue, so this relies on the error being queued before the
      // signal goes out.
      entries << QStringLiteral("error: ") + player.Error()->Item(0).errorDescription;
    });
  }
  bool Has(const QString& entry) const { return entries.contains(entry); }
  QStringList entries;
};

class TWindowsMediaPlayerTest : public ::testing::Test {
 protected:
  // log is declared after player, so it connects to a finished control and before a test opens
  // anything. The media server is shared by the whole program.
  TWindowsMediaPlayerTest() : media(MediaServer::Get()), log(player) {}

  void Open(const std::string& url) { player.setURL(QString::fromStdString(url)); }
  // Samples the current status while Qt events run, so a short-lived state can slip between two
  // checks; tests that need the full sequence compare the log instead.
  bool WaitForStatus(const QString& status, int timeout_ms = 10000) {
    return WaitUntil([&] { return player.status() == status; }, timeout_ms);
  }
  bool WaitForError(int timeout_ms = 15000) {
    return WaitUntil([&] { return player.Error()->errorCount() > 0; }, timeout_ms);
  }

  MediaServer& media;
  TWindowsMediaPlayer player;
  EventLog log;
};

TEST_F(TWindowsMediaPlayerTest, StartsHeadlessUnderTheOffscreenPlatformAndCanPlay) {
  EXPECT_FALSE(player.hasVideoOutput());
  EXPECT_TRUE(player.versionInfo().startsWith(QStringLiteral("9.")));
  EXPECT_EQ(player.status(), QString());
  EXPECT_EQ(player.Error()->errorCount(), 0);
}

TEST_F(TWindowsMediaPlayerTest, SettingTheAddressPlaysItAndFramesArrive) {
  Open(media.ClipUrl());
  // No events are processed in between, so setURL itself has to enter the opening state.
  EXPECT_EQ(player.status(), QStringLiteral("Opening..."));
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing"))) << log.entries.join(" | ").toStdString();
  EXPECT_TRUE(WaitUntil([&] { return player.framesShown() >= 10; }, 15000));
  // At 25 frames a second the tenth frame is due at 0.36 s, so a limit of 0.2 s leaves slack for
  // the clock's report.
  EXPECT_GT(player.controls()->currentPosition(), 0.2);
  player.controls()->play();  // already playing: no new open
  EXPECT_EQ(log.entries, (QStringList{"Opening...", "Playing"}));
}

TEST_F(TWindowsMediaPlayerTest, StopIsSignalledAtOnceAndNothingFollowsIt) {
  Open(media.ClipUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing")));
  player.controls()->stop();
  // No event loop runs between stop() and this check, so the signal has to be sent from within the
  // call.
  EXPECT_EQ(log.entries.last(), QStringLiteral("Stopped"));
  EXPECT_EQ(player.playState(), TWMPPlayState::Stopped);
  ProcessEventsFor(500);  // the library's own end-of-file report of the stopped media
  EXPECT_EQ(log.entries, (QStringList{"Opening...", "Playing", "Stopped"}));
  EXPECT_EQ(player.framesShown(), 0);
  player.controls()->stop();  // stopping again changes nothing
  EXPECT_EQ(log.entries.size(), 3);
  player.controls()->play();  // plays the same address again
  EXPECT_TRUE(WaitForStatus(QStringLiteral("Playing")));
}

TEST_F(TWindowsMediaPlayerTest, TheEndOfAFileIsMediaEnded) {
  Open(media.ClipUrl());
  // The clip lasts 3 s, so the limit leaves about 7 s for opening it.
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Media ended"), 10000)) << log.entries.join(" | ").toStdString();
  EXPECT_EQ(log.entries, (QStringList{"Opening...", "Playing", "Media ended"}));
  EXPECT_EQ(player.Error()->errorCount(), 0);
}

TEST_F(TWindowsMediaPlayerTest, FailedAddressesStopFirstThenQueueAReadableError) {
  const struct {
    std::string url;
    const char* description;
  } cases[] = {
      {media.MissingUrl(), "Media not found at this address (HTTP 404 Not Found)."},
      {RefusedUrl(), "Cannot connect to the server: it refused the connection."},
      {media.NotMediaUrl(), "The address does not hold a media stream that can be played."},
  };
  // One control goes through all the cases, so each open must also recover from the failure before
  // it. Only the log is cleared by hand; the open empties the error queue, and the count of 1
  // below shows that errors do not pile up.
  for (const auto& c : cases) {
    log.entries.clear();
    Open(c.url);
    ASSERT_TRUE(WaitForError()) << c.url;
    // Gives a late second report time to show up as an extra entry or error.
    ProcessEventsFor(300);
    EXPECT_EQ(log.entries, (QStringList{"Opening...", "Stopped", QStringLiteral("error: ") + c.description}))
        << c.url;
    EXPECT_EQ(player.Error()->errorCount(), 1) << c.url;
    EXPECT_EQ(player.playState(), TWMPPlayState::Stopped);
  }
}

TEST_F(TWindowsMediaPlayerTest, OpeningAnotherAddressEmptiesTheErrorQueue) {
  Open(media.MissingUrl());
  ASSERT_TRUE(WaitForError());
  Open(media.ClipUrl());
  // The queue must be empty as soon as setURL returns; otherwise a wait for the next error could
  // end on the previous address's.
  EXPECT_EQ(player.Error()->errorCount(), 0);
  EXPECT_THROW(player.Error()->Item(0), std::out_of_range);
  EXPECT_TRUE(WaitForStatus(QStringLiteral("Playing")));
}

TEST_F(TWindowsMediaPlayerTest, ReplacingThePlayingMediaReportsNoStopOfTheOldOne) {
  Open(media.ClipUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing")));
  log.entries.clear();
  Open(media.ClipUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing")));
  // Time for a late end report of the replaced media, which would add an entry after "Playing".
  ProcessEventsFor(300);
  EXPECT_EQ(log.entries, (QStringList{"Opening...", "Playing"}));
}

TEST_F(TWindowsMediaPlayerTest, WhatIsHeardScalesWithTheOutputVolume) {
  // libmpv's gain is (volume / 100)^3: at full output volume the stored 50, a gain of 1/8.
  EXPECT_DOUBLE_EQ(player.volume(), 50);
  for (const int percent : {100, 50, 10, 0, 100}) {
    SCOPED_TRACE(percent);
    player.setOutputVolume(percent);
    // Compares gains because the percentage is linear in the gain, not in the volume. At 50
    // percent the gain is 0.5 / 8 = 0.0625, whose cube root is about 0.397, so volume() is about
    // 39.7. The last 100 in the list shows that passing through 0 does not lose the stored level.
    EXPECT_NEAR(std::pow(player.volume() / 100, 3), percent / 100.0 / 8, 1e-6);
  }
}

TEST(TWindowsMediaPlayerFit, SetObjectRectsFitsTheVideoAreaWithinTheParent) {
  QWidget parent;
  auto* player = new TWindowsMediaPlayer(&parent);
  player->setGeometry(10, 10, 320, 240);
  EXPECT_EQ(player->videoRect(), QRect(0, 0, 320, 240));  // until the first fit it follows the control

  // Both rectangles are in the parent's coordinates, the wanted place first and the clip second,
  // while videoRect is relative to the control. With the control at (10, 10) and a clip too large
  // to matter, the area starts at (0, 0) in its full size.
  player->SetObjectRects(QRect(10, 10, 200, 150), QRect(0, 0, 32767, 32767));
  EXPECT_EQ(player->videoRect(), QRect(0, 0, 200, 150));
  player->resize(300, 200);  // now only the next fit moves it
  EXPECT_EQ(player->videoRect(), QRect(0, 0, 200, 150));

  // The clip ends at (110, 90) in the parent and the control starts at (10, 10), which leaves 110
  // - 10 = 100 by 90 - 10 = 80.
  player->SetObjectRects(QRect(10, 10, 320, 240), QRect(0, 0, 110, 90));
  EXPECT_EQ(player->videoRect(), QRect(0, 0, 100, 80));
}

class LivePlayerTest : public TWindowsMediaPlayerTest {
 protected:
  // The stream is written to a folder under the one the media server serves; its name must match
  // the path in LiveUrl.
  LivePlayerTest() : live(MediaFolder() / "live") {}
  std::string LiveUrl() const { return media.Url("live/live.m3u8"); }
  LiveHlsStream live;
};

TEST_F(LivePlayerTest, ALiveStreamPlaysUntilStopped) {
  Open(LiveUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing"), 15000)) << log.entries.join(" | ").toStdString();
  ProcessEventsFor(2500);  // longer than a segment: the playlist is reloaded meanwhile
  EXPECT_EQ(player.playState(), TWMPPlayState::Playing);
  EXPECT_GT(player.framesShown(), 25);
  player.controls()->stop();
  EXPECT_EQ(player.status(), QStringLiteral("Stopped"));
}

// The producer died: its last playlist is still served, and what it lists plays and stalls again
// after each reopen, until the give-up.
TEST_F(LivePlayerTest, AStalledLiveStreamIsReopenedThenFailsAfterTheGiveUp) {
  player.setStallTimeout(3);
  // The pace of 60 s for reopens after the give-up is longer than the 30 s wait below, so no later
  // reopen can disturb the error queue before it is read.
  player.setLiveReconnect(2, 60);
  Open(LiveUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing"), 15000));
  live.Kill();
  ASSERT_TRUE(WaitForError(30000)) << log.entries.join(" | ").toStdString();
  EXPECT_EQ(player.Error()->Item(0).errorDescription,
            QStringLiteral("The stream stopped sending data for 3 seconds."));
  // Only the last three entries are compared, since the number of reopens before the give-up
  // depends on timing.
  EXPECT_EQ(
      log.entries.mid(log.entries.size() - 3),
      (QStringList{"Reconnecting...", "Stopped", "error: The stream stopped sending data for 3 seconds."}));
  EXPECT_FALSE(log.Has(QStringLiteral("Media ended")));
}

}  // namespace
