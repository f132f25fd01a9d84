#include "platform/os/freed_memory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory() { malloc_trim(0); }

void KeepFreedMemoryForReuse() {
  // Blocks below this come from the heap and are reused once freed; the
  // larger ones (a cache of hundreds of megabytes) are still mapped apart
  // and given back when freed.
  constexpr int kMappedBlockBytes = 32 << 20;
  // Free memory at the heap's top beyond this goes back to the system.
  constexpr int kKeptTopBytes = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}

}  // namespace platform
