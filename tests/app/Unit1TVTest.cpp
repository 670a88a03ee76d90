// The TV tab on real widgets with the real media player control: loading once, the channel list,
// Play and Stop, the control's error path, the old-version dialog and the delayed refit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/RollUpPanel.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "platform/resources/PlatformResources.h"
#include "playback/TVAudioUnit.h"
#include "playback/TVMediaPlayerUnit.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"

namespace {

using apptest::ProgramWindows;

constexpr int kGenerousWaitMs = 10000;
constexpr int kRefitDelayMs = 100;  // how long the tab waits after a resize before it refits

class TVTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows_.Start();
    windows_.SelectTab("TV");
  }
  void TearDown() override { EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front(); }

  void ChooseGenre(const QString& genre) {
    QTreeWidgetItem* node = apptest::FindTopLevel(form_.TVsTreeView, genre);
    ASSERT_NE(node, nullptr) << genre.toStdString();
    form_.TVsTreeView->setCurrentItem(node);
  }

  ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

TEST_F(TVTabTest, LeavingAndReenteringTheTabLoadsNothingTwice) {
  EXPECT_TRUE(form_.TVLoaded);
  const QStringList genres = {"News", "Music", "Weather", "Favourites", "Recently Played"};
  EXPECT_EQ(apptest::TopLevelTexts(form_.TVsTreeView), genres);
  // Were the catalogs read again, these would fail to unpack and show an error.
  platform::RegisterResource("TV_GETGENRES", "not a zlib stream");
  platform::RegisterResource("TV_GETALLSTATIONS", "not a zlib stream");
  windows_.SelectTab("Radio");
  windows_.SelectTab("TV");
  EXPECT_EQ(apptest::TopLevelTexts(form_.TVsTreeView), genres);
  EXPECT_FALSE(form_.WindowsMediaPlayer1->isHidden());
}

TEST_F(TVTabTest, AGenreListsItsChannelsInCatalogOrderAndAnEmptyGenreNone) {
  ChooseGenre("Music");
  const std::vector<QStringList> music = {{"Music One", "Hits all day"}, {"Music Two", "Live concerts"}};
  EXPECT_EQ(apptest::Rows(form_.TVsSkinListView), music);
  EXPECT_EQ(form_.TVsSkinListView->headerItem()->text(1), "Desctiption :");
  ChooseGenre("Weather");
  EXPECT_EQ(form_.TVsSkinListView->topLevelItemCount(), 0);
  ChooseGenre("News");
  EXPECT_EQ(apptest::Rows(form_.TVsSkinListView),
            std::vector<QStringList>({{"World News", "Round the clock"}}));
}

TEST_F(TVTabTest, PlayWithoutAChannelAsksForOne) {
  ChooseGenre("Music");
  form_.PlayButtonClick();
  EXPECT_EQ(windows_.StatusText(), "Stopped. Please choose station/track from the list above.");
}

TEST_F(TVTabTest, AChannelThatCannotBeReachedStopsAllPlaybackAndShowsTheReason) {
  form_.MediaPlayer->JudgeVersion();
  ASSERT_TRUE(form_.MediaPlayer->Supported) << form_.WindowsMediaPlayer1->versionInfo().toStdString();
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioTitle,
                         reinterpret_cast<platform::LPARAM>("Radio Song"));
  ChooseGenre("Music");
  form_.TVsSkinListView->topLevelItem(1)->setSelected(true);
  form_.PlayButtonClick();
  EXPECT_EQ(windows_.Log.Memo1->toPlainText(), "Music Two\nhttp://127.0.0.1:1/m2");
  EXPECT_EQ(form_.MediaPlayer->URL, "http://127.0.0.1:1/m2");
  const int stopsBeforeError = apptest::RecordedAudio().stops;

  ASSERT_TRUE(QTest::qWaitFor([&] { return form_.WindowsMediaPlayer1->Error()->errorCount() > 0; }, 20000));
  QCoreApplication::processEvents();
  const QString description = form_.WindowsMediaPlayer1->Error()->Item(0).errorDescription;
  EXPECT_FALSE(description.isEmpty());
  EXPECT_EQ(windows_.StatusText(), description);
  const QStringList history = windows_.StatusHistory();
  ASSERT_GE(history.size(), 2);
  EXPECT_EQ(history.at(history.size() - 2), "Stopped");
  EXPECT_EQ(apptest::RecordedAudio().stops, stopsBeforeError + 1);
  EXPECT_TRUE(windows_.SongText().isEmpty());
}

