// The tray menu's sleep timer on the real main window, on a clock the test moves: the remaining
// time in the tray icon's tooltip, the fade through the engines' volume with the slider left where
// it is, the end in Stop's state, and what a station change, Stop and a new choice do to it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "app/ImageButton.h"
#include "app/NowPlaying.h"
#include "app/SleepTimer.h"
#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using apptest::RecordedAudio;

constexpr int kSliderPosition = 80;

class SleepTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows_.Start();
    form_.SleepTimer = TSleepTimer([this] { return now_; });
    form_.spSkinSlider1->setValue(kSliderPosition);
  }
  void TearDown() override { EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front(); }

  QAction* Choice(const QString& text) {
    for (QAction* entry : form_.spTrayIcon1->contextMenu()->actions()) {
      if (entry->text() != "Sleep timer" || entry->menu() == nullptr) continue;
      for (QAction* choice : entry->menu()->actions()) {
        if (choice->text() == text) return choice;
      }
    }
    ADD_FAILURE() << "no sleep timer choice " << text.toStdString();
    return nullptr;
  }
  void Choose(const QString& text) { Choice(text)->trigger(); }

  void PlayStation(int row) { ASSERT_TRUE(apptest::PlayRadioRow(form_, row)); }

  // Moves the clock and waits for the window's next tick to have seen it.
  bool AdvanceUntil(std::chrono::milliseconds by, const std::function<bool()>& done) {
    now_ += by;
    return awc_test::WaitUntil(done, awc_test::kGenerousWait, [] { QApplication::processEvents(); });
  }
  bool ToolTipShows(const QString& remaining) {
    return form_.spTrayIcon1->toolTip() == "AirwaveConsole\nSleep timer: " + remaining + " left";
  }
  bool EnginesAt(int level) {
    return !RecordedAudio().volumes.empty() && RecordedAudio().volumes.back() == level;
  }

  void ExpectOff() {
    EXPECT_EQ(form_.SleepTimer.Chosen(), 0);
    EXPECT_TRUE(Choice("Off")->isChecked());
    EXPECT_EQ(form_.spTrayIcon1->toolTip(), "AirwaveConsole");
  }

  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  apptest::ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

TEST_F(SleepTimerTest, TheTrayMenuOffersTheChoicesWithOffCheckedAtTheStart) {
  for (const QString text : {"Off", "15 minutes", "30 minutes", "60 minutes", "90 minutes"}) {
    ASSERT_NE(Choice(text), nullptr);
    EXPECT_TRUE(Choice(text)->isCheckable());
  }
  ExpectOff();
}

TEST_F(SleepTimerTest, FifteenMinutesCountDownInTheTooltip) {
  Choose("15 minutes");
  EXPECT_TRUE(Choice("15 minutes")->isChecked());
  EXPECT_TRUE(ToolTipShows("15:00"));
  EXPECT_TRUE(AdvanceUntil(61s, [this] { return ToolTipShows("13:59"); }))
      << form_.spTrayIcon1->toolTip().toStdString();
}

TEST_F(SleepTimerTest, TheFadeStepsDownToSilenceThenEverythingStopsAsStopDoes) {
  PlayStation(1);
  Choose("15 minutes");
  now_ += 14min + 50s;
  const size_t before_fade = RecordedAudio().volumes.size();
  const int stops_before = RecordedAudio().stops;
  // One second at a time through the fade: each tick gives the engines the level of its moment.
  for (int left = 9; left >= 0; --left) {
    const int level = kSliderPosition * left / 10;
    ASSERT_TRUE(AdvanceUntil(1s, [&] { return EnginesAt(level) || RecordedAudio().stops > stops_before; }))
        << left << " s left";
  }
  ASSERT_TRUE(awc_test::WaitUntil([&] { return RecordedAudio().stops > stops_before; },
                                  awc_test::kGenerousWait, [] { QApplication::processEvents(); }));

  const std::vector<int> after(RecordedAudio().volumes.begin() + static_cast<std::ptrdiff_t>(before_fade),
                               RecordedAudio().volumes.end());
  ASSERT_GE(after.size(), 10u);
  // The fade falls and never rises, reaching silence before the stop; then the engines get the
  // slider's position back, so that the next Play is heard.
  const std::vector<int> fade(after.begin(), after.end() - 1);
  EXPECT_LT(fade.front(), kSliderPosition);
  EXPECT_TRUE(std::is_sorted(fade.rbegin(), fade.rend())) << ::testing::PrintToString(fade);
  EXPECT_EQ(fade.back(), 0);
  EXPECT_EQ(after.back(), kSliderPosition);
  EXPECT_EQ(form_.spSkinSlider1->value(), kSliderPosition);

  EXPECT_EQ(RecordedAudio().stops, stops_before + 1);
  EXPECT_EQ(windows_.StatusText(), "Stopped");
  EXPECT_TRUE(windows_.SongText().isEmpty());
  EXPECT_FALSE(form_.NowPlaying->IsPlaying());
  ExpectOff();
}

TEST_F(SleepTimerTest, AStationChangeKeepsTheTimer) {
  PlayStation(0);
  Choose("30 minutes");
  now_ += 5min;
  PlayStation(1);
  EXPECT_EQ(form_.SleepTimer.Chosen(), 30);
  EXPECT_TRUE(Choice("30 minutes")->isChecked());
  EXPECT_TRUE(AdvanceUntil(1s, [this] { return ToolTipShows("24:59"); }))
      << form_.spTrayIcon1->toolTip().toStdString();
}

TEST_F(SleepTimerTest, StopCancelsTheTimerAndAFadeUnderWayGivesTheVolumeBack) {
  PlayStation(1);
  Choose("15 minutes");
  ASSERT_TRUE(AdvanceUntil(14min + 55s, [this] { return EnginesAt(kSliderPosition / 2); }));
  form_.StopButton->click();
  EXPECT_TRUE(EnginesAt(kSliderPosition));
  EXPECT_FALSE(form_.NowPlaying->IsPlaying());
  ExpectOff();
}

TEST_F(SleepTimerTest, ANewChoiceReplacesTheOld) {
  Choose("90 minutes");
  now_ += 10min;
  Choose("15 minutes");
  EXPECT_TRUE(Choice("15 minutes")->isChecked());
  EXPECT_FALSE(Choice("90 minutes")->isChecked());
  EXPECT_TRUE(ToolTipShows("15:00"));
  PlayStation(1);
  const int stops_before = RecordedAudio().stops;
  EXPECT_TRUE(AdvanceUntil(15min, [&] { return RecordedAudio().stops > stops_before; }));
  ExpectOff();
  // Off from the menu turns it off as well.
  Choose("60 minutes");
  Choose("Off");
  ExpectOff();
}

}  // namespace
