// Memory for the large stores of a playlist, aligned and marked for the system's large pages. A
// playlist of 200,000 entries touches some 40 MiB; in pages of 4 KiB that is 10,000 page faults,
// which cost more than reading the whole file, where pages of 2 MiB (Linux's transparent huge
// pages, in its usual "madvise" mode) take twenty.
#pragma once

#include <cstddef>
#include <memory>

namespace awc::playlists {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// bytes of memory, not zeroed: from kLargePageBytes on, in whole large pages; below, as any
// allocation. Throws std::bad_alloc when there is none.
void* AllocateLargePages(std::size_t bytes);
void FreeLargePages(void* memory);

struct LargePagesFree {
  void operator()(char* memory) const { FreeLargePages(memory); }
};
using LargePagesBlock = std::unique_ptr<char[], LargePagesFree>;

// For the vectors of a playlist that grow large (its entries, their order by group).
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateLargePages(count * sizeof(T))); }
  void deallocate(T* memory, std::size_t) { FreeLargePages(memory); }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace awc::playlists
