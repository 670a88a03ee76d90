// A live channel through outages of its server, on a real display, with the main window's
// handlers of the control: it reconnects instead of ending, shows pictures again soon after the
// server's return, and after the give-up time shows a failed open and still plays again by itself
// when the server returns; a file that really ends still ends.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVMediaPlayerUnit.h"
#include "tests/mediaplayer/LiveHlsStream.h"
#include "tests/mediaplayer/LocalHttpServer.h"
#include "tests/mediaplayer/MediaTestSupport.h"
#include "tests/mediaplayer/TVStatusRow.h"

namespace {

const QString kRefused = QStringLiteral("Cannot connect to the server: it refused the connection.");

class LiveReconnectTest : public ::testing::Test {
 protected:
  LiveReconnectTest()
      : live(MediaFolder() / "reconnect"),
        origin(MediaFolder() / "reconnect"),
        control(new TWindowsMediaPlayer(&window)) {
    window.resize(340, 260);
    control->setGeometry(10, 10, 320, 240);
    window.show();
    WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);
    player.Init(control);
  }

  std::string Dump() const { return row.entries.join(" | ").toStdString(); }
  void Play(const std::string& url) {
    player.URL = url;
    player.Play();
  }
  void PlayLive() {
    Play(origin.Url("live.m3u8"));
    ASSERT_TRUE(WaitUntil([&] { return control->framesShown() >= 10; }, 15000)) << Dump();
  }
  bool WaitForStatus(const QString& status, int timeout_ms) {
    return WaitUntil([&] { return control->status() == status; }, timeout_ms);
  }

  LiveHlsStream live;
  LocalHttpServer origin;
  QWidget window;
  TWindowsMediaPlayer* control;  // owned by window
  TVMediaPlayer player;
  TVStatusRow row{*control, player};
};

TEST_F(LiveReconnectTest, AShortOutageReconnectsAndPicturesAreBackWithinTwoSeconds) {
  PlayLive();
  QElapsedTimer down;
  down.start();
  origin.SetDown(true);
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Reconnecting..."), 10000)) << Dump();
  ProcessEventsFor(std::max<int>(0, 3000 - static_cast<int>(down.elapsed())));
  const int frames_at_return = control->framesShown();
  origin.SetDown(false);
  EXPECT_TRUE(WaitUntil([&] { return control->framesShown() >= frames_at_return + 5; }, 2000)) << Dump();
  EXPECT_EQ(control->status(), QStringLiteral("Playing"));
  EXPECT_FALSE(row.entries.contains(QStringLiteral("Media ended"))) << Dump();
  EXPECT_EQ(control->Error()->errorCount(), 0);
}

TEST_F(LiveReconnectTest, AfterTheGiveUpItShowsAFailureThenPlaysAgainByItself) {
  control->setLiveReconnect(3, 1);
  PlayLive();
  origin.SetDown(true);
  ASSERT_TRUE(WaitUntil([&] { return control->Error()->errorCount() > 0; }, 15000)) << Dump();
  const QStringList failed = row.entries;
  EXPECT_EQ(failed.mid(failed.size() - 4), (QStringList{"Reconnecting...", "Stopped", "Stopped", kRefused}))
      << Dump();
  // The reopens at the slow pace are quiet: the row keeps the failure.
  ProcessEventsFor(2500);
  EXPECT_EQ(row.entries, failed);
  origin.SetDown(false);
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Playing"), 10000)) << Dump();
  EXPECT_TRUE(WaitUntil([&] { return control->framesShown() >= 10; }, 5000));
  EXPECT_EQ(control->Error()->errorCount(), 0);
  EXPECT_FALSE(row.entries.contains(QStringLiteral("Media ended"))) << Dump();
}

TEST_F(LiveReconnectTest, AStopAfterTheGiveUpEndsTheTrying) {
  control->setLiveReconnect(2, 1);
  PlayLive();
  origin.SetDown(true);
  ASSERT_TRUE(WaitUntil([&] { return control->Error()->errorCount() > 0; }, 15000)) << Dump();
  player.Stop();
  origin.SetDown(false);
  ProcessEventsFor(3000);  // three slow-pace turns
  EXPECT_EQ(control->status(), QStringLiteral("Stopped"));
  EXPECT_EQ(control->framesShown(), 0);
}

TEST_F(LiveReconnectTest, AFileThatEndsIsMediaEnded) {
  Play(MediaServer::Get().ClipUrl());
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Media ended"), 10000)) << Dump();
  EXPECT_EQ(row.entries, (QStringList{"Opening...", "Playing", "Media ended"}));
}

}  // namespace
