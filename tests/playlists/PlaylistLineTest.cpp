/*
 * Pins the parsing of single playlist lines, apart from the reader that strings them together.
 * Three free functions are driven by tables: one takes the text after "#EXTINF:", one the text
 * after the M3U header's tag, and one a whole line of a PLS file. They hold no state between
 * calls, so the rows can be reordered or extended freely.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "playlists/PlaylistLine.h"

namespace {

using awc::playlists::ExtinfFields;
using awc::playlists::PlsLine;

struct ExtinfCase {
  const char* rest;  // after "#EXTINF:"
  // Rows give these by position: title, tvg_id, tvg_name, logo, group. An empty string means that
  // the attribute is absent or has no value, as the two are read alike.
  std::string title, tvg_id, tvg_name, logo, group;
  bool radio = false;
};

// The title starts after the first comma that stands outside quotes: group-title="News,
// Sports",Sky gives the title Sky, while -1,News, weather and sport keeps its second comma. A
// quote that is never closed takes the rest of the line as its value, comma included, and leaves
// the title empty. Attribute names match in any letter case, and bytes that are not UTF-8 pass
// through unchanged.
TEST(ReadExtinf, ReadsTheAttributesInTheShapesFoundInTheWild) {
  const ExtinfCase cases[] = {
      {R"(-1 tvg-id="bbc1.uk" tvg-name="BBC One" tvg-logo="http://l/bbc1.png" group-title="UK",BBC One HD)",
       "BBC One HD", "bbc1.uk", "BBC One", "http://l/bbc1.png", "UK"},
      {R"(-1 group-title="News" tvg-logo="l.png" tvg-id="cnn.us",CNN)", "CNN", "cnn.us", "", "l.png", "News"},
      {"-1 tvg-id=cnn.us group-title=News,CNN", "CNN", "cnn.us", "", "", "News"},
      {"-1 tvg-name='Das Erste' group-title='DE',Das Erste", "Das Erste", "", "Das Erste", "", "DE"},
      {R"(-1 TVG-ID="a" Group-Title="b",A)", "A", "a", "", "", "b"},
      {R"(-1 group-title="News, Sports",Sky)", "Sky", "", "", "", "News, Sports"},
      {R"(-1 tvg-chno="5" catchup="default" tvg-id="x" timeshift=2,X)", "X", "x", "", "", ""},
      {R"(-1 tvg-name="Arte",)", "", "", "Arte", "", ""},
      {R"(-1 tvg-id="x")", "", "x", "", "", ""},
      {"-1,Radio Paradise", "Radio Paradise", "", "", "", ""},
      {"0,Song", "Song", "", "", "", ""},
      {"123.5 ,Track", "Track", "", "", "", ""},
      {" -1 ,  Spaced out  ", "Spaced out", "", "", "", ""},
      {"-1,News, weather and sport", "News, weather and sport", "", "", "", ""},
      {"-1,Caf\xE9 TV", "Caf\xE9 TV", "", "", "", ""},
      {R"(-1 radio="true" tvg-name="FIP",FIP)", "FIP", "", "FIP", "", "", true},
      {"-1 radio=TRUE,FIP", "FIP", "", "", "", "", true},
      {R"(-1 radio="false",TV)", "TV", "", "", "", ""},
      {R"(-1 tvg-name="Broken,Name)", "", "", "Broken,Name", "", ""},
      {R"(-1 tvg-name=" padded " group-title="",Empty group)", "Empty group", "", "padded", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const ExtinfCase& c : cases) {
    SCOPED_TRACE(c.rest);
    const ExtinfFields fields = awc::playlists::ReadExtinf(c.rest);
    EXPECT_EQ(fields.title, c.title);
    EXPECT_EQ(fields.tvg_id, c.tvg_id);
    EXPECT_EQ(fields.tvg_name, c.tvg_name);
    EXPECT_EQ(fields.logo, c.logo);
    EXPECT_EQ(fields.group, c.group);
    EXPECT_EQ(fields.radio, c.radio);
  }
}

TEST(ReadHeaderGuides, ReadsEveryGuideAttributeAndTheirLists) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"( url-tvg="http://a/g.xml,http://b/g.xml.gz" x-tvg-url="http://c/g.xml")",
       {"http://a/g.xml", "http://b/g.xml.gz", "http://c/g.xml"}},
      {R"( x-tvg-url="http://c/g.xml" refresh="3600" tvg-shift=1)", {"http://c/g.xml"}},
      {" tvg-url=http://d/epg.xml", {"http://d/epg.xml"}},
      {R"( URL-TVG=" http://a/1.xml , ,http://a/2.xml ")", {"http://a/1.xml", "http://a/2.xml"}},
      {"", {}},
  };
  for (const auto& [rest, guides] : cases) {
    SCOPED_TRACE(rest);
    const std::vector<std::string_view> read = awc::playlists::ReadHeaderGuides(rest);
    // Copied into strings because a vector of string_view has no comparison with a vector of
    // string.
    EXPECT_EQ(std::vector<std::string>(read.begin(), read.end()), guides);
  }
}

// The number is read as a value, so TITLE007 gives 7. Zero, a missing number, letters and the ten
// digits of File1234567890 are refused. An empty title is still a line that was read.
TEST(ReadPlsLine, ReadsNumberedFilesAndTitlesOnly) {
  struct PlsCase {
    const char* line;
    // Left empty in rows whose line must give no result.
    std::optional<PlsLine::Key> key{};
    std::uint32_t number = 0;
    std::string value{};
  };
  const PlsCase cases[] = {
      {"File1=http://a/", PlsLine::Key::kFile, 1, "http://a/"},
      {" file12 = http://b/x.mp3 ", PlsLine::Key::kFile, 12, "http://b/x.mp3"},
      {"Title3=Jazz FM", PlsLine::Key::kTitle, 3, "Jazz FM"},
      {"TITLE007=Bond", PlsLine::Key::kTitle, 7, "Bond"},
      {"Title2=", PlsLine::Key::kTitle, 2, ""},
      {"Length1=-1"},
      {"NumberOfEntries=3"},
      {"Version=2"},
      {"File0=http://zero/"},
      {"File=http://none/"},
      {"Filex=http://x/"},
      {"File1234567890=http://long/"},
      {"File1 http://no-equals/"},
  };
  for (const PlsCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<PlsLine> read = awc::playlists::ReadPlsLine(c.line);
    // Both sides must agree before either optional is opened; the next line then leaves rows that
    // expect nothing.
    ASSERT_EQ(read.has_value(), c.key.has_value());
    if (!read) continue;
    EXPECT_EQ(read->key, *c.key);
    EXPECT_EQ(read->number, c.number);
    EXPECT_EQ(read->value, c.value);
  }
}

}  // namespace
