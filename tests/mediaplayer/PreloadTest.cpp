// Loading the player ahead of the first open: PreloadEngine brings the library into the process
// without opening anything, and the open that follows plays as a first open does. A program of
// its own, so that no earlier test has loaded the library.
#include <gtest/gtest.h>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

constexpr int kGenerousWaitMs = 10000;

TEST(TWindowsMediaPlayerPreload, ThePlayerLoadsAheadAndTheFirstOpenPlays) {
  TWindowsMediaPlayer control;
  EXPECT_FALSE(PlayerLibraryMapped());
  control.PreloadEngine();
  control.PreloadEngine();
  EXPECT_TRUE(WaitUntil(PlayerLibraryMapped, kGenerousWaitMs));
  EXPECT_EQ(control.playState(), TWMPPlayState::Undefined);
  EXPECT_TRUE(control.status().isEmpty());

  control.setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  EXPECT_TRUE(WaitUntil([&] { return control.status() == QStringLiteral("Playing"); }, kGenerousWaitMs));
}

}  // namespace
