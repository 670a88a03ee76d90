// The main window driven by keys alone: each key goes to the widget that has the focus, the way a
// keyboard sends it, and the table says what the window then plays, shows and where the focus goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/ImageButton.h"
#include "app/NowPlaying.h"
#include "app/Unit1.h"
#include "awc_build_config.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/support/FakeLinkOpener.h"
#include "tests/support/TempDir.h"

namespace {

using apptest::ProgramWindows;

// Sends key presses to the focused widget of a running main window and checks the focus, the tab,
// the volume and the addresses handed to a recording audio engine. SetUp starts the windows and
// waits until the main one is active, since no widget has the focus before that. Press looks the
// focus up anew for each key, so a key that moves it decides where the next one goes. TearDown
// fails a test that leaves a message behind, so a test that provokes one has to clear it. Links,
// the feedback window and the tray menu are driven on the same windows.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows_.Start();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  void TearDown() override { EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front(); }

  // Types keys into whatever has the focus now.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    // A failure here leaves only Press, not the test that called it.
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
  }

  ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

// Tab from the tabs visits every control of the Radio tab from top left to bottom right, then
// comes round again.
TEST_F(KeyboardTest, TabVisitsTheControlsFromTopLeftToBottomRight) {
  form_.spSkinPageControl1->tabBar()->setFocus();
  // Starts after the tab bar and ends on it, so the eighth Tab proves that the circle closes.
  const std::vector<QWidget*> order = {
      form_.TreeView1,  form_.ListView1,  form_.spSkinButton1, form_.TunehavenLabel,
      form_.PlayButton, form_.StopButton, form_.spSkinSlider1, form_.spSkinPageControl1->tabBar()};
  for (QWidget* expected : order) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
  // On the trailers tab the download link comes right after the tabs.
  Press(Qt::Key_3, Qt::ControlModifier);
  // The focus is put back on the tab bar so that a single Tab shows what follows it on this tab.
  form_.spSkinPageControl1->tabBar()->setFocus();
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form_.spSkinLinkLabel1);
}

struct KeyStep {
  const char* what;
  // A function rather than a widget, because the table is built before any window exists.
  QWidget* (*focus)(TForm1&);
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // What the window is after the key: stations handed to the engine so far, whether anything
  // plays, the slider's position and the tab shown.
  size_t plays;
  bool playing;
  int volume;
  int tab;
};

QWidget* StationList(TForm1& form) { return form.ListView1; }
QWidget* Play(TForm1& form) { return form.PlayButton; }
QWidget* Stop(TForm1& form) { return form.StopButton; }
QWidget* Slider(TForm1& form) { return form.spSkinSlider1; }
QWidget* Tabs(TForm1& form) { return form.spSkinPageControl1->tabBar(); }

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The rows are one continuous run, each starting from the state the row before left. The play
// count adds up and the volume carries over: "+" takes 50 to 60 and "-" brings it back. A row put
// in between that plays something raises the count in every row after it.
const KeyStep kSteps[] = {
    {"Down picks the first station", StationList, Qt::Key_Down, kNone, 0, false, 50, 0},
    {"Enter on the row plays it", StationList, Qt::Key_Return, kNone, 1, true, 50, 0},
    {"Space while it plays stops", StationList, Qt::Key_Space, kNone, 1, false, 50, 0},
    {"Space plays the row again", StationList, Qt::Key_Space, kNone, 2, true, 50, 0},
    {"Escape stops", StationList, Qt::Key_Escape, kNone, 2, false, 50, 0},
    {"Space on Play plays", Play, Qt::Key_Space, kNone, 3, true, 50, 0},
    {"Enter on Stop stops", Stop, Qt::Key_Return, kNone, 3, false, 50, 0},
    {"Enter on Play plays", Play, Qt::Key_Enter, kNone, 4, true, 50, 0},
    {"Space on Stop stops", Stop, Qt::Key_Space, kNone, 4, false, 50, 0},
    {"+ turns the volume up", StationList, Qt::Key_Plus, kNone, 4, false, 60, 0},
    {"- turns it down", Play, Qt::Key_Minus, kNone, 4, false, 50, 0},
    {"the slider's Right arrow", Slider, Qt::Key_Right, kNone, 4, false, 60, 0},
    {"the slider's Left arrow", Slider, Qt::Key_Left, kNone, 4, false, 50, 0},
    {"Ctrl+Tab goes to the next tab", StationList, Qt::Key_Tab, kCtrl, 4, false, 50, 1},
    {"Ctrl+Tab from the tabs", Tabs, Qt::Key_Tab, kCtrl, 4, false, 50, 2},
    {"Ctrl+Tab comes round to the first", Tabs, Qt::Key_Tab, kCtrl, 4, false, 50, 0},
    {"Ctrl+Shift+Tab goes back round", Tabs, Qt::Key_Backtab, kCtrlShift, 4, false, 50, 2},
    {"Ctrl+Shift+Tab, as sent without Backtab", Tabs, Qt::Key_Tab, kCtrlShift, 4, false, 50, 1},
    {"Ctrl+1 shows Radio", Tabs, Qt::Key_1, kCtrl, 4, false, 50, 0},
    {"Ctrl+3 shows Movie Trailers", Tabs, Qt::Key_3, kCtrl, 4, false, 50, 2},
    {"Ctrl+2 shows TV", Tabs, Qt::Key_2, kCtrl, 4, false, 50, 1},
};

