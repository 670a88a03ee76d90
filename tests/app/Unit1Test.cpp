// The main window on real widgets: start-up, the first activation, tab changes, the Radio tab,
// Play / Stop / volume, and the radio engine's notifications sent from another thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "data/initUnit.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVAudioUnit.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"

namespace {

using apptest::ProgramWindows;

// Runs the program's main window in the test process, with an audio engine that only records the
// calls it gets. A test acts as the user through the widgets or as the engine by sending
// WM_AUDIO_NOTIFY to the form's message window, then reads the outcome from the rows, the status
// history, the log window and the recorded calls. The fixture starts fresh windows before each of
// its tests and fails one that leaves a collected message behind; the parameterised fixtures below
// inherit this. Tests about the first show or activation build their windows themselves, because
// Start would already have gone past that moment.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { windows_.Start(); }
  // The streamed text is evaluated only when the expectation fails, so front() is not reached on
  // an empty list.
  void TearDown() override { EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front(); }

  // Looks through all levels of the tree, since a genre such as "Film" is not a top-level node,
  // and insists on exactly one match. Making the node current is what fills ListView1. The ASSERT
  // leaves only this helper: the calling test is marked failed but runs on with the genre it had.
  void ChooseGenre(const QString& caption) {
    QTreeWidget* tree = form_.TreeView1;
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    tree->setCurrentItem(found.first());
  }

  // Rows count from 0 and exist only after a genre with stations was chosen: topLevelItem gives
  // null for a row outside the list. After "Pop/Rock", row 1 is "Rock Antenna".
  void SelectStation(int row) { form_.ListView1->topLevelItem(row)->setSelected(true); }

  ProgramWindows windows_;
  // Refers into windows_, so it has to stay declared after it.
  TForm1& form_ = windows_.Form;
};

TEST_F(MainWindowTest, StartsOnTheRadioTabWithBothStatusRowsAndTheGenreTree) {
  EXPECT_EQ(form_.windowTitle(), "AirwaveConsole 1.102");
  EXPECT_EQ(form_.size(), QSize(608, 511));
  EXPECT_EQ(form_.spSkinPageControl1->currentWidget(), form_.Listen);
  EXPECT_EQ(form_.ControlListView1->height(), 30);
  EXPECT_EQ(form_.ControlListView1->topLevelItem(0)->text(1), "Status :");
  EXPECT_EQ(form_.ControlListView1->topLevelItem(1)->text(1), "Song :");
  EXPECT_TRUE(windows_.StatusText().isEmpty());
  // Calls the drawing hook directly with a blank style option, so the colours and font are checked
  // without painting. All three columns get the same grey and only the value column, 2, is bold.
  for (const int column : {0, 1, 2}) {
    QStyleOptionViewItem cell;
    form_.ControlListView1CustomDrawSubItem(column, cell);
    EXPECT_EQ(cell.backgroundBrush.color(), QColor(244, 244, 244));
    EXPECT_EQ(cell.font.bold(), column == 2) << "column " << column;
  }
  EXPECT_EQ(form_.VolumeStatic->text(), "50%");
  EXPECT_EQ(apptest::RecordedAudio().inits, 1);
  // Exactly one volume reached the engine during start-up, and it agrees with the label's 50%.
  EXPECT_EQ(apptest::RecordedAudio().volumes, std::vector<int>{50});

  EXPECT_EQ(apptest::TopLevelTexts(form_.TreeView1),
            QStringList({"Pop/Rock", "Other/Mixed", "News", "Favourites", "Recently Played", "Search"}));
  EXPECT_EQ(apptest::ChildTexts(form_.TreeView1->topLevelItem(0)), QStringList({"Oldies", "Rock"}));
  EXPECT_EQ(form_.TreeView1->topLevelItem(2)->childCount(), 0);
  EXPECT_EQ(form_.ListView1->topLevelItemCount(), 0);

  // The log window stays hidden and holds the start-up seconds.
  EXPECT_FALSE(windows_.Log.isVisible());
  bool isNumber = false;
  // Parsed with the default locale, since the decimal separator may depend on it. Only the form is
  // checked, as the seconds differ from run to run.
  QLocale().toDouble(windows_.Log.Edit1->text(), &isNumber);
  EXPECT_TRUE(isNumber) << windows_.Log.Edit1->text().toStdString();
}

