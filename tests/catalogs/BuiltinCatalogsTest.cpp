// The built-in catalogs as the program reads them: ReadResource for the two plain radio tables,
// LoadResource + Inflate + Descramble + ReadText for the packed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "awc_build_config.h"
#include "core/TVArrUnit3.h"
#include "data/TVDataUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/resources/BuiltinResources.h"
#include "platform/resources/PlatformResources.h"

namespace {

const std::vector<std::string> kPlain{"RADIO_GETGENRES", "RADIO_GETALLSTATIONSIDS"};
const std::vector<std::string> kPacked{"RADIO_GETALLSTATIONS", "TV_GETGENRES", "TV_GETALLSTATIONS",
                                       "MOVIETRAILERS_TREEMENU", "MOVIETRAILERS_GETALL"};

// The radio genre tree the tab builds, category by category.
const std::vector<std::pair<std::string, std::vector<std::string>>> kGenreTree{
    {"Pop/Rock", {"Oldies", "80s", "Top 40", "Metal", "Rock", "Pop", "Dance", "Reggae", "Disco"}},
    {"Electronic", {"Ambient", "Drum and Bass", "Trance", "Techno", "House", "Downtempo", "Breakbeat"}},
    {"Alternative", {"College", "Industrial", "Punk", "Hardcore"}},
    {"Classical", {"Contemporary", "Opera", "Symphonic"}},
    {"Country", {"Western Swing", "Blues", "Folk"}},
    {"Hip-Hop/Rap", {"Turntablism"}},
    {"Jazz", {"Swing", "Big Band"}},
    {"R&B/Soul", {"Funk", "Urban", "RnB", "Soul"}},
    {"Spiritual", {"Gospel", "Christian", "Chill"}},
    {"Spoken", {"Talk", "Comedy"}},
    {"World",
     {"African", "Latin", "European", "Middle Eastern", "Asian", "Anime", "Japanese", "Russian", "Turkish",
      "Polskie"}},
    {"Other/Mixed", {"Eclectic", "Instrumental", "Various", "Film"}},
    {"News", {}},
};

// Genres that the tree shows but the id table has no group for. The 13 categories and 52 genres of
// the tree minus these 7 give the 58 groups expected below, so a genre that gains its first
// station has to leave this set and raise that number.
const std::set<std::string> kCaptionsWithoutStations{"Contemporary", "Western Swing", "Gospel", "Russian",
                                                     "Turkish",      "Instrumental",  "Film"};

// Turns a packed resource back into text. The order is fixed: Inflate works on what LoadResource
// has read, and only its result can be descrambled. The transfer object is local, so no buffer is
// carried over from one resource to the next.
std::string Unpacked(const std::string& name) {
  TVTransfer transfer;
  std::string text;
  transfer.LoadResource(name, text);
  transfer.Inflate();
  transfer.Descramble(awc::build::kKeyPhrase, text);
  return text;
}

TVArr3Ptr ReadPacked(const std::string& name) { return TVDataMng().ReadText(Unpacked(name)); }

// The data rows of a catalog source file, split into fields; the header and blank lines dropped.
std::vector<std::vector<std::string>> SourceRows(const std::string& file) {
  // A file that cannot be opened makes both getline calls fail and gives no rows, which the tests
  // then notice as a wrong count.
  std::ifstream in(std::string(AWC_CATALOG_SOURCES) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0, tab;
    // Each tab ends a field, so an empty field keeps its place and later columns do not shift: a,
    // tab, tab, b gives "a", "" and "b".
    while ((tab = line.find('\t', start)) != std::string::npos) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    // The text after the last tab, or a whole line without tabs, is a field too: seven tabs make
    // the eight fields that a radio row must have.
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// Reads by the names "0", "1" and so on, not by position, so a comparison with the result also
// checks the numbering of the pairs. A gap in the numbers shows as an empty string.
std::vector<std::string> Values(const TVArr3& table) {
  std::vector<std::string> values;
  for (int i = 0; i < table.ValueCount(); ++i) values.push_back(table.GetValue(std::to_string(i)));
  return values;
}

class BuiltinCatalogs : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, because the tests read the resources by name.
  static void SetUpTestSuite() { platform::RegisterBuiltinResources(); }
};

// Looks at the text before any parsing: the plain resources as they are stored, the packed ones
// after Unpacked.
TEST_F(BuiltinCatalogs, EveryResourceIsInTheWritingForm) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& name : kPlain) texts.emplace_back(name, platform::LoadRCData(name));
  for (const auto& name : kPacked) texts.emplace_back(name, Unpacked(name));
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    // Ends the test on an empty text, since back() below needs at least one character.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Every line end is CR LF and the last line has none.
    std::size_t lineEnds = 0;
    // In "a\r\nb" the CR at 1 finds its LF at 2 and counts one line end, then the LF finds the CR
    // before it. A CR as the very last byte fails as well, because text[size()] of a std::string
    // is NUL and not LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        ASSERT_EQ(text[i + 1], '\n') << "at byte " << i;
        ++lineEnds;
      } else {
        // i == 0 is tested first so that text[i - 1] is not read before the start of the string.
        ASSERT_FALSE(text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) << "at byte " << i;
      }
    }
    EXPECT_GT(lineEnds, 0u);
    EXPECT_NE(text.back(), '\n');
  }
  for (const auto& name : kPlain) {
    const std::string text = platform::LoadRCData(name);
    // CR, LF and the six characters of ___end are the eight bytes compared; the plain tables close
    // with this line.
    EXPECT_EQ(text.substr(text.size() - 8), "\r\n___end") << name;
  }
}

