// The window in a Wayland session of its own (tests/support/wayland_session.sh: a headless
// weston, no X server): it runs on the Wayland platform, shows each tab, plays radio, plays TV
// inside its window and shows a trailer page's pictures; its tray icon goes to the session's
// StatusNotifierWatcher, and a second copy raises the first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>

#include "app/DesktopSession.h"
#include "app/ImageButton.h"
#include "app/Unit1.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/mediaplayer/MediaTestSupport.h"

namespace {

using apptest::ProgramWindows;

// Set for the copy of this program that plays the second instance.
constexpr char kSecondCopyVariable[] = "AWC_WAYLAND_SECOND_COPY";

bool IsRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool IsBlue(QRgb pixel) { return qBlue(pixel) > 180 && qRed(pixel) < 80 && qGreen(pixel) < 80; }

// The tray of the session, a process of its own that records the items that register with it.
class StatusNotifierWatcher {
 public:
  StatusNotifierWatcher() {
    process_.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(AWC_SOURCE_DIR "/tests/support/status_notifier_watcher.py"), RecordPath()});
    ready_ =
        process_.waitForStarted() && QTest::qWaitFor([&] { return process_.readAll().contains("ready"); });
  }
  ~StatusNotifierWatcher() {
    process_.kill();
    process_.waitForFinished();
  }
  bool Ready() const { return ready_; }
  QString RecordPath() const { return folder_.filePath(QStringLiteral("items")); }
  QByteArray Record() const {
    QFile file(RecordPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  QTemporaryDir folder_;
  QProcess process_;
  bool ready_ = false;
};

class WaylandSessionTest : public ::testing::Test {
 protected:
  // The watcher comes first, as a panel does: the toolkit looks for it when the tray icon is made.
  void SetUp() override {
    if (std::getenv(kSecondCopyVariable)) GTEST_SKIP() << "the second copy";
    ASSERT_TRUE(watcher_.Ready());
    windows_ = std::make_unique<ProgramWindows>();
    windows_->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows_->Form.windowHandle()->isExposed(); }, 10000));
  }

  StatusNotifierWatcher watcher_;
  std::unique_ptr<ProgramWindows> windows_;
};

TEST_F(WaylandSessionTest, RunsOnWaylandAndShowsEachTabWithItsControls) {
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
  TForm1& form = windows_->Form;
  const struct {
    const char* tab;
    std::vector<QWidget*> controls;
  } tabs[] = {
      {"Radio", {form.TreeView1, form.ListView1, form.PlayButton, form.StopButton, form.spSkinSlider1}},
      {"TV", {form.TVsTreeView, form.TVsSkinListView, form.WindowsMediaPlayer1, form.PlayButton}},
      {"Movie Trailers",
       {form.MovieTrailersTreeView, form.MovieTrailersListView, form.MovieTrailersWebBrowser1,
        form.PlayButton}},
  };
  for (const auto& tab : tabs) {
    SCOPED_TRACE(tab.tab);
    windows_->SelectTab(QLatin1String(tab.tab));
    for (QWidget* control : tab.controls) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return control->isVisible(); }, 5000))
          << control->objectName().toStdString();
      EXPECT_TRUE(form.rect().contains(QRect(control->mapTo(&form, QPoint(0, 0)), control->size())))
          << control->objectName().toStdString();
    }
  }
  EXPECT_TRUE(windows_->Messages.empty());
}

TEST_F(WaylandSessionTest, RadioPlaysAStationOfTheList) {
  TForm1& form = windows_->Form;
  form.TreeView1->setCurrentItem(apptest::FindTopLevel(form.TreeView1, QStringLiteral("News")));
  ASSERT_GT(form.ListView1->topLevelItemCount(), 0);
  form.ListView1->topLevelItem(0)->setSelected(true);
  form.PlayButton->click();
  EXPECT_FALSE(apptest::RecordedAudio().played.empty());
}

TEST_F(WaylandSessionTest, TVDrawsItsPicturesInsideTheWindow) {
  TForm1& form = windows_->Form;
  windows_->SelectTab(QStringLiteral("TV"));
  TWindowsMediaPlayer* player = form.WindowsMediaPlayer1;
  player->setURL(QString::fromStdString(MediaServer::Get().ClipUrl()));
  ASSERT_TRUE(WaitUntil([&] { return player->framesShown() >= 5; }, 20000)) << player->status().toStdString();
  // The window's own picture holds the video where the player is: nothing lies over it.
  const QImage window = form.grab().toImage();
  const QRect video(player->mapTo(&form, player->videoRect().topLeft()), player->videoRect().size());
  EXPECT_TRUE(IsRed(window.pixel(video.center().x(), video.top() + video.height() / 4)));
  EXPECT_TRUE(IsBlue(window.pixel(video.center().x(), video.top() + video.height() * 3 / 4)));
  player->controls()->stop();
}

// The trailer view is the browser engine's, a process of its own whose window Wayland does not let
// this one embed: its pictures come over the channel and show in the window.
TEST_F(WaylandSessionTest, TheTrailerViewShowsTheEnginesPageInsideTheWindow) {
  TForm1& form = windows_->Form;
  windows_->SelectTab(QStringLiteral("Movie Trailers"));
  TWebBrowser* view = form.MovieTrailersWebBrowser1;
  view->Document().write("<html><body style='margin:0;background:#e00000'><p>Trailer</p></body></html>");
  const QPoint centre = view->mapTo(&form, view->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return IsRed(form.grab().toImage().pixel(centre)); }, 30000));
  EXPECT_TRUE(windows_->Messages.empty());
}

TEST_F(WaylandSessionTest, TheTrayIconIsAStatusNotifierItemWithSizesForScaledScreens) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_.Record().isEmpty(); }, 10000))
      << "no item registered with the session's watcher";
  const QList<QByteArray> fields = watcher_.Record().trimmed().split(' ');
  EXPECT_TRUE(fields.contains("AirwaveConsole")) << watcher_.Record().toStdString();
  // Twice the panel's usual 22 and 32, for screens at 200 %.
  EXPECT_TRUE(fields.contains("44x44") && fields.contains("64x64")) << watcher_.Record().toStdString();
}

TEST_F(WaylandSessionTest, ASecondCopyRaisesTheFirstInstead) {
  ASSERT_EQ(ClaimInstance(), InstanceClaim::Owned);
  TDesktopSession desktop(windows_->Form);
  windows_->Form.hide();
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QLatin1String(kSecondCopyVariable), QStringLiteral("1"));
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=WaylandSecondCopy.*")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return windows_->Form.isVisible(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
}

// Run by ASecondCopyRaisesTheFirstInstead as a process of its own.
TEST(WaylandSecondCopy, FindsTheFirstAndRaisesIt) {
  if (!std::getenv(kSecondCopyVariable)) GTEST_SKIP() << "run by ASecondCopyRaisesTheFirstInstead";
  EXPECT_EQ(ClaimInstance(), InstanceClaim::OtherRaised);
}

}  // namespace
