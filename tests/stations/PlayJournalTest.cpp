// The play journal through its own surface, on real files in the test's own folder: what reads
// back from whole, torn and foreign bytes, and what a kill during an append leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "stations/PlayJournal.h"
#include "tests/support/KillWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace awc::stations {
namespace {

using std::chrono::system_clock;

JournalPlay Play(StationTab tab, const std::string& name, int second) {
  return {{tab, name, "http://127.0.0.1/" + std::to_string(second), "genre of " + name, 96, "", true, ""},
          system_clock::time_point(std::chrono::seconds(1'800'000'000 + second))};
}

// Every field set, with bytes that are not UTF-8 and a right-to-left name.
const JournalPlay kFull = {
    {StationTab::kTv, "Caf\xe9 \xff\xfe \xd7\xa8\xd7\x93\xd7\x99\xd7\x95", "http://127.0.0.1/caf\xe9",
     "news, \x80", 320, "9f1e-77aa", false, "http://127.0.0.1/logo.png"},
    system_clock::time_point(std::chrono::microseconds(1'800'000'000'123'456))};

class PlayJournalTest : public testing::Test {
 protected:
  std::string Path() const { return (folder_.path() / "data" / "stations.sqlite-plays").string(); }
  void AppendBytes(const std::string& bytes) const {
    std::ofstream(Path(), std::ios::binary | std::ios::app) << bytes;
  }

  TempDir folder_;
};

TEST_F(PlayJournalTest, ItSitsBesideTheStoreUnderANameOfItsOwn) {
  EXPECT_EQ(PlayJournalPath("/home/u/.local/share/airwaveconsole/stations.sqlite"),
            "/home/u/.local/share/airwaveconsole/stations.sqlite-plays");
}

struct ReadCase {
  const char* what;
  std::vector<JournalPlay> appended;
  // What follows the appended records: bytes to add, or how many of their last bytes to cut off.
  std::string then_bytes;
  std::size_t then_cut = 0;
  std::vector<JournalPlay> read;
};

TEST_F(PlayJournalTest, WholeRecordsReadBackInTheOrderPlayedAndNothingElseDoes) {
  const JournalPlay a = Play(StationTab::kRadio, "A", 1);
  const JournalPlay b = Play(StationTab::kRadio, "B", 2);
  const JournalPlay c = Play(StationTab::kTv, "C", 3);
  JournalPlay b_again_same_time = Play(StationTab::kRadio, "B again", 2);
  const ReadCase cases[] = {
      {"no file", {}, "", 0, {}},
      {"records in the order appended", {a, b, c}, "", 0, {a, b, c}},
      {"every field, bytes that are not UTF-8 and a right-to-left name", {kFull}, "", 0, {kFull}},
      {"an earlier time appended later: by time", {c, a}, "", 0, {a, c}},
      {"two of one time: in the file's order", {b, a, b_again_same_time}, "", 0, {a, b, b_again_same_time}},
      {"a torn last record", {a, b}, "", 5, {a}},
      {"garbage after whole records", {a, b}, "not a record at all, but some text", 0, {a, b}},
      {"a length far too large",
       {a},
       std::string("AWP\x01\xff\xff\xff\x7f", 8) + std::string(20, 'x'),
       0,
       {a}},
      {"garbage only", {}, std::string(64, '\x01'), 0, {}},
      {"a marker and a length, torn after them", {a}, std::string("AWP\x01\x10\0\0\0torn", 12), 0, {a}},
  };
  for (const ReadCase& test : cases) {
    SCOPED_TRACE(test.what);
    const PlayJournal journal(Path());
    journal.Remove();
    for (const JournalPlay& play : test.appended) ASSERT_EQ(journal.Append(play), "");
    AppendBytes(test.then_bytes);
    if (test.then_cut > 0) {
      std::filesystem::resize_file(Path(), std::filesystem::file_size(Path()) - test.then_cut);
    }
    EXPECT_EQ(journal.Read(), test.read);
  }
}

TEST_F(PlayJournalTest, ARecordThatIsNotWholeIsLeftOutAndThoseAfterItAreRead) {
  const PlayJournal journal(Path());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(journal.Append(Play(StationTab::kRadio, "S", i)), "");
  std::string bytes = ReadFile(Path());
  // Within the name of the second record.
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(journal.Read(),
            (std::vector<JournalPlay>{Play(StationTab::kRadio, "S", 0), Play(StationTab::kRadio, "S", 2)}));
  // Appended after a torn record, as by the next run after a kill.
  std::filesystem::resize_file(Path(), std::filesystem::file_size(Path()) - 7);
  ASSERT_EQ(journal.Append(Play(StationTab::kRadio, "S", 3)), "");
  EXPECT_EQ(journal.Read(),
            (std::vector<JournalPlay>{Play(StationTab::kRadio, "S", 0), Play(StationTab::kRadio, "S", 3)}));
}

TEST_F(PlayJournalTest, RemoveTakesTheFileAwayAndAMissingOneIsNoError) {
  const PlayJournal journal(Path());
  ASSERT_EQ(journal.Append(kFull), "");
  journal.Remove();
  EXPECT_FALSE(std::filesystem::exists(Path()));
  journal.Remove();
  EXPECT_EQ(journal.Read(), std::vector<JournalPlay>{});
}

// ---- Kills ----

// Runs in a forked child until it is killed: plays numbered on from those there, with a byte to
// the parent after each. Names grow long so that a record takes the disk some time to take.
[[noreturn]] void AppendUntilKilled(const std::string& path, int progress) {
  const PlayJournal journal(path);
  for (int i = static_cast<int>(journal.Read().size());; ++i) {
    JournalPlay play = Play(StationTab::kRadio, std::string(static_cast<std::size_t>(i % 50) * 400, 'n'), i);
    if (!journal.Append(play).empty()) _exit(1);
    if (write(progress, "+", 1) != 1) _exit(1);
  }
}

TEST_F(PlayJournalTest, AKillDuringAppendsLosesNoPlayThatWasWrittenWhole) {
  std::random_device seed;
  const unsigned run_seed = seed();
  SCOPED_TRACE("seed " + std::to_string(run_seed));
  std::mt19937 random(run_seed);
  std::size_t plays_before = 0;
  for (int round = 0; round < 6; ++round) {
    ASSERT_NO_FATAL_FAILURE(
        awc_test::KillWriterMidway(random, std::chrono::microseconds(300),
                                   [this](int progress) { AppendUntilKilled(Path(), progress); }));

    const std::vector<JournalPlay> plays = PlayJournal(Path()).Read();
    ASSERT_GT(plays.size(), plays_before);
    for (std::size_t i = 0; i < plays.size(); ++i) {
      const int number = static_cast<int>(i);
      ASSERT_EQ(plays[i], Play(StationTab::kRadio,
                               std::string(static_cast<std::size_t>(number % 50) * 400, 'n'), number));
    }
    plays_before = plays.size();
  }
}

}  // namespace
}  // namespace awc::stations
