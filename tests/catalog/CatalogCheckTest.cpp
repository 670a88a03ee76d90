// check finds every kind of fault, at its line, in small broken catalogs, and none in the real one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "awc_build_config.h"
#include "catalog/CatalogCheck.h"
#include "catalog/CatalogGenerator.h"
#include "catalog/CatalogResources.h"
#include "catalog/CatalogSources.h"
#include "data/TVPackUnit.h"
#include "tests/support/TempDir.h"

namespace {

using awc::catalog::Faults;

// Wrapping the macro in std::string makes the + a string concatenation. The broken-sources and
// broken-resources fixtures both hang from this directory.
const std::string kFixtures = std::string(AWC_FIXTURES_DIR) + "/tools";

// Takes the list by value, so sorting leaves the caller's faults as they were. The sort frees the
// tests from the order in which reading and checking found the faults; expected lists must follow
// it: by file, then by line as a number, so radio.tsv:9 stands before radio.tsv:10.
std::vector<std::string> Formatted(Faults faults) {
  awc::catalog::SortFaults(faults);
  std::vector<std::string> lines;
  for (const auto& fault : faults) lines.push_back(awc::catalog::FormatFault(fault));
  return lines;
}

// Joins what the reader found in the files' form with what CheckCatalog finds in the records. The
// check runs even after read faults, on whatever was read, so one call reports both kinds.
Faults CheckSources(const std::string& dir) {
  auto read = awc::catalog::ReadSources(dir);
  for (auto& fault : awc::catalog::CheckCatalog(read.catalog)) read.faults.push_back(fault);
  return read.faults;
}

// Comparing with an empty list, rather than asking whether the list is empty, makes a failure
// print the faulty lines themselves.
TEST(CatalogCheck, TheCatalogSourcesHaveNoFault) {
  EXPECT_EQ(Formatted(CheckSources(AWC_CATALOG_SOURCES)), std::vector<std::string>{});
}

TEST(CatalogCheck, FindsEveryKindOfFaultInBrokenSources) {
  const std::vector<std::string> expected{
      "radio.tsv:3: duplicate station name \"Good FM\" (first at radio.tsv:2)",
      "radio.tsv:4: duplicate station address \"http://radio.example/good\" (first at radio.tsv:2)",
      "radio.tsv:5: required field \"url\" is empty",
      "radio.tsv:6: address \"ftp://radio.example/x\" is not a well-formed http or https URL",
      "radio.tsv:7: address \"http:///stream\" is not a well-formed http or https URL",
      "radio.tsv:8: genre \"Disco\" is not a genre of \"Pop/Rock\"",
      "radio.tsv:9: category \"Metal\" is not in the genre tree",
      "radio.tsv:10: duplicate station id \"101\" (first at radio.tsv:2)",
      "radio.tsv:11: id \"1x9\" is not a decimal number from 1 to 999999999",
      "radio.tsv:11: bit rate \"fast\" is not a number of kbit/s",
      "radio.tsv:12: expected 8 tab-separated fields, found 6",
      "radio.tsv:13: genre \"Pop\" stands twice in tree_genres",
      "radio_genres.tsv:3: duplicate genre tree caption \"Rock\" (first at radio_genres.tsv:2)",
      "trailers.tsv:3: \"genre\" of \"Film A\" differs from line 2",
      "trailers.tsv:4: release date \"April 2009\" is not of the form YYYY-MM-DD",
      "trailers.tsv:4: the trailer player cannot play \"https://video.example/b.ogg\" (MP4, MOV, M4V or WebM "
      "only)",
      "trailers.tsv:5: required field \"credit\" is empty",
      "trailers.tsv:5: genre \"Western\" is not in the trailer genre menu",
      "trailers.tsv:6: duplicate trailer file address \"https://video.example/a.mp4\" (first at "
      "trailers.tsv:2)",
      "tv.tsv:3: required field \"descr\" is empty",
      "tv.tsv:4: genre \"Cooking\" is not in the TV genre menu",
      "tv.tsv:5: duplicate TV channel address \"https://tv.example/one.m3u8\" (first at tv.tsv:2)",
      "tv.tsv:6: address \"https://tv.example/five space.m3u8\" is not a well-formed http or https URL",
      "tv.tsv:7: field \"station\" begins or ends with a blank",
      "tv.tsv:8: field \"station\" holds a control character",
      "tv_genres.tsv:4: duplicate TV genre \"News\" (first at tv_genres.tsv:2)",
  };
  EXPECT_EQ(Formatted(CheckSources(kFixtures + "/broken-sources")), expected);
}

TEST(CatalogCheck, ReportsMissingFilesAndWrongHeaders) {
  TempDir dir;
  // One letter short of the expected column name "genres", which is enough for the header to be
  // refused.
  WriteFile(dir.path() / "radio_genres.tsv", "category\tgenre\n");
  WriteFile(dir.path() / "radio.tsv", "");
  const auto faults = Formatted(CheckSources(dir.path().string()));
  const std::vector<std::string> expected{
      "radio.tsv:1: the file is empty; a header line is expected",
      "radio_genres.tsv:1: the header must name the columns category, genres",
      "trailer_genres.tsv:0: cannot read the file",
      "trailers.tsv:0: cannot read the file",
      "tv.tsv:0: cannot read the file",
      "tv_genres.tsv:0: cannot read the file",
  };
  EXPECT_EQ(faults, expected);
}

TEST(CatalogCheck, SourcesWithWindowsLineEndsReadAsTheSame) {
  TempDir dir;
  for (const char* file :
       {"radio_genres.tsv", "radio.tsv", "tv_genres.tsv", "tv.tsv", "trailer_genres.tsv", "trailers.tsv"}) {
    std::string text = ReadFile(std::string(AWC_CATALOG_SOURCES) + "/" + file);
    std::string crlf;
    // Each line feed becomes two characters and all others pass through, so "a\tb\n" turns into
    // "a\tb\r\n". Both arms must be std::string for the conditional to have one type.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(dir.path() / file, crlf);
  }
  const auto crlf = awc::catalog::ReadSources(dir.path());
  EXPECT_EQ(Formatted(crlf.faults), std::vector<std::string>{});
  const auto lf = awc::catalog::ReadSources(AWC_CATALOG_SOURCES);
  // Both catalogs are generated with the same key phrase, so any difference in the bytes comes
  // from how the line ends were read.
  const auto expected = awc::catalog::GenerateResources(lf.catalog, awc::build::kKeyPhrase);
  const auto generated = awc::catalog::GenerateResources(crlf.catalog, awc::build::kKeyPhrase);
  // Must stop the test on a mismatch, because the loop below indexes both lists by the same i.
  ASSERT_EQ(generated.size(), expected.size());
  for (std::size_t i = 0; i < generated.size(); ++i)
    EXPECT_EQ(generated[i].bytes, expected[i].bytes) << generated[i].name;
}

// The broken resources are kept as plain block text; the packed ones are packed here. The trailer
// menu is missing and the trailer table is a damaged zlib stream.
TEST(CatalogCheck, FindsEveryKindOfFaultInBrokenResources) {
  TempDir dir;
  const std::string source = kFixtures + "/broken-resources/";
  // These three are copied byte for byte, including the trailer table, whose damage has to reach
  // the reader unchanged.
  for (const char* name : {"RADIO_GETGENRES", "RADIO_GETALLSTATIONSIDS", "MOVIETRAILERS_GETALL"}) {
    WriteFile(dir.path() / name, ReadFile(source + name));
  }
  for (const char* name : {"RADIO_GETALLSTATIONS", "TV_GETGENRES", "TV_GETALLSTATIONS"}) {
    // The phrase must be the one ReadResources is given below, or the tables would not unpack to
    // the fixture's text.
    WriteFile(dir.path() / name, TVPack::Pack(ReadFile(source + name), awc::build::kKeyPhrase));
  }
  auto read =
      awc::catalog::ReadResources(awc::catalog::LoadFromDirectory(dir.path()), awc::build::kKeyPhrase);
  for (auto& fault : awc::catalog::CheckCatalog(read.catalog)) read.faults.push_back(fault);

  // Line numbers refer to the unpacked block text; a resource that cannot be read or decompressed
  // has no lines and is reported at 0. The missing file's message holds its full path, so that
  // entry is built from the temporary directory at run time.
  const std::vector<std::string> expected{
      "MOVIETRAILERS_GETALL:0: Decompression error: invalid stored block lengths",
      "MOVIETRAILERS_TREEMENU:0: cannot read the resource file " +
          (dir.path() / "MOVIETRAILERS_TREEMENU").string(),
      "RADIO_GETALLSTATIONS:7: station \"Two FM\" stands in no id group",
      "RADIO_GETALLSTATIONS:13: station record \"103\" is not named \"id_\" and its id",
      "RADIO_GETALLSTATIONSIDS:5: id \"999\" names no station record",
      "RADIO_GETALLSTATIONSIDS:7: id group \"Folk\" names no caption of the genre tree",
      "TV_GETALLSTATIONS:1: required field \"descr\" is empty",
      "TV_GETALLSTATIONS:7: not in the writing form (CR LF line ends, the pairs of a group before its "
      "subgroups, "
      "no line end after the last line)",
      "TV_GETGENRES:3: pair named \"2\" where \"1\" is expected",
  };
  EXPECT_EQ(Formatted(read.faults), expected);
}

TEST(CatalogCheck, TrailerPlayabilityGoesByThePathsExtension) {
  struct Case {
    const char* url;
    bool playable;
  };
  // Only the last path segment counts, in either letter case, with query and fragment cut off:
  // "a.m4v?x=1" passes as .m4v, but "a.mp4/stream" ends in a segment without an extension, and in
  // "play?file=a.mp4" the extension belongs to the query.
  const Case cases[] = {
      {"https://v.example/a.mp4", true},
      {"https://v.example/a.MOV", true},
      {"https://v.example/a.m4v?x=1", true},
      {"https://v.example/dir/a.webm#t=5", true},
      {"https://v.example/a.ogg", false},
      {"https://v.example/a.avi", false},
      {"https://v.example/a.mkv", false},
      {"https://v.example/a.mp4/stream", false},
      {"https://v.example/play?file=a.mp4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(awc::catalog::IsPlayableTrailerUrl(c.url), c.playable) << c.url;
}

}  // namespace

// Sources handed over in memory read as the same files on disk do; a file the opener cannot give
// is a fault of its own, and the others are still read.
TEST(CatalogCheck, ReadsSourcesFromAnyOpener) {
  // tv.tsv is left out on purpose, to be the file the opener cannot give. tv_genres.tsv has CR LF
  // ends, so the name compared at the end also shows that no carriage return stays in a field.
  const std::map<std::string, std::string> files{
      {"radio_genres.tsv", "category\tgenres\nPop\tDisco|Soul\n"},
      {"radio.tsv",
       "id\tstation\tgenres\tbitrate\turl\tcategory\ttree_genres\tsource\n"
       "7\tOne FM\tpop\t128\thttp://127.0.0.1:1/one\tPop\tDisco\tnote\n"},
      {"tv_genres.tsv", "genre\r\nNews\r\n"},
      {"trailer_genres.tsv", "genre\n"},
      {"trailers.tsv", "genre\ttitle\trdate\tres\turl\tcredit\tsource\n"},
  };
  // The return type is spelled out because the two returns, nullptr and a pointer to
  // istringstream, would not deduce to one type. A null stream is how the opener says it has no
  // such file.
  const auto read =
      awc::catalog::ReadSources([&files](const std::string& file) -> std::unique_ptr<std::istream> {
        auto found = files.find(file);
        if (found == files.end()) return nullptr;
        return std::make_unique<std::istringstream>(found->second);
      });
  EXPECT_EQ(Formatted(read.faults), std::vector<std::string>{"tv.tsv:0: cannot read the file"});
  // The sizes are asserted before each index, since reading element 0 of an empty list would be
  // undefined behaviour.
  ASSERT_EQ(read.catalog.radio_stations.size(), 1u);
  EXPECT_EQ(read.catalog.radio_stations[0].station, "One FM");
  ASSERT_EQ(read.catalog.radio_genres.size(), 1u);
  // The bar separates genres within one field, so "Disco|Soul" gives two.
  EXPECT_EQ(read.catalog.radio_genres[0].genres.size(), 2u);
  ASSERT_EQ(read.catalog.tv_genres.size(), 1u);
  EXPECT_EQ(read.catalog.tv_genres[0].name, "News");
}
