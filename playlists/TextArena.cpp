/*
 * Packs texts into blocks and names them by offset. Append grows the first block while the texts
 * fit in kBlockBytes, and otherwise opens a new one, leaving the old one's end unused.
 */
#include "playlists/TextArena.h"

#include <algorithm>
#include <cstring>

namespace awc::playlists {

std::optional<std::uint32_t> TextArena::Append(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (size > kBlockBytes) return std::nullopt;
  if (capacity_ - used_ < size) {
    if (blocks_.size() == 1 && used_ + size <= kBlockBytes) {
      GrowFirstBlock(used_ + size);
    } else {
      if (blocks_.size() == kMaxBlocks) return std::nullopt;
      capacity_ = blocks_.empty() ? std::max(kFirstBlockBytes, size) : kBlockBytes;
      blocks_.emplace_back(static_cast<char*>(AllocateLargePages(capacity_)));
      used_ = 0;
    }
  }
  // With two blocks and used_ at 100 the offset is 4,194,304 + 100 = 4,194,404, which View splits
  // again by shift and mask.
  const auto offset = static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockBytes + used_);
  char* out = blocks_.back().get() + used_;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;  // an empty view may hold no pointer at all
    std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  used_ += size;
  return offset;
}

void TextArena::GrowFirstBlock(std::size_t needed) {
  std::size_t capacity = capacity_;
  while (capacity < needed) capacity *= 2;
  // A first block sized for one long text may double past kBlockBytes; needed never exceeds it.
  capacity = std::min(capacity, kBlockBytes);
  LargePagesBlock grown(static_cast<char*>(AllocateLargePages(capacity)));
  std::memcpy(grown.get(), blocks_[0].get(), used_);
  blocks_[0] = std::move(grown);
  capacity_ = capacity;
}

std::size_t TextArena::Bytes() const {
  return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockBytes + used_;
}

}  // namespace awc::playlists
