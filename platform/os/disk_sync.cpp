#include "platform/os/disk_sync.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool SyncsSkipped() {
  static const bool skipped = [] {
    const char* value = std::getenv("KURA_TEST_SKIP_DISK_SYNCS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return skipped;
}

}  // namespace

bool SyncFileData(int fd) { return SyncsSkipped() || fdatasync(fd) == 0; }

bool SyncFileWhole(int fd) { return SyncsSkipped() || fsync(fd) == 0; }

}  // namespace platform
