// The generated playlist of 200,000 channels in 2,000 groups, made in the build (see
// MakeLargePlaylist.cpp), read whole.
#include <gtest/gtest.h>

#include <string>

#include "playlists/PlaylistLoad.h"

namespace {

using awc::playlists::PlaylistEntry;
using awc::playlists::PlaylistError;

// Both counts must equal the CHANNELS and GROUPS given to make_large_playlist. 200000 / 2000
// leaves no remainder, so the groups all hold 100 entries.
constexpr std::size_t kChannels = 200000;
constexpr std::size_t kGroups = 2000;

TEST(LargePlaylist, ReadsEveryChannelIntoItsGroup) {
  const awc::playlists::PlaylistResult read = awc::playlists::LoadPlaylistFile(AWC_LARGE_PLAYLIST);
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  const awc::playlists::Playlist& playlist = read.playlist;
  EXPECT_EQ(playlist.EntryCount(), kChannels);
  EXPECT_EQ(playlist.SkippedTotal(), 0u);
  // Asserted, because front(), back() and the loop below need the groups to be there.
  ASSERT_EQ(playlist.Groups().size(), kGroups);
  EXPECT_EQ(playlist.Groups().front(), "Group 0000");
  EXPECT_EQ(playlist.Groups().back(), "Group 1999");
  for (std::size_t group = 0; group < kGroups; ++group) {
    ASSERT_EQ(playlist.EntriesOfGroup(group).size(), kChannels / kGroups) << "group " << group;
  }
  EXPECT_TRUE(playlist.UngroupedEntries().empty());
  // Group g holds channels g, g + 2000, g + 4000 and so on, so item 56 of group 1234 is 56 * 2000
  // + 1234 = 113234.
  EXPECT_EQ(playlist.EntriesOfGroup(1234)[56], 56 * kGroups + 1234);
  const PlaylistEntry entry = playlist.Entry(123456);
  EXPECT_EQ(entry.name, "Channel 123456 HD");
  EXPECT_EQ(entry.address, "http://127.0.0.1:8000/live/123456/index.m3u8");
  EXPECT_EQ(entry.tvg_id, "channel123456.example");
  EXPECT_EQ(entry.logo, "https://logos.example.net/123456.png");
  // 123456 % 2000 = 1456; entry.group is an index into Groups(), not a name.
  EXPECT_EQ(playlist.Groups()[entry.group], "Group 1456");
  EXPECT_EQ(playlist.GuideAddresses(), std::vector<std::string>{"http://127.0.0.1:8000/guide.xml.gz"});
}

}  // namespace
