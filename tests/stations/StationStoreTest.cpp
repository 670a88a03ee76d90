// The station store through its own surface, on real files in the test's own folder: the lists'
// rules, the refresh from the directory, and what happens to a damaged, newer, locked or killed
// database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "stations/StationStore.h"
#include "stations/StationStoreFile.h"
#include "tests/support/KillWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace awc::stations {
namespace {

using std::chrono::milliseconds;

// How long a store waits for a lock held by another connection. Tests that expect the wait to run
// out use this, so that they end quickly.
constexpr StationStoreOptions kShortLockWait{milliseconds(200)};

// Has no directory id, so the store knows it by its stream address. The last field marks it as
// listed, and the logo address is left empty.
StoredStation Radio(const std::string& name, const std::string& url) {
  return {StationTab::kRadio, name, url, "genre of " + name, 128, "", true};
}

StoredStation Tv(const std::string& name, const std::string& url) {
  StoredStation station = Radio(name, url);
  station.tab = StationTab::kTv;
  return station;
}

// The id takes over as the station's identity, so two of these with one id are the same entry even
// when name and address differ.
StoredStation FromDirectory(const std::string& id, const std::string& name, const std::string& url) {
  StoredStation station = Radio(name, url);
  station.directory_id = id;
  return station;
}

std::vector<std::string> Names(const std::vector<StoredStation>& stations) {
  std::vector<std::string> names;
  for (const StoredStation& station : stations) names.push_back(station.name);
  return names;
}

std::vector<std::string> FavouriteNames(StationStore& store, StationTab tab) {
  const auto favourites = store.Favourites(tab);
  // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
  // After a failure the names are still read from whatever value came back.
  EXPECT_TRUE(favourites.Ok()) << favourites.error;
  return Names(favourites.value);
}

std::vector<std::string> PlayedNames(StationStore& store, StationTab tab) {
  const auto played = store.RecentlyPlayed(tab);
  EXPECT_TRUE(played.Ok()) << played.error;
  return Names(played.value);
}

class StationStoreTest : public testing::Test {
 protected:
  std::string StorePath() const { return (folder_.path() / "stations.sqlite").string(); }
  // The files beside the store whose names begin with the store's and the given suffix.
  std::vector<std::filesystem::path> KeptFiles(const std::string& suffix) const {
    // An empty suffix finds any file that was set aside, since the pattern then is
    // "stations.sqlite." with its dot. The live store's own "stations.sqlite-wal" has a hyphen
    // there and does not match. Log and shared-memory files that belong to a kept copy are left
    // out, so one set-aside database counts as one.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("stations.sqlite." + suffix, 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos) {
        kept.push_back(entry.path());
      }
    }
    return kept;
  }

  // GoogleTest builds a new fixture for each test, so tests do not share a store file.
  TempDir folder_;
};

// ---- Favourites ----

enum class Op { kAdd, kRemove };
struct FavouriteStep {
  Op op;
  StoredStation station;
};
// The steps run in order on an empty store; radio and tv are the names expected in each tab's list
// afterwards.
struct FavouriteCase {
  const char* what;
  std::vector<FavouriteStep> steps;
  std::vector<std::string> radio;
  std::vector<std::string> tv;
};