TEST(MainWindowActivation, TheFirstRealActivationSelectsRadioAndLaterOnesKeepTheTab) {
  ProgramWindows windows;
  windows.Form.Init();
  // Init alone leaves the TV sheet in front, so finding Listen there after the activation shows
  // that the activation made the switch.
  EXPECT_EQ(windows.Form.spSkinPageControl1->currentWidget(), windows.Form.spSkinTabSheet2);
  windows.Form.show();
  windows.Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.Form));
  EXPECT_EQ(windows.Form.spSkinPageControl1->currentWidget(), windows.Form.Listen);
  EXPECT_EQ(windows.Form.ControlListView1->height(), 30);

  // Back from another window (as after the feedback window closes): the tab stays.
  windows.SelectTab("TV");
  // The log window serves only to take the activation away, so that the main window can receive a
  // second one.
  windows.Log.show();
  windows.Log.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.Log));
  windows.Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.Form));
  EXPECT_EQ(windows.Form.spSkinPageControl1->currentWidget(), windows.Form.spSkinTabSheet2);
  EXPECT_TRUE(windows.Messages.empty());
}

// Radio gives the status list twice the height of the other tabs, 30 against 15, which leaves room
// for the song row. The player is checked with isHidden, which reads the widget's own flag, so a
// parent that happens not to be showing does not decide the result. Radio comes last to show that
// the larger height returns.
TEST_F(MainWindowTest, TabChangesSizeTheStatusListAndShowThePlayerOnlyOnTV) {
  windows_.SelectTab("TV");
  EXPECT_EQ(form_.ControlListView1->height(), 15);
  EXPECT_FALSE(form_.WindowsMediaPlayer1->isHidden());
  windows_.SelectTab("Movie Trailers");
  EXPECT_EQ(form_.ControlListView1->height(), 15);
  EXPECT_TRUE(form_.WindowsMediaPlayer1->isHidden());
  windows_.SelectTab("Radio");
  EXPECT_EQ(form_.ControlListView1->height(), 30);
  EXPECT_TRUE(form_.WindowsMediaPlayer1->isHidden());
}

TEST_F(MainWindowTest, ACategoryListsItsOwnGroupInOrderWithEmptyCellsForMissingFields) {
  ChooseGenre("Pop/Rock");
  // The third station has no bitrate; its cell is an empty string rather than a missing column, so
  // every row keeps three cells.
  const std::vector<QStringList> expected = {
      {"Top Hits", "Pop, Top 40", "192"},
      {"Rock Antenna", "Rock, Classic Rock", "128"},
      {"Oldies Lane", "Oldies", ""},
  };
  EXPECT_EQ(apptest::Rows(form_.ListView1), expected);
  EXPECT_TRUE(form_.ListView1->selectedItems().isEmpty());
}

TEST_F(MainWindowTest, NewsListsItsStationsAndShowsWindows1252NamesReadably) {
  ChooseGenre("News");
  // "Top Hits" also stands in the Pop/Rock list: one station may belong to several genres, at a
  // different place in each.
  const std::vector<QStringList> expected = {
      {QString::fromUtf8("Radio Caf\u00e9 Info"), "News", "64"},
      {"Top Hits", "Pop, Top 40", "192"},
  };
  EXPECT_EQ(apptest::Rows(form_.ListView1), expected);
}

TEST(MainWindowFirstShow, ShowsTheRadioTabWithItsTreeWithoutBeingActivated) {
  apptest::ProgramWindows windows;
  windows.Form.Init();
  windows.Form.setAttribute(Qt::WA_ShowWithoutActivating);
  windows.Form.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(windows.Form.isActiveWindow());
  // The first-show work must not depend on the window manager granting focus: Activated is set
  // although the window is not the active one.
  EXPECT_TRUE(windows.Form.Activated);
  EXPECT_EQ(windows.Form.spSkinPageControl1->currentIndex(), 0);
  EXPECT_TRUE(windows.Form.TreeView1->isVisible());
  EXPECT_GT(windows.Form.TreeView1->topLevelItemCount(), 0);
  EXPECT_TRUE(windows.Messages.empty());
}

