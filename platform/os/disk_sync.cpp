/*
 * Each sync is counted before the skip is looked at, then either reports success at once or
 * returns whether the system call succeeded.
 */
#include "platform/os/disk_sync.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<std::uint64_t> syncs_made{0};

bool SyncsSkipped() {
  // Asked once, at the first sync: setting the variable later changes nothing.
  static const bool skipped = [] {
    const char* value = std::getenv("KURA_TEST_SKIP_DISK_SYNCS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return skipped;
}

}  // namespace

bool SyncFileData(int fd) {
  syncs_made.fetch_add(1, std::memory_order_relaxed);
  if (SyncsSkipped()) return true;
  return fdatasync(fd) == 0;
}

bool SyncFileWhole(int fd) {
  syncs_made.fetch_add(1, std::memory_order_relaxed);
  if (SyncsSkipped()) return true;
  return fsync(fd) == 0;
}

// Relaxed, as the count orders no other memory.
std::uint64_t DiskSyncsMade() { return syncs_made.load(std::memory_order_relaxed); }

}  // namespace platform
