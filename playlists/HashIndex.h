// An open-addressing table from 32-bit hashes to the numbers of things kept elsewhere (a reader's
// groups by name, its entries by address, name and group). It keeps no keys of its own: the
// caller's test of sameness looks at its own copy, so that 200,000 entries cost 8 bytes each here
// and no allocation apiece, where a map of strings would copy every key.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace awc::playlists {

// A hash of text for the tables of a reader: eight bytes at a time, then murmur3's final mix, which
// spreads every bit over the low bits a table uses. Inline and without a call for the tail, as the
// reader hashes two or three texts of every entry.
inline std::uint32_t HashText(std::string_view text) {
  std::uint64_t hash = 0x9e3779b97f4a7c15u ^ text.size();
  const auto take = [&hash](std::uint64_t word) { hash = (std::rotl(hash, 5) ^ word) * 0x517cc1b727220a95u; };
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof(word));
    take(word);
  }
  if (at < text.size()) {
    std::uint64_t word = 0;
    for (std::size_t i = at; i < text.size(); ++i) word = word << 8 | static_cast<unsigned char>(text[i]);
    take(word);
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdu;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53u;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

class HashIndex {
 public:
  // The number under hash for which same(number) holds; when there is none, number is added
  // under hash and std::nullopt returned.
  template <class Same>
  std::optional<std::uint32_t> FindOrAdd(std::uint32_t hash, std::uint32_t number, Same same) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.number_plus_one == 0) {
        slot = {hash, number + 1};
        ++count_;
        return std::nullopt;
      }
      if (slot.hash == hash && same(slot.number_plus_one - 1)) return slot.number_plus_one - 1;
    }
  }
  // Frees the table.
  void Clear();

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number_plus_one = 0;  // 0: a free slot
  };

  // Doubles the table, which stays at most half full so that probes stay short.
  void Grow() { Resize(std::max<std::size_t>(64, slots_.size() * 2)); }
  void Resize(std::size_t slots);

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace awc::playlists
