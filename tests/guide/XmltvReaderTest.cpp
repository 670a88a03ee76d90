/*
 * Feeds small XMLTV documents to the reader and checks the guide it keeps, the status, the message
 * and the time to read again. Three tables cover documents that read to the end, inputs that break
 * off or are no guide, and stop times that move the refresh. Tests that need only whole or evenly
 * cut input go through Read, which also finishes the reading; those on long tags and abandoned
 * readings hold an XmltvReader themselves, because they act between the calls or end with Abandon.
 * Several inputs are cut from kTwoProgrammes and count on its exact layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "guide/XmltvReader.h"
#include "tests/guide/GuideTestSupport.h"

namespace {

using guide::GuideStatus;
using guide_test::Describe;
using guide_test::Read;

std::string Tv(std::string_view body) {
  return "<?xml version=\"1.0\"?>\n<tv>\n" + std::string(body) + "</tv>\n";
}

// Read as of 2024-03-09 11:00 UTC: the window runs to 2024-03-11 11:00.
struct XmltvCase {
  // Becomes the end of the test's name, so it has to be unique within its table and made of
  // letters, digits or underscores.
  const char* name;
  std::string document;
  std::string kept;  // Describe() of the guide
};

class XmltvReaderTableTest : public ::testing::TestWithParam<XmltvCase> {};

// Each document reads the same whole, byte by byte, and gzipped in pieces of 3 bytes.
TEST_P(XmltvReaderTableTest, KeepsTheProgrammesOfTheNext48Hours) {
  const XmltvCase& c = GetParam();
  // Single bytes split tags, entities, CDATA marks and two-byte characters between calls, and
  // pieces of 3 split the 10-byte gzip header, so the reader has to carry its state from one Feed
  // to the next. The label says which way of reading failed.
  for (const auto& [how, load] :
       {std::pair{"whole", Read(c.document)}, std::pair{"byte by byte", Read(c.document, 1)},
        std::pair{"gzipped", Read(guide_test::Gzip(c.document), 3)}}) {
    EXPECT_EQ(load.status, GuideStatus::kComplete) << how << ": " << load.message;
    // The text fixes the channel order too: channels come in the order they are first named, by a
    // channel element or by a programme, hence known, ghost.tv, late in the UnknownChannel case.
    EXPECT_EQ(Describe(*load.guide), c.kept) << how;
  }
}

// Kept programmes overlap the time from 11:00 on the 9th up to, but not including, 11:00 on the
// 11th, and keep their full times: one from 10:00 to 12:00 on the 11th is not trimmed. A missing
// or unreadable stop becomes the next start on the same channel, so "Ends when B starts" runs from
// 10:30 to 12:00 although channel b has a start at 11:30. The programme supplying that start need
// not be kept, as the untitled one on c shows. "Same start again" gives way to "Unreadable stop",
// which ends at 13:00, where "Fine" begins.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmltvReaderTableTest,
    ::testing::Values(
        XmltvCase{"TimeZonesAndOffsets", Tv(R"(
<channel id="a"><display-name>A</display-name></channel>
<programme start="20240309120000 +0100" stop="20240309130000 +0100" channel="a"><title>Berlin</title></programme>
<programme start="20240309070000 -0500" stop="20240309080000 -0500" channel="a"><title>New York</title></programme>
<programme start="20240309191500 +0545" stop="20240309201500 +05:45" channel="a"><title>Kathmandu</title></programme>
<programme start="20240309150000" stop="20240309160000" channel="a"><title>No offset</title></programme>
)"),
                  "a [A]: 09 11:00-09 12:00 Berlin; 09 12:00-09 13:00 New York; 09 13:30-09 14:30 Kathmandu;"
                  " 09 15:00-09 16:00 No offset;\n"},
        XmltvCase{
            "AcrossMidnight", Tv(R"(
<programme start="20240309233000 +0000" stop="20240310010000 +0000" channel="a"><title>Late Film</title></programme>
<programme start="20240310020000 +0100" stop="20240310063000 +0100" channel="a"><title>Night</title></programme>
<programme start="20240310233000 -0100" stop="20240311003000 -0100" channel="a"><title>Second Night</title></programme>
)"),
            "a []: 09 23:30-10 01:00 Late Film; 10 01:00-10 05:30 Night; 11 00:30-11 01:30 Second Night;\n"},
        XmltvCase{
            "MissingStopTimes", Tv(R"(
<programme start="20240309103000" channel="a"><title>Ends when B starts</title></programme>
<programme start="20240309113000" channel="b"><title>Other channel</title></programme>
<programme start="20240309120000" stop="20240309123000" channel="a"><title>B</title></programme>
<programme start="20240309123000" channel="a"><title>Last, open</title></programme>
<programme start="20240309090000" channel="c"><title>Over before now</title></programme>
<programme start="20240309100000" channel="c"><title>Over at now</title></programme>
<programme start="20240309110000" channel="c"><title>On at now</title></programme>
<programme start="20240309113000" channel="c"><desc>No title, but it ends the one before</desc></programme>
)"),
            "a []: 09 10:30-09 12:00 Ends when B starts; 09 12:00-09 12:30 B; 09 12:30-open Last, open;\n"
            "b []: 09 11:30-open Other channel;\n"
            "c []: 09 11:00-09 11:30 On at now;\n"},
        XmltvCase{
            "Entities", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv [ <!ENTITY show "The Show"> ]>
<tv>
<channel id="a&amp;b"><display-name>A &amp; B</display-name><display-name>&#9733;Star&#x2605;</display-name></channel>
<programme start="20240309120000" stop="20240309130000" channel="a&amp;b"><title>Tom &amp; Jerry &lt;Live&gt; &quot;Q&quot; &apos;s&apos; &#233;t&#xE9;</title></programme>
<programme start="20240309130000" stop="20240309140000" channel="a&amp;b"><title>&show; Tonight</title></programme>
</tv>
)",
            "a&b [A & B|\u2605Star\u2605]: 09 12:00-09 13:00 Tom & Jerry <Live> \"Q\" 's' \u00e9t\u00e9;"
            " 09 13:00-09 14:00 The Show Tonight;\n"},
        XmltvCase{"Cdata", Tv(R"(
<programme start="20240309120000" stop="20240309130000" channel="a"><title><![CDATA[Fish & Chips <Live>]]></title></programme>
<programme start="20240309130000" stop="20240309140000" channel="a"><title>Part <![CDATA[& part]]> again</title></programme>
)"),
                  "a []: 09 12:00-09 13:00 Fish & Chips <Live>; 09 13:00-09 14:00 Part & part again;\n"},
        // A programme's channel need not be declared: it is kept under its id, without names, so a
        // playlist's tvg-id still finds it.
        XmltvCase{"UnknownChannel", Tv(R"(
<channel id="known"><display-name>Known</display-name></channel>
<programme start="20240309120000" stop="20240309130000" channel="ghost.tv"><title>Haunted</title></programme>
<channel id="late"><display-name>Declared After</display-name></channel>
<programme start="20240309120000" stop="20240309130000" channel="late"><title>Late</title></programme>
)"),
                  "known [Known]:\nghost.tv []: 09 12:00-09 13:00 Haunted;\nlate [Declared After]: 09 "
                  "12:00-09 13:00 Late;\n"},
        XmltvCase{"TheWindow", Tv(R"(
<programme start="20240309090000" stop="20240309110000" channel="a"><title>Ended at now</title></programme>
<programme start="20240309100000" stop="20240309113000" channel="a"><title>Overlaps now</title></programme>
<programme start="20240311100000" stop="20240311120000" channel="a"><title>Overlaps the end</title></programme>
<programme start="20240311110000" stop="20240311120000" channel="a"><title>Starts at the end</title></programme>
<programme start="20240401000000" stop="20240401010000" channel="a"><title>Next month</title></programme>
)"),
                  "a []: 09 10:00-09 11:30 Overlaps now; 11 10:00-11 12:00 Overlaps the end;\n"},
        XmltvCase{"TidyingTitlesAndNames", Tv(R"(
<channel id=" spaced "><display-name>
   North
   One </display-name><display-name></display-name><icon src="x"/></channel>
<programme start="20240309120000" stop="20240309130000" channel=" spaced ">
  <title lang="en">  Morning
	News  </title><title lang="de">Morgen</title><desc>Not kept</desc></programme>
<programme start="20240309130000" stop="20240309140000" channel=" spaced "><title></title><title>Second title</title></programme>
<programme start="20240309140000" stop="20240309150000" channel=" spaced "><desc>No title: not kept</desc></programme>
)"),
                  " spaced  [North One]: 09 12:00-09 13:00 Morning News; 09 13:00-09 14:00 Second title;\n"},
        XmltvCase{"UnreadableProgrammes", Tv(R"(
<programme start="tomorrow" stop="20240309130000" channel="a"><title>No start</title></programme>
<programme stop="20240309130000" channel="a"><title>No start at all</title></programme>
<programme start="20240309120000" stop="20240309130000"><title>No channel</title></programme>
<programme start="20240309120000" stop="20240309110000" channel="a"><title>Stops before it starts</title></programme>
<programme start="20240309120000" stop="soon" channel="a"><title>Unreadable stop</title></programme>
<programme start="20240309120000" stop="20240309130000" channel="a"><title>Same start again</title></programme>
<programme start="20240309130000" stop="20240309140000" channel="a"><title>Fine</title></programme>
)"),
                  "a []: 09 12:00-09 13:00 Unreadable stop; 09 13:00-09 14:00 Fine;\n"},
        XmltvCase{"Latin1Document",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tv><programme start=\"20240309120000\" "
                  "stop=\"20240309130000\" channel=\"a\"><title>M\xE9t\xE9o</title></programme></tv>",
                  "a []: 09 12:00-09 13:00 M\u00e9t\u00e9o;\n"}),
    [](const ::testing::TestParamInfo<XmltvCase>& param) { return std::string(param.param.name); });

// The past programme and the one with an unreadable start both count among the 3 read, but only
// the latter is reported as lacking a readable channel or time. Channel b counts as well, though
// nothing on it was kept.
TEST(XmltvReaderTest, SaysHowManyProgrammesItKeptOfHowMany) {
  const guide::GuideLoad load = Read(Tv(R"(
<channel id="a"/><channel id="b"/>
<programme start="20240309120000" stop="20240309130000" channel="a"><title>Kept</title></programme>
<programme start="20240301120000" stop="20240301130000" channel="a"><title>Past</title></programme>
<programme start="soon" channel="b"><title>Unreadable</title></programme>
)"));
  EXPECT_EQ(load.status, GuideStatus::kComplete);
  EXPECT_EQ(load.programmes_read, 3u);
  EXPECT_EQ(load.message,
            "1 programme of the next 48 hours on 2 channels (3 in the guide, 1 without a readable "
            "channel or time)");
}

// The single-byte x shifts the two-byte characters, so they end at odd lengths and an even limit
// falls inside one. With a limit of 10 bytes, for instance, the expected title is x and 8 bytes, 9
// in all, because a fifth character would need 11.
TEST(XmltvReaderTest, CutsALongTitleAtACharacterBoundary) {
  std::string long_title;
  for (int i = 0; i < 200; ++i) long_title += "\u00e9";  // two bytes each
  const guide::GuideLoad load = Read(
      Tv(R"(<programme start="20240309120000" channel="a"><title>x)" + long_title + "</title></programme>"));
  const std::string_view title = load.guide->Programmes(0).at(0).title;
  EXPECT_EQ(title, "x" + long_title.substr(0, guide::XmltvReader::kMaxTextBytes - 2));
}

// An input that does not read to its end. kIncomplete goes with input in which the tv element had
// opened, kNotXmltv with input in which it had not, and then kept is empty.
struct BrokenCase {
  const char* name;
  std::string bytes;
  GuideStatus status;
  std::string kept;     // Describe() of the guide
  std::string message;  // the start of the message
};

class XmltvReaderBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(XmltvReaderBrokenTest, KeepsWhatCameBeforeAndSaysWhereItStopped) {
  const BrokenCase& c = GetParam();
  // Whole and in pieces of 5 the message has to be the same, so a position in it counts from the
  // start of the input and not from the start of a piece.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{5}}) {
    const guide::GuideLoad load = Read(c.bytes, piece);
    EXPECT_EQ(load.status, c.status) << load.message;
    // The guide is dereferenced for each case, so even rejected input has to give one, with no
    // channels in it.
    EXPECT_EQ(Describe(*load.guide), c.kept);
    EXPECT_EQ(load.message.substr(0, c.message.size()), c.message) << load.message;
    // This holds even where a programme until 13:00 was kept: the refresh does not wait until an
    // hour before that, as it would after a complete reading.
    EXPECT_EQ(load.refresh_at, guide_test::kNow + guide::kShortestRefresh);
  }
}

const std::string kTwoProgrammes = Tv(R"(
<channel id="a"><display-name>A</display-name></channel>
<programme start="20240309120000" stop="20240309130000" channel="a"><title>First</title></programme>
<programme start="20240309130000" stop="20240309140000" channel="a"><title>Second</title></programme>
)");

// Stored without compression, so that the gzip bytes cut after the header (10 bytes) and the block's
// own (5) hold the document's first plain bytes.
const std::size_t kSecondAt = kTwoProgrammes.find("<programme start=\"20240309130000\"");

// Gives the gzip bytes up to where text begins in the document, in which it has to occur. "Second"
// begins at byte 261, so the cut leaves 15 + 261 = 276 bytes. Level 0 is what makes this sum work,
// as compressed bytes have no such fixed place.
std::string GzipCutAt(std::string_view text) {
  return guide_test::Gzip(kTwoProgrammes, 0).substr(0, 15 + kTwoProgrammes.find(text));
}

// Two members, the second's header naming a compression method that does not exist.
std::string GzipDamaged() {
  // The split falls between the two programmes, so the first member alone holds the whole of the
  // first one and that programme can be kept.
  std::string second = guide_test::Gzip(kTwoProgrammes.substr(kSecondAt));
  // Byte 2 of a gzip header is the method, 8 for deflate. The two bytes before it stay as they
  // are, so this still begins like a gzip member and is not taken for the stray bytes that may
  // follow gzip data.
  second[2] = 9;
  return guide_test::Gzip(kTwoProgrammes.substr(0, kSecondAt)) + second;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, XmltvReaderBrokenTest,
    ::testing::Values(
        BrokenCase{
            "MismatchedTagMidway",
            "<tv><channel id=\"a\"/>\n<programme start=\"20240309120000\" stop=\"20240309130000\" "
            "channel=\"a\"><title>First</title></programme>\n<programme start=\"20240309130000\" "
            "channel=\"a\"><title>Broken</programme>\n<programme/></tv>",
            GuideStatus::kIncomplete, "a []: 09 12:00-09 13:00 First;\n",
            "the guide is damaged at line 3, column 61 (mismatched tag); kept 1 programme of the next 48 "
            "hours on 1 channel (2 in the guide)"},
        BrokenCase{"CutOffMidProgramme", kTwoProgrammes.substr(0, kTwoProgrammes.find("Second")),
                   GuideStatus::kIncomplete, "a [A]: 09 12:00-09 13:00 First;\n",
                   "the guide is damaged at line 6"},
        BrokenCase{"GzipCutOff", GzipCutAt("Second"), GuideStatus::kIncomplete,
                   "a [A]: 09 12:00-09 13:00 First;\n",
                   "the gzip data ends early, after 276 bytes; kept 1 programme"},
        BrokenCase{"GzipDamaged", GzipDamaged(), GuideStatus::kIncomplete,
                   "a [A]: 09 12:00-09 13:00 First;\n", "the gzip data is damaged after "},
        BrokenCase{"Empty", "", GuideStatus::kNotXmltv, "", "not an XMLTV guide: it is empty"},
        BrokenCase{"Html", "<!DOCTYPE html>\n<html><body><tv/></body></html>", GuideStatus::kNotXmltv, "",
                   "not an XMLTV guide: its first element is <html>, not <tv>"},
        BrokenCase{"Playlist", "#EXTM3U\n#EXTINF:-1 tvg-id=\"a\",A\nhttp://127.0.0.1/a\n",
                   GuideStatus::kNotXmltv, "",
                   "not an XMLTV guide: the guide is damaged at line 1, column 0 (syntax error)"},
        BrokenCase{"Json", "{\"tv\": []}", GuideStatus::kNotXmltv, "",
                   "not an XMLTV guide: the guide is damaged at line 1, column 0"},
        BrokenCase{"OneByte", "<", GuideStatus::kNotXmltv, "", "not an XMLTV guide: the guide is damaged"},
        BrokenCase{"GzipOfHtml", guide_test::Gzip("<html></html>"), GuideStatus::kNotXmltv, "",
                   "not an XMLTV guide: its first element is <html>"},
        BrokenCase{"GzipHeaderOnly", GzipCutAt("<?xml").substr(0, 5), GuideStatus::kNotXmltv, "",
                   "not an XMLTV guide: the gzip data ends early, after 5 bytes"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

TEST(XmltvReaderTest, ALongTagStopsTheReadingRatherThanBeHeldWhole) {
  guide::XmltvReader reader(guide_test::kNow);
  // The closing tag is left off so that the document is still open when the long tag begins; both
  // programmes are complete by then.
  ASSERT_TRUE(reader.Feed(kTwoProgrammes.substr(0, kTwoProgrammes.rfind("</tv>"))));
  // The quote is never closed, so all the filler that follows belongs to one attribute of one tag.
  ASSERT_TRUE(reader.Feed("<programme title=\""));
  const std::string filler(1 << 20, 'x');
  // Counts the pieces of 1 MiB that were accepted. The bound of 64 ends the loop even if the
  // reader never refuses one.
  int fed = 0;
  while (reader.Feed(filler) && fed < 64) ++fed;
  // Leaves room for the piece that crosses the limit to be accepted before the refusal.
  EXPECT_LE(fed, 2);
  const guide::GuideLoad load = reader.Finish();
  // Finish is still called after a refused Feed, and it reports both the reason and the programmes
  // read before it.
  EXPECT_EQ(load.status, GuideStatus::kIncomplete);
  EXPECT_EQ(load.guide->ProgrammeCount(), 2u);
  EXPECT_NE(load.message.find("longer than 1 MiB"), std::string::npos) << load.message;
}

TEST(XmltvReaderTest, BytesAfterTheGzipDataAreLetGoAndFurtherMembersRead) {
  // Neither half is a whole document by itself, so one XML parse has to run on across the end of
  // the first member.
  const std::string members = guide_test::Gzip(kTwoProgrammes.substr(0, kSecondAt)) +
                              guide_test::Gzip(kTwoProgrammes.substr(kSecondAt));
  const std::string expected = "a [A]: 09 12:00-09 13:00 First; 09 13:00-09 14:00 Second;\n";
  // The members are followed by nothing, by zero padding or by other bytes, and all three count as
  // complete. Pieces of 4 bytes let a member's end and what follows it arrive in separate calls.
  for (const std::string& bytes : {members, members + std::string(7, '\0'), members + "junk"}) {
    const guide::GuideLoad load = Read(bytes, 4);
    EXPECT_EQ(load.status, GuideStatus::kComplete) << load.message;
    EXPECT_EQ(Describe(*load.guide), expected);
  }
}

// Abandon takes the place of Finish when the bytes stop coming, and its argument is the reason to
// report. Without any input that reason is the whole message; after some, it is followed by what
// was kept.
TEST(XmltvReaderTest, AbandonedKeepsWhatWasReadOrSaysNothingCame) {
  guide::XmltvReader nothing(guide_test::kNow);
  const guide::GuideLoad unavailable = nothing.Abandon("it could not be downloaded");
  EXPECT_EQ(unavailable.status, GuideStatus::kUnavailable);
  EXPECT_EQ(unavailable.message, "it could not be downloaded");

  guide::XmltvReader partway(guide_test::kNow);
  // Cut just before the second programme, with the tv element still open, so nothing here is
  // damaged and the status comes from the abandoning alone.
  partway.Feed(kTwoProgrammes.substr(0, kSecondAt));
  const guide::GuideLoad incomplete = partway.Abandon("its download broke off");
  EXPECT_EQ(incomplete.status, GuideStatus::kIncomplete);
  EXPECT_EQ(Describe(*incomplete.guide), "a [A]: 09 12:00-09 13:00 First;\n");
  // 29 is the length of the expected text, its last space included; the counts after it are not
  // compared.
  EXPECT_EQ(incomplete.message.substr(0, 29), "its download broke off; kept ");
}

struct RefreshCase {
  // Ends the test's name, under the same rules as in the other tables.
  const char* name;
  std::string stop;  // of the guide's last programme
  std::chrono::sys_seconds refresh_at;
};

class XmltvReaderRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

// Read at 11:00 on the 9th.
TEST_P(XmltvReaderRefreshTest, RefreshesAnHourBeforeTheProgrammesRunOut) {
  // The raw string ends just after the opening quote of stop, where the case's time is put in. The
  // last programme is on another channel than the first, which ends at 12:00, so the results show
  // that the latest stop of the whole guide counts and not that of each channel.
  const guide::GuideLoad load =
      Read(Tv(R"(
<programme start="20240309100000" stop="20240309120000" channel="a"><title>On</title></programme>
<programme start="20240309120000" stop=")" +
              GetParam().stop + R"(" channel="b"><title>Last</title></programme>)"));
  EXPECT_EQ(load.refresh_at, GetParam().refresh_at);
}

// A stop at 17:00 gives 16:00. One on the 20th counts only up to the window's end at 11:00 on the
// 11th, which gives 10:00 that day. A stop at 12:10 would give 11:10, but the shortest wait after
// reading puts it at 11:30.
INSTANTIATE_TEST_SUITE_P(
    Reaches, XmltvReaderRefreshTest,
    ::testing::Values(RefreshCase{"BeyondTheWindow", "20240320000000", guide_test::At(11, 10)},
                      RefreshCase{"SixHours", "20240309170000", guide_test::At(9, 16)},
                      RefreshCase{"NotMuchLonger", "20240309121000", guide_test::At(9, 11, 30)}),
    [](const ::testing::TestParamInfo<RefreshCase>& param) { return std::string(param.param.name); });

// With no programme there is no end to count back from, so the shortest wait applies. The far
// programme has no stop, yet its start alone shows that the guide covers the whole window, so the
// refresh is an hour before the window ends.
TEST(XmltvReaderTest, AGuideWithoutProgrammesIsReadAgainSoon) {
  EXPECT_EQ(Read("<tv/>").refresh_at, guide_test::kNow + guide::kShortestRefresh);
  // Beyond the window, programmes that are let go still tell how far the guide reaches.
  EXPECT_EQ(
      Read(Tv(R"(<programme start="20240320000000" channel="a"><title>Far</title></programme>)")).refresh_at,
      guide_test::At(11, 10));
}

}  // namespace