TEST_F(KeyboardTest, EachKeyDoesWhatTheTableSays) {
  // The first row presses Down in the station list, which needs a genre with stations to pick
  // from.
  ASSERT_TRUE(apptest::ChooseRadioGenre(form_, "Pop/Rock"));
  ASSERT_GT(form_.ListView1->topLevelItemCount(), 0);
  for (const KeyStep& step : kSteps) {
    SCOPED_TRACE(step.what);
    step.focus(form_)->setFocus();
    // A hidden widget does not get the focus, so the rows that start on another tab than the first
    // go through the tab bar. Stopping here keeps a key from reaching the wrong widget and
    // upsetting all later rows.
    ASSERT_EQ(QApplication::focusWidget(), step.focus(form_));
    Press(step.key, step.modifiers);
    EXPECT_EQ(apptest::RecordedAudio().played.size(), step.plays);
    EXPECT_EQ(form_.NowPlaying->PlayingSource() != TNowPlaying::Source::None, step.playing);
    EXPECT_EQ(form_.spSkinSlider1->value(), step.volume);
    EXPECT_EQ(form_.spSkinPageControl1->currentIndex(), step.tab);
  }
  // Four stations were handed over in the run; the first one's address shows that Enter played the
  // chosen row.
  EXPECT_EQ(apptest::RecordedAudio().played.front(), "http://127.0.0.1:1/rock");
}

TEST_F(KeyboardTest, EnterFollowsTheLinksAndSpaceOpensTheFeedbackWindow) {
  const FakeLinkOpener opener;
  form_.TunehavenLabel->setFocus();
  Press(Qt::Key_Return);
  Press(Qt::Key_3, Qt::ControlModifier);
  form_.spSkinPageControl1->tabBar()->setFocus();
  Press(Qt::Key_Tab);
  Press(Qt::Key_Return);
  const std::vector<std::string> links = {awc::build::kSiteUrl, "https://www.apple.com/quicktime/download/"};
  // The links may be opened after the key press has returned, so the count is awaited before the
  // order is compared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return opener.Opened().size() == links.size(); }));
  EXPECT_EQ(opener.Opened(), links);

  bool shown_modally = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // The check for the modal widget lets ticks before the window is up pass without sending
    // Escape.
    if (QApplication::activeModalWidget() == &windows_.Feedback) {
      shown_modally = true;
      QTest::keyClick(&windows_.Feedback, Qt::Key_Escape);
    }
  });
  // Must run before the key is sent: Press does not return while the modal window is open, so only
  // a timer firing inside that window's own event loop can close it.
  closer.start(20);
  form_.spSkinButton1->setFocus();
  Press(Qt::Key_Space);
  EXPECT_TRUE(shown_modally);
  EXPECT_FALSE(windows_.Feedback.isVisible());
}

