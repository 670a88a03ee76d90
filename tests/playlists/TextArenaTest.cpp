/*
 * Checks that the parts of one append come back as one contiguous text at the returned offset, and
 * that an append never straddles a block.
 */
#include <gtest/gtest.h>

#include <string>

#include "playlists/TextArena.h"

namespace {

using awc::playlists::TextArena;

TEST(TextArena, KeepsTextsTogetherAndNeverSplitsAnAppendAcrossBlocks) {
  TextArena arena;
  const std::optional<std::uint32_t> first = arena.Append({"http://a/", "", "Name"});
  ASSERT_TRUE(first);
  EXPECT_EQ(arena.View(*first, 13), "http://a/Name");
  EXPECT_EQ(arena.View(*first + 9, 4), "Name");

  // What no longer fits the first block goes whole to the next one.
  const std::string large(TextArena::kBlockBytes - 20, 'x');
  const std::optional<std::uint32_t> second = arena.Append({large});
  // The first two appends take 13 + (kBlockBytes - 20) bytes, which leaves 7 in the block. These
  // 20 bytes do not fit, so they start at the next block's offset, and Bytes() counts the 7
  // skipped.
  const std::optional<std::uint32_t> third = arena.Append({"0123456789", "abcdefghij"});
  ASSERT_TRUE(second && third);
  EXPECT_EQ(*third, TextArena::kBlockBytes);
  EXPECT_EQ(arena.View(*third, 20), "0123456789abcdefghij");
  EXPECT_EQ(arena.View(*second, 3), "xxx");
  EXPECT_EQ(arena.View(*first, 9), "http://a/");
  EXPECT_EQ(arena.Bytes(), TextArena::kBlockBytes + 20);

  EXPECT_FALSE(arena.Append({std::string(TextArena::kBlockBytes + 1, 'y')}));
}

}  // namespace
