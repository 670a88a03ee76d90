/*
 * Feeds literal JSON replies to the directory's reader functions and checks what comes out. The
 * readers are lenient inside an entry and strict about the whole: a field of the wrong type reads
 * as empty or zero and an entry without a uuid is skipped, but a reply that is not a list of
 * objects gives nullopt. Callers can therefore tell an unreadable reply from a readable one. The
 * parameterised suites cover names with broken or escaped text and replies that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "stations/RadioBrowserReply.h"

namespace {

using awc::stations::ReadRadioBrowserStations;

TEST(RadioBrowserReply, ReadsTheFieldsOfAStation) {
  const auto stations = ReadRadioBrowserStations(
      R"([{"changeuuid":"c","stationuuid":"9617a958-0601-11e8-ae97-52543be04c81","name":"Radio Paradise",)"
      R"("url":"http://stream.example/rp.m3u","url_resolved":"http://stream.example/rp-128.mp3",)"
      R"("homepage":"https://rp.example/","favicon":"https://rp.example/logo.png","tags":"eclectic, rock,,",)"
      R"("countrycode":"US","codec":"MP3","bitrate":128,"lastcheckok":1,"clickcount":4321,"votes":7}])");
  ASSERT_TRUE(stations);
  ASSERT_EQ(stations->size(), 1u);
  const awc::stations::RadioBrowserStation& s = stations->front();
  EXPECT_EQ(s.uuid, "9617a958-0601-11e8-ae97-52543be04c81");
  EXPECT_EQ(s.name, "Radio Paradise");
  EXPECT_EQ(s.url, "http://stream.example/rp.m3u");
  EXPECT_EQ(s.url_resolved, "http://stream.example/rp-128.mp3");
  EXPECT_EQ(s.homepage, "https://rp.example/");
  EXPECT_EQ(s.favicon, "https://rp.example/logo.png");
  // The tags arrive as one string, "eclectic, rock,,". It is split at the commas, the space before
  // "rock" is trimmed and the two empty pieces at the end are dropped.
  EXPECT_EQ(s.tags, (std::vector<std::string>{"eclectic", "rock"}));
  EXPECT_EQ(s.country_code, "US");
  EXPECT_EQ(s.codec, "MP3");
  EXPECT_EQ(s.bitrate, 128);
  // The reply carries the number 1 here; a later test sends the JSON value true and expects the
  // same result.
  EXPECT_TRUE(s.last_check_ok);
  EXPECT_EQ(s.click_count, 4321);
}

struct NameCase {
  std::string name_bytes;  // inside the JSON string as sent
  std::string read;
};

class StationNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(StationNameTest, ComesOutAsValidUtf8) {
  const auto stations =
      ReadRadioBrowserStations(R"([{"stationuuid":"u","name":")" + GetParam().name_bytes + R"(","url":""}])");
  ASSERT_TRUE(stations);
  ASSERT_EQ(stations->size(), 1u);
  EXPECT_EQ(stations->front().name, GetParam().read);
}

// A byte that is not valid UTF-8 turns into U+FFFD (ef bf bd), one for each bad byte here, so ff
// fe gives two. Valid right-to-left text and its marks pass unchanged. In the last case the raw
// string keeps the backslashes: the reader must join the surrogates d83c and dfb5 into U+1F3B5,
// which is f0 9f 8e b5 in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, StationNameTest,
    testing::Values(NameCase{"Caf\xe9 Radio", "Caf\xef\xbf\xbd Radio"},
                    NameCase{"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
                    // Hebrew and Arabic, right to left, with the marks that embed them.
                    NameCase{"\xd7\xa8\xd7\x93\xd7\x99\xd7\x95 \xd7\xaa\xd7\x9c",
                             "\xd7\xa8\xd7\x93\xd7\x99\xd7\x95 \xd7\xaa\xd7\x9c"},
                    NameCase{"\xe2\x80\xab\xd8\xa5\xd8\xb0\xd8\xa7\xd8\xb9\xd8\xa9\xe2\x80\xac",
                             "\xe2\x80\xab\xd8\xa5\xd8\xb0\xd8\xa7\xd8\xb9\xd8\xa9\xe2\x80\xac"},
                    NameCase{R"(\u00e9\ud83c\udfb5)", "\xc3\xa9\xf0\x9f\x8e\xb5"}));

struct UnreadableCase {
  const char* label;
  std::string reply;
};

std::string CaseName(const testing::TestParamInfo<UnreadableCase>& param) {
  std::string name = param.param.label;
  // GoogleTest accepts just letters, digits and underscores in a parameter name, so "cut short"
  // becomes "cut_short". The labels must also stay distinct after this change.
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

class UnreadableReplyTest : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableReplyTest, ReadsAsNoStations) {
  // Comparing with nullopt matters: an empty list would mean that the directory answered and found
  // nothing.
  EXPECT_EQ(ReadRadioBrowserStations(GetParam().reply), std::nullopt);
}

// A list of numbers is refused whole, unlike a list of objects where some lack a uuid. The 100000
// nested brackets would exhaust the stack of a parser that recurses without a depth limit.
INSTANTIATE_TEST_SUITE_P(
    Replies, UnreadableReplyTest,
    testing::Values(UnreadableCase{"html",
                                   "<!DOCTYPE html><html><body>Login to the hotel network</body></html>"},
                    UnreadableCase{"empty", ""},
                    UnreadableCase{"cut short", R"([{"stationuuid":"u","name":"R)"},
                    UnreadableCase{"an object", R"({"stationuuid":"u"})"},
                    UnreadableCase{"numbers in the list", "[1,2,3]"},
                    UnreadableCase{"deep nesting", std::string(100000, '[') + std::string(100000, ']')}),
    CaseName);

TEST(RadioBrowserReply, SkipsEntriesWithoutUuidAndReadsWrongTypesAsEmpty) {
  const auto stations = ReadRadioBrowserStations(
      R"([{"name":"no uuid"},{"stationuuid":"","name":"empty uuid"},)"
      R"({"stationuuid":"u","name":42,"url":null,"tags":["a"],"bitrate":"128","clickcount":1.5,"lastcheckok":true}])");
  ASSERT_TRUE(stations);
  // A missing uuid and an empty one are treated alike, so of the three entries the last one
  // remains.
  ASSERT_EQ(stations->size(), 1u);
  EXPECT_EQ(stations->front().name, "");
  EXPECT_EQ(stations->front().url, "");
  EXPECT_TRUE(stations->front().tags.empty());
  // The string "128" is not converted to a number, nor is the click count 1.5 rounded; both read
  // as 0.
  EXPECT_EQ(stations->front().bitrate, 0);
  EXPECT_EQ(stations->front().click_count, 0);
  EXPECT_TRUE(stations->front().last_check_ok);
}

TEST(RadioBrowserReply, ReadsClicksStatsAndServers) {
  EXPECT_EQ(awc::stations::ReadRadioBrowserClickAnswer(R"({"ok":true,"message":"retrieved station url"})"),
            true);
  // The answer's flag may come as a JSON boolean or as a string; the string "false" must not count
  // as true for being non-empty. Text that is not JSON gives nullopt, a third outcome beside true
  // and false.
  EXPECT_EQ(awc::stations::ReadRadioBrowserClickAnswer(R"({"ok":"false"})"), false);
  EXPECT_EQ(awc::stations::ReadRadioBrowserClickAnswer("<html></html>"), std::nullopt);
  const auto stats = awc::stations::ReadRadioBrowserStats(
      R"({"supported_version":1,"software_version":"0.7.24","status":"OK","stations":51234,"stations_broken":1200})");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->stations, 51234);
  EXPECT_EQ(stats->stations_broken, 1200);
  EXPECT_EQ(stats->software_version, "0.7.24");
  EXPECT_EQ(
      awc::stations::ReadRadioBrowserServerNames(R"([{"ip":"1.2.3.4","name":"de1.api.radio-browser.info"}])"),
      std::vector<std::string>{"de1.api.radio-browser.info"});
}

}  // namespace
