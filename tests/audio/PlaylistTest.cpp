/*
 * Feeds fixed playlist texts and content types to the audio library's playlist functions and
 * compares what comes back; nothing is fetched or played. The first tests sort a text or a type
 * into plain list, HLS or neither. The next read the entries of PLS and M3U lists, with relative
 * ones resolved against the list's own address. The last parses an HLS media playlist and checks
 * its segments one by one.
 */
#include <gtest/gtest.h>

#include "platform/audio/Playlist.h"

namespace {

using audio::PlaylistKind;

// The name becomes part of the generated test's name, so it must be unique among the rows and hold
// only characters GoogleTest accepts there.
struct KindCase {
  const char* name;
  std::string text;
  PlaylistKind kind;
};

class PlaylistKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PlaylistKindTest, TellsAPlaylistByItsText) {
  EXPECT_EQ(audio::PlaylistKindOfText(GetParam().text), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlaylistKindTest,
    ::testing::Values(
        KindCase{"Pls", "[playlist]\nFile1=http://a/b\n", PlaylistKind::kList},
        KindCase{"PlsInOtherCaseWithByteOrderMark", "\xEF\xBB\xBF[Playlist]\r\nFile1=http://a/b\r\n",
                 PlaylistKind::kList},
        KindCase{"ExtendedM3u", "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/b\n", PlaylistKind::kList},
        KindCase{"BareAddresses", "http://a/b\r\n\r\nhttps://c/d\r\n", PlaylistKind::kList},
        KindCase{"HlsMedia", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg1.ts\n", PlaylistKind::kHls},
        KindCase{"HlsVariants", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\naudio.m3u8\n",
                 PlaylistKind::kHls},
        KindCase{"WordsAndAnAddress", "see http://a/b\n", PlaylistKind::kNone},
        KindCase{"AudioBytes", std::string("\xFF\xFB\x90\x64\x00\x00http://", 13), PlaylistKind::kNone},
        KindCase{"Empty", "", PlaylistKind::kNone}),
    [](const ::testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

// A type must match whatever its letter case and with parameters such as a charset after it.
TEST(Playlist, TypesNameListsAndHls) {
  EXPECT_EQ(audio::PlaylistKindOfType("audio/x-scpls"), PlaylistKind::kList);
  EXPECT_EQ(audio::PlaylistKindOfType("Audio/X-MpegURL; charset=utf-8"), PlaylistKind::kList);
  EXPECT_EQ(audio::PlaylistKindOfType("application/vnd.apple.mpegurl"), PlaylistKind::kHls);
  EXPECT_EQ(audio::PlaylistKindOfType("audio/mpeg"), PlaylistKind::kNone);
}

TEST(Playlist, PlsEntriesGoByTheirNumbersAndOnlyWebAddressesStay) {
  // Entries are listed out of order, and File10 must follow File3 by number, not by spelling. The
  // file: address and the numberless "filex" drop out, so three entries remain although the header
  // announces four.
  const std::string text =
      "[playlist]\nNumberOfEntries=4\nFile3=https://c/3\nFile1=http://a/1\nTitle1=One\n"
      "File2=file:///etc/passwd\nFile10=relative/10\nfilex=http://x/\n";
  EXPECT_EQ(audio::PlaylistEntries(text, "http://host:8000/dir/list.pls"),
            (std::vector<std::string>{"http://a/1", "https://c/3", "http://host:8000/dir/relative/10"}));
}

TEST(Playlist, M3uEntriesSkipCommentsAndResolveAgainstTheirAddress) {
  // A leading slash replaces the whole path of the base address, while "two.mp3" replaces only
  // "b.m3u" and its query. The ftp address is dropped.
  const std::string text = "#EXTM3U\r\n#EXTINF:-1,One\r\n/root/one\r\n\r\ntwo.mp3\r\nftp://x/y\r\n";
  EXPECT_EQ(audio::PlaylistEntries(text, "https://host/a/b.m3u?x=1"),
            (std::vector<std::string>{"https://host/root/one", "https://host/a/two.mp3"}));
}

using Method = audio::HlsKey::Method;

// What each segment of a media playlist is read as: address, sequence number, discontinuity,
// initialization section and key, with the tags that stay in force until changed.
TEST(HlsMediaPlaylist, SegmentsCarryTheTagsInForceAtThem) {
  // Before b.ts stands a DISCONTINUITY-SEQUENCE tag, which must not be mistaken for the
  // DISCONTINUITY tag that marks c.m4s.
  const std::string text =
      "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:7\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"k1.bin\",IV=0x000102030405060708090A0B0C0D0E0F\n"
      "#EXTINF:4,\na.ts\n"
      "#EXT-X-DISCONTINUITY-SEQUENCE:2\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys/k2\"\n#EXTINF:4,\nb.ts\n"
      "#EXT-X-DISCONTINUITY\n#EXT-X-KEY:METHOD=NONE\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:4,\nc.m4s\n"
      "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k3\"\n#EXTINF:4,\nd.m4s\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"k4\",IV=0x0102\n#EXTINF:4,\ne.m4s\n"
      "#EXT-X-KEY:METHOD=AES-128\n#EXTINF:4,\nf.m4s\n#EXT-X-ENDLIST\n";
  const audio::HlsMediaPlaylist playlist = audio::ParseHlsMedia(text, "http://h/live/index.m3u8");
  EXPECT_EQ(playlist.target_duration, 4);
  EXPECT_TRUE(playlist.ended);
  struct Expected {
    const char* url;
    long long sequence;
    bool discontinuity;
    const char* init_url;
    Method method;
    const char* key_url;
    // A std::string, since the raw IV bytes may include NUL.
    std::string iv;
  };
  // The explicit length matters: the first byte is NUL, so the literal alone would give an empty
  // string.
  const std::string iv("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16);
  // Numbers count up from the media sequence, 7. The second key brings no IV and must not inherit
  // the first one's. The discontinuity marks c.m4s alone, but its initialization section holds to
  // the end. Unsupported keys leave address and IV empty, even where the tag gave them.
  const Expected expected[] = {
      {"http://h/live/a.ts", 7, false, "", Method::kAes128, "http://h/live/k1.bin", iv},
      {"http://h/live/b.ts", 8, false, "", Method::kAes128, "https://keys/k2", ""},
      {"http://h/live/c.m4s", 9, true, "http://h/live/init.mp4", Method::kNone, "", ""},
      {"http://h/live/d.m4s", 10, false, "http://h/live/init.mp4", Method::kUnsupported, "", ""},
      {"http://h/live/e.m4s", 11, false, "http://h/live/init.mp4", Method::kUnsupported, "",
       ""},  // a short IV
      {"http://h/live/f.m4s", 12, false, "http://h/live/init.mp4", Method::kUnsupported, "", ""},  // no key
  };
  // Fatal on a mismatch, because the loop indexes the parsed segments by the expected count.
  ASSERT_EQ(playlist.segments.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const audio::HlsSegment& segment = playlist.segments[i];
    SCOPED_TRACE(segment.url);
    EXPECT_EQ(segment.url, expected[i].url);
    EXPECT_EQ(segment.sequence, expected[i].sequence);
    EXPECT_EQ(segment.discontinuity, expected[i].discontinuity);
    EXPECT_EQ(segment.init_url, expected[i].init_url);
    EXPECT_EQ(segment.key.method, expected[i].method);
    EXPECT_EQ(segment.key.url, expected[i].key_url);
    EXPECT_EQ(segment.key.iv, expected[i].iv);
  }
}

}  // namespace
