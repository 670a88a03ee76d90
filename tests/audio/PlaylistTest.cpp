#include "platform/audio/Playlist.h"

#include <gtest/gtest.h>

namespace {

using audio::PlaylistKind;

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
        KindCase{"PlsInOtherCaseWithByteOrderMark", "\xEF\xBB\xBF[Playlist]\r\nFile1=http://a/b\r\n", PlaylistKind::kList},
        KindCase{"ExtendedM3u", "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/b\n", PlaylistKind::kList},
        KindCase{"BareAddresses", "http://a/b\r\n\r\nhttps://c/d\r\n", PlaylistKind::kList},
        KindCase{"HlsMedia", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg1.ts\n", PlaylistKind::kHls},
        KindCase{"HlsVariants", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\naudio.m3u8\n", PlaylistKind::kHls},
        KindCase{"WordsAndAnAddress", "see http://a/b\n", PlaylistKind::kNone},
        KindCase{"AudioBytes", std::string("\xFF\xFB\x90\x64\x00\x00http://", 13), PlaylistKind::kNone},
        KindCase{"Empty", "", PlaylistKind::kNone}),
    [](const ::testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

TEST(Playlist, TypesNameListsAndHls) {
  EXPECT_EQ(audio::PlaylistKindOfType("audio/x-scpls"), PlaylistKind::kList);
  EXPECT_EQ(audio::PlaylistKindOfType("Audio/X-MpegURL; charset=utf-8"), PlaylistKind::kList);
  EXPECT_EQ(audio::PlaylistKindOfType("application/vnd.apple.mpegurl"), PlaylistKind::kHls);
  EXPECT_EQ(audio::PlaylistKindOfType("audio/mpeg"), PlaylistKind::kNone);
}

TEST(Playlist, PlsEntriesGoByTheirNumbersAndOnlyWebAddressesStay) {
  const std::string text =
      "[playlist]\nNumberOfEntries=4\nFile3=https://c/3\nFile1=http://a/1\nTitle1=One\n"
      "File2=file:///etc/passwd\nFile10=relative/10\nfilex=http://x/\n";
  EXPECT_EQ(audio::PlaylistEntries(text, "http://host:8000/dir/list.pls"),
            (std::vector<std::string>{"http://a/1", "https://c/3", "http://host:8000/dir/relative/10"}));
}

TEST(Playlist, M3uEntriesSkipCommentsAndResolveAgainstTheirAddress) {
  const std::string text = "#EXTM3U\r\n#EXTINF:-1,One\r\n/root/one\r\n\r\ntwo.mp3\r\nftp://x/y\r\n";
  EXPECT_EQ(audio::PlaylistEntries(text, "https://host/a/b.m3u?x=1"),
            (std::vector<std::string>{"https://host/root/one", "https://host/a/two.mp3"}));
}

}  // namespace
