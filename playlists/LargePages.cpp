#include "playlists/LargePages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace awc::playlists {

void* AllocateLargePages(std::size_t bytes) {
  if (bytes < kLargePageBytes) {
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
  }
  const std::size_t whole = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  void* memory = std::aligned_alloc(kLargePageBytes, whole);
  if (!memory) throw std::bad_alloc();
  // Only a hint: where the system has no large pages, the memory is of ordinary ones.
  madvise(memory, whole, MADV_HUGEPAGE);
  return memory;
}

void FreeLargePages(void* memory) { std::free(memory); }

}  // namespace awc::playlists
