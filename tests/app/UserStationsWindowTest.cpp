// The user's own stations in the main window on real widgets: the tree entries, the directory
// search against a local double of the directory, Favourites and Recently Played kept in a store
// in the test's own folder (opened only once one of its lists is wanted, with the plays made before
// kept beside it), a restart, and a store file that cannot be used.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/ImageButton.h"
#include "app/Unit1.h"
#include "stations/RadioBrowserClient.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/stations/RadioBrowserDouble.h"
#include "tests/support/WaitUntil.h"

namespace {

using apptest::ProgramWindows;
using awc_test::DoubleStation;
using awc_test::MirrorBehaviour;
using awc_test::RadioBrowserDouble;

// The two stations differ where a play must choose. Jazz One has a playlist address and a separate
// stream address, and the stream is what gets played. Jazz Two leaves the second address empty, so
// its first one is played. Jazz One also has a logo, which the restart test follows through the
// store.
const std::vector<DoubleStation> kJazzStations = {
    {"u-one", "Jazz One", "http://127.0.0.1:9/one.pls", "http://127.0.0.1:9/one", "jazz,smooth", 20, 1,
     "http://127.0.0.1:9/one.png"},
    {"u-two", "Jazz Two", "http://127.0.0.1:9/two", "", "jazz", 10, 1},
};

// Waits while running this thread's event loop for up to 10 ms between checks of done. The
// window's lists change as events are handled here, so a plain sleep would never see them change.
bool RunEventsUntil(const std::function<bool()>& done) {
  return awc_test::WaitUntil(done, awc_test::kGenerousWait,
                             [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

// Start() may be called several times in one test: each call is a restart that keeps data_home_
// and asks whichever double directory_ holds at that moment. The helpers that use ASSERT_ return
// void, as GoogleTest requires, and a failed ASSERT_ leaves only the helper, not the test that
// called it.
class UserStationsWindowTest : public ::testing::Test {
 protected:
  // Applies to the double made with the fixture. A test that puts another double in directory_ has
  // to set the stations again.
  void SetUp() override { directory_->SetStations(kJazzStations); }
  // A message the program showed and no test expected fails the test. Only the last run is looked
  // at, since Start() discards the earlier window with its Messages; a test that expects a message
  // clears it after checking.
  void TearDown() override {
    if (windows_) {
      // front() is read only when the expectation fails, that is, when there is a message to read.
      EXPECT_TRUE(windows_->Messages.empty()) << windows_->Messages.front();
    }
  }

  // A new run of the program over the same data folder, asking directory_.
  void Start() {
    // The old window goes before the new one is built. With the assignment alone, the new one
    // would be constructed while the old one still had the same data folder in use.
    windows_.reset();
    windows_ = std::make_unique<ProgramWindows>(data_home_.path());
    // Set before windows_->Start(), so that the program asks the double from its first request on.
    form().DirectoryUrl = directory_->Url();
    windows_->Start();
    // The keys go to the main window, which the log window must not keep from being active.
    windows_->Log.hide();
    // Key events and focus depend on the active window, and activation is only a request to the
    // window system. Both waits must succeed before a test sends Ctrl+F or checks hasFocus().
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    ASSERT_TRUE(RunEventsUntil([this] { return QApplication::activeWindow() == &form(); }));
  }
  TForm1& form() { return windows_->Form; }
  std::string StorePath() const {
    return data_home_.path().toStdString() + "/airwaveconsole/stations.sqlite";
  }

  // Searches below the top level too, as a genre may be nested. Exactly one entry must match, so a
  // missing or repeated caption fails here instead of choosing the wrong entry.
  void Choose(QTreeWidget* tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    tree->setCurrentItem(found.first());
  }
  // The bound is checked first because topLevelItem() gives null for a row that is not there.
  void SelectRow(QTreeWidget* list, int row) {
    ASSERT_LT(row, list->topLevelItemCount());
    list->setCurrentItem(list->topLevelItem(row));
  }
  // Takes the user's way in: Ctrl+F on the radio list must bring the focus to the field, and
  // Return starts the search. It does not wait for results; callers do that with NamesOnceThere().
  void SearchFor(const QString& text) {
    QTest::keyClick(form().ListView1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(form().SearchEdit->hasFocus());
    form().SearchEdit->setText(text);
    QTest::keyClick(form().SearchEdit, Qt::Key_Return);
  }
  // The station names the list shows once it shows expected_count rows.
  QStringList NamesOnceThere(QTreeWidget* list, int expected_count) {
    // The result of the wait is ignored on purpose: after a timeout the names present are
    // returned, and the caller's comparison shows what was wrong. A list that already has
    // expected_count rows is read at once.
    RunEventsUntil([&] { return list->topLevelItemCount() == expected_count; });
    QStringList names;
    for (const QStringList& row : apptest::Rows(list)) names.append(row.first());
    return names;
  }

  // Members are destroyed in reverse order, so the window goes first, then the double it asks, and
  // the folder is removed last.
  QTemporaryDir data_home_;
  std::unique_ptr<RadioBrowserDouble> directory_ = std::make_unique<RadioBrowserDouble>();
  std::unique_ptr<ProgramWindows> windows_;
};

TEST_F(UserStationsWindowTest, TheNewEntriesFollowTheGenresOnBothTabsAndOnlySearchShowsTheField) {
  Start();
  // Search stands only in the radio tree; the TV tree ends with Recently Played.
  EXPECT_EQ(apptest::TopLevelTexts(form().TreeView1),
            QStringList({"Pop/Rock", "Other/Mixed", "News", "Favourites", "Recently Played", "Search"}));
  windows_->SelectTab("TV");
  EXPECT_EQ(apptest::TopLevelTexts(form().TVsTreeView),
            QStringList({"News", "Music", "Weather", "Favourites", "Recently Played"}));
  windows_->SelectTab("Radio");
  EXPECT_TRUE(form().SearchEdit->isHidden());
  // Nothing has asked for the store yet.
  EXPECT_FALSE(form().StationsLoaded);
  // Starting up and changing tabs must not create the file. Choosing Search below is what makes
  // the program load the stations.
  EXPECT_FALSE(std::filesystem::exists(StorePath()));
  Choose(form().TreeView1, "Search");
  EXPECT_TRUE(RunEventsUntil([this] { return form().StationsLoaded; }));
  EXPECT_FALSE(form().SearchEdit->isHidden());
  EXPECT_EQ(form().SearchEdit->accessibleName(), "Search stations");
  EXPECT_EQ(form().SearchEdit->parentWidget(), form().spSkinPanel1);
  EXPECT_LT(form().SearchEdit->geometry().bottom(), form().ListView1->geometry().top());
  Choose(form().TreeView1, "Rock");
  EXPECT_TRUE(form().SearchEdit->isHidden());
  // Showing and hiding the field must leave the window's size as it was.
  EXPECT_EQ(form().size(), QSize(608, 511));
}

TEST_F(UserStationsWindowTest, ASearchFillsTheListAndPlayingAResultPlaysItsStreamAndCountsOneClick) {
  Start();
  SearchFor("Jazz");
  ASSERT_EQ(NamesOnceThere(form().ListView1, 2), QStringList({"Jazz One", "Jazz Two"}));
  // The directory's "jazz,smooth" is shown with a space after the comma.
  EXPECT_EQ(apptest::Rows(form().ListView1).front(), QStringList({"Jazz One", "jazz, smooth", "128"}));
  EXPECT_EQ(form().ListView1->headerItem()->text(1), "Genres :");

  SelectRow(form().ListView1, 0);
  form().PlayButton->click();
  // The stream address is played, not the one.pls playlist.
  EXPECT_EQ(apptest::RecordedAudio().played, std::vector<std::string>{"http://127.0.0.1:9/one"});
  EXPECT_TRUE(awc_test::WaitUntil([this] { return directory_->Clicks("u-one") == 1; }));
  SelectRow(form().ListView1, 1);
  form().PlayButton->click();
  EXPECT_EQ(apptest::RecordedAudio().played.back(), "http://127.0.0.1:9/two");
  EXPECT_TRUE(awc_test::WaitUntil([this] { return directory_->Clicks("u-two") == 1; }));
  // Playing the second station must not count another click for the first.
  EXPECT_EQ(directory_->Clicks("u-one"), 1);
}

TEST_F(UserStationsWindowTest, TheMoreRowAsksForTheNextPage) {
  std::vector<DoubleStation> many;
  // Five more than one page. With a page of 100 that is Station 0 to Station 104: the list first
  // shows 100 stations and the "more" row, 101 in all, then 105 once the second page has replaced
  // that row.
  for (int i = 0; i < awc::stations::kRadioBrowserPageSize + 5; ++i) {
    const std::string n = std::to_string(i);
    many.push_back({"u" + n, "Station " + n, "http://127.0.0.1:9/" + n, "", "", 0, 1});
  }
  directory_->SetStations(many);
  Start();
  SearchFor("Station");
  const QStringList first = NamesOnceThere(form().ListView1, awc::stations::kRadioBrowserPageSize + 1);
  ASSERT_EQ(first.size(), awc::stations::kRadioBrowserPageSize + 1);
  EXPECT_EQ(first.back(), "more");
  // Rows count from 0, so the index equal to the page size is the row just after the first page.
  QTreeWidgetItem* more = form().ListView1->topLevelItem(awc::stations::kRadioBrowserPageSize);
  // Emits the signal that activating the row would give, so the test does not depend on the
  // desktop's choice of single or double click.
  emit form().ListView1->itemActivated(more, 0);
  const QStringList all = NamesOnceThere(form().ListView1, awc::stations::kRadioBrowserPageSize + 5);
  ASSERT_EQ(all.size(), awc::stations::kRadioBrowserPageSize + 5);
  EXPECT_EQ(all.back(), "Station 104");
  EXPECT_FALSE(all.contains("more"));
}

TEST_F(UserStationsWindowTest, ALongListShowsInFullAndAGenreChosenWhileItFillsShowsOnlyItsOwnRows) {
  // More rows than the list adds in one go, kept as the last search.
  constexpr int kKept = 1500;
  awc::stations::DirectorySearch kept{"Station", {}};
  for (int i = 0; i < kKept; ++i) {
    const std::string n = std::to_string(i);
    kept.stations.push_back(
        {awc::stations::StationTab::kRadio, "Station " + n, "http://127.0.0.1:9/" + n, "", 0, "u" + n, true});
  }
  // The store is a temporary object, gone at the end of this statement, so the program opens the
  // file after this writer has finished with it.
  ASSERT_EQ(awc::stations::StationStore(StorePath()).ReplaceLastSearch(kept).error, "");
  Start();
  Choose(form().TreeView1, "Pop/Rock");
  // Kept from before any search was shown, as the measure for the last check.
  const std::vector<QStringList> genre = apptest::Rows(form().ListView1);
  Choose(form().TreeView1, "Search");
  // The rows arrive over several passes of the event loop, so all 1500 have to be waited for; the
  // last is Station 1499.
  const QStringList names = NamesOnceThere(form().ListView1, kKept);
  ASSERT_EQ(names.size(), kKept);
  EXPECT_EQ(names.back(), "Station 1499");

  Choose(form().TreeView1, "Favourites");
  // Going away and back starts filling the list anew. No events are run between these choices, so
  // the search is still incomplete when the genre takes over the list.
  Choose(form().TreeView1, "Search");
  Choose(form().TreeView1, "Pop/Rock");
  // Each pass of the event loop would have added the next rows of the search.
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
  // Compares whole rows, so a single late search row added to the genre would show.
  EXPECT_EQ(apptest::Rows(form().ListView1), genre);
}

// A way for the directory to fail and the status the window must then show. make is a function so
// that the failing double is built only when its case reaches it.
struct FailingDirectory {
  const char* name;
  std::function<std::unique_ptr<RadioBrowserDouble>()> make;
  awc::stations::RadioBrowserStatus status;
};

TEST_F(UserStationsWindowTest, ADirectoryThatFailsShowsItsStatusAndAnEmptyList) {
  const std::vector<FailingDirectory> cases = {
      {"answers 503", [] { return std::make_unique<RadioBrowserDouble>(MirrorBehaviour::kFails); },
       awc::stations::RadioBrowserStatus::kUnreachable},
      {"answers HTML",
       [] {
         auto directory = std::make_unique<RadioBrowserDouble>();
         // The reply arrives but is a web page instead of a station list, which must be told apart
         // from a directory that cannot be reached.
         directory->SetSearchReply("<html><body>busy</body></html>", "text/html");
         return directory;
       },
       awc::stations::RadioBrowserStatus::kUnreadable},
  };
  for (const FailingDirectory& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left a failing double here, so a working one is put back for the first
    // search.
    directory_ = std::make_unique<RadioBrowserDouble>();
    directory_->SetStations(kJazzStations);
    Start();
    SearchFor("Jazz");
    ASSERT_EQ(NamesOnceThere(form().ListView1, 2).size(), 2);
    directory_ = c.make();
    // The double the running window was asking has just been destroyed, so it is pointed to the
    // new one until it closes.
    form().DirectoryUrl = directory_->Url();
    windows_.reset();
    Start();
    SearchFor("Jazz");
    const QString expected = awc::stations::RadioBrowserStatusText(c.status);
    EXPECT_TRUE(RunEventsUntil([&] { return windows_->StatusText() == expected; }))
        << windows_->StatusText().toStdString();
    // The successful search was made over the same data folder, so this also shows that its two
    // kept results do not stay under the failure status.
    EXPECT_EQ(form().ListView1->topLevelItemCount(), 0);
  }
}

TEST_F(UserStationsWindowTest, CtrlDTheContextMenuAndDeleteAddAndRemoveFavourites) {
  Start();
  Choose(form().TreeView1, "Pop/Rock");
  SelectRow(form().ListView1, 1);
  QTest::keyClick(form().ListView1, Qt::Key_D, Qt::ControlModifier);
  // The change reaches the form's lists through the event loop, so it is waited for before
  // Favourites is opened.
  ASSERT_TRUE(RunEventsUntil([this] { return form().RadioLists.favourites.size() == 1; }));
  Choose(form().TreeView1, "Favourites");
  EXPECT_EQ(apptest::Rows(form().ListView1),
            std::vector<QStringList>({{"Rock Antenna", "Rock, Classic Rock", "128"}}));

  // The context menu of a favourite offers to remove it.
  const QRect row = form().ListView1->visualItemRect(form().ListView1->topLevelItem(0));
  // The handler gets only a position and has to find the row from it, hence the centre of the
  // row's rectangle.
  emit form().ListView1->customContextMenuRequested(row.center());
  // The menu can be found here only if the handler returns while it is open. A handler that ran
  // the menu with exec() would block inside the emit above.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), "Remove from Favourites");
  // trigger() runs the action without closing the popup, so close() has to follow; otherwise this
  // menu could still be the active popup at the next lookup.
  menu->actions().first()->trigger();
  menu->close();
  EXPECT_TRUE(RunEventsUntil([this] { return form().ListView1->topLevelItemCount() == 0; }));

  // On a catalog row it offers to add; Delete takes the row out of Favourites again.
  Choose(form().TreeView1, "News");
  const QRect news = form().ListView1->visualItemRect(form().ListView1->topLevelItem(0));
  emit form().ListView1->customContextMenuRequested(news.center());
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().first()->text(), "Add to Favourites");
  menu->actions().first()->trigger();
  menu->close();
  ASSERT_TRUE(RunEventsUntil([this] { return form().RadioLists.favourites.size() == 1; }));
  Choose(form().TreeView1, "Favourites");
  ASSERT_EQ(form().ListView1->topLevelItemCount(), 1);
  SelectRow(form().ListView1, 0);
  QTest::keyClick(form().ListView1, Qt::Key_Delete);
  EXPECT_TRUE(RunEventsUntil([this] { return form().ListView1->topLevelItemCount() == 0; }));
  EXPECT_TRUE(form().RadioLists.favourites.empty());
}

TEST_F(UserStationsWindowTest, RecentlyPlayedGrowsOnEachPlayMostRecentFirstOnEachTab) {
  Start();
  Choose(form().TreeView1, "Pop/Rock");
  // Three plays of two stations: playing Top Hits again moves it to the top instead of adding a
  // third row.
  for (const int row : {0, 1, 0}) {
    SelectRow(form().ListView1, row);
    form().PlayButtonClick();
  }
  Choose(form().TreeView1, "Recently Played");
  EXPECT_EQ(NamesOnceThere(form().ListView1, 2), QStringList({"Top Hits", "Rock Antenna"}));
  // Playing from the list moves the station to the top and keeps it chosen.
  SelectRow(form().ListView1, 1);
  form().PlayButtonClick();
  EXPECT_TRUE(
      RunEventsUntil([this] { return form().ListView1->topLevelItem(0)->text(0) == "Rock Antenna"; }));
  // The move must take the selection along, or the next Play would start another station.
  EXPECT_EQ(form().ListView1->currentItem(), form().ListView1->topLevelItem(0));
  EXPECT_EQ(apptest::RecordedAudio().played.back(), "http://127.0.0.1:1/rock");
  // Delete takes a row out of Recently Played.
  SelectRow(form().ListView1, 1);
  QTest::keyClick(form().ListView1, Qt::Key_Delete);
  EXPECT_EQ(NamesOnceThere(form().ListView1, 1), QStringList({"Rock Antenna"}));

  windows_->SelectTab("TV");
  Choose(form().TVsTreeView, "Music");
  SelectRow(form().TVsSkinListView, 1);
  form().PlayButtonClick();
  Choose(form().TVsTreeView, "Recently Played");
  // The radio plays above must not appear here: each tab has its own list.
  EXPECT_EQ(NamesOnceThere(form().TVsSkinListView, 1), QStringList({"Music Two"}));
  EXPECT_EQ(apptest::Rows(form().TVsSkinListView).front(), QStringList({"Music Two", "Live concerts"}));
}

TEST_F(UserStationsWindowTest, PlaysBeforeTheStoreOpensReachRecentlyPlayedInOrderAcrossARestart) {
  // Plays made while the store is closed are kept in this file beside it.
  const std::string journal = StorePath() + "-plays";
  Start();
  Choose(form().TreeView1, "Pop/Rock");
  for (const int row : {0, 1}) {
    SelectRow(form().ListView1, row);
    form().PlayButtonClick();
  }
  windows_->SelectTab("TV");
  Choose(form().TVsTreeView, "Music");
  SelectRow(form().TVsSkinListView, 1);
  form().PlayButtonClick();
  windows_->SelectTab("Radio");

  Start();
  // Neither the plays of the first run nor the restart opened the store; only the journal exists.
  EXPECT_FALSE(std::filesystem::exists(StorePath()));
  EXPECT_TRUE(std::filesystem::exists(journal));
  Choose(form().TreeView1, "News");
  SelectRow(form().ListView1, 0);
  // Read now, because choosing another genre replaces the rows.
  const QString news = form().ListView1->topLevelItem(0)->text(0);
  form().PlayButtonClick();
  Choose(form().TreeView1, "Pop/Rock");
  SelectRow(form().ListView1, 0);
  form().PlayButtonClick();
  Choose(form().TreeView1, "Recently Played");
  // The radio plays over both runs were Top Hits, Rock Antenna, the news station, Top Hits. Most
  // recent first and without the repeat, that leaves three rows.
  EXPECT_EQ(NamesOnceThere(form().ListView1, 3), QStringList({"Top Hits", news, "Rock Antenna"}));
  // Once its plays are in the store the journal must go, or the next opening would take them in
  // again.
  EXPECT_FALSE(std::filesystem::exists(journal));
  windows_->SelectTab("TV");
  Choose(form().TVsTreeView, "Recently Played");
  // This play was made before the restart, so the journal kept its tab as well.
  EXPECT_EQ(NamesOnceThere(form().TVsSkinListView, 1), QStringList({"Music Two"}));
  // Once the store is open, a play goes straight to it.
  Choose(form().TVsTreeView, "Music");
  SelectRow(form().TVsSkinListView, 0);
  form().PlayButtonClick();
  Choose(form().TVsTreeView, "Recently Played");
  EXPECT_EQ(NamesOnceThere(form().TVsSkinListView, 2).size(), 2);
  EXPECT_FALSE(std::filesystem::exists(journal));
}

TEST_F(UserStationsWindowTest, ARestartShowsTheFavouritesAndTheLastSearchWithTheDirectoryGone) {
  Start();
  SearchFor("Jazz");
  ASSERT_EQ(NamesOnceThere(form().ListView1, 2).size(), 2);
  SelectRow(form().ListView1, 0);
  QTest::keyClick(form().ListView1, Qt::Key_D, Qt::ControlModifier);
  ASSERT_TRUE(RunEventsUntil([this] { return form().RadioLists.favourites.size() == 1; }));

  // The directory now lists only the second station, then nothing answers at all.
  directory_->SetStations({kJazzStations[1]});
  Start();
  Choose(form().TreeView1, "Favourites");
  // The text is part of the wait because the remark depends on the directory's answer. The row
  // count comes first, since topLevelItem(0) is null in an empty list.
  EXPECT_TRUE(RunEventsUntil([this] {
    return form().ListView1->topLevelItemCount() == 1 &&
           form().ListView1->topLevelItem(0)->text(1) == "jazz, smooth (no longer listed)";
  })) << apptest::Rows(form().ListView1).size();

  directory_ = std::make_unique<RadioBrowserDouble>(MirrorBehaviour::kFails);
  Start();
  Choose(form().TreeView1, "Favourites");
  ASSERT_EQ(NamesOnceThere(form().ListView1, 1).size(), 1);
  SelectRow(form().ListView1, 0);
  form().PlayButtonClick();
  // The address comes from the stored favourite, as the directory can no longer supply it.
  EXPECT_EQ(apptest::RecordedAudio().played, std::vector<std::string>{"http://127.0.0.1:9/one"});
  // The logo's address stays with the station in every list, for its logo to be shown offline.
  ASSERT_TRUE(RunEventsUntil([this] { return form().RadioLists.recently_played.size() == 1; }));
  EXPECT_EQ(form().RadioLists.recently_played.front().favicon_url, kJazzStations[0].favicon);
  EXPECT_EQ(form().RadioLists.favourites.front().favicon_url, kJazzStations[0].favicon);
  // Still both stations: the directory listing only one of them in between did not change the kept
  // search.
  ASSERT_EQ(form().LastSearch.stations.size(), 2u);
  EXPECT_EQ(form().LastSearch.stations.front().favicon_url, kJazzStations[0].favicon);
  Choose(form().TreeView1, "Search");
  EXPECT_EQ(form().SearchEdit->text(), "Jazz");
  EXPECT_EQ(NamesOnceThere(form().ListView1, 2), QStringList({"Jazz One", "Jazz Two"}));
}

TEST_F(UserStationsWindowTest, AGarbageStoreFileIsSetAsideWithAMessageAndTheProgramRunsOn) {
  const QString folder = data_home_.path() + "/airwaveconsole";
  // The program has not run yet, so its folder has to be made here.
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile garbage(folder + "/stations.sqlite");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // 4096 bytes of the letter Z, which lack the header an SQLite file begins with.
  garbage.write(QByteArray(4096, '\x5a'));
  garbage.close();
  Start();
  Choose(form().TreeView1, "Favourites");
  // The file is looked at only when one of the store's lists is wanted, so the message follows the
  // choice of Favourites, not the start.
  ASSERT_TRUE(RunEventsUntil([this] { return !windows_->Messages.empty(); }));
  ASSERT_EQ(windows_->Messages.size(), 1u);
  EXPECT_NE(windows_->Messages.front().find("could not be used"), std::string::npos)
      << windows_->Messages.front();
  int set_aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString())) {
    // Adds 1 for a name with this beginning and 0 for others; the rest of the name is left open.
    set_aside += entry.path().filename().string().starts_with("stations.sqlite.damaged-");
  }
  EXPECT_EQ(set_aside, 1);
  // TearDown() fails on remaining messages. Clearing the expected one here still lets it catch a
  // later one.
  windows_->Messages.clear();

  Choose(form().TreeView1, "Pop/Rock");
  SelectRow(form().ListView1, 0);
  // Adding a favourite shows that the lists still work after the damaged file was set aside.
  QTest::keyClick(form().ListView1, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(RunEventsUntil([this] { return form().RadioLists.favourites.size() == 1; }));
}

}  // namespace