TEST_F(TVTabTest, ATooOldPlayerShowsTheDialogAndThenPlaysNothing) {
  form_.MediaPlayer->JudgeVersion();
  form_.MediaPlayer->Supported = false;
  ChooseGenre("News");
  form_.TVsSkinListView->topLevelItem(0)->setSelected(true);
  QString dialogTitle;
  // The dialog is modal: read it and close it once it shows.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogTitle = modal->windowTitle();
      modal->close();
    }
  });
  closer.start(20);
  form_.PlayButtonClick();
  closer.stop();
  EXPECT_EQ(dialogTitle, "AirwaveConsole Warning Message");
  EXPECT_EQ(windows_.StatusText(), "Stopped");
  EXPECT_TRUE(form_.WindowsMediaPlayer1->URL().isEmpty());
  EXPECT_EQ(windows_.Log.Memo1->toPlainText(), "World News\nhttp://127.0.0.1:1/n1");
}

TEST_F(TVTabTest, ResizingThePlayerPanelRefitsTheVideoAboutATenthOfASecondLater) {
  const auto fitted = [&] {
    return form_.WindowsMediaPlayer1->videoRect() == QRect(QPoint(0, 0), form_.WindowsMediaPlayer1->size());
  };
  const auto refitPending = [&] {
    const QList<QTimer*> timers = form_.findChildren<QTimer*>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* timer) {
      return timer->isActive() && timer->interval() == kRefitDelayMs;
    });
  };
  // Fitted, with no refit still to come (the panel's first layout on the tab asks for one too).
  const auto settled = [&] { return fitted() && !refitPending(); };
  // Right after a resize: not refitted, and a refit on its way (unless a loaded machine let the
  // delay pass before the check came).
  QElapsedTimer sinceResize;
  const auto waitingToRefit = [&] {
    return sinceResize.elapsed() >= kRefitDelayMs || (!fitted() && refitPending());
  };
  QCoreApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitFor(settled, kGenerousWaitMs));

  const QList<int> sizes = form_.Splitter1->sizes();
  sinceResize.start();
  form_.Splitter1->setSizes({sizes[0] + 40, sizes[1] - 40});
  QCoreApplication::processEvents();
  EXPECT_TRUE(waitingToRefit()) << "refitted at once";
  EXPECT_TRUE(QTest::qWaitFor(settled, kGenerousWaitMs));
  // Rolling the channel list up gives the player its room, refitted the same way.
  const int heightBefore = form_.WindowsMediaPlayer1->height();
  sinceResize.start();
  form_.spSkinExPanel1->SetRolledUp(true);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_GT(form_.WindowsMediaPlayer1->height(), heightBefore);
  EXPECT_TRUE(waitingToRefit()) << "refitted at once after rolling up";
  EXPECT_TRUE(QTest::qWaitFor(settled, kGenerousWaitMs));
  form_.spSkinExPanel1->SetRolledUp(false);
  EXPECT_TRUE(QTest::qWaitFor(settled, kGenerousWaitMs));

  // While another tab shows, resizes make no timer at all.
  windows_.SelectTab("Radio");
  const qsizetype timers = form_.findChildren<QTimer*>().size();
  form_.Splitter1->setSizes({sizes[0], sizes[1]});
  form_.spSkinPanel7->resize(form_.spSkinPanel7->width(), form_.spSkinPanel7->height() + 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(form_.findChildren<QTimer*>().size(), timers);
}

}  // namespace
