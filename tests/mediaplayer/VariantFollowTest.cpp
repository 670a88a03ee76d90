// A live channel with two variants on a link that thins and recovers, on a real display: the
// control moves down to the variant the link carries and back up once the link carries more.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/LiveHlsStream.h"
#include "tests/mediaplayer/LocalHttpServer.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

constexpr int kBigWidth = 640;
constexpr int kSmallWidth = 320;
// 640 kbit/s: far below the big variant's 1.7 Mbit/s, well above the small one's 240 kbit/s.
constexpr long kThinLinkBytesPerSecond = 80000;

TEST(VariantFollow, AThinLinkMovesToTheSmallVariantAndARecoveredOneBackUp) {
  LiveHlsStream live(MediaFolder() / "variants", LiveHlsStream::Variants::Two);
  LocalHttpServer origin(MediaFolder() / "variants");
  QWidget window;
  window.resize(660, 500);
  auto* control = new TWindowsMediaPlayer(&window);
  control->setGeometry(10, 10, 640, 480);
  window.show();
  WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);

  control->setURL(QString::fromStdString(origin.Url("master.m3u8")));
  ASSERT_TRUE(WaitUntil([&] { return control->framesShown() >= 10; }, 15000));
  EXPECT_EQ(control->imageSourceWidth(), kBigWidth);

  origin.SetRate(kThinLinkBytesPerSecond);
  ASSERT_TRUE(WaitUntil([&] { return control->imageSourceWidth() == kSmallWidth; }, 30000))
      << control->status().toStdString();
  const int frames_small = control->framesShown();
  EXPECT_TRUE(WaitUntil([&] { return control->framesShown() >= frames_small + 50; }, 10000))
      << "the small variant plays on the thin link";

  origin.SetRate(0);
  EXPECT_TRUE(WaitUntil([&] { return control->imageSourceWidth() == kBigWidth; }, 30000))
      << control->status().toStdString();
  EXPECT_EQ(control->Error()->errorCount(), 0);
}

}  // namespace
