#include "engine/storage/table/lock_regions.h"

#include <pthread.h>

#include <atomic>
#include <random>

namespace kura::lock_regions {

namespace {

// Counts the forks this process came out of: a forked child's first draw
// seeds its generator anew. Kept by a fork handler instead of a comparison
// of process ids, which took a system call per read lock.
std::atomic<std::uint32_t> reader_slot_forks{0};

std::uint32_t ReaderSlotForks() {
  static const bool watched = [] {
    return pthread_atfork(nullptr, nullptr, [] {
      reader_slot_forks.fetch_add(1, std::memory_order_relaxed);
    }) == 0;
  }();
  // Without the handler every draw seeds anew, as safe as before.
  if (!watched) return reader_slot_forks.fetch_add(1, std::memory_order_relaxed);
  return reader_slot_forks.load(std::memory_order_relaxed);
}

}  // namespace

std::uint16_t RandomReaderSlot() {
  // Seeded anew in a forked child, so that parent and child do not draw the
  // same slots in step.
  thread_local std::minstd_rand generator;
  thread_local bool seeded = false;
  thread_local std::uint32_t seeded_after_forks = 0;
  const std::uint32_t forks = ReaderSlotForks();
  if (!seeded || seeded_after_forks != forks) {
    seeded = true;
    seeded_after_forks = forks;
    generator.seed(std::random_device{}());
  }
  const auto slot = static_cast<std::uint16_t>(generator() & 0xFFFF);
  return slot == 0 ? 1 : slot;
}

bool LockWriter(TFileHandler& file) {
  return Retry([&] { return file.LockRange(true, kWriterRegionOffset, kWriterRegionLength); });
}

bool TryLockWriter(TFileHandler& file) {
  return file.LockRange(true, kWriterRegionOffset, kWriterRegionLength);
}

bool UnlockWriter(TFileHandler& file) {
  return file.LockRange(false, kWriterRegionOffset, kWriterRegionLength);
}

bool LockReader(TFileHandler& file, std::uint16_t& slot) {
  slot = RandomReaderSlot();
  return Retry([&] { return file.LockRange(true, ReaderSlotOffset(slot), 1); },
               [&] { slot = RandomReaderSlot(); });
}

bool UnlockReader(TFileHandler& file, std::uint16_t slot) {
  return file.LockRange(false, ReaderSlotOffset(slot), 1);
}

}  // namespace kura::lock_regions
