/*
 * Checks the reader that turns playlist text into entries, groups, guides and faults, with the
 * text given directly instead of through a file or a server. The helper ReadText can cut the text
 * into pieces, and the results must be the same wherever the cuts fall; tests that need the calls
 * themselves make a PlaylistReader, Feed it and then Finish it. Each text is written out in its
 * test, and the line numbers in faults count from its first line, so adding a line to a text moves
 * the numbers expected below it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TVUtf8Unit.h"
#include "playlists/PlaylistReader.h"
#include "tests/playlists/PlaylistRows.h"

namespace {

using awc::playlists::kMaxLineBytes;
using awc::playlists::Playlist;
using awc::playlists::PlaylistError;
using awc::playlists::PlaylistFault;
using awc::playlists::PlaylistResult;
using awc::playlists::SkipReason;
using playlist_rows::ReadText;
using playlist_rows::Row;
using playlist_rows::Rows;

// Each case is read whole and in pieces as small as a byte, which must not change what is read.
constexpr std::size_t kPieceSizes[] = {0, 1, 3, 64};

// Rows are given by position: name, address, group, tvg-id, tvg-name, logo, radio. What a row
// leaves out at its end is expected to be empty or false.
struct ShapeCase {
  const char* label;
  std::string text;
  // Where the playlist came from, the base for relative addresses; empty when the case has none.
  std::string location;
  std::vector<Row> rows;
};

// In the first PLS case the order comes from the numbers, compared as numbers: 1, 2, 10, though
// File2 is written first and "10" would sort before "2" as text. The section [other] is passed
// over, and the second [Playlist] section adds to the first. NumberOfEntries=9 has no effect, as
// three entries come out.
TEST(PlaylistReader, ReadsThePlaylistShapesFoundInTheWild) {
  const ShapeCase cases[] = {
      {"a community list: header, CRLF, #EXTVLCOPT between an entry and its address",
       "#EXTM3U url-tvg=\"http://g/guide.xml\"\r\n"
       "#EXTINF:-1 tvg-id=\"a.fr\" tvg-name=\"A\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A TV\r\n"
       "#EXTVLCOPT:http-user-agent=VLC/3.0\r\n"
       "http://a/live.m3u8\r\n",
       "",
       {{"A TV", "http://a/live.m3u8", "News", "a.fr", "A", "http://l/a.png"}}},
      {"a byte order mark before the header",
       "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,One\nhttp://one/\n",
       "",
       {{"One", "http://one/"}}},
      {"no header, an #EXTINF first", "#EXTINF:-1,One\nhttp://one/", "", {{"One", "http://one/"}}},
      {"a bare list of addresses",
       "http://one/a.mp3\nhttp://two/b\n",
       "",
       {{"http://one/a.mp3", "http://one/a.mp3", "", "", "", "", true}, {"http://two/b", "http://two/b"}}},
      {"missing names: the tvg-name, else the address",
       "#EXTM3U\n#EXTINF:-1 tvg-name=\"Named\",\nhttp://a/\n#EXTINF:-1\nhttp://b/\n",
       "",
       {{"Named", "http://a/", "", "", "Named"}, {"http://b/", "http://b/"}}},
      {"#EXTGRP holds until the next one, and a group-title wins over it",
       "#EXTM3U\n#EXTGRP:Sports\n#EXTINF:-1,S1\nhttp://s1/\n#EXTINF:-1 group-title=\"News\",N1\nhttp://n1/\n"
       "#EXTINF:-1,S2\nhttp://s2/\n#EXTGRP:Music\nhttp://m1/\n",
       "",
       {{"S1", "http://s1/", "Sports"},
        {"N1", "http://n1/", "News"},
        {"S2", "http://s2/", "Sports"},
        {"http://m1/", "http://m1/", "Music"}}},
      {"Latin-1 names stay as their bytes",
       "#EXTM3U\n#EXTINF:-1 group-title=\"T\xE9l\xE9\",Caf\xE9\nhttp://c/\n",
       "",
       {{"Caf\xE9", "http://c/", "T\xE9l\xE9"}}},
      {"relative addresses of a web playlist",
       "#EXTM3U\n#EXTINF:-1,Rel\nch/1.m3u8\n#EXTINF:-1,Root\n/2.m3u8\n",
       "http://h/lists/tv.m3u",
       {{"Rel", "http://h/lists/ch/1.m3u8"}, {"Root", "http://h/2.m3u8"}}},
      {"relative addresses of a local playlist",
       "#EXTM3U\n#EXTINF:-1,Rel\nch/1.ts\n#EXTINF:-1,Up\n../2.ts\n",
       "/home/u/tv/list.m3u",
       {{"Rel", "/home/u/tv/ch/1.ts"}, {"Up", "/home/u/2.ts"}}},
      {"radio by its mark or by a sound file's ending",
       "#EXTM3U\n#EXTINF:-1 radio=\"true\",R\nhttp://r/live\n#EXTINF:-1,T\nhttp://t/index.m3u8\n"
       "#EXTINF:-1,S\nhttp://s/stream.ogg?x=1\n",
       "",
       {{"R", "http://r/live", "", "", "", "", true},
        {"T", "http://t/index.m3u8"},
        {"S", "http://s/stream.ogg?x=1", "", "", "", "", true}}},
      {"other # lines are passed over",
       "#EXTM3U\n#PLAYLIST:Mine\n#EXTALB:Album\n# a comment\n#KODIPROP:a=b\n#EXTINF:-1,One\n"
       "#EXTVLCOPT:network-caching=1000\n#EXTVLCOPT:http-referrer=http://r/\nhttp://one/\n",
       "",
       {{"One", "http://one/"}}},
      {"spaces around lines, blank lines",
       "  #EXTM3U  \n\t#EXTINF:-1 , One \n  http://one/  \n\n\r\n",
       "",
       {{"One", "http://one/"}}},
      {"two playlists joined",
       "#EXTM3U\n#EXTINF:-1,A\nhttp://a/\n#EXTM3U\n#EXTINF:-1,B\nhttp://b/\n",
       "",
       {{"A", "http://a/"}, {"B", "http://b/"}}},
      {"PLS: by number, titles before or after, other sections and keys passed over",
       "[playlist]\nNumberOfEntries=9\nFile2=http://b/\nTitle2=Bee\nFile1=http://a/\nLength1=-1\n"
       "[other]\nFile3=http://ignored/\n[Playlist]\nTITLE10=Ten\nfile10=http://ten/\nVersion=2\n",
       "",
       {{"http://a/", "http://a/", "", "", "", "", true},
        {"Bee", "http://b/", "", "", "", "", true},
        {"Ten", "http://ten/", "", "", "", "", true}}},
      {"PLS with a byte order mark, CRLF and a relative address",
       "\xEF\xBB\xBF[playlist]\r\nFile1=relay.mp3\r\nTitle1=Relay\r\nNumberOfEntries=1\r\n",
       "http://h/r/list.pls",
       {{"Relay", "http://h/r/relay.mp3", "", "", "", "", true}}},
  };
  for (const ShapeCase& c : cases) {
    // Size 0 is the run with the whole text. Size 1 parts even the bytes of a byte order mark and
    // the two halves of a CRLF, so the reader has to carry unfinished lines from one piece to the
    // next.
    for (const std::size_t piece : kPieceSizes) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      const PlaylistResult read = ReadText(c.text, c.location, piece);
      ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
      EXPECT_EQ(Rows(read.playlist), c.rows);
      // Comments, blank lines, unknown tags and foreign PLS sections are ignored, not counted as
      // faults.
      EXPECT_EQ(read.playlist.SkippedTotal(), 0u);
    }
  }
}

// The playlist keeps the name in the bytes of the file, and it is turned into UTF-8 only for
// display, where the lone byte E9 becomes é.
TEST(PlaylistReader, ALatin1NameIsShownWithItsAccents) {
  const PlaylistResult read = ReadText("#EXTM3U\n#EXTINF:-1,T\xE9l\xE9 Caf\xE9\nhttp://c/\n");
  // Asserted, because Entry(0) below needs an entry.
  ASSERT_EQ(read.playlist.EntryCount(), 1u);
  EXPECT_EQ(DisplayTextUtf8(read.playlist.Entry(0).name), "Télé Café");
}

TEST(PlaylistReader, SkipsAndCountsFaultsAndNamesTheFirstWithTheirLines) {
  // 70 * 1024 is 71680 bytes, above the limit of 65536, so any line that holds it is too long.
  const std::string long_value(70 * 1024, 'x');
  const std::string text =
      "#EXTM3U\n"  // 1
      "#EXTINF:-1 tvg-name=\"" +
      long_value +
      "\",Long\n"                // 2: too long
      "http://after-long/\n"     // 3: goes with it
      "#EXTINF:-1,No address\n"  // 4: no address
      "#EXTINF:-1,Rtmp\n"        // 5
      "rtmp://x/live\n"          // 6: unsupported
      "#EXTINF:-1,Dup\n"         // 7
      "http://dup/\n"            // 8
      "#EXTINF:-1,Dup\n"         // 9
      "http://dup/\r\n"          // 10: duplicate
      "http://" +
      long_value +
      "/\n"                                  // 11: too long
      "#EXTINF:-1,Kept\n"                    // 12
      "http://kept/\n"                       // 13
      "udp://@239.1.1.1:5000\n"              // 14: unsupported
      "#EXTINF:-1,No address at the end\n";  // 15: no address
  // Pieces of 7 cut through nearly all the lines, while 4096 spreads each long line over many
  // pieces, so its length has to be added up across them.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const PlaylistResult read = ReadText(text, "", piece);
    ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
    const Playlist& playlist = read.playlist;
    EXPECT_EQ(Rows(playlist), (std::vector<Row>{{"Dup", "http://dup/"}, {"Kept", "http://kept/"}}));
    EXPECT_EQ(playlist.Skipped(SkipReason::kLongLine), 2u);
    EXPECT_EQ(playlist.Skipped(SkipReason::kNoAddress), 2u);
    EXPECT_EQ(playlist.Skipped(SkipReason::kUnsupportedAddress), 2u);
    // The second Dup ends in CRLF and the first in LF, so the line end takes no part in the
    // comparison.
    EXPECT_EQ(playlist.Skipped(SkipReason::kDuplicate), 1u);
    EXPECT_EQ(playlist.SkippedTotal(), 7u);
    std::vector<std::string> named;
    for (const PlaylistFault& fault : playlist.Faults()) named.push_back(playlist.FaultText(fault));
    EXPECT_EQ(named, (std::vector<std::string>{
                         "list.m3u:2: line longer than 64 KiB skipped",
                         "list.m3u:4: entry without an address skipped",
                         "list.m3u:6: address that is neither http(s) nor a local file skipped",
                         "list.m3u:10: duplicate entry skipped",
                         "list.m3u:11: line longer than 64 KiB skipped",
                     }));
  }
}

// An entry is a duplicate when its name, address and group all match an earlier one. Another name
// or another group keeps it, even at the same address. The name compared is the one finally used:
// the last entry has no title, takes A from its tvg-name and so matches the first.
TEST(PlaylistReader, KeepsTheFirstOfDuplicatesAndNamesTheOthersByLine) {
  const PlaylistResult read = ReadText(
      "#EXTM3U\n"
      "#EXTINF:-1 radio=\"true\",A\nhttp://a/\n"                    // 2-3
      "#EXTINF:-1 radio=\"true\",B\nhttp://b/\n"                    // 4-5
      "#EXTINF:-1 radio=\"true\",A\nhttp://a/\n"                    // 6-7: duplicate
      "#EXTINF:-1 radio=\"true\",Another name\nhttp://a/\n"         // 8-9
      "#EXTINF:-1 radio=\"true\" group-title=\"G\",A\nhttp://a/\n"  // 10-11
      "#EXTINF:-1 radio=\"true\",B\nhttp://b/\n"                    // 12-13: duplicate
      "#EXTINF:-1 tvg-name=\"A\" radio=\"true\",\nhttp://a/\n");    // 14-15: duplicate by its tvg-name
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  const Playlist& playlist = read.playlist;
  std::vector<std::string> names;
  for (const Row& row : Rows(playlist))
    names.push_back(row.name + (row.group.empty() ? "" : " in " + row.group));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Another name", "A in G"}));
  EXPECT_EQ(playlist.Skipped(SkipReason::kDuplicate), 3u);
  std::vector<std::uint64_t> lines;
  for (const PlaylistFault& fault : playlist.Faults()) lines.push_back(fault.line);
  // A duplicate is reported at its address line, where the entry is complete, not at its #EXTINF:
  // 7 and not 6.
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{7, 13, 15}));
  EXPECT_TRUE(playlist.IsRadio());
  // A, B and Another name; the fourth entry is in G.
  EXPECT_EQ(playlist.UngroupedEntries().size(), 3u);
}

// The limit applies to the line without its end: 65536 bytes followed by CRLF are kept, though
// 65538 bytes were read. A last line without a line end is measured the same way.
TEST(PlaylistReader, ALineOfExactly64KiBIsKeptAndOneByteMoreIsNot) {
  const auto address_of = [](std::size_t bytes) { return "http://h/" + std::string(bytes - 9, 'a'); };
  // The second value is the number of long lines expected, 0 or 1, so 1 - skipped below cannot
  // wrap around.
  const std::pair<std::string, std::uint64_t> cases[] = {
      {address_of(kMaxLineBytes) + "\n", 0}, {address_of(kMaxLineBytes) + "\r\n", 0},
      {address_of(kMaxLineBytes), 0},        {address_of(kMaxLineBytes + 1) + "\n", 1},
      {address_of(kMaxLineBytes + 1), 1},
  };
  for (const auto& [line, skipped] : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1000}}) {
      SCOPED_TRACE(std::to_string(line.size()) + " bytes with the line end, pieces of " +
                   std::to_string(piece));
      const PlaylistResult read = ReadText("#EXTM3U\n" + line, "", piece);
      // A line that is too long costs only itself: the header has already made the text a
      // playlist, so there is no error.
      ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
      EXPECT_EQ(read.playlist.Skipped(SkipReason::kLongLine), skipped);
      EXPECT_EQ(read.playlist.EntryCount(), 1 - skipped);
    }
  }
}

// Something has to mark the text as a playlist: plain words, a comment or a lone rtmp address do
// not. A first line that is too long settles it as well, even with a header after it. Tags that
// begin with #EXT-X- mark the segments or variants of one HLS stream, which get an error of their
// own, as they are no list of channels.
TEST(PlaylistReader, TellsATextThatIsNoPlaylist) {
  const std::pair<std::string, PlaylistError> cases[] = {
      {"", PlaylistError::kNotAPlaylist},
      {"\n \r\n\t\n", PlaylistError::kNotAPlaylist},
      {"<!DOCTYPE html>\n<html><body>Not found</body></html>\n", PlaylistError::kNotAPlaylist},
      {"{\"channels\": []}\n", PlaylistError::kNotAPlaylist},
      {"\x89PNG\r\n\x1a\n", PlaylistError::kNotAPlaylist},
      {std::string("ID3\x03\0\0\0\0\x0f\x76", 10), PlaylistError::kNotAPlaylist},
      {"# My channels\nBBC One\n", PlaylistError::kNotAPlaylist},
      {"rtmp://x/live\n", PlaylistError::kNotAPlaylist},
      {std::string(70 * 1024, '#') + "\n#EXTM3U\n", PlaylistError::kNotAPlaylist},
      {"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\nseg1.ts\n",
       PlaylistError::kHlsStream},
      {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1280000\nlow/index.m3u8\n", PlaylistError::kHlsStream},
  };
  for (const auto& [text, error] : cases) {
    // Shortened so that the case of 70 KiB does not flood a failure message.
    SCOPED_TRACE(text.substr(0, 40));
    const PlaylistResult read = ReadText(text);
    EXPECT_EQ(read.error, error);
    EXPECT_TRUE(read.message.starts_with("list.m3u ")) << read.message;
    EXPECT_EQ(read.playlist.EntryCount(), 0u);
  }
  // Feed answers false once the text is known to be no playlist, and that is final: a good
  // playlist fed afterwards does not change the verdict, and Finish still reports the error.
  awc::playlists::PlaylistReader reader("page.html", "");
  EXPECT_FALSE(reader.Feed("<html>\n"));
  EXPECT_FALSE(reader.Feed("#EXTM3U\n#EXTINF:-1,A\nhttp://a/\n"));
  EXPECT_EQ(reader.Finish().error, PlaylistError::kNotAPlaylist);
}

// Entries are numbered through the whole playlist from 0, so B gets 0 and 2, A gets 1, the entry
// without a group is 3 and C gets 4. Groups are numbered in the order in which they first appear,
// which makes B group 0.
TEST(PlaylistReader, KeepsTheGroupsInTheirOrderWithTheirEntries) {
  const PlaylistResult read = ReadText(
      "#EXTM3U\n#EXTINF:-1 group-title=\"B\",One\nhttp://1/\n#EXTINF:-1 group-title=\"A\",Two\nhttp://2/\n"
      "#EXTINF:-1 group-title=\"B\",Three\nhttp://3/\n#EXTINF:-1,Four\nhttp://4/\n"
      "#EXTINF:-1 group-title=\"C\",One\nhttp://1/\n");
  const Playlist& playlist = read.playlist;
  EXPECT_EQ(playlist.Groups(), (std::vector<std::string>{"B", "A", "C"}));
  const auto indexes = [](std::span<const std::uint32_t> span) {
    return std::vector<std::uint32_t>(span.begin(), span.end());
  };
  EXPECT_EQ(indexes(playlist.EntriesOfGroup(0)), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(indexes(playlist.EntriesOfGroup(1)), (std::vector<std::uint32_t>{1}));
  // The same channel under another group is no duplicate.
  EXPECT_EQ(indexes(playlist.EntriesOfGroup(2)), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(indexes(playlist.UngroupedEntries()), (std::vector<std::uint32_t>{3}));
  // There are three groups, so 3 is one past the last; such an index gives an empty list and no
  // failure.
  EXPECT_TRUE(playlist.EntriesOfGroup(3).empty());
  EXPECT_EQ(playlist.Entry(3).group, Playlist::kNoGroup);
  EXPECT_EQ(playlist.Skipped(SkipReason::kDuplicate), 0u);
}

// One entry that is not radio is enough to say no. A header alone is a valid playlist, but with no
// entries it is not a radio one.
TEST(PlaylistReader, APlaylistOfRadioEntriesOnlyIsARadioPlaylist) {
  const std::pair<std::string, bool> cases[] = {
      {"[playlist]\nFile1=http://a/live\n", true},
      {"#EXTM3U\n#EXTINF:-1 radio=\"true\",A\nhttp://a/live\n#EXTINF:-1,B\nhttp://b/b.mp3\n", true},
      {"#EXTM3U\n#EXTINF:-1 radio=\"true\",A\nhttp://a/live\n#EXTINF:-1,B\nhttp://b/index.m3u8\n", false},
      {"#EXTM3U\n", false},
  };
  for (const auto& [text, radio] : cases) {
    SCOPED_TRACE(text);
    const PlaylistResult read = ReadText(text);
    ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
    EXPECT_EQ(read.playlist.IsRadio(), radio);
  }
}

TEST(PlaylistReader, TakesTheGuideAddressesOfEveryHeaderOnce) {
  const PlaylistResult read = ReadText(
      "#EXTM3U url-tvg=\"epg/guide.xml.gz,http://g/b.xml\" x-tvg-url=\"http://g/b.xml\"\n"
      "#EXTINF:-1,A\nhttp://a/\n#EXTM3U x-tvg-url=\"http://g/c.xml\" url-tvg=\"rtmp://g/x\"\n",
      "http://h/lists/tv.m3u");
  EXPECT_EQ(read.playlist.GuideAddresses(), (std::vector<std::string>{"http://h/lists/epg/guide.xml.gz",
                                                                      "http://g/b.xml", "http://g/c.xml"}));
}

// The title is the last part of the source without its query and its ending, so index.m3u?key=1
// gives index. When the source ends in a slash, the folder before it is used.
TEST(PlaylistReader, TitlesAPlaylistByItsOwnTitleElseByItsName) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/My Channels.m3u8", "My Channels"},
      {"http://h/tv/index.m3u?key=1", "index"},
      {"http://h/tv/", "tv"},
      {"playlist", "playlist"},
  };
  for (const auto& [source, title] : cases) {
    // The title comes from the first argument, the name of the source; the location stays empty
    // and plays no part.
    awc::playlists::PlaylistReader reader(source, "");
    reader.Feed("#EXTM3U\n");
    EXPECT_EQ(reader.Finish().playlist.Title(), title);
  }
  // The first #PLAYLIST line wins, with the spaces around it removed, and a later one does not
  // replace it.
  EXPECT_EQ(ReadText("#EXTM3U\n#PLAYLIST: Family TV \n#PLAYLIST:Other\n").playlist.Title(), "Family TV");
}

}  // namespace