// An entry's key is its tab together with its directory id, or with its stream address when it has
// no id. Adding an existing key replaces the fields and keeps the place, while removing and adding
// again moves the station to the end.
TEST_F(StationStoreTest, FavouritesKeepTheOrderAddedOneEntryPerStationAndTab) {
  const StoredStation a = Radio("A", "http://127.0.0.1/a");
  const StoredStation b = Radio("B", "http://127.0.0.1/b");
  const StoredStation c = Radio("C", "http://127.0.0.1/c");
  const FavouriteCase cases[] = {
      {"the order added", {{Op::kAdd, a}, {Op::kAdd, c}, {Op::kAdd, b}}, {"A", "C", "B"}, {}},
      {"added again: its place kept, the new fields taken",
       {{Op::kAdd, a}, {Op::kAdd, b}, {Op::kAdd, Radio("A renamed", a.stream_url)}},
       {"A renamed", "B"},
       {}},
      {"removed", {{Op::kAdd, a}, {Op::kAdd, b}, {Op::kAdd, c}, {Op::kRemove, b}}, {"A", "C"}, {}},
      {"removing one that is not there", {{Op::kAdd, a}, {Op::kRemove, b}}, {"A"}, {}},
      {"removed and added again: at the end",
       {{Op::kAdd, a}, {Op::kAdd, b}, {Op::kRemove, a}, {Op::kAdd, a}},
       {"B", "A"},
       {}},
      {"a directory station is one entry by its id, whatever its address",
       {{Op::kAdd, FromDirectory("9f1e", "D", "http://127.0.0.1/d1")},
        {Op::kAdd, FromDirectory("9f1e", "D moved", "http://127.0.0.1/d2")}},
       {"D moved"},
       {}},
      {"the same address with and without a directory id: two entries",
       {{Op::kAdd, a}, {Op::kAdd, FromDirectory("77aa", "A listed", a.stream_url)}},
       {"A", "A listed"},
       {}},
      {"each tab its own list",
       {{Op::kAdd, a}, {Op::kAdd, Tv("A on TV", a.stream_url)}, {Op::kRemove, a}},
       {},
       {"A on TV"}},
  };
  for (const FavouriteCase& test : cases) {
    SCOPED_TRACE(test.what);
    // The previous case's store was destroyed at the end of the loop body, so nothing holds the
    // file and the next store starts empty.
    std::filesystem::remove(StorePath());
    StationStore store(StorePath());
    ASSERT_EQ(store.Mode(), StoreMode::kReadWrite) << store.OpenMessage();
    for (const FavouriteStep& step : test.steps) {
      const StoreStatus status =
          step.op == Op::kAdd ? store.AddFavourite(step.station) : store.RemoveFavourite(step.station);
      ASSERT_TRUE(status.Ok()) << status.error;
    }
    EXPECT_EQ(FavouriteNames(store, StationTab::kRadio), test.radio);
    EXPECT_EQ(FavouriteNames(store, StationTab::kTv), test.tv);
    // The list and the single lookup must agree: whatever the list shows, IsFavourite() has to
    // confirm.
    for (const StoredStation& favourite : store.Favourites(StationTab::kRadio).value) {
      EXPECT_TRUE(store.IsFavourite(favourite).value) << favourite.name;
    }
  }
}

TEST_F(StationStoreTest, IsFavouriteAnswersPerTabAndKey) {
  StationStore store(StorePath());
  const StoredStation directory = FromDirectory("1c2d", "Jazz", "http://127.0.0.1/jazz");
  ASSERT_TRUE(store.AddFavourite(directory).Ok());
  // Matches by id although name and address differ.
  EXPECT_TRUE(store.IsFavourite(FromDirectory("1c2d", "other name", "http://127.0.0.1/new")).value);
  // The same name and address without the id make another key, so this is not the favourite.
  EXPECT_FALSE(store.IsFavourite(Radio("Jazz", "http://127.0.0.1/jazz")).value);
  StoredStation on_tv = directory;
  on_tv.tab = StationTab::kTv;
  EXPECT_FALSE(store.IsFavourite(on_tv).value);
  ASSERT_TRUE(store.RemoveFavourite(directory).Ok());
  EXPECT_FALSE(store.IsFavourite(directory).value);
}

TEST_F(StationStoreTest, EveryFieldIsKeptBetweenRuns) {
  // The values are chosen to show loss: text outside ASCII, quotes that would break a statement
  // pasted together from strings, and a tab, a listed flag and a logo address that differ from
  // what the helpers above fill in.
  StoredStation full{StationTab::kTv,
                     "Caf\xc3\xa9 \xd0\xa0\xd0\xb0\xd0\xb4\xd0\xb8\xd0\xbe",
                     "http://127.0.0.1:8000/live?x=1&y='2'",
                     "jazz,blues",
                     320,
                     "960e57c5-0601-11e8-ae97-52543be04c81",
                     false,
                     "https://127.0.0.1/logo.png?size=64&v='3'"};
  {
    // The block closes this store, so what the next one returns must have come from the file.
    StationStore store(StorePath());
    ASSERT_TRUE(store.AddFavourite(full).Ok());
    ASSERT_TRUE(store.AddPlayed(full).Ok());
    ASSERT_TRUE(store.ReplaceLastSearch({"jazz", {full}}).Ok());
  }
  StationStore reopened(StorePath());
  EXPECT_EQ(reopened.OpenMessage(), "");
  ASSERT_EQ(reopened.Favourites(StationTab::kTv).value, std::vector<StoredStation>{full});
  EXPECT_EQ(reopened.RecentlyPlayed(StationTab::kTv).value, std::vector<StoredStation>{full});
  EXPECT_EQ(reopened.LastSearch().value.stations, std::vector<StoredStation>{full});
}

