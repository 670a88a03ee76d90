/*
 * Runs the directory client against local HTTP doubles and checks both sides: what the client
 * returns and what the double saw, such as parameters, request counts and bytes sent. The first
 * tests use one answering mirror with a small station list; those at the end mix mirrors that
 * answer, fail and stall. The doubles run in the same process, so their memory counts in the
 * memory test too.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "awc_build_config.h"
#include "stations/RadioBrowserClient.h"
#include "tests/stations/RadioBrowserDouble.h"

namespace {

using awc::stations::RadioBrowserClient;
using awc::stations::RadioBrowserQuery;
using awc::stations::RadioBrowserStatus;
using awc_test::DoubleStation;
using awc_test::MirrorBehaviour;
using awc_test::RadioBrowserDouble;
using Clock = std::chrono::steady_clock;

// The lambda keeps its own copy of the list, so a caller may reorder its vector afterwards.
std::shared_ptr<awc::stations::RadioBrowserMirrors> Mirrors(std::vector<std::string> servers) {
  return std::make_shared<awc::stations::RadioBrowserMirrors>([servers] { return servers; });
}

// The list holds traps for the searches: u-broken has the most clicks but failed its last check,
// so it must not appear in a search, and u-silent has no address but must still be listed.
std::vector<DoubleStation> SomeStations() {
  return {{"u-jazz", "Jazz Lounge", "http://jazz.example/pls", "http://jazz.example/live", "jazz,smooth jazz",
           50},
          {"u-rock", "Rock Antenne", "http://rock.example/live", "", "rock,classic rock", 900},
          {"u-jazz2", "Jazz FM", "http://jazzfm.example/live", "", "jazz", 300},
          {"u-broken", "Jazz Broken", "http://broken.example/live", "", "jazz", 9999, 0},
          {"u-silent", "No Address Jazz", "", "", "jazz", 10}};
}

class RadioBrowserClientTest : public testing::Test {
 protected:
  void SetUp() override { directory_.SetStations(SomeStations()); }
  // Each call builds a new client with new mirrors, so nothing one call learned carries over to
  // the next.
  RadioBrowserClient Client() const { return RadioBrowserClient(Mirrors({directory_.Url()})); }

  RadioBrowserDouble directory_;
};

std::vector<std::string> Uuids(const awc::stations::RadioBrowserPage& page) {
  std::vector<std::string> uuids;
  for (const auto& station : page.stations) uuids.push_back(station.uuid);
  return uuids;
}

struct SearchCase {
  std::string text;
  std::string parameter;  // name or tag
  std::string value;
  std::vector<std::string> found;  // most popular first, working stations only
};

// WithParamInterface adds the parameter without a second testing::Test base, so the fixture's
// directory can be reused.
class SearchParametersTest : public RadioBrowserClientTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SearchParametersTest, AsksForWorkingStationsByPopularityWithTheUserAgent) {
  const awc::stations::RadioBrowserPage page = Client().Search({GetParam().text});
  ASSERT_EQ(page.status, RadioBrowserStatus::kOk);
  EXPECT_EQ(Uuids(page), GetParam().found);
  EXPECT_FALSE(page.has_more);
  const httplib::Params params = directory_.LastParams();
  // A missing parameter reads as "(none)", which keeps it apart from one sent with an empty value.
  const auto value = [&params](const std::string& key) {
    const auto it = params.find(key);
    return it == params.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(value(GetParam().parameter), GetParam().value);
  // A text searches either by name or by tag, so the other parameter must not be sent at all.
  EXPECT_EQ(value(GetParam().parameter == "tag" ? "name" : "tag"), "(none)");
  EXPECT_EQ(value("hidebroken"), "true");
  EXPECT_EQ(value("order"), "clickcount");
  EXPECT_EQ(value("reverse"), "true");
  // One more than a page of 100. The directory's answer carries no total, so a 101st station is
  // the sign that another page follows.
  EXPECT_EQ(value("limit"), "101");
  EXPECT_EQ(directory_.LastUserAgent(), std::string("AirwaveConsole/") + awc::build::kVersion);
}

// Spaces around the text are trimmed, and a leading # turns it into a tag search: "# classic rock"
// asks for the tag "classic rock". The expected order for jazz follows the clicks 300, 50 and 10.
INSTANTIATE_TEST_SUITE_P(
    Texts, SearchParametersTest,
    testing::Values(SearchCase{"Jazz", "name", "Jazz", {"u-jazz2", "u-jazz", "u-silent"}},
                    SearchCase{"  Rock Antenne ", "name", "Rock Antenne", {"u-rock"}},
                    SearchCase{"#jazz", "tag", "jazz", {"u-jazz2", "u-jazz", "u-silent"}},
                    SearchCase{"# classic rock", "tag", "classic rock", {"u-rock"}},
                    SearchCase{"Nothing like this", "name", "Nothing like this", {}},
                    // A name with characters that must be escaped in the address.
                    SearchCase{"a&b=c?#d", "name", "a&b=c?#d", {}}));

TEST_F(RadioBrowserClientTest, AStationWithoutAnAddressIsListedButNotPlayable) {
  const awc::stations::RadioBrowserPage page = Client().Search({"No Address"});
  ASSERT_EQ(page.stations.size(), 1u);
  EXPECT_FALSE(page.stations[0].IsPlayable());
  EXPECT_EQ(page.stations[0].StreamUrl(), "");
  const awc::stations::RadioBrowserPage jazz = Client().Search({"Jazz Lounge"});
  ASSERT_EQ(jazz.stations.size(), 1u);
  // The resolved address wins over the plain one, which for this station ends in /pls.
  EXPECT_EQ(jazz.stations[0].StreamUrl(), "http://jazz.example/live");
}

TEST_F(RadioBrowserClientTest, NamesThatAreNotUtf8AreRepairedAndRightToLeftNamesKept) {
  directory_.SetStations(
      {{"u-latin1", "Caf\xe9 M\xfcsik", "http://a.example/", "", "", 2},
       {"u-hebrew", "\xd7\xa8\xd7\x93\xd7\x99\xd7\x95 \xd7\xaa\xd7\x9c \xd7\x90\xd7\x91\xd7\x99\xd7\x91",
        "http://b.example/", "", "", 1}});
  // An empty text sets no name filter in the double, so both stations come back, the one with 2
  // clicks first.
  const awc::stations::RadioBrowserPage page = Client().Search({""});
  ASSERT_EQ(page.status, RadioBrowserStatus::kOk);
  ASSERT_EQ(page.stations.size(), 2u);
  // Each byte that is not valid UTF-8, here e9 and fc, becomes U+FFFD, which is ef bf bd in UTF-8.
  EXPECT_EQ(page.stations[0].name, "Caf\xef\xbf\xbd M\xef\xbf\xbdsik");
  EXPECT_EQ(page.stations[1].name,
            "\xd7\xa8\xd7\x93\xd7\x99\xd7\x95 \xd7\xaa\xd7\x9c \xd7\x90\xd7\x91\xd7\x99\xd7\x91");
}

TEST_F(RadioBrowserClientTest, TenThousandStationsComeInPagesOfAHundred) {
  std::vector<DoubleStation> many;
  // 10007 is prime and i stays below it, so the click counts are all different and the order
  // across pages has no ties.
  for (int i = 0; i < 10000; ++i)
    many.push_back({"u" + std::to_string(i), "Station " + std::to_string(i),
                    "http://s.example/" + std::to_string(i), "", "pop", (i * 7919) % 10007});
  directory_.SetStations(many);
  const RadioBrowserClient client = Client();
  std::set<std::string> seen;
  // Higher than any count in the list, so the first station passes the check. The value is kept
  // from page to page, which tests the order across page borders as well.
  long long last_clicks = 1 << 30;
  int pages = 0;
  for (RadioBrowserQuery query{"Station"};; query = query.NextPage()) {
    const awc::stations::RadioBrowserPage page = client.Search(query);
    ASSERT_EQ(page.status, RadioBrowserStatus::kOk);
    ASSERT_LE(page.stations.size(), 100u);
    ++pages;
    for (const auto& station : page.stations) {
      EXPECT_LE(station.click_count, last_clicks);
      last_clicks = station.click_count;
      seen.insert(station.uuid);
    }
    if (!page.has_more) break;
    // Ends the loop if has_more never turns false.
    ASSERT_LT(pages, 200);
  }
  // A hundred pages of at most 100 stations that together hold 10000 different uuids leave no room
  // for a gap, a repeat or a further empty page.
  EXPECT_EQ(pages, 100);
  EXPECT_EQ(seen.size(), 10000u);
}

// The double sends this page as a successful reply, so the client has to notice from the content
// that it is no station list.
TEST_F(RadioBrowserClientTest, HtmlInsteadOfJsonGivesAClearStatusAndNoStations) {
  directory_.SetSearchReply("<!DOCTYPE html><html><body><h1>Welcome to the hotel</h1></body></html>",
                            "text/html");
  const awc::stations::RadioBrowserPage page = Client().Search({"Jazz"});
  EXPECT_EQ(page.status, RadioBrowserStatus::kUnreadable);
  EXPECT_STREQ(awc::stations::RadioBrowserStatusText(page.status),
               "The station directory sent an answer that could not be read");
  EXPECT_TRUE(page.stations.empty());
}

TEST_F(RadioBrowserClientTest, AReplyOfFiftyMebibytesIsRefusedQuicklyWithBoundedMemory) {
  constexpr std::size_t kFiftyMebibytes = 50u * 1024 * 1024;
  directory_.SetEndlessSearchReply(kFiftyMebibytes);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const Clock::time_point start = Clock::now();
  const awc::stations::RadioBrowserPage page = Client().Search({"Jazz"});
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(page.status, RadioBrowserStatus::kOk);
  EXPECT_TRUE(page.stations.empty());
  // The client stopped reading at its cap: the server could not send much more than that.
  EXPECT_LT(directory_.BytesSent(), kFiftyMebibytes / 2);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // Linux gives ru_maxrss in KiB, so the limit is 40 MiB of growth in the peak, less than the
  // reply itself.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 40L * 1024) << "KiB of peak memory grew";
}

TEST_F(RadioBrowserClientTest, LooksUpWhichFavouritesTheDirectoryStillLists) {
  std::vector<std::string> asked{"u-rock", "u-gone", "u-jazz"};
  for (int i = 0; i < 250; ++i) asked.push_back("u-unknown-" + std::to_string(i));
  const int requests_before = directory_.Requests();
  const awc::stations::RadioBrowserPage page = Client().LookUp(asked);
  ASSERT_EQ(page.status, RadioBrowserStatus::kOk);
  // Sorted before comparing, so the test does not depend on the order of the answer.
  std::vector<std::string> found = Uuids(page);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"u-jazz", "u-rock"}));
  EXPECT_EQ(directory_.Requests() - requests_before, 3);  // 253 uuids, a hundred a request
  // No uuids to look up is a success, not an error.
  EXPECT_EQ(Client().LookUp({}).status, RadioBrowserStatus::kOk);
}

TEST_F(RadioBrowserClientTest, CountsAClickAndReadsStatsAndServers) {
  EXPECT_TRUE(Client().CountClick("u-rock"));
  // The double answers an unknown uuid with "ok":false in a normal reply, so the client must read
  // the body and not just the HTTP status.
  EXPECT_FALSE(Client().CountClick("u-unknown"));
  EXPECT_EQ(directory_.Clicks("u-rock"), 1);
  const auto stats = Client().Stats();
  ASSERT_TRUE(stats);
  // All five stations count here, including the broken one that searches hide.
  EXPECT_EQ(stats->stations, 5);
  EXPECT_EQ(Client().ServerNames(), (std::vector<std::string>{"one.example", "two.example"}));
}

// Three mirrors: one answers, one answers 503, one accepts and never answers. Whatever order the
// shuffle gives, the search reaches the good one within the deadline, and the next call starts
// with it.
TEST(RadioBrowserClientMirrors, ReachTheMirrorThatAnswersInAnyOrder) {
  RadioBrowserDouble good;
  good.SetStations(SomeStations());
  RadioBrowserDouble failing(MirrorBehaviour::kFails);
  RadioBrowserDouble stalling(MirrorBehaviour::kStalls);
  std::vector<std::string> order{good.Url(), failing.Url(), stalling.Url()};
  // next_permutation stops after the last order in sorting sequence, so only a sorted start goes
  // through all six.
  std::sort(order.begin(), order.end());
  awc::stations::RadioBrowserLimits limits;
  // A stalled mirror costs about 300 ms before the next one is tried, which leaves ample time
  // within the deadline of 8 seconds.
  limits.read_timeout_ms = 300;
  limits.deadline_ms = 8000;
  do {
    SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
    // New mirrors in each round, so the good one found in the last round is not remembered.
    const RadioBrowserClient client(Mirrors(order), limits);
    const Clock::time_point start = Clock::now();
    const awc::stations::RadioBrowserPage page = client.Search({"Rock"});
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(limits.deadline_ms));
    ASSERT_EQ(page.status, RadioBrowserStatus::kOk);
    EXPECT_EQ(Uuids(page), std::vector<std::string>{"u-rock"});

    // The doubles count over all rounds, so the count is taken after the search and must not move
    // during the two calls that follow.
    const int others_asked = failing.Requests() + stalling.Requests();
    EXPECT_TRUE(client.CountClick("u-rock"));
    EXPECT_EQ(client.LookUp({"u-jazz"}).stations.size(), 1u);
    EXPECT_EQ(failing.Requests() + stalling.Requests(), others_asked);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(RadioBrowserClientMirrors, NoMirrorAnsweringGivesTheUnreachableStatus) {
  RadioBrowserDouble failing(MirrorBehaviour::kFails);
  // One mirror answers 503 and the other address is a port where no server is expected. Both kinds
  // of failure must end in the same status.
  const RadioBrowserClient client(Mirrors({failing.Url(), "http://127.0.0.1:1"}));
  const awc::stations::RadioBrowserPage page = client.Search({"Rock"});
  EXPECT_EQ(page.status, RadioBrowserStatus::kUnreachable);
  EXPECT_STREQ(awc::stations::RadioBrowserStatusText(page.status),
               "The station directory could not be reached");
  EXPECT_TRUE(page.stations.empty());
}

}  // namespace
