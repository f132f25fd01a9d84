#include "engine/storage/table/lock_regions.h"

#include <unistd.h>

#include <random>

#include "platform/os/clock.h"

namespace kura::lock_regions {

bool Retry(const std::function<bool()>& attempt, const std::function<void()>& before_retry) {
  for (int tries = 1;; ++tries) {
    if (attempt()) return true;
    if (tries >= kRetryAttempts) return false;
    platform::Sleep(kRetryPause);
    if (before_retry) before_retry();
  }
}

std::uint16_t RandomReaderSlot() {
  // Seeded anew in a forked child, so that parent and child do not draw the
  // same slots in step.
  thread_local std::minstd_rand generator;
  thread_local pid_t seeded_for = 0;
  if (seeded_for != getpid()) {
    seeded_for = getpid();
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
