#include "platform/os/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/os/prefault.h"

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer checks only the ordinary heap, and its leak check
// looks for pointers only there: under it the blocks come from the heap.
constexpr bool kBlocksFromHeap = true;
#else
constexpr bool kBlocksFromHeap = false;
#endif

}  // namespace

void* AllocateLargeBlock() {
  if constexpr (kBlocksFromHeap) {
    void* block = ::operator new(kLargeBlockBytes, std::align_val_t{kLargeBlockBytes});
    std::memset(block, 0, kLargeBlockBytes);
    return block;
  }
  // Twice the size, so that an aligned block lies inside; the rest goes back.
  const std::size_t reserved = kLargeBlockBytes * 2;
  void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
  if (aligned > start) munmap(base, aligned - start);
  const std::uintptr_t end = aligned + kLargeBlockBytes;
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  void* block = reinterpret_cast<void*>(aligned);
  // Both are hints: without them the pages come one fault at a time.
  (void)madvise(block, kLargeBlockBytes, MADV_HUGEPAGE);
  PrefaultForWriting(block, kLargeBlockBytes);
  return block;
}

void FreeLargeBlock(void* block) {
  if (block == nullptr) return;
  if constexpr (kBlocksFromHeap) {
    ::operator delete(block, std::align_val_t{kLargeBlockBytes});
    return;
  }
  munmap(block, kLargeBlockBytes);
}

}  // namespace platform