TEST_F(KeyboardTest, ALinkThatCannotBeOpenedSaysSoInOneLineAndNothingOnTheTerminal) {
  const FakeLinkOpener opener(3);
  // The terminal is a file for the while.
  TempDir terminal;
  // Keeps the real stderr so that it can be put back. Descriptor 2 itself is redirected, which
  // also catches output that does not go through C++ streams.
  const int saved = ::dup(2);
  const int file = ::open((terminal.path() / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
  ::dup2(file, 2);
  form_.TunehavenLabelClick();
  // The result is only stored here and asserted once stderr is back; a failed assertion in between
  // would leave the redirection in place for the tests that follow.
  const bool told = QTest::qWaitFor([&] { return !windows_.Messages.empty(); });
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  ASSERT_TRUE(told);
  ASSERT_EQ(windows_.Messages.size(), 1u);
  EXPECT_EQ(windows_.Messages.front().find('\n'), std::string::npos) << windows_.Messages.front();
  EXPECT_NE(windows_.Messages.front().find(awc::build::kSiteUrl), std::string::npos)
      << windows_.Messages.front();
  EXPECT_EQ(ReadFile(terminal.path() / "stderr"), "");
  // The message was expected, and TearDown fails on any that is left.
  windows_.Messages.clear();
}

TEST_F(KeyboardTest, TheTrayMenuShowsAndHidesTheWindow) {
  QAction* show_hide = form_.spTrayIcon1->contextMenu()->actions().first();
  ASSERT_EQ(show_hide->text(), "Show/Hide");
  // The same entry does both: the first trigger hides the window, the second shows it again.
  show_hide->trigger();
  EXPECT_FALSE(form_.isVisible());
  show_hide->trigger();
  EXPECT_TRUE(form_.isVisible());
}

TEST_F(KeyboardTest, TheTrayMenuHoldsTheTransportAndQuit) {
  QStringList entries;
  for (const QAction* entry : form_.spTrayIcon1->contextMenu()->actions()) {
    if (!entry->isSeparator()) entries.append(entry->text());
  }
  EXPECT_EQ(entries, QStringList({"Show/Hide", "Play", "Stop", "Sleep timer", "Record", "Quit"}));
  // Finds an entry by its text. The cast gives both returns the same type, without which the
  // lambda's result could not be deduced.
  const auto entry = [this](const QString& text) {
    for (QAction* action : form_.spTrayIcon1->contextMenu()->actions()) {
      if (action->text() == text) return action;
    }
    return static_cast<QAction*>(nullptr);
  };
  const QList<QTreeWidgetItem*> genre = form_.TreeView1->findItems("Pop/Rock", Qt::MatchExactly);
  ASSERT_EQ(genre.size(), 1);
  // Choosing the genre fills the station list, so it has to come before the row is picked.
  form_.TreeView1->setCurrentItem(genre.first());
  form_.ListView1->setCurrentItem(form_.ListView1->topLevelItem(0));
  entry("Play")->trigger();
  EXPECT_EQ(apptest::RecordedAudio().played.size(), 1u);
  entry("Stop")->trigger();
  EXPECT_EQ(windows_.StatusText(), "Stopped");
  // Quit ends the application's event loop, as the program's own runs it.
  QTimer::singleShot(0, entry("Quit"), &QAction::trigger);
  QTimer guard;  // gone with the test, so that it ends no later loop
  guard.setSingleShot(true);
  // If Quit does nothing, the loop ends with 1 after ten seconds, and the check for 0 fails
  // instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
