#include "playlists/TextArena.h"

#include <cstring>

namespace awc::playlists {

std::optional<std::uint32_t> TextArena::Append(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (size > kBlockBytes) return std::nullopt;
  if (kBlockBytes - used_ < size) {
    if (blocks_.size() == kMaxBlocks) return std::nullopt;
    blocks_.emplace_back(static_cast<char*>(AllocateLargePages(kBlockBytes)));
    used_ = 0;
  }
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

std::size_t TextArena::Bytes() const {
  return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockBytes + used_;
}

}  // namespace awc::playlists
