// Recording from the real main window: the tray menu, the playing row's context menu and Ctrl+R
// start and stop it, the song row carries the mark meanwhile, the tracks land in the station's
// folder of the music folder, and a folder that cannot be written ends it with a status text
// while the station plays on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/NowPlaying.h"
#include "app/Unit1.h"
#include "playback/TVAudioUnit.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using apptest::RecordedAudio;

class RecordingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_MUSIC_DIR", music_.path().c_str(), 1);
    windows_.Start();
    // Ctrl+R goes to the main window, which the log window must not keep from being active.
    windows_.Log.hide();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  void TearDown() override {
    unsetenv("XDG_MUSIC_DIR");
    EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front();
  }

  QAction* TrayRecord() {
    for (QAction* entry : form_.spTrayIcon1->contextMenu()->actions()) {
      if (entry->text() == "Record") return entry;
    }
    ADD_FAILURE() << "the tray menu has no Record";
    return nullptr;
  }
  // The texts of the context menu of the list's row; the entry named trigger, if any, is chosen.
  QStringList RowMenu(int row, const QString& trigger = {}) {
    QTreeWidgetItem* item = form_.ListView1->topLevelItem(row);
    form_.ListView1->clearSelection();
    form_.StationListContextMenu(form_.ListView1, form_.ListView1->visualItemRect(item).center());
    QStringList texts;
    for (QMenu* menu : form_.ListView1->findChildren<QMenu*>()) {
      for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->text() == trigger) action->trigger();
      }
      delete menu;
    }
    return texts;
  }
  void PlayStation(int row) { ASSERT_TRUE(apptest::PlayRadioRow(form_, row)); }
  void ControlR() { QTest::keyClick(&form_, Qt::Key_R, Qt::ControlModifier); }
  bool Marked() { return !form_.ControlListView1->topLevelItem(1)->icon(2).isNull(); }
  void ExpectRecording(bool on) {
    EXPECT_EQ(RecordedAudio().tap != nullptr, on);
    EXPECT_EQ(Marked(), on);
    EXPECT_EQ(TrayRecord()->isChecked(), on);
  }

  TempDir music_;
  apptest::ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

TEST_F(RecordingWindowTest, TrayMenuRowMenuAndControlRStartAndStopIt) {
  EXPECT_FALSE(TrayRecord()->isEnabled()) << "nothing plays yet";
  ControlR();
  ExpectRecording(false);

  PlayStation(1);
  EXPECT_TRUE(TrayRecord()->isEnabled());
  EXPECT_TRUE(RowMenu(1).contains("Start recording"));
  EXPECT_FALSE(RowMenu(0).contains("Start recording")) << "only the playing station's row offers it";

  ControlR();
  ExpectRecording(true);
  EXPECT_TRUE(RowMenu(1).contains("Stop recording"));
  RowMenu(1, "Stop recording");
  ExpectRecording(false);
  TrayRecord()->trigger();
  ExpectRecording(true);
  form_.StopButtonClick();
  ExpectRecording(false);
  EXPECT_FALSE(TrayRecord()->isEnabled());
}

TEST_F(RecordingWindowTest, TheTracksLandInTheStationsFolderNamedByTheirTitles) {
  PlayStation(1);
  const std::string station = form_.ListView1->topLevelItem(1)->text(0).toStdString();
  const std::string first_title = "Early - Riser";
  form_.WndProc(WM_AUDIO_NOTIFY, kAudioTitle, reinterpret_cast<platform::LPARAM>(first_title.c_str()));
  ControlR();
  ASSERT_NE(RecordedAudio().tap, nullptr);
  const std::string tone = ReadFile(std::filesystem::path(AWC_FIXTURES_DIR) / "audio" / "tone440.mp3");
  StreamTap& tap = *RecordedAudio().tap;
  tap.Response("audio/mpeg");
  tap.Audio(tone.data(), tone.size() / 2);
  tap.Title("Late / Sleeper");
  tap.Audio(tone.data() + tone.size() / 2, tone.size() - tone.size() / 2);
  ControlR();
  ExpectRecording(false);

  const std::filesystem::path folder = music_.path() / "AirwaveConsole" / station;
  auto names = [&] {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> expected = {"Early - Riser (partial).mp3", "Late _ Sleeper (partial).mp3"};
  EXPECT_TRUE(awc_test::WaitUntil([&] { return names() == expected; }, awc_test::kGenerousWait,
                                  [] { QApplication::processEvents(); }))
      << ::testing::PrintToString(names());
}

TEST_F(RecordingWindowTest, AFolderThatCannotBeWrittenEndsItWithAStatusWhileThePlayGoesOn) {
  // The music folder is a file: the station's folder cannot be made.
  std::ofstream(music_.path() / "AirwaveConsole") << "not a folder";
  PlayStation(1);
  const int stops = RecordedAudio().stops;
  ControlR();
  ASSERT_NE(RecordedAudio().tap, nullptr);
  const std::string tone = ReadFile(std::filesystem::path(AWC_FIXTURES_DIR) / "audio" / "tone440.mp3");
  RecordedAudio().tap->Response("audio/mpeg");
  RecordedAudio().tap->Audio(tone.data(), tone.size());
  EXPECT_TRUE(awc_test::WaitUntil([&] { return windows_.StatusText().startsWith("Recording stopped: "); },
                                  awc_test::kGenerousWait, [] { QApplication::processEvents(); }))
      << windows_.StatusText().toStdString();
  ExpectRecording(false);
  EXPECT_EQ(RecordedAudio().stops, stops);
  EXPECT_TRUE(form_.NowPlaying->IsPlaying());
}

}  // namespace
