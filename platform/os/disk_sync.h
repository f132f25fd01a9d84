#pragma once

#include <cstdint>

namespace platform {

// Writes a file's or a folder's contents to the disk (fdatasync / fsync).
// The test run sets KURA_TEST_SKIP_DISK_SYNCS=1: its books need no durability
// against a power cut, and tens of thousands of syncs were most of its time.
// Every write and its order stay as they are; only the wait for the disk goes.
bool SyncFileData(int fd);
bool SyncFileWhole(int fd);

// The syncs this process has asked of the disk so far, those whose wait the
// test run skips included: a benchmark reads it around a commit to show how
// many waits for the disk the commit costs, and a test which writes force
// the disk at all.
std::uint64_t DiskSyncsMade();

}  // namespace platform
