// The control's video path on a real display (Xvfb, Mesa): frames drawn through the render API,
// black after Stop, and the video area fitted by SetObjectRects, through both video surfaces (the
// GL one forced by AWC_VIDEO_SURFACE, as Xvfb's software GL would otherwise not get it).
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLWidget>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <mutex>
#include <string>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

bool IsRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool IsBlue(QRgb pixel) { return qBlue(pixel) > 180 && qRed(pixel) < 80 && qGreen(pixel) < 80; }

bool IsAllBlack(const QImage& image) {
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      const QRgb pixel = image.pixel(x, y);
      if (qRed(pixel) > 16 || qGreen(pixel) > 16 || qBlue(pixel) > 16) return false;
    }
  }
  return true;
}

// Collects the Qt warnings logged while it exists (from any thread), and still passes them on.
class QtWarningLog {
 public:
  QtWarningLog() : previous_(qInstallMessageHandler(&Record)) { current_ = this; }
  ~QtWarningLog() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  QStringList Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg || type == QtCriticalMsg) {
      const std::lock_guard lock(current_->mutex_);
      current_->lines_.append(text);
    }
    if (current_->previous_) current_->previous_(type, context, text);
  }

  static inline QtWarningLog* current_ = nullptr;
  QtMessageHandler previous_;
  mutable std::mutex mutex_;
  QStringList lines_;
};

// The control's video surface widget.
QWidget* SurfaceOf(const TWindowsMediaPlayer& player) {
  return player.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// On Xvfb the only GL is Mesa's software one: left to choose, the control draws in software. The
// surface comes with the player, on the first open.
TEST(TWindowsMediaPlayerVideoSurface, OnASoftwareGlTheControlDrawsWithoutGl) {
  qunsetenv("AWC_VIDEO_SURFACE");
  QWidget window;
  auto* player = new TWindowsMediaPlayer(&window);
  EXPECT_EQ(SurfaceOf(*player), nullptr);
  EXPECT_TRUE(player->hasVideoOutput());
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  ASSERT_NE(SurfaceOf(*player), nullptr);
  EXPECT_EQ(qobject_cast<QOpenGLWidget*>(SurfaceOf(*player)), nullptr);
}

// Each test runs with the GL surface and with the software one (the parameter, as the value of
// AWC_VIDEO_SURFACE).
class SurfaceKindTest : public ::testing::TestWithParam<const char*> {
 protected:
  SurfaceKindTest() { qputenv("AWC_VIDEO_SURFACE", GetParam()); }
  ~SurfaceKindTest() override { qunsetenv("AWC_VIDEO_SURFACE"); }
};

class TWindowsMediaPlayerVideoTest : public SurfaceKindTest {
 protected:
  TWindowsMediaPlayerVideoTest() : player(new TWindowsMediaPlayer(&window)) {
    window.resize(400, 300);
    player->setGeometry(10, 10, 320, 240);
    window.show();
    WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);
  }

  QWidget window;
  TWindowsMediaPlayer* player;  // owned by window
};

TEST_P(TWindowsMediaPlayerVideoTest, DrawsTheFramesUprightAndBlackAfterStop) {
  ASSERT_TRUE(player->hasVideoOutput());
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  ASSERT_TRUE(WaitUntil([&] { return player->status() == QStringLiteral("Playing"); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 15000));
  const QImage frame = player->grab().toImage();
  EXPECT_TRUE(IsRed(frame.pixel(frame.width() / 2, frame.height() / 4)));
  EXPECT_TRUE(IsBlue(frame.pixel(frame.width() / 2, frame.height() * 3 / 4)));

  player->controls()->stop();
  ProcessEventsFor(200);
  EXPECT_TRUE(IsAllBlack(player->grab().toImage()));
  EXPECT_EQ(player->framesShown(), 0);
}

TEST_P(TWindowsMediaPlayerVideoTest, TheVideoSurfaceTakesTheFittedArea) {
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  const QWidget* surface = SurfaceOf(*player);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(qobject_cast<const QOpenGLWidget*>(surface) != nullptr, GetParam() == std::string("gl"));
  EXPECT_EQ(surface->geometry(), QRect(0, 0, 320, 240));
  player->SetObjectRects(QRect(20, 30, 200, 150), QRect(0, 0, 32767, 32767));
  EXPECT_EQ(surface->geometry(), QRect(10, 20, 200, 150));
  EXPECT_EQ(player->videoRect(), surface->geometry());
}

// A fit made before the first open holds for the surface that comes with it, which shows at once
// in the control already on screen.
TEST_P(TWindowsMediaPlayerVideoTest, AFitBeforeTheFirstOpenHoldsForTheSurfaceThatComesWithIt) {
  player->SetObjectRects(QRect(20, 30, 200, 150), QRect(0, 0, 32767, 32767));
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  const QWidget* surface = SurfaceOf(*player);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->geometry(), QRect(10, 20, 200, 150));
  EXPECT_TRUE(surface->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 15000));
}

// The renderer exists only once the control has been on screen; an open before that must wait
// for it, or the media would play without picture.
using TWindowsMediaPlayerVideo = SurfaceKindTest;

TEST_P(TWindowsMediaPlayerVideo, AnOpenBeforeTheFirstShowWaitsForTheVideoOutput) {
  QWidget window;
  window.resize(340, 260);
  auto* player = new TWindowsMediaPlayer(&window);
  player->setGeometry(10, 10, 320, 240);
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  ProcessEventsFor(500);
  EXPECT_EQ(player->status(), QStringLiteral("Opening..."));
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 10000));
  EXPECT_EQ(player->status(), QStringLiteral("Playing"));
  // The window goes while the channel plays: the renderer must go before the player core.
}

// A move into another window replaces the GL surface's context, and the renderer goes with it;
// the control draws again through a new one, which destroying the control must free. Neither
// teardown may reach a half-destroyed surface or upset Qt's signal checks.
TEST_P(TWindowsMediaPlayerVideo, AControlMovedToAnotherWindowDrawsThereAndGoesCleanly) {
  const QtWarningLog warnings;
  {
    QWidget first;
    first.resize(340, 260);
    auto* player = new TWindowsMediaPlayer(&first);
    player->setGeometry(10, 10, 320, 240);
    first.show();
    player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
    ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 10000));

    QWidget second;
    second.resize(340, 260);
    player->setParent(&second);
    player->show();
    second.show();
    ASSERT_TRUE(
        WaitUntil([&] { return second.windowHandle() && second.windowHandle()->isExposed(); }, 10000));
    player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
    ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 10000));
    const QImage frame = player->grab().toImage();
    EXPECT_TRUE(IsRed(frame.pixel(frame.width() / 2, frame.height() / 4)));
  }
  EXPECT_TRUE(warnings.Lines().filter(QStringLiteral("QObject::")).isEmpty())
      << warnings.Lines().join('\n').toStdString();
}

const char* const kSurfaceKinds[] = {"gl", "software"};
INSTANTIATE_TEST_SUITE_P(Surfaces, TWindowsMediaPlayerVideoTest, ::testing::ValuesIn(kSurfaceKinds));
INSTANTIATE_TEST_SUITE_P(Surfaces, TWindowsMediaPlayerVideo, ::testing::ValuesIn(kSurfaceKinds));

}  // namespace