// Builds the old file from an SQL dump with plain SQLite, since the current store would write the
// current schema.
TEST_F(StationStoreTest, AFileOfTheFirstSchemaKeepsItsStationsAndGainsLogoAddresses) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
    const std::string dump = ReadFile(std::string(AWC_FIXTURES_DIR) + "/stations/stations-schema-1.sql");
    // EXPECT and not ASSERT, so that after a failure the database is still closed.
    EXPECT_EQ(sqlite3_exec(db, dump.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // The first schema has no logo address, so the stations must read back with an empty one.
  const StoredStation jazz{
      StationTab::kRadio, "Jazz One", "http://127.0.0.1:9/one", "jazz, smooth", 128, "u-one", true};
  const StoredStation rock{
      StationTab::kRadio, "Rock Antenna", "http://127.0.0.1:9/rock", "Rock, Classic Rock", 128, "", true};
  StoredStation jazz_with_logo = jazz;
  jazz_with_logo.favicon_url = "http://127.0.0.1:9/one.png";
  {
    StationStore store(StorePath());
    EXPECT_EQ(store.OpenMessage(), "");
    EXPECT_TRUE(KeptFiles("").empty()) << "an older file is brought up to date, never set aside";
    EXPECT_EQ(store.Favourites(StationTab::kRadio).value, (std::vector<StoredStation>{jazz, rock}));
    EXPECT_EQ(store.RecentlyPlayed(StationTab::kRadio).value, std::vector<StoredStation>{jazz});
    EXPECT_EQ(store.LastSearch().value.text, "Jazz");
    EXPECT_EQ(store.LastSearch().value.stations, std::vector<StoredStation>{jazz});
    // The refresh writes a logo address into the upgraded file. The reopened store then has to
    // show it in both Favourites and Recently Played, which proves that the new field is stored
    // and not merely held in memory.
    ASSERT_TRUE(store.RefreshFromDirectory({"u-one"}, {jazz_with_logo}).Ok());
  }
  StationStore reopened(StorePath());
  EXPECT_EQ(reopened.OpenMessage(), "");
  EXPECT_EQ(reopened.Favourites(StationTab::kRadio).value,
            (std::vector<StoredStation>{jazz_with_logo, rock}));
  EXPECT_EQ(reopened.RecentlyPlayed(StationTab::kRadio).value, std::vector<StoredStation>{jazz_with_logo});
}

// ---- Recently Played ----

struct PlayedCase {
  const char* what;
  std::vector<StoredStation> played;
  // Removed after the plays have been made, one call each.
  std::vector<StoredStation> removed;
  std::vector<std::string> radio;
  std::vector<std::string> tv;
};

// Played in this order, S0 is the oldest entry and the highest number the most recent.
std::vector<StoredStation> Numbered(int count, StationTab tab) {
  std::vector<StoredStation> stations;
  for (int i = 0; i < count; ++i) {
    StoredStation station = Radio("S" + std::to_string(i), "http://127.0.0.1/s" + std::to_string(i));
    station.tab = tab;
    stations.push_back(station);
  }
  return stations;
}

// Counts down with both ends included, as the list shows the most recent first: 59 to 10 gives
// fifty names, 2 to 0 gives three.
std::vector<std::string> NumberedNames(int from_last, int to_first) {
  std::vector<std::string> names;
  for (int i = from_last; i >= to_first; --i) names.push_back("S" + std::to_string(i));
  return names;
}

// The plays of a case made one call each, all in one call, or all in one call taken twice (as after
// a kill between keeping the play journal's plays and removing the journal).
enum class PlayedBy { kEachCall, kOneCall, kOneCallTwice };

TEST_F(StationStoreTest, RecentlyPlayedKeepsTheLastFiftyOfEachTabMostRecentFirst) {
  const StoredStation a = Radio("A", "http://127.0.0.1/a");
  const StoredStation b = Radio("B", "http://127.0.0.1/b");
  const StoredStation c = Radio("C", "http://127.0.0.1/c");
  std::vector<StoredStation> sixty_then_three_tv = Numbered(60, StationTab::kRadio);
  // Three TV plays after sixty radio plays must not push any radio station out, because the limit
  // holds for each tab by itself.
  for (const StoredStation& station : Numbered(3, StationTab::kTv)) sixty_then_three_tv.push_back(station);
  std::vector<StoredStation> sixty_then_oldest_again = Numbered(60, StationTab::kRadio);
  // S0 fell off the list when S50 was played. Played again it returns to the top and pushes out
  // S10, which leaves S0 followed by S59 down to S11: 1 + 49 = 50 names.
  sixty_then_oldest_again.push_back(sixty_then_oldest_again[0]);
  std::vector<std::string> oldest_on_top = {"S0"};
  for (const std::string& name : NumberedNames(59, 11)) oldest_on_top.push_back(name);

  const PlayedCase cases[] = {
      {"most recent first", {a, b, c}, {}, {"C", "B", "A"}, {}},
      {"played again: moved to the top, no copy", {a, b, c, a}, {}, {"A", "C", "B"}, {}},
      {"played again with new fields: they are taken",
       {a, b, Radio("A2", a.stream_url)},
       {},
       {"A2", "B"},
       {}},
      {"removed", {a, b, c}, {b}, {"C", "A"}, {}},
      {"fifty kept", Numbered(60, StationTab::kRadio), {}, NumberedNames(59, 10), {}},
      {"fifty per tab", sixty_then_three_tv, {}, NumberedNames(59, 10), NumberedNames(2, 0)},
      {"one dropped at the cap and played again", sixty_then_oldest_again, {}, oldest_on_top, {}},
  };
  for (const PlayedCase& test : cases) {
    // The expected lists are the same for the three ways. In particular, taking a whole batch
    // twice must end as taking it once does: A, B, C, A gives A, C, B both times.
    for (const PlayedBy by : {PlayedBy::kEachCall, PlayedBy::kOneCall, PlayedBy::kOneCallTwice}) {
      SCOPED_TRACE(std::string(test.what) + ", played by way " + std::to_string(static_cast<int>(by)));
      std::filesystem::remove(StorePath());
      StationStore store(StorePath());
      if (by == PlayedBy::kEachCall) {
        for (const StoredStation& station : test.played) ASSERT_TRUE(store.AddPlayed(station).Ok());
      } else {
        ASSERT_TRUE(store.AddPlayedInOrder(test.played).Ok());
        if (by == PlayedBy::kOneCallTwice) {
          ASSERT_TRUE(store.AddPlayedInOrder(test.played).Ok());
        }
      }
      for (const StoredStation& station : test.removed) ASSERT_TRUE(store.RemovePlayed(station).Ok());
      EXPECT_EQ(PlayedNames(store, StationTab::kRadio), test.radio);
      EXPECT_EQ(PlayedNames(store, StationTab::kTv), test.tv);
      // Playing a station must not make it a favourite; the two lists share a file but not their
      // entries.
      EXPECT_EQ(FavouriteNames(store, StationTab::kRadio), std::vector<std::string>{});
    }
  }
}

// ---- The last search ----

TEST_F(StationStoreTest, TheLastSearchIsReplacedWholeAndKeptBetweenRuns) {
  // The first search has three stations and the one that replaces it has one, so any row left over
  // from the first would show up in the result.
  const DirectorySearch jazz{"jazz",
                             {FromDirectory("01", "Jazz 1", "http://127.0.0.1/j1"),
                              FromDirectory("02", "Jazz 2", "http://127.0.0.1/j2"),
                              FromDirectory("03", "Jazz 3", "http://127.0.0.1/j3")}};
  const DirectorySearch rock{"rock", {FromDirectory("04", "Rock", "http://127.0.0.1/r")}};
  {
    StationStore store(StorePath());
    // A store that has never kept a search answers with success and an empty search, not with an
    // error.
    const auto before = store.LastSearch();
    ASSERT_TRUE(before.Ok()) << before.error;
    EXPECT_EQ(before.value.text, "");
    EXPECT_TRUE(before.value.stations.empty());
    ASSERT_TRUE(store.ReplaceLastSearch(jazz).Ok());
    ASSERT_TRUE(store.ReplaceLastSearch(rock).Ok());
  }
  StationStore reopened(StorePath());
  auto last = reopened.LastSearch().value;
  EXPECT_EQ(last.text, "rock");
  EXPECT_EQ(last.stations, rock.stations);
  // A search without results is still remembered: its text is kept and the earlier stations are
  // gone.
  ASSERT_TRUE(reopened.ReplaceLastSearch({"nothing found", {}}).Ok());
  last = reopened.LastSearch().value;
  EXPECT_EQ(last.text, "nothing found");
  EXPECT_TRUE(last.stations.empty());
}

// ---- The refresh from the directory ----

TEST_F(StationStoreTest, RefreshByIdUpdatesTheListedAndKeepsTheOthersPlayable) {
  StationStore store(StorePath());
  // The four stations cover the possible outcomes: asked for and returned, asked for and missing,
  // not asked for, and without a directory id.
  const StoredStation kept_up = FromDirectory("aa", "Old name", "http://127.0.0.1/old");
  const StoredStation gone = FromDirectory("bb", "Gone", "http://127.0.0.1/gone");
  const StoredStation not_asked = FromDirectory("cc", "Not asked", "http://127.0.0.1/cc");
  const StoredStation own = Radio("Own", "http://127.0.0.1/own");
  for (const StoredStation& station : {kept_up, gone, not_asked, own})
    ASSERT_TRUE(store.AddFavourite(station).Ok());
  ASSERT_TRUE(store.AddPlayed(kept_up).Ok());
  // The id "aa" is in both Favourites and Recently Played but is reported once, and the station
  // without an id adds nothing.
  EXPECT_EQ(store.DirectoryIds().value, (std::vector<std::string>{"aa", "bb", "cc"}));

  StoredStation now = FromDirectory("aa", "New name", "http://127.0.0.1/new");
  now.genre = "news";
  now.bitrate_kbps = 64;
  now.favicon_url = "http://127.0.0.1/new-logo.png";
  now.tab = StationTab::kTv;  // the directory knows no tabs: the favourite keeps its own
  // The first list holds the ids that were asked for, the second what the directory returned. "aa"
  // is in both and takes the new fields, "bb" is missing from the answer and is marked as not
  // listed, and "cc" was not asked for and so is left alone.
  ASSERT_TRUE(store.RefreshFromDirectory({"aa", "bb"}, {now}).Ok());

  StoredStation expected_up = now;
  expected_up.tab = StationTab::kRadio;
  // An unlisted station loses nothing but its listed flag. Its address stays, so it can still be
  // played.
  StoredStation expected_gone = gone;
  expected_gone.listed = false;
  EXPECT_EQ(store.Favourites(StationTab::kRadio).value,
            (std::vector<StoredStation>{expected_up, expected_gone, not_asked, own}));
  // The same refresh reaches the entry in Recently Played, which keeps its own tab as well.
  EXPECT_EQ(store.RecentlyPlayed(StationTab::kRadio).value, std::vector<StoredStation>{expected_up});
  EXPECT_TRUE(store.IsFavourite(gone).value);

  // Listed again later: listed once more.
  ASSERT_TRUE(store.RefreshFromDirectory({"bb"}, {gone}).Ok());
  // Index 1 is "bb", which kept its place through both refreshes.
  EXPECT_TRUE(store.Favourites(StationTab::kRadio).value[1].listed);
}

// ---- Files that cannot be used as they are ----

void WriteGarbage(const std::string& path) {
  // Plain text lacks the header that SQLite expects at the start of a database.
  WriteFile(path, "these are not the stations you are looking for\n");
}

void WriteRandomBytes(const std::string& path) {
  // The fixed seed gives the same bytes on every run, as the C++ standard defines this engine's
  // output exactly.
  std::mt19937 random(7);
  std::string bytes(8192, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  WriteFile(path, bytes);
}

// Gives each station its own address, so that each add makes a new entry. The store is closed on
// return, and the callers can then read or change the file directly. A failed ASSERT ends just
// this helper and not the test that called it.
void FillStore(const std::string& path, int favourites) {
  StationStore store(path);
  for (int i = 0; i < favourites; ++i) {
    ASSERT_TRUE(
        store.AddFavourite(Radio("Station " + std::to_string(i), "http://127.0.0.1/" + std::to_string(i)))
            .Ok());
  }
}

// A store whose third page, the inside of a table or index, is overwritten.
void WriteDamagedPages(const std::string& path) {
  FillStore(path, 800);
  std::string bytes = ReadFile(path);
  // 800 favourites are meant to fill more than four pages of 4096 bytes. If they did not, the
  // overwrite below could hit the end of the file or miss it.
  ASSERT_GT(bytes.size(), 4u * 4096);
  // SQLite numbers pages from 1, so the bytes from 8192 up to 12288 are page 3. The header on page
  // 1 stays whole: the file still looks like a database, and the damage has to be found by looking
  // deeper.
  std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\x5a');
  WriteFile(path, bytes);
}

void WriteNewerVersion(const std::string& path) {
  FillStore(path, 3);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // One above the version this program knows is the smallest step that must count as newer.
  const std::string newer = "PRAGMA user_version = " + std::to_string(kStationStoreSchemaVersion + 1);
  EXPECT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The write function produces the unusable file, suffix is what the kept file's name must contain
// and reason what the message must say.
struct SetAsideCase {
  const char* what;
  void (*write)(const std::string& path);
  const char* suffix;
  const char* reason;  // in the message
};

TEST_F(StationStoreTest, AFileThatCannotBeUsedIsKeptBesideAndAFreshStoreStarts) {
  const SetAsideCase cases[] = {
      {"text, not SQLite", WriteGarbage, "damaged", "damaged"},
      {"random bytes", WriteRandomBytes, "damaged", "damaged"},
      {"a page overwritten", WriteDamagedPages, "damaged", "damaged"},
      {"a newer version", WriteNewerVersion, "newer-version", "newer version"},
  };
  for (const SetAsideCase& test : cases) {
    SCOPED_TRACE(test.what);
    // Empties the whole folder and not just the store, or the copy kept in the previous case would
    // be counted again.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      std::filesystem::remove(entry);
    test.write(StorePath());
    // Read before the store is opened, because opening moves this file away and puts a new one at
    // the same path.
    const std::string original = ReadFile(StorePath());

    StationStore store(StorePath(), kShortLockWait);
    EXPECT_EQ(store.Mode(), StoreMode::kReadWrite);
    const std::vector<std::filesystem::path> kept = KeptFiles(test.suffix);
    ASSERT_EQ(kept.size(), 1u) << store.OpenMessage();
    // The name must have the form stations.sqlite.damaged-20270101T000000Z. The numbered ending
    // for a second file in the same second is not allowed, as one file is set aside here.
    EXPECT_TRUE(std::regex_match(kept[0].filename().string(), std::regex(std::string("stations\\.sqlite\\.") +
                                                                         test.suffix + "-\\d{8}T\\d{6}Z")))
        << kept[0];
    // The file must be kept byte for byte, so that its stations can still be recovered from it.
    EXPECT_EQ(ReadFile(kept[0]), original);
    EXPECT_NE(store.OpenMessage().find(test.reason), std::string::npos) << store.OpenMessage();
    // The message has to give the kept file's path, which tells the user where the old stations
    // went.
    EXPECT_NE(store.OpenMessage().find(kept[0].string()), std::string::npos) << store.OpenMessage();

    ASSERT_TRUE(store.AddFavourite(Radio("Fresh", "http://127.0.0.1/fresh")).Ok());
    EXPECT_EQ(FavouriteNames(store, StationTab::kRadio), std::vector<std::string>{"Fresh"});
  }
}

TEST_F(StationStoreTest, AFolderThatCannotBeMadeLeavesTheStoreUnavailableWithAMessage) {
  WriteFile(folder_.path() / "a file", "not a folder");
  // The path leads through a regular file where a folder is needed, so creating the folder fails
  // whatever rights the test runs with.
  StationStore store((folder_.path() / "a file" / "stations.sqlite").string());
  EXPECT_EQ(store.Mode(), StoreMode::kUnavailable);
  EXPECT_NE(store.OpenMessage().find("could not be made"), std::string::npos) << store.OpenMessage();
  // An unavailable store answers reads and writes with its opening message as the error, so a
  // caller can show the reason without asking for the mode.
  EXPECT_EQ(store.Favourites(StationTab::kRadio).error, store.OpenMessage());
  EXPECT_EQ(store.AddPlayed(Radio("A", "http://127.0.0.1/a")).error, store.OpenMessage());
  EXPECT_EQ(ReadFile(folder_.path() / "a file"), "not a folder");
}

// ---- Another copy holding the file ----

// A second connection, as another copy of the program would hold one, with a lock taken.
class OtherCopy {
 public:
  // The statements leave a transaction open, which keeps the lock held for as long as this object
  // lives.
  OtherCopy(const std::string& path, const char* lock_statements) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, lock_statements, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  ~OtherCopy() {
    // Undoes the statements and frees the lock, so the DELETE in a case takes nothing away from
    // the store.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  OtherCopy(const OtherCopy&) = delete;
  OtherCopy& operator=(const OtherCopy&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

struct LockCase {
  const char* what;
  const char* lock_statements;
  StoreMode mode;
  // Whether the lists can still be read while the lock is held.
  bool lists_readable;
};

TEST_F(StationStoreTest, AFileLockedByAnotherCopyOpensAfterABoundedWaitWithAMessage) {
  // BEGIN IMMEDIATE keeps other writers out but lets them read, so the store opens read-only. The
  // exclusive locking mode shuts readers out too, which leaves nothing to show.
  const LockCase cases[] = {
      {"a write lock: read-only", "BEGIN IMMEDIATE; DELETE FROM recent", StoreMode::kReadOnly, true},
      {"an exclusive lock: unavailable", "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM recent",
       StoreMode::kUnavailable, false},
  };
  FillStore(StorePath(), 2);
  for (const LockCase& test : cases) {
    SCOPED_TRACE(test.what);
    // Taken before the store is opened. Being declared first it is also destroyed last, so the
    // lock lasts through all the checks of the case.
    OtherCopy other(StorePath(), test.lock_statements);
    const auto start = std::chrono::steady_clock::now();
    StationStore store(StorePath(), kShortLockWait);
    EXPECT_LT(std::chrono::steady_clock::now() - start, awc_test::kGenerousWait);
    EXPECT_EQ(store.Mode(), test.mode);
    EXPECT_NE(store.OpenMessage().find("in use by another copy"), std::string::npos) << store.OpenMessage();
    EXPECT_TRUE(KeptFiles("").empty()) << "a locked file is never set aside";

    const auto favourites = store.Favourites(StationTab::kRadio);
    EXPECT_EQ(favourites.Ok(), test.lists_readable) << favourites.error;
    if (test.lists_readable) {
      // The two favourites saved before the lock was taken.
      EXPECT_EQ(favourites.value.size(), 2u);
    }
    const StoreStatus added = store.AddFavourite(Radio("Refused", "http://127.0.0.1/refused"));
    EXPECT_FALSE(added.Ok());
    // Once opened without write access, the store refuses writes with the same message, which
    // names the other copy as the cause.
    EXPECT_EQ(added.error, store.OpenMessage());
  }
}

TEST_F(StationStoreTest, AWriteWhileAnotherCopyHoldsTheLockFailsAfterTheWaitAndLaterOnesSucceed) {
  // Opened before the lock is taken, so this store is in read-write mode and the conflict arises
  // at the write itself.
  StationStore store(StorePath(), kShortLockWait);
  ASSERT_EQ(store.Mode(), StoreMode::kReadWrite);
  {
    OtherCopy other(StorePath(), "BEGIN IMMEDIATE; DELETE FROM recent");
    const StoreStatus refused = store.AddFavourite(Radio("Refused", "http://127.0.0.1/refused"));
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.error.find("not saved"), std::string::npos) << refused.error;
    // Reading still works beside the other copy's write lock, and nothing of the refused station
    // may show.
    EXPECT_EQ(FavouriteNames(store, StationTab::kRadio), std::vector<std::string>{});
  }
  // The lock went with the block above. The same store object must write again without being
  // reopened.
  ASSERT_TRUE(store.AddFavourite(Radio("Saved", "http://127.0.0.1/saved")).Ok());
  EXPECT_EQ(FavouriteNames(store, StationTab::kRadio), std::vector<std::string>{"Saved"});
}

// ---- Kills ----

StoredStation KillTestStation(int i) {
  return {StationTab::kRadio,
          "Station " + std::to_string(i),
          "http://127.0.0.1/" + std::to_string(i),
          "genre " + std::to_string(i),
          i,
          "",
          true};
}

DirectorySearch NumberedSearch(int i) {
  DirectorySearch search{"search " + std::to_string(i), {}};
  // The number of rows is i % 20 + 1, so it changes from one search to the next: search 19 has
  // twenty rows, search 20 has one. Rows are numbered from i * 100, which keeps the stations of
  // two searches apart, so a half-replaced list cannot pass for either.
  for (int row = 0; row <= i % 20; ++row) search.stations.push_back(KillTestStation(i * 100 + row));
  return search;
}

// Runs in a forked child until it is killed: favourites numbered on from those there, each with a
// new last search, and a byte to the parent after each.
[[noreturn]] void WriteUntilKilled(const std::string& path, int progress) {
  StationStore store(path);
  // The favourites are numbered from 0 without gaps, so their count is the next free number: with
  // 37 there, this child goes on at 37.
  for (int i = static_cast<int>(store.Favourites(StationTab::kRadio).value.size());; ++i) {
    // _exit skips the exit handlers and output buffers that the child inherited from the test
    // process, which would otherwise run or be written twice.
    if (!store.AddFavourite(KillTestStation(i)).Ok() || !store.ReplaceLastSearch(NumberedSearch(i)).Ok())
      _exit(1);
    if (write(progress, "+", 1) != 1) _exit(1);
  }
}

TEST_F(StationStoreTest, AKillDuringWritesLeavesEveryListWhole) {
  std::random_device seed;
  const unsigned run_seed = seed();
  // Shows the seed with any failure, so the random choices of that run can be made again.
  SCOPED_TRACE("seed " + std::to_string(run_seed));
  std::mt19937 random(run_seed);
  int favourites_before = 0;
  for (int round = 0; round < 6; ++round) {
    // A random moment within the next writes, which take some milliseconds each.
    ASSERT_NO_FATAL_FAILURE(
        awc_test::KillWriterMidway(random, std::chrono::microseconds(3000),
                                   [this](int progress) { WriteUntilKilled(StorePath(), progress); }));

    StationStore store(StorePath());
    ASSERT_EQ(store.Mode(), StoreMode::kReadWrite);
    // An empty message shows that the store recovered from the kill by itself and did not set the
    // file aside and start afresh.
    ASSERT_EQ(store.OpenMessage(), "");
    const std::vector<StoredStation> favourites = store.Favourites(StationTab::kRadio).value;
    // Each round must add at least one favourite. Otherwise the kill came before any write and the
    // round has tested nothing.
    ASSERT_GT(static_cast<int>(favourites.size()), favourites_before);
    // Comparing position i with station i catches gaps, duplicates, a changed order and damaged
    // fields at once.
    for (int i = 0; i < static_cast<int>(favourites.size()); ++i)
      ASSERT_EQ(favourites[i], KillTestStation(i));
    // The last search is the one written with the last favourite, or, killed between the two, the one before.
    const DirectorySearch last = store.LastSearch().value;
    // With 38 favourites the last number is 37, so the kept search must be number 37 or 36.
    // Whichever its text names, the stations must belong to that same search.
    const int last_number = static_cast<int>(favourites.size()) - 1;
    if (last.text != NumberedSearch(last_number).text) {
      ASSERT_EQ(last.text, NumberedSearch(last_number - 1).text);
      EXPECT_EQ(last.stations, NumberedSearch(last_number - 1).stations);
    } else {
      EXPECT_EQ(last.stations, NumberedSearch(last_number).stations);
    }
    favourites_before = static_cast<int>(favourites.size());
  }
}

// ---- Threads ----

TEST_F(StationStoreTest, SeveralThreadsAtOnceEachSeeTheirOwnWritesInOrder) {
  // The threads share this one store object, so its calls have to keep each other apart.
  StationStore store(StorePath());
  constexpr int kThreads = 4;
  constexpr int kEach = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < kEach; ++i) {
        const StoredStation station =
            Radio(std::to_string(t) + "/" + std::to_string(i),
                  "http://127.0.0.1/" + std::to_string(t) + "/" + std::to_string(i));
        // The writing thread must see its own station as soon as the add has returned, whatever
        // the others are doing.
        EXPECT_TRUE(store.AddFavourite(station).Ok());
        EXPECT_TRUE(store.AddPlayed(station).Ok());
        EXPECT_TRUE(store.IsFavourite(station).value);
        // Checks just that the read succeeds, as the contents depend on how far the other threads
        // have come.
        EXPECT_TRUE(store.Favourites(StationTab::kRadio).Ok());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> names = FavouriteNames(store, StationTab::kRadio);
  // 4 threads with 60 stations each: 240 favourites, none lost or merged, since each address holds
  // both the thread and the number.
  ASSERT_EQ(names.size(), std::size_t{kThreads * kEach});
  std::vector<int> next(kThreads, 0);
  for (const std::string& name : names) {
    // stoi stops at the slash, so "2/17" gives thread 2, and next[2] must then be 17. Threads may
    // interleave in any way, but the stations of one thread must stand in the order it added them.
    const int thread = std::stoi(name);
    EXPECT_EQ(name, std::to_string(thread) + "/" + std::to_string(next[thread]++));
  }
  // 240 plays went in, and the list still stops at its limit.
  EXPECT_EQ(PlayedNames(store, StationTab::kRadio).size(), kRecentlyPlayedPerTab);
}

// ---- The folder ----

TEST_F(StationStoreTest, TheFolderIsCreatedOnFirstUseUnderXdgDataHome) {
  // The folder does not exist yet, and its name has a space to show that the path is handled
  // whole.
  const std::filesystem::path data_home = folder_.path() / "data home";
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied now, because the setenv below may invalidate the pointer. Whether the variable was set
  // at all is remembered by the pointer being non-null.
  const std::string saved_value = saved ? saved : "";
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  const std::string path = DefaultStationStorePath();
  ASSERT_EQ(path, (data_home / "airwaveconsole" / "stations.sqlite").string());
  // Working out the path must not create anything; the folders are made when a store is opened.
  ASSERT_FALSE(std::filesystem::exists(data_home));
  {
    StationStore store(path);
    EXPECT_EQ(store.OpenMessage(), "");
    EXPECT_TRUE(store.AddFavourite(Radio("First", "http://127.0.0.1/first")).Ok());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  // Reads through a second store on the same path, so the favourite must come from the file.
  EXPECT_EQ(FavouriteNames(*std::make_unique<StationStore>(path), StationTab::kRadio),
            std::vector<std::string>{"First"});
  // Puts the variable back for later tests in this process. One that was unset is unset again and
  // not left as an empty value.
  if (saved) {
    setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace awc::stations
