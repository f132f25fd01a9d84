#pragma once
// The byte ranges every program that opens a table's files locks to
// coordinate with the others. They lie beyond the end of the files, just
// below 4 GiB, so they never touch stored data:
//
//   data file   record n's lock byte at 0xFFFFFFFE - n; the header semaphore
//               at 0xFFFFFFFF
//   index, BLOB the writer region of 65536 bytes from 0xFFFEFFFF; reader
//               slot r (1 to 65535) at 0xFFFFFFFF - r, inside the writer
//               region, so that a writer excludes every reader and a reader
//               every writer while readers meet only on the same slot.

#include <cstdint>

#include "engine/foundation/file_handler.h"
#include "platform/os/clock.h"

namespace kura::lock_regions {

inline constexpr std::int64_t kHeaderSemaphoreOffset = 0xFFFFFFFF;
inline constexpr std::int64_t kWriterRegionOffset = 0xFFFEFFFF;
inline constexpr std::int64_t kWriterRegionLength = 65536;

// The highest record number a table can have: the record-lock bytes run
// from its byte up to record 1's.
inline constexpr std::uint32_t kLastRecordNumber = 0x7FFFFFE0;

constexpr std::int64_t RecordLockOffset(std::uint32_t record_number) {
  return std::int64_t{0xFFFFFFFE} - record_number;
}

constexpr std::int64_t ReaderSlotOffset(std::uint16_t slot) {
  return std::int64_t{0xFFFFFFFF} - slot;
}

// The semaphore, writer regions and reader slots are tried this often, with
// a pause of kRetryPause milliseconds between two attempts.
inline constexpr int kRetryAttempts = 32767;
inline constexpr std::uint32_t kRetryPause = 3;

// Runs `attempt` until it succeeds or kRetryAttempts attempts failed.
// `before_retry` runs before each further attempt (after the pause). A
// template, not function objects: every read lock comes through here, and
// its first attempt nearly always succeeds.
template <class Attempt, class BeforeRetry>
bool Retry(const Attempt& attempt, const BeforeRetry& before_retry) {
  for (int tries = 1;; ++tries) {
    if (attempt()) return true;
    if (tries >= kRetryAttempts) return false;
    platform::Sleep(kRetryPause);
    before_retry();
  }
}
template <class Attempt>
bool Retry(const Attempt& attempt) {
  return Retry(attempt, [] {});
}

// A reader slot drawn at random from 1 to 65535.
std::uint16_t RandomReaderSlot();

// The writer region and reader slots of an index or BLOB file.
bool LockWriter(TFileHandler& file);
// One attempt only: for what is done when nobody else uses the table, and
// left undone otherwise.
bool TryLockWriter(TFileHandler& file);
bool UnlockWriter(TFileHandler& file);
// Takes a free reader slot, drawing a new one before every attempt.
bool LockReader(TFileHandler& file, std::uint16_t& slot);
bool UnlockReader(TFileHandler& file, std::uint16_t slot);

}  // namespace kura::lock_regions
