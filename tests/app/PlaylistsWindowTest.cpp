// The user's playlists in the main window on real widgets: their nodes on the Radio and TV tabs,
// the rows of a group, Play through the tab's engine, what a playlist left out, a file that is no
// playlist, one opened while the window runs, and the guide's programme for a channel, also while a
// live channel plays through the real media player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

#include "app/CommandLine.h"
#include "app/ImageButton.h"
#include "app/NowPlaying.h"
#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/mediaplayer/LiveHlsStream.h"
#include "tests/mediaplayer/LocalHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using apptest::ProgramWindows;

// Opens playlists and guides in a real main window and checks the trees, the rows, the status
// texts and what is played. The fixture hands the sources to the form before starting it; their
// nodes and programmes turn up later, so the tests run the event loop until the expected state is
// there. Tests on fixed files use a recording audio engine, while the live channel tests serve a
// stream from a local server to the real media player. Guides are written on the fly around the
// current time, because what is on now depends on the clock.
const std::string kFixtures = std::string(AWC_FIXTURES_DIR) + "/app/playlists/";

bool RunEventsUntil(const std::function<bool()>& done) {
  // Events are handled between two checks, for without them the window would never change. The
  // result is false when the condition still does not hold after the wait.
  return awc_test::WaitUntil(done, awc_test::kGenerousWait,
                             [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

// A moment as std::put_time's format gives it, in UTC or in the machine's local time.
std::string TimeText(std::chrono::sys_seconds at, const char* format, bool local) {
  // The C functions below take a time_t, so fractions of a second have no place here; the
  // parameter's type already excludes them.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm broken_down{};
  // These forms fill the caller's own structure instead of one shared by the process.
  local ? localtime_r(&seconds, &broken_down) : gmtime_r(&seconds, &broken_down);
  std::ostringstream text;
  text << std::put_time(&broken_down, format);
  return text.str();
}
// The offset is fixed text, so the digits before it must be UTC. Local time would shift each
// programme by the machine's distance from UTC.
std::string XmltvTime(std::chrono::sys_seconds at) { return TimeText(at, "%Y%m%d%H%M%S +0000", false); }
// As the status texts show it.
std::string Clock(std::chrono::sys_seconds at) { return TimeText(at, "%H:%M", true); }

// An XMLTV guide of one channel: each programme its title, start and stop.
struct GuideProgramme {
  // Written into the XML as it stands, so the caller escapes it: "Morning &amp; News" is read back
  // as "Morning & News".
  std::string title;
  std::chrono::sys_seconds start;
  std::chrono::sys_seconds stop;
};
void WriteGuide(const std::filesystem::path& file, const std::string& channel,
                const std::vector<GuideProgramme>& programmes) {
  std::ofstream out(file);
  // The channel's id serves as its display name too, and a playlist entry is matched to it by an
  // equal tvg-id.
  out << "<tv><channel id=\"" << channel << "\"><display-name>" << channel << "</display-name></channel>";
  for (const GuideProgramme& programme : programmes) {
    out << "<programme channel=\"" << channel << "\" start=\"" << XmltvTime(programme.start) << "\" stop=\""
        << XmltvTime(programme.stop) << "\"><title>" << programme.title << "</title></programme>";
  }
  out << "</tv>";
}

class PlaylistsWindowTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> playlists, std::vector<std::string> guides = {}) {
    windows_ = std::make_unique<ProgramWindows>();
    // The sources have to be in place before the windows start, which is when the form begins to
    // open them.
    form().PlaylistSources = std::move(playlists);
    form().GuideSources = std::move(guides);
    windows_->Start();
  }
  // Usable only once windows_ is set, by Start or by the test itself.
  TForm1& form() { return windows_->Form; }

  // Waits for the tree's top-level captions to be these.
  ::testing::AssertionResult TreeBecomes(const QTreeWidget* tree, const QStringList& captions) {
    // The whole list is compared, so a missing, extra or misplaced node keeps this waiting until
    // time runs out. The failure then names the captions that are there.
    if (RunEventsUntil([&] { return apptest::TopLevelTexts(tree) == captions; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << apptest::TopLevelTexts(tree).join(", ").toStdString();
  }
  // Finds a playlist's node or, with a group given, the first child of that name. The result is
  // null when either is not there, which lets callers poll it while a playlist is still being
  // opened.
  QTreeWidgetItem* Node(const QTreeWidget* tree, const QString& playlist, const QString& group = {}) {
    QTreeWidgetItem* node = apptest::FindTopLevel(tree, playlist);
    if (node == nullptr || group.isEmpty()) return node;
    for (int i = 0; i < node->childCount(); ++i) {
      if (node->child(i)->text(0) == group) return node->child(i);
    }
    return nullptr;
  }

  // Declared before windows_ and so destroyed after it: the files stay on disk for as long as the
  // windows may read them.
  TempDir dir_;
  std::unique_ptr<ProgramWindows> windows_;
};

TEST_F(PlaylistsWindowTest, EachTabGetsThePlaylistsEntriesOfItsKindAfterTheGenresInGroupOrder) {
  // The first playlist has entries for both tabs, the second only for the Radio tab, so "radio"
  // must not turn up among the TV nodes below.
  Start({kFixtures + "home.m3u", kFixtures + "radio.pls"});
  EXPECT_TRUE(TreeBecomes(form().TreeView1, {"Pop/Rock", "Other/Mixed", "News", "Home Channels", "radio",
                                             "Favourites", "Recently Played", "Search"}));
  // Only groups with entries of the tab's kind become children: "Radio" here, "News" and "Sport"
  // on the TV tab.
  EXPECT_EQ(apptest::ChildTexts(Node(form().TreeView1, "Home Channels")), QStringList{"Radio"});
  windows_->SelectTab("TV");
  EXPECT_TRUE(TreeBecomes(form().TVsTreeView,
                          {"News", "Music", "Weather", "Home Channels", "Favourites", "Recently Played"}));
  EXPECT_EQ(apptest::ChildTexts(Node(form().TVsTreeView, "Home Channels")), QStringList({"News", "Sport"}));

  form().TVsTreeView->setCurrentItem(Node(form().TVsTreeView, "Home Channels", "News"));
  EXPECT_EQ(apptest::Rows(form().TVsSkinListView),
            (std::vector<QStringList>{{"News One", "News"}, {"News Two", "News"}}));
  // The playlist's own node lists the entries of no group.
  form().TVsTreeView->setCurrentItem(Node(form().TVsTreeView, "Home Channels"));
  EXPECT_EQ(apptest::Rows(form().TVsSkinListView), (std::vector<QStringList>{{"Loose Channel", ""}}));
}

TEST_F(PlaylistsWindowTest, ARowPlaysItsAddressThroughTheTabsEngine) {
  Start({kFixtures + "radio.pls"});
  // The playlist is opened after the start, so its node has to be awaited before it can be chosen.
  ASSERT_TRUE(RunEventsUntil([&] { return Node(form().TreeView1, "radio") != nullptr; }));
  form().TreeView1->setCurrentItem(Node(form().TreeView1, "radio"));
  ASSERT_EQ(apptest::Rows(form().ListView1),
            (std::vector<QStringList>{{"PLS One", "", ""}, {"PLS Two", "", ""}}));
  // Takes the second row, so that an engine given the first entry whatever is chosen would be
  // noticed.
  form().ListView1->setCurrentItem(form().ListView1->topLevelItem(1));
  form().PlayButton->click();
  // Comparing the whole list also shows that one click hands over one address.
  EXPECT_EQ(apptest::RecordedAudio().played, std::vector<std::string>{"http://127.0.0.1:9/two.mp3"});
  // Kept like any other station played.
  form().TreeView1->setCurrentItem(FindEntry(form().TreeView1, StationsEntry::kRecentlyPlayed));
  EXPECT_TRUE(RunEventsUntil([&] {
    return apptest::Rows(form().ListView1) == std::vector<QStringList>{{"PLS Two", "", ""}};
  }));
}

TEST_F(PlaylistsWindowTest, WhatWasLeftOutOrIsNoPlaylistIsSaidAndChangesNothingElse) {
  Start({kFixtures + "home.m3u"});
  EXPECT_TRUE(RunEventsUntil([&] {
    return windows_->StatusHistory().contains(
        QString::fromStdString("Home Channels: 2 entries left out (" + kFixtures +
                               "home.m3u:11: entry without an address skipped; " + kFixtures +
                               "home.m3u:13: duplicate entry skipped)"));
  })) << windows_->StatusHistory().join("\n").toStdString();

  // Taken after the good playlist has been reported, so that the two failing ones are all that
  // could change the tree from here on.
  const QStringList before = apptest::TopLevelTexts(form().TreeView1);
  form().OpenPlaylist(kFixtures + "page.m3u");
  form().OpenPlaylist(kFixtures + "absent.m3u");
  EXPECT_TRUE(RunEventsUntil([&] {
    // Exactly one status line for each file: a failure must be told, and not told twice.
    return windows_->StatusHistory().filter(QString::fromStdString(kFixtures + "page.m3u")).size() == 1 &&
           windows_->StatusHistory().filter(QString::fromStdString(kFixtures + "absent.m3u")).size() == 1;
  })) << windows_->StatusHistory().join("\n").toStdString();
  EXPECT_EQ(apptest::TopLevelTexts(form().TreeView1), before);
}

TEST_F(PlaylistsWindowTest, TheGuideTellsWhatIsOnAChannelNowAndNext) {
  using namespace std::chrono;
  // The guide's times have no fractions of a second. Without the rounding, the comparison of
  // changes_at further down would fail.
  const sys_seconds now = floor<seconds>(system_clock::now());
  const std::string guide = (dir_.path() / "guide.xml").string();
  // The two titles are written in two ways, one with an entity and one as a CDATA section, and
  // both must come out as plain text. The stream is a temporary that closes at the end of this
  // statement, so the guide is complete before the window reads it.
  std::ofstream(guide) << "<tv><channel id=\"news.one\"><display-name>News One</display-name></channel>"
                       << "<programme channel=\"news.one\" start=\"" << XmltvTime(now - minutes(30))
                       << "\" stop=\"" << XmltvTime(now + minutes(30))
                       << "\"><title>Morning &amp; News</title></programme>"
                       << "<programme channel=\"news.one\" start=\"" << XmltvTime(now + minutes(30))
                       << "\" stop=\"" << XmltvTime(now + minutes(90))
                       << "\"><title><![CDATA[Weather]]></title></programme></tv>";
  Start({kFixtures + "home.m3u"}, {guide});
  ASSERT_TRUE(RunEventsUntil([&] { return !form().OpenPlaylists.empty(); }));
  const awc::playlists::Playlist& playlist = *form().OpenPlaylists.front();
  // The guide is read apart from the playlist, so an open playlist does not mean that its
  // programmes are known yet.
  ASSERT_TRUE(RunEventsUntil([&] {
    return !form().Playlists->ProgrammeOf(playlist.Entry(0), now).now_text.empty();
  })) << windows_->StatusHistory().join("\n").toStdString();
  const ProgrammeNow on = form().Playlists->ProgrammeOf(playlist.Entry(0), now);
  EXPECT_TRUE(on.now_text.starts_with("Now: Morning & News ")) << on.now_text;
  EXPECT_TRUE(on.next_text.starts_with("Next: Weather ")) << on.next_text;
  EXPECT_EQ(on.title, "Morning & News");
  // The first programme runs from 30 minutes before now to 30 minutes after it, so the next change
  // is due at its end.
  EXPECT_EQ(on.changes_at, now + minutes(30));
  // A channel the guide does not know has nothing on.
  EXPECT_TRUE(form().Playlists->ProgrammeOf(playlist.Entry(1), now).now_text.empty());
}

TEST_F(PlaylistsWindowTest, AnEntryChosenWhileALongGroupIsListedShowsOnlyItsOwnRows) {
  constexpr int kLong = 2500;  // listed a chunk at a time
  const std::string file = (dir_.path() / "long.m3u").string();
  {
    // The block around this stream closes the file before the window opens it.
    std::ofstream playlist(file);
    playlist << "#EXTM3U\n";
    for (int i = 0; i < kLong; ++i) {
      // The number goes into both the name and the address, so no entry repeats another and is
      // left out as a duplicate.
      playlist << "#EXTINF:-1 group-title=\"Long\",Long " << i << "\nhttp://127.0.0.1:9/long/" << i
               << ".m3u8\n";
    }
    playlist << "#EXTINF:-1 group-title=\"Short\",Short One\nhttp://127.0.0.1:9/short.m3u8\n";
  }
  Start({file});
  windows_->SelectTab("TV");
  QTreeWidget* tree = form().TVsTreeView;
  QTreeWidget* list = form().TVsSkinListView;
  // The short group comes last in the file, so once its node is there the long one can be chosen
  // as well.
  ASSERT_TRUE(RunEventsUntil([&] { return Node(tree, "long", "Short") != nullptr; }));

  struct Case {
    const char* name;
    QTreeWidgetItem* chosen;
    std::vector<QStringList> rows;
  };
  const std::vector<Case> cases = {
      {"another group", Node(tree, "long", "Short"), {{"Short One", "Short"}}},
      {"a genre", Node(tree, "News"), {{"World News", "Round the clock"}}},
      {"Favourites", FindEntry(tree, StationsEntry::kFavourites), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->setCurrentItem(Node(tree, "long", "Long"));
    // The case means something only if the long group is still being filled at this point. Were
    // all 2500 rows listed at once, there would be nothing for the next choice to interrupt.
    ASSERT_LT(list->topLevelItemCount(), kLong);
    tree->setCurrentItem(c.chosen);
    // Passes enough for the long group's fill to end, had it gone on.
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Rows of the long group added after the switch would raise this count. It is checked first,
    // so that such a failure does not print thousands of rows.
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(apptest::Rows(list), c.rows);
  }
  // Left alone, the long group is listed to its end.
  tree->setCurrentItem(Node(tree, "long", "Long"));
  // Shows that the list stays short in the cases above because of the switch, not because filling
  // stops early.
  ASSERT_TRUE(RunEventsUntil([&] { return list->topLevelItemCount() == kLong; }));
  // Numbering starts at 0, so the last row is "Long 2499".
  EXPECT_EQ(list->topLevelItem(kLong - 1)->text(0), QString("Long %1").arg(kLong - 1));
}

TEST_F(PlaylistsWindowTest, ACatalogFolderAndPlaylistsAreOpenAtOnce) {
  // In the program entry's order: the command line, whose folder replaces the catalogs, then the
  // windows.
  windows_ = std::make_unique<ProgramWindows>();
  std::vector<std::string> args = {
      "AirwaveConsole",       "--catalogs",           std::string(AWC_FIXTURES_DIR) + "/app/own-catalogs",
      "--playlist",           kFixtures + "home.m3u", "--playlist",
      kFixtures + "radio.pls"};
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until the call below has returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  std::ostringstream out, err;
  UserSources sources;
  // The braces pass no values from the environment, so only the options count. The call must come
  // before Start, or the window would list the built-in catalogs.
  ASSERT_EQ(HandleCommandLine(argc, argv.data(), {}, out, err, &sources), std::nullopt) << err.str();
  form().PlaylistSources = sources.playlists;
  windows_->Start();
  // "Local" stands where the built-in genres were, while the playlists follow it just as they do
  // with the built-in catalogs.
  EXPECT_TRUE(TreeBecomes(form().TreeView1,
                          {"Local", "Home Channels", "radio", "Favourites", "Recently Played", "Search"}));
  form().TreeView1->setCurrentItem(Node(form().TreeView1, "Local")->child(0));
  EXPECT_EQ(apptest::Rows(form().ListView1), (std::vector<QStringList>{{"Own Station One", "Test", "128"}}));
  form().TreeView1->setCurrentItem(Node(form().TreeView1, "radio"));
  EXPECT_EQ(apptest::Rows(form().ListView1),
            (std::vector<QStringList>{{"PLS One", "", ""}, {"PLS Two", "", ""}}));
  windows_->SelectTab("TV");
  EXPECT_TRUE(TreeBecomes(form().TVsTreeView, {"Local", "Home Channels", "Favourites", "Recently Played"}));
  form().TVsTreeView->setCurrentItem(Node(form().TVsTreeView, "Local"));
  EXPECT_EQ(apptest::Rows(form().TVsSkinListView),
            (std::vector<QStringList>{{"Own Channel", "a channel of ours"}}));
}

// A playlist of two channels on a live HLS stream served from 127.0.0.1, the first known to the
// guide by its tvg-id, the second to no guide; played on the TV tab through the real media player.
class LiveChannelTest : public PlaylistsWindowTest {
 protected:
  // The base class has made dir_ by now. The server offers that folder, so the stream in its
  // "live" subfolder is reached as live/live.m3u8.
  LiveChannelTest() : live_(dir_.path() / "live"), server_(dir_.path()) {
    // Written here and not kept as a fixture, since the addresses come from the running server.
    // The query at the end of the second one sets it apart from the first, though both lead to the
    // same stream.
    std::ofstream(dir_.path() / "live.m3u")
        << "#EXTM3U\n#PLAYLIST:Live TV\n"
        << "#EXTINF:-1 tvg-id=\"live.news\" group-title=\"Live\",Live News\n"
        << server_.Url("live/live.m3u8") << "\n"
        << "#EXTINF:-1 group-title=\"Live\",Live Unlisted\n"
        << server_.Url("live/live.m3u8?unlisted") << "\n";
  }
  void TearDown() override {
    // A test that ended before Start has no windows to ask.
    if (windows_) {
      EXPECT_TRUE(windows_->Messages.empty()) << windows_->Messages.front();
    }
  }
  std::string Playlist() const { return (dir_.path() / "live.m3u").string(); }
  std::string Guide() const { return (dir_.path() / "guide.xml").string(); }

  // Plays the channel of that name from the playlist's group and waits until the player plays it.
  ::testing::AssertionResult PlayChannel(const QString& name) {
    windows_->SelectTab("TV");
    if (!RunEventsUntil([&] { return Node(form().TVsTreeView, "Live TV", "Live") != nullptr; })) {
      return ::testing::AssertionFailure() << "the playlist's group is not listed";
    }
    form().TVsTreeView->setCurrentItem(Node(form().TVsTreeView, "Live TV", "Live"));
    const QList<QTreeWidgetItem*> rows = form().TVsSkinListView->findItems(name, Qt::MatchExactly);
    // Two rows of the same name fail as well, since it would be unclear which one is played.
    if (rows.size() != 1) return ::testing::AssertionFailure() << "no row " << name.toStdString();
    form().TVsSkinListView->setCurrentItem(rows.front());
    form().PlayButton->click();
    // Looks in the history and not at the current status, because a programme's text may take over
    // the row right after "Playing". An earlier channel's "Playing" would also satisfy it, so call
    // this once per window.
    if (!RunEventsUntil([&] { return windows_->StatusHistory().contains("Playing"); })) {
      return ::testing::AssertionFailure() << windows_->StatusHistory().join(" | ").toStdString();
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the status list's second row, where "Next: …" goes, can be seen.
  bool SongRowShown() const {
    const QTreeWidget* list = windows_->Form.ControlListView1;
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    // The row counts only if it lies wholly within the viewport; one that is cut off at the bottom
    // or scrolled out above does not.
    return row.top() >= 0 && row.bottom() <= list->viewport()->rect().bottom();
  }

  // Declared before the server and so destroyed after it: the stream outlives the server that
  // hands it out.
  LiveHlsStream live_;
  LocalHttpServer server_;
};

TEST_F(LiveChannelTest, TheProgrammeOnNowShowsOnceTheChannelPlaysAndGoesWithStop) {
  using namespace std::chrono;
  // The status shows hours and minutes only, so whole minutes keep the expected texts simple. At
  // 12:07 the programme on now reads 11:37–12:37 and the next one 12:37–13:37.
  const sys_seconds minute = floor<minutes>(system_clock::now());
  WriteGuide(Guide(), "live.news",
             {{"Morning &amp; News", minute - minutes(30), minute + minutes(30)},
              {"Weather", minute + minutes(30), minute + minutes(90)}});
  Start({Playlist()}, {Guide()});
  ASSERT_TRUE(PlayChannel("Live News"));
  const QString now_text = QString::fromStdString("Now: Morning & News " + Clock(minute - minutes(30)) +
                                                  "\u2013" + Clock(minute + minutes(30)));
  EXPECT_TRUE(RunEventsUntil([&] { return windows_->StatusText() == now_text; }))
      << windows_->StatusHistory().join(" | ").toStdString();
  // The status row is the player's until the channel plays.
  const QStringList history = windows_->StatusHistory();
  // Both look for the first occurrence. Had the programme's text never been shown, its index would
  // be -1 and the check would fail.
  EXPECT_LT(history.indexOf("Playing"), history.indexOf(now_text)) << history.join(" | ").toStdString();
  EXPECT_EQ(windows_->SongText().toStdString(),
            "Next: Weather " + Clock(minute + minutes(30)) + "\u2013" + Clock(minute + minutes(90)));
  // While a programme is on, the title is the programme's and the name stays the channel's.
  EXPECT_EQ(form().NowPlaying->Title(), "Morning & News");
  EXPECT_EQ(form().NowPlaying->Name(), "Live News");
  // The TV tab's status list otherwise shows its first row only.
  EXPECT_TRUE(SongRowShown());

  form().StopButton->click();
  // Checked without running the event loop: the click itself must clear the programme from the
  // rows, the list's height and the title.
  EXPECT_EQ(windows_->StatusText(), "Stopped");
  EXPECT_EQ(windows_->SongText(), "");
  EXPECT_FALSE(SongRowShown());
  EXPECT_FALSE(form().NowPlaying->IsPlaying());
  EXPECT_EQ(form().NowPlaying->Title(), "");
}

TEST_F(LiveChannelTest, AChannelTheGuideDoesNotKnowShowsThePlayersStatusOnly) {
  using namespace std::chrono;
  const sys_seconds minute = floor<minutes>(system_clock::now());
  WriteGuide(Guide(), "live.news", {{"Morning News", minute - minutes(30), minute + minutes(30)}});
  Start({Playlist()}, {Guide()});
  // Once the guide has been read, it knows the first channel and not the second.
  ASSERT_TRUE(RunEventsUntil([&] {
    // Entry 0 is the channel the guide knows. Without this wait the empty texts below could just
    // mean that the guide had not been read yet.
    return !form().OpenPlaylists.empty() &&
           !form().Playlists->ProgrammeOf(form().OpenPlaylists.front()->Entry(0), minute).now_text.empty();
  })) << windows_->StatusHistory().join(" | ").toStdString();
  ASSERT_TRUE(PlayChannel("Live Unlisted"));
  EXPECT_EQ(windows_->StatusText(), "Playing");
  EXPECT_EQ(windows_->SongText(), "");
  EXPECT_EQ(form().NowPlaying->Title(), "");
  EXPECT_EQ(form().NowPlaying->Name(), "Live Unlisted");
  EXPECT_FALSE(SongRowShown());
}

TEST_F(LiveChannelTest, WhenTheProgrammeEndsWithNothingAfterItTheStatusRowIsThePlayersAgain) {
  using namespace std::chrono;
  // Starts without a guide, so that at first only the player writes to the status row.
  Start({Playlist()});
  ASSERT_TRUE(PlayChannel("Live News"));
  // Opened once the channel plays, so that the programme's end is near whatever the player took.
  const sys_seconds now = floor<seconds>(system_clock::now());
  // Ends four seconds from now with nothing after it: long enough for the guide to be read and
  // shown, short enough to wait for the end.
  WriteGuide(Guide(), "live.news", {{"Last Programme", now - minutes(30), now + seconds(4)}});
  form().Playlists->OpenGuide(Guide());
  // Only the beginning is compared, as the programme's times follow it.
  ASSERT_TRUE(RunEventsUntil([&] { return windows_->StatusText().startsWith("Now: Last Programme "); }))
      << windows_->StatusHistory().join(" | ").toStdString();
  EXPECT_EQ(form().NowPlaying->Title(), "Last Programme");
  // Nobody touches the window here; the passing of the end time alone has to bring the player's
  // text back. The current status is asked, because the history has held "Playing" since the
  // channel started.
  EXPECT_TRUE(RunEventsUntil([&] { return windows_->StatusText() == "Playing"; }))
      << windows_->StatusHistory().join(" | ").toStdString();
  EXPECT_EQ(form().NowPlaying->Title(), "");
}

}  // namespace