TEST_F(MainWindowTest, AGenreWithoutStationsEmptiesTheList) {
  ChooseGenre("Pop/Rock");
  ASSERT_EQ(form_.ListView1->topLevelItemCount(), 3);
  // Choosing a genre without stations clears the rows but leaves GenreStations pointing at the
  // array of the genre before. An empty list therefore does not mean that this pointer is null or
  // its array empty.
  const TVArr3Ptr shown = form_.GenreStations;
  ChooseGenre("Film");
  EXPECT_EQ(form_.ListView1->topLevelItemCount(), 0);
  EXPECT_EQ(form_.GenreStations, shown);
}

TEST_F(MainWindowTest, PlayWithoutASelectionAsksForOneAndLeavesTheSongEmpty) {
  ASSERT_EQ(platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioTitle,
                                   reinterpret_cast<platform::LPARAM>("Old Song")),
            0);
  ChooseGenre("Pop/Rock");
  form_.PlayButtonClick();
  EXPECT_EQ(windows_.StatusText(), "Stopped. Please choose station/track from the list above.");
  // Play stops everything before it looks for a selection, so "Stopped" enters the history first
  // and the longer request then replaces it. The same stop empties the song.
  EXPECT_EQ(windows_.StatusHistory().first(), "Stopped");
  EXPECT_TRUE(windows_.SongText().isEmpty());
}

TEST_F(MainWindowTest, PlayStopsEverythingThenLogsTheStationAndHandsItsAddressToTheEngine) {
  ChooseGenre("Pop/Rock");
  SelectStation(1);
  form_.PlayButtonClick();
  EXPECT_EQ(windows_.Log.Memo1->toPlainText(), "Rock Antenna\nhttp://127.0.0.1:1/rock");
  EXPECT_EQ(windows_.StatusHistory(), QStringList({"Stopped"}));
  EXPECT_EQ(apptest::RecordedAudio().stops, 1);
  EXPECT_EQ(apptest::RecordedAudio().played, std::vector<std::string>{"http://127.0.0.1:1/rock"});

  // Playing again while a station plays shows "Stopped" again before the engine reports.
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioStationName,
                         reinterpret_cast<platform::LPARAM>("Rock Antenna"));
  // The recorder reports nothing by itself, as the history after the first Play shows, so the test
  // sends the engine's notices by hand. Sending the station name in between makes the second
  // "Stopped" a visible change.
  form_.PlayButtonClick();
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioConnecting, 0);
  EXPECT_EQ(windows_.StatusHistory(), QStringList({"Stopped", "Rock Antenna", "Stopped", "connecting..."}));
  EXPECT_EQ(apptest::RecordedAudio().played.size(), 2);
}

TEST_F(MainWindowTest, StopShowsStoppedAndEmptiesTheSongBeforeTrailersWereEverShown) {
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioTitle,
                         reinterpret_cast<platform::LPARAM>("A Song"));
  ASSERT_EQ(windows_.SongText(), "A Song");
  form_.StopButtonClick();
  EXPECT_EQ(windows_.StatusText(), "Stopped");
  EXPECT_TRUE(windows_.SongText().isEmpty());
  EXPECT_EQ(apptest::RecordedAudio().stops, 1);
}

TEST_F(MainWindowTest, TheVolumeLabelFollowsTheSliderToBothEnds) {
  // Each position differs from the one before it, from the initial 50 through 0 and 100 to 30. A
  // slider emits no change for a value it already has, so a repeated position would test nothing.
  for (const int position : {0, 100, 30}) {
    form_.spSkinSlider1->setValue(position);
    EXPECT_EQ(form_.VolumeStatic->text(), QString::number(position) + "%");
    EXPECT_EQ(apptest::RecordedAudio().volumes.back(), position);
  }
}