// Shows the order of the two layers: after Inflate alone the Buffer is not yet the text, and one
// XorWithKey pass over it gives exactly what Unpacked returns. Were the data compressed first and
// scrambled afterwards, Inflate would be handed scrambled bytes.
TEST_F(BuiltinCatalogs, PackedResourcesAreScrambledBeforeCompression) {
  for (const auto& name : kPacked) {
    SCOPED_TRACE(name);
    TVTransfer transfer;
    std::string raw;
    transfer.LoadResource(name, raw);
    transfer.Inflate();
    EXPECT_NE(transfer.Buffer, Unpacked(name));
    std::string twice;
    TVTransfer::XorWithKey(transfer.Buffer, awc::build::kKeyPhrase, twice);
    EXPECT_EQ(twice, Unpacked(name));
  }
}

// GroupNameAt checks the order of the categories, GetGroup their content. The tree has two levels,
// so the root holds no values and a category no groups; News has no genres and must give an empty
// list.
TEST_F(BuiltinCatalogs, RadioGenreTreeIsTheTabsTable) {
  const TVArr3Ptr root = TVDataMng().ReadResource("RADIO_GETGENRES");
  // The loop uses i as an index into kGenreTree as well, so the sizes have to agree first.
  ASSERT_EQ(root->GroupCount(), static_cast<int>(kGenreTree.size()));
  EXPECT_EQ(root->ValueCount(), 0);
  for (int i = 0; i < root->GroupCount(); ++i) {
    const auto& [category, genres] = kGenreTree[i];
    EXPECT_EQ(root->GroupNameAt(i), category);
    const TVArr3Ptr group = root->GetGroup(category);
    ASSERT_TRUE(group);
    EXPECT_EQ(Values(*group), genres) << category;
    EXPECT_EQ(group->GroupCount(), 0);
  }
}

