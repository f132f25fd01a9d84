// The lock regions of the three table files and the header comparison that
// tells a program another one changed a file.

#include <array>
#include <vector>

#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_file.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/table/lock_regions.h"

namespace kura {

bool TDataFile::LockRecord(std::uint32_t n) {
  return LockRange(true, lock_regions::RecordLockOffset(n), 1);
}

bool TDataFile::UnlockRecord(std::uint32_t n) {
  return LockRange(false, lock_regions::RecordLockOffset(n), 1);
}

bool TDataFile::LockRecords(std::uint32_t first, std::uint32_t count) {
  if (count == 0) return true;
  // The bytes descend as the numbers rise: the run starts at the last one's.
  return LockBytes(lock_regions::RecordLockOffset(first + (count - 1)), count);
}

std::size_t TDataFile::UnlockRecords(std::span<const std::uint32_t> records) {
  std::vector<std::int64_t> offsets;
  offsets.reserve(records.size());
  for (const std::uint32_t n : records) offsets.push_back(lock_regions::RecordLockOffset(n));
  return UnlockBytes(offsets);
}

bool TDataFile::UnlockRecordSpan(std::uint32_t first, std::uint32_t count) {
  if (count == 0) return true;
  return UnlockByteSpan(lock_regions::RecordLockOffset(first + (count - 1)), count);
}

bool TDataFile::LockHeaderSemaphore() {
  return lock_regions::Retry(
      [&] { return LockRange(true, lock_regions::kHeaderSemaphoreOffset, 1); });
}

bool TDataFile::UnlockHeaderSemaphore() {
  return LockRange(false, lock_regions::kHeaderSemaphoreOffset, 1);
}

bool TDataFile::HeaderChanged() {
  TDataHeaderImage image;
  ReadAt(0, image.data(), static_cast<std::int32_t>(image.size()));
  if (GetU32(image.data()) == header_.UpdateCounter) return false;
  header_ = DecodeDataFileHeader(image);
  header_.HeaderModified = 0;
  return true;
}

bool TIndexFile::LockWriter() { return lock_regions::LockWriter(*this); }
bool TIndexFile::UnlockWriter() { return lock_regions::UnlockWriter(*this); }
bool TIndexFile::LockReader(std::uint16_t& slot) { return lock_regions::LockReader(*this, slot); }
bool TIndexFile::UnlockReader(std::uint16_t slot) {
  return lock_regions::UnlockReader(*this, slot);
}

bool TIndexFile::HeaderChanged() {
  // The counter alone first: every read lock asks, and the header is a page.
  // Its last byte is read too, so that a file cut inside the header fails
  // here as the whole header's read did.
  std::uint8_t counter[4];
  std::uint8_t last = 0;
  ReadAt(0, counter, sizeof counter);
  ReadAt(kIndexHeaderSize - 1, &last, 1);
  UnscrambleImage(counter, sizeof counter);
  if (GetU32(counter) == header_.UpdateCounter) return false;
  std::vector<std::uint8_t>& image = GrowBuffer(read_buffer_, kIndexHeaderSize);
  ReadAt(0, image.data(), kIndexHeaderSize);
  UnscrambleImage(image.data(), kIndexHeaderSize);
  header_.Decode(image.data());
  header_.Modified = 0;
  appended_page_ = 0;
  return true;
}

bool TBlobFile::LockWriter() { return lock_regions::LockWriter(*this); }
bool TBlobFile::UnlockWriter() { return lock_regions::UnlockWriter(*this); }
bool TBlobFile::LockReader(std::uint16_t& slot) { return lock_regions::LockReader(*this, slot); }
bool TBlobFile::UnlockReader(std::uint16_t slot) {
  return lock_regions::UnlockReader(*this, slot);
}

bool TBlobFile::HeaderChanged() {
  std::array<std::uint8_t, blob_layout::kHeaderSize> image;
  ReadAt(0, image.data(), blob_layout::kHeaderSize, false);
  UnscrambleImage(image.data(), blob_layout::kHeaderSize);
  if (GetU32(image.data()) == GetUpdateCounter()) return false;
  header_ = image;
  header_[blob_layout::kHeaderModifiedOffset] = 0;
  appended_block_ = 0;
  return true;
}

}  // namespace kura
