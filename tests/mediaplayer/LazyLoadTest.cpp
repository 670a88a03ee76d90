// The player library is not in the process until the control first opens media: reading the
// version does not load it, the first open does. A program of its own, so that no earlier test
// has loaded the library.
#include <gtest/gtest.h>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

TEST(TWindowsMediaPlayerLoading, ThePlayerLibraryComesWithTheFirstOpen) {
  TWindowsMediaPlayer control;
  EXPECT_TRUE(control.versionInfo().startsWith(QStringLiteral("9.")));
  EXPECT_EQ(control.playState(), TWMPPlayState::Undefined);
  EXPECT_EQ(control.Error()->errorCount(), 0);
  control.controls()->stop();
  control.setURL(QString());
  EXPECT_FALSE(PlayerLibraryMapped());

  control.setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  EXPECT_TRUE(PlayerLibraryMapped());
  EXPECT_TRUE(WaitUntil([&] { return control.status() == QStringLiteral("Playing"); }, 10000));
}

}  // namespace
