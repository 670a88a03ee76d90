/*
 * Empties and resizes a linear-probing hash table, re-placing entries by their stored hashes.
 */
#include "playlists/HashIndex.h"

#include <algorithm>
#include <utility>

namespace awc::playlists {

void HashIndex::Clear() {
  slots_ = {};
  count_ = 0;
}

void HashIndex::Resize(std::size_t slots) {
  const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  // The slot count must be a power of two: 8 gives mask 7, so probing wraps from 7 to 0.
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number_plus_one == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].number_plus_one != 0) at = (at + 1) & mask;
    // Entries only move, so count_ stays as it is.
    slots_[at] = slot;
  }
}

}  // namespace awc::playlists
