// The bytes of many short texts kept one after another in large blocks, each text named by a
// 32-bit offset: a playlist of 200,000 entries holds a million texts, which as strings of their own
// would cost an allocation and some 32 bytes of bookkeeping each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "playlists/LargePages.h"

namespace awc::playlists {

class TextArena {
 public:
  // Texts appended together stay in one block. Every block but the first is made whole and never
  // moves; the first starts small and grows, so that a playlist of a few entries takes little.
  static constexpr unsigned kBlockBits = 22;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
  // Offsets are 32 bits wide, which bounds the whole arena at 4 GiB.
  static constexpr std::size_t kMaxBlocks = (std::size_t{1} << 32) / kBlockBytes;

  // Appends the pieces one after another and returns the offset of the first; std::nullopt when
  // they are together longer than a block or the arena is full.
  std::optional<std::uint32_t> Append(std::initializer_list<std::string_view> pieces);
  // The length bytes at offset, which an Append returned (or lies within what it appended). The
  // view holds until the next Append, which may move the first block.
  std::string_view View(std::uint32_t offset, std::uint32_t length) const {
    return {blocks_[offset >> kBlockBits].get() + (offset & (kBlockBytes - 1)), length};
  }
  // Bytes taken by the texts, without the unused end of the last block.
  std::size_t Bytes() const;

 private:
  // Moves the first block to one of at least needed bytes (and at most kBlockBytes).
  void GrowFirstBlock(std::size_t needed);

  std::vector<LargePagesBlock> blocks_;
  std::size_t capacity_ = 0;  // of the last block
  std::size_t used_ = 0;      // of the last block
};

}  // namespace awc::playlists