TEST_F(MainWindowTest, TheFeedbackButtonOpensTheFeedbackWindowModally) {
  bool shownModally = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() == &windows_.Feedback) {
      shownModally = true;
      windows_.Feedback.reject();
    }
  });
  // Must start before the click: click() does not return while the modal window is open, and only
  // the timer, running in that window's event loop, can close it.
  closer.start(20);
  form_.spSkinButton1->click();
  EXPECT_TRUE(shownModally);
  EXPECT_FALSE(windows_.Feedback.isVisible());
}

TEST_F(MainWindowTest, WithoutTheServerFlagTheLogWindowOpensJustAboveTheMainWindow) {
  // A second set of windows, because the fixture's own form has already been through Init with the
  // flag as it was. The flag is changed before Init and before the activation.
  ProgramWindows local;
  Settings().SetValue("isserver", false);
  local.Form.Init();
  local.Form.move(200, 300);
  local.Form.show();
  local.Form.FormActivate();
  // Put back ahead of the ASSERT, which would otherwise leave the test early and let the changed
  // setting reach later tests.
  Settings().SetValue("isserver", true);
  ASSERT_TRUE(local.Log.isVisible());
  const QRect main = local.Form.frameGeometry();
  const QRect log = local.Log.frameGeometry();
  // The frames overlap by two pixels: with the main frame's top at 300 and a log frame 200 high,
  // the log starts at 102 and reaches down to 302. The next check centres it horizontally, halving
  // both widths as integers.
  EXPECT_EQ(log.top(), main.top() - log.height() + 2);
  EXPECT_EQ(log.left(), main.left() + main.width() / 2 - log.width() / 2);
}

// Each notification code, sent from a worker thread the way the engine sends it, and what the
// two status rows show afterwards.
struct Notification {
  unsigned code;
  const char* text;  // for codes that carry no text, the number is sent instead
  int number;
  const char* status;
  const char* song;
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const Notification& c, std::ostream* os) {
  *os << "code " << c.code << " shows " << testing::PrintToString(std::string(c.status));
}

class NotificationTest : public MainWindowTest, public ::testing::WithParamInterface<Notification> {};

TEST_P(NotificationTest, ShowsTheCodesText) {
  const Notification& note = GetParam();
  // What the rows showed before: a station name and a song.
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioStationName,
                         reinterpret_cast<platform::LPARAM>("Before"));
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioTitle,
                         reinterpret_cast<platform::LPARAM>("Earlier Song"));
  // The worker owns what it touches, so that a worker left waiting touches nothing that is gone.
  auto sent = std::make_shared<std::atomic<bool>>(false);
  // Everything is captured by value and the flag is shared, so a detached worker can outlive the
  // test body. The copied struct's pointers refer to string literals, which last as long as the
  // program.
  std::thread worker([window = form_.MessageWindow, note, sent] {
    // Worker thread: the text lives only until the send returns, then is overwritten and freed.
    if (note.text != nullptr) {
      auto text = std::make_unique<char[]>(std::strlen(note.text) + 1);
      std::strcpy(text.get(), note.text);
      platform::SendMessageA(window, WM_AUDIO_NOTIFY, note.code,
                             reinterpret_cast<platform::LPARAM>(text.get()));
      // A handler that kept the pointer instead of copying the text would now be left with X
      // characters or freed memory.
      std::memset(text.get(), 'X', std::strlen(note.text));
    } else {
      platform::SendMessageA(window, WM_AUDIO_NOTIFY, note.code, note.number);
    }
    *sent = true;
  });
  // The wait keeps the main thread's event loop running, which the worker's send needs to be
  // answered. Joining at once would block both threads on each other.
  if (!QTest::qWaitFor([&] { return sent->load(); }, 10000)) {
    worker.detach();  // still waiting for its answer: left behind rather than hanging the test
    FAIL() << "the notice was never handled";
  }
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(windows_.StatusText(), QString::fromUtf8(note.status));
  EXPECT_EQ(windows_.SongText(), QString::fromUtf8(note.song));
}