TEST_F(BuiltinCatalogs, RadioIdGroupsNameEveryStationOfTheirCaption) {
  const TVArr3Ptr ids = TVDataMng().ReadResource("RADIO_GETALLSTATIONSIDS");
  const TVArr3Ptr stations = ReadPacked("RADIO_GETALLSTATIONS");

  // One group per caption with stations, in tree order, Pop/Rock first.
  std::vector<std::string> expectedGroups;
  for (const auto& [category, genres] : kGenreTree) {
    expectedGroups.push_back(category);
    for (const auto& genre : genres) {
      if (!kCaptionsWithoutStations.count(genre)) expectedGroups.push_back(genre);
    }
  }
  std::vector<std::string> groups;
  for (int i = 0; i < ids->GroupCount(); ++i) groups.push_back(ids->GroupNameAt(i));
  EXPECT_EQ(groups, expectedGroups);
  EXPECT_EQ(groups.size(), 58u);
  // Such a genre has no group at all, not an empty one, so a lookup by caption has to reckon with
  // null.
  for (const auto& caption : kCaptionsWithoutStations) EXPECT_FALSE(ids->GetGroup(caption)) << caption;

  const std::vector<std::string> popRock = Values(*ids->GetGroup("Pop/Rock"));
  // Keeps begin() + 3 below within the list.
  ASSERT_GE(popRock.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(popRock.begin(), popRock.begin() + 3),
            (std::vector<std::string>{"25509", "25600", "25606"}));

  std::set<std::string> listed;
  for (int g = 0; g < ids->GroupCount(); ++g) {
    const std::vector<std::string> members = Values(*ids->GroupAt(g));
    // A station may stand in several groups but only once in each. The set drops repeats, so it
    // comes out smaller than the list if an id is there twice.
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size())
        << "an id twice in " << ids->GroupNameAt(g);
    for (const auto& id : members) {
      // The id lists hold bare ids, while the station table puts a prefix before them: 25509 is
      // found as id_25509.
      EXPECT_TRUE(stations->GetGroup("id_" + id)) << id << " in " << ids->GroupNameAt(g);
      listed.insert(id);
    }
  }
  // The loop has looked up each listed id among the stations; equal counts add the reverse, that
  // no station is missing from all the groups.
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(stations->GroupCount()));

  // A category's group holds every station of its genres.
  for (const auto& [category, genres] : kGenreTree) {
    const std::vector<std::string> all = Values(*ids->GetGroup(category));
    const std::set<std::string> inCategory(all.begin(), all.end());
    for (const auto& genre : genres) {
      // Null for the captions without stations, which are passed over here.
      if (const TVArr3Ptr group = ids->GetGroup(genre)) {
        for (const auto& id : Values(*group)) EXPECT_TRUE(inCategory.count(id)) << id << " of " << genre;
      }
    }
  }
}

TEST_F(BuiltinCatalogs, RadioCountsMatchTheSources) {
  // The rows give the expected content of both radio tables: columns 0 to 4 are the id and the
  // fields of the record, 5 is one caption and 6 holds further captions separated by bars. Column
  // 7 has to exist but is not compared.
  const auto rows = SourceRows("radio.tsv");
  const TVArr3Ptr stations = ReadPacked("RADIO_GETALLSTATIONS");
  const TVArr3Ptr ids = TVDataMng().ReadResource("RADIO_GETALLSTATIONSIDS");
  ASSERT_EQ(stations->GroupCount(), static_cast<int>(rows.size()));
  EXPECT_EQ(rows.size(), 251u);

  std::map<std::string, int> perCaption;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    const TVArr3Ptr record = stations->GetGroup("id_" + row[0]);
    ASSERT_TRUE(record) << row[0];
    EXPECT_EQ(record->GetValue("station"), row[1]);
    EXPECT_EQ(record->GetValue("genres"), row[2]);
    EXPECT_EQ(record->GetValue("bitrate"), row[3]);
    EXPECT_EQ(record->GetValue("url"), row[4]);
    ++perCaption[row[5]];
    std::size_t start = 0;
    // With "Rock|Pop" the first pass finds the bar at 4 and counts Rock; the second starts at 5,
    // finds no bar and counts Pop, as npos for a length means the rest. The condition does not
    // change inside the loop: an empty column skips it, otherwise the break ends it.
    while (!row[6].empty()) {
      const auto bar = row[6].find('|', start);
      ++perCaption[row[6].substr(start, bar == std::string::npos ? bar : bar - start)];
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  // As each caption must also be found below, equal numbers leave no room for a group that the
  // sources do not name.
  ASSERT_EQ(ids->GroupCount(), static_cast<int>(perCaption.size()));
  for (const auto& [caption, count] : perCaption) {
    const TVArr3Ptr group = ids->GetGroup(caption);
    ASSERT_TRUE(group) << caption;
    EXPECT_EQ(group->ValueCount(), count) << caption;
  }
}

TEST_F(BuiltinCatalogs, TvChannelsMatchTheSourcesAndTheirGenresAreInTheMenu) {
  const TVArr3Ptr genres = ReadPacked("TV_GETGENRES");
  const TVArr3Ptr channels = ReadPacked("TV_GETALLSTATIONS");
  const auto genreRows = SourceRows("tv_genres.tsv");
  const auto rows = SourceRows("tv.tsv");
  ASSERT_EQ(genres->ValueCount(), static_cast<int>(genreRows.size()));
  // Also keeps rows[i] in range in the loop below.
  ASSERT_EQ(channels->GroupCount(), static_cast<int>(rows.size()));
  EXPECT_EQ(rows.size(), 66u);

  const std::vector<std::string> menu = Values(*genres);
  const std::set<std::string> menuSet(menu.begin(), menu.end());
  // Channel i is the group named i and must match source row i, so the order counts too. Column 2
  // is not compared; the genre only has to be one of the menu's values.
  for (int i = 0; i < channels->GroupCount(); ++i) {
    const TVArr3Ptr record = channels->GetGroup(std::to_string(i));
    ASSERT_TRUE(record) << i;
    EXPECT_EQ(record->GetValue("station"), rows[i][0]);
    EXPECT_EQ(record->GetValue("descr"), rows[i][1]);
    EXPECT_TRUE(menuSet.count(record->GetValue("genre"))) << record->GetValue("genre");
    EXPECT_EQ(record->GetValue("url"), rows[i][3]);
  }
}

TEST_F(BuiltinCatalogs, TrailersArePlayableCreditedAndInTheirMenu) {
  const TVArr3Ptr menu = ReadPacked("MOVIETRAILERS_TREEMENU");
  const TVArr3Ptr trailers = ReadPacked("MOVIETRAILERS_GETALL");
  const auto rows = SourceRows("trailers.tsv");
  const std::vector<std::string> genres = Values(*menu);
  EXPECT_EQ(genres, (std::vector<std::string>{"Animation", "Comedy", "Fantasy", "Sci-Fi"}));

  // Summed over all trailers, because the source has a row for each file and a trailer may have
  // several.
  std::size_t files = 0;
  for (int i = 0; i < trailers->GroupCount(); ++i) {
    const TVArr3Ptr record = trailers->GetGroup(std::to_string(i));
    ASSERT_TRUE(record);
    const std::string title = record->GetValue("title");
    SCOPED_TRACE(title);
    EXPECT_NE(std::find(genres.begin(), genres.end(), record->GetValue("a")), genres.end());
    EXPECT_EQ(record->GetValue("rdate").size(), 10u);
    const TVArr3Ptr urls = record->GetGroup("urls");
    ASSERT_TRUE(urls);
    // Without this a trailer with no file would pass, as the loop would check nothing.
    ASSERT_GT(urls->GroupCount(), 0);
    for (int j = 0; j < urls->GroupCount(); ++j) {
      const TVArr3Ptr entry = urls->GetGroup(std::to_string(j));
      ASSERT_TRUE(entry);
      const std::string url = entry->GetValue("url");
      // The text from the last dot on, with its case kept: clip.mp4 gives .mp4, while clip.MP4 or
      // clip.mp4?x=1 would fail.
      const std::string extension = url.substr(url.rfind('.'));
      EXPECT_TRUE(extension == ".mp4" || extension == ".mov" || extension == ".m4v" || extension == ".webm")
          << url;
      // The attribution shows in the list row, "<title> Trailer (<res>)".
      EXPECT_NE(entry->GetValue("res").find(", © "), std::string::npos) << entry->GetValue("res");
      EXPECT_NE(entry->GetValue("res").find("CC BY"), std::string::npos) << entry->GetValue("res");
      ++files;
    }
  }
  EXPECT_EQ(files, rows.size());
  EXPECT_EQ(trailers->GroupCount(), 6);
}

}  // namespace