// Connecting empties the song, while a failure or buffering leaves it. A percentage is shown as it
// comes, even -5. Bitrate, station info, download status, a failure cause on its own and the
// unnamed code 11 change neither row; song info and title both write the song.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, NotificationTest,
    ::testing::Values(Notification{kAudioConnecting, nullptr, 0, "connecting...", ""},
                      Notification{kAudioFailed, nullptr, 0, "temporary unavailable", "Earlier Song"},
                      Notification{kAudioBuffering, nullptr, 76, "buffering... 76%", "Earlier Song"},
                      Notification{kAudioBuffering, nullptr, -5, "buffering... -5%", "Earlier Song"},
                      Notification{kAudioStationName, "Jazz FM", 0, "Jazz FM", "Earlier Song"},
                      Notification{kAudioStationName, "Before", 0, "Before", "Earlier Song"},
                      Notification{kAudioBitrate, "128", 0, "Before", "Earlier Song"},
                      Notification{kAudioStationInfo, "x", 0, "Before", "Earlier Song"},
                      Notification{kAudioDownloadStatus, "status", 0, "Before", "Earlier Song"},
                      Notification{kAudioSongInfo, "Artist - Title", 0, "Before", "Artist - Title"},
                      Notification{kAudioTitle, "Caf\xe9 del Mar", 0, "Before", "Caf\u00e9 del Mar"},
                      Notification{kAudioFailureCause, "HTTP status 404", 0, "Before", "Earlier Song"},
                      Notification{kAudioNoDevice, nullptr, 0, "no sound device", "Earlier Song"},
                      Notification{11, "ignored", 0, "Before", "Earlier Song"}));

// Notices in order, and the status row's text and tooltip after them: a failure names its cause
// (the accessible description says the same) until the status changes.
struct CauseCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<std::pair<unsigned, const char*>> notices;  // code and text (null: no text)
  const char* status;
  const char* tooltip;
};

class FailureCauseTest : public MainWindowTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(FailureCauseTest, TheStatusRowsTooltipNamesTheCause) {
  for (const auto& [code, text] : GetParam().notices) {
    // Sent from the window's own thread, so each notice has been handled when the call returns and
    // no waiting is needed. A null text arrives as 0.
    platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, code,
                           reinterpret_cast<platform::LPARAM>(text));
  }
  const QTreeWidgetItem* row = form_.ControlListView1->topLevelItem(0);
  EXPECT_EQ(row->text(kStatusValueColumn), QString::fromUtf8(GetParam().status));
  EXPECT_EQ(row->toolTip(kStatusValueColumn), QString::fromUtf8(GetParam().tooltip));
  EXPECT_EQ(row->data(kStatusValueColumn, Qt::AccessibleDescriptionRole).toString(),
            QString::fromUtf8(GetParam().tooltip));
}

// A cause is sent ahead of the failure it explains. In the last case the status text stays
// "temporary unavailable" from the first failure to the third, yet the tooltip has to move from
// "no answer" to "too many redirects", so it cannot be refreshed only when the text changes.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureCauseTest,
    ::testing::Values(
        CauseCase{
            "HttpStatus",
            {{kAudioConnecting, nullptr}, {kAudioFailureCause, "HTTP status 404"}, {kAudioFailed, nullptr}},
            "temporary unavailable",
            "HTTP status 404"},
        CauseCase{"NotAnAudioStream",
                  {{kAudioFailureCause, "not an audio stream"}, {kAudioFailed, nullptr}},
                  "temporary unavailable",
                  "not an audio stream"},
        CauseCase{"AFailureWithoutACause", {{kAudioFailed, nullptr}}, "temporary unavailable", ""},
        CauseCase{"TheNextTryClearsIt",
                  {{kAudioFailureCause, "no answer"}, {kAudioFailed, nullptr}, {kAudioConnecting, nullptr}},
                  "connecting...",
                  ""},
        CauseCase{"ALaterFailureTellsItsOwn",
                  {{kAudioFailureCause, "no answer"},
                   {kAudioFailed, nullptr},
                   {kAudioFailed, nullptr},
                   {kAudioFailureCause, "too many redirects"},
                   {kAudioFailed, nullptr}},
                  "temporary unavailable",
                  "too many redirects"}),
    [](const ::testing::TestParamInfo<CauseCase>& param) { return std::string(param.param.name); });

}  // namespace
