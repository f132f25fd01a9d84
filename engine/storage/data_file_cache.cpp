// The record cache of a data file: records are read in runs of consecutive
// slots, kept while pinned or modified, written back in runs, and recycled
// through the pool. New records take the slot of the last deleted record
// (tables with a primary index) or a new slot at the end.

#include <algorithm>
#include <limits>

#include "engine/storage/data_file.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/table_file_owner.h"
#include "engine/storage/engine_error.h"

namespace kura {
namespace {

// A table never grows past these.
constexpr std::uint32_t kMaxRecordCount = 200000000;
constexpr std::int64_t kMaxDataFileSize = 4000000000;
// Checked before the binary search, so that repeated access to the current
// record costs no search.
constexpr std::size_t kRecentRecordsChecked = 4;
// How far the cache grows at a time when nothing can be evicted.
constexpr std::size_t kCacheGrowth = 64;
// The fewest records a search for a reusable record looks at.
constexpr std::size_t kMinIdleSearch = 256;
// The largest single write-back; a longer run of modified records is written
// in pieces of this size, which keeps the buffer bounded.
constexpr std::size_t kMaxWriteBytes = 1048576;

}  // namespace

void TDataFile::CheckRecordLength() const {
  // A damaged header opens, so that it can be verified and repaired, but a
  // record shorter than its fixed bytes cannot be read or written.
  if (header_.RecordLength < kRecordHeaderSize) RaiseTableError(KURA_HEADERCORRUPT);
}

void TDataFile::ResetRecordCache() {
  ReleaseAllRecords();
  cache_statistics_ = {};
  cache_size_ = record_cache_capacity_;
  read_region_start_ = 0;
  read_region_length_ = 0;
}

void ReleasePin(TRecord* record) { record->Owner()->ReleaseRecord(record); }

TRecord* TDataFile::FindCachedRecord(std::uint32_t number) {
  return record_cache_.Find(number, kRecentRecordsChecked);
}

std::vector<std::uint32_t> TDataFile::CachedRecordNumbers() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(record_cache_.Count());
  for (const auto& record : record_cache_.Sorted()) numbers.push_back(record->RecordNumber());
  return numbers;
}

bool TDataFile::GetRecord(TRecordCursor* cursor, std::uint32_t number, TRecord*& record,
                          bool forward, bool cursor_read_ahead, bool read_ahead) {
  record = nullptr;
  CheckRecordLength();
  if (number == 0 || number > header_.NextRecordNumber) RaiseTableError(KURA_FILECORRUPT);
  if (number == header_.NextRecordNumber) {
    record = AppendRecord();
    return true;
  }
  if (TRecord* cached = FindCachedRecord(number)) {
    record_cache_.MakeNewest(cached);
    ++cache_statistics_.CacheHits;
    cached->AddUse();
    record = cached;
    return true;
  }
  if (cursor != nullptr && !Session().StrictChangeDetection() && cursor->BeginRead()) {
    return false;
  }
  ReadRecords(number, ReadCount(cursor, number, forward, cursor_read_ahead, read_ahead), forward);
  record = record_cache_.Find(number);
  if (record == nullptr) RaiseTableError(KURA_FILECORRUPT);
  record->AddUse();
  return true;
}

TRecord* TDataFile::AppendRecord() {
  const std::uint32_t number = header_.NextRecordNumber;
  const std::int64_t end = RecordOffset(header_.FieldCount, header_.RecordLength, number) +
                           header_.RecordLength;
  if (number > kMaxRecordCount || end > kMaxDataFileSize) RaiseTableError(KURA_TABLEFULL);
  // A cached slot past the end would be a second image of the new record.
  const std::size_t place = record_cache_.Place(number);
  if (record_cache_.At(place, number) != nullptr) RaiseTableError(KURA_FILECORRUPT);
  TRecord* record = GetFreeRecord(number, place);
  record->AddUse();
  ++cache_statistics_.CacheHits;
  header_.NextRecordNumber = number + 1;
  header_.HeaderModified = 1;
  return record;
}

std::uint32_t TDataFile::ReadCount(TRecordCursor* cursor, std::uint32_t number, bool forward,
                                   bool cursor_read_ahead, bool read_ahead) const {
  if (!read_ahead) return 1;
  const std::uint32_t most = std::max<std::uint32_t>(read_ahead_count_, 1);
  std::uint32_t count = cursor_read_ahead && cursor != nullptr
                            ? cursor->ReadAheadCount(most, forward ? kReadForward : kReadBackward)
                            : most;
  // Only existing slots: backward reads must not reach into the descriptors.
  const std::uint32_t available = forward ? header_.NextRecordNumber - number : number;
  return std::clamp<std::uint32_t>(count, 1, std::min(most, available));
}

bool TDataFile::ShortReadAllowed() const {
  // Appended records may still be only in the cache; a file shorter than
  // its header is normal only for a writer that shuts others out.
  return (Exclusive || owner_->TransactionLockHeld()) && owner_->Written();
}

void TDataFile::ReadRecords(std::uint32_t number, std::uint32_t count, bool forward) {
  ++cache_statistics_.ReadRequests;
  const std::uint16_t length = header_.RecordLength;
  const std::uint32_t first = forward ? number : number - count + 1;
  const std::size_t region_length = static_cast<std::size_t>(count) * length;
  read_region_start_ = RecordOffset(header_.FieldCount, length, first);
  read_region_length_ = static_cast<std::int64_t>(region_length);
  struct TRegionReset {
    TDataFile& file;
    ~TRegionReset() {
      file.read_region_start_ = 0;
      file.read_region_length_ = 0;
    }
  } region_reset{*this};

  GrowBuffer(read_buffer_, region_length);
  std::int32_t bytes = 0;
  {
    bytes = ReadAt(read_region_start_, read_buffer_.data(),
                   static_cast<std::int32_t>(region_length), ShortReadAllowed());
  }
  ++cache_statistics_.PhysicalReads;

  // The buffer holds the slots from `first` on, as many as were read whole.
  const std::uint32_t got = static_cast<std::uint32_t>(bytes) / length;
  if (got == 0) return;
  const std::uint32_t last = first + got - 1;
  // The requested record is taken last, so that it ends at the head of the
  // most-recently-used list and is never the one a later slot reuses.
  for (std::uint32_t i = 0; i < got; ++i) {
    const std::uint32_t slot = forward ? last - i : first + i;
    std::uint8_t* image = read_buffer_.data() + static_cast<std::size_t>(slot - first) * length;
    const std::size_t place = record_cache_.Place(slot);
    if (TRecord* cached = record_cache_.At(place, slot)) {
      // A pinned or modified record's cached image wins over the file's.
      if (cached->Idle()) cached->LoadFromBuffer(image);
      continue;
    }
    GetFreeRecord(slot, place)->LoadFromBuffer(image);
  }
}

TRecord* TDataFile::GetFreeRecord(std::uint32_t number, std::size_t place) {
  std::unique_ptr<TRecord> record;
  if (record_cache_.Count() < cache_size_) {
    record = TakeRecord(record_pool_, this);
  } else {
    record = TakeReusableRecord(!owner_->TransactionLockHeld(), place);
    if (!record) {
      // Everything is pinned or modified and may not be written now.
      cache_size_ += kCacheGrowth;
      record = TakeRecord(record_pool_, this);
    }
  }
  record->SetRecordNumber(number);
  record->Clear(false);
  return record_cache_.InsertAt(place, std::move(record));
}

std::unique_ptr<TRecord> TDataFile::TakeReusableRecord(bool may_write, std::size_t& place) {
  TRecord* victim = nullptr;
  if (may_write) {
    victim = record_cache_.OldestIdle();
    if (victim == nullptr && FlushRecords()) victim = record_cache_.OldestIdle();
  } else {
    // Nothing may be written (a transaction): the cache fills with modified
    // records. Each search looks at most at as many records as the cache is
    // meant to hold, moving those it passes over out of the way, and it
    // never takes a record the read in progress has just brought (that read
    // would bring nothing that stays); when it finds none the cache grows.
    const auto in_read = [&](const TRecord* record) {
      const std::int64_t offset =
          RecordOffset(header_.FieldCount, header_.RecordLength, record->RecordNumber());
      return offset >= read_region_start_ && offset < read_region_start_ + read_region_length_;
    };
    const std::size_t budget = std::max<std::size_t>(record_cache_capacity_, kMinIdleSearch);
    victim = record_cache_.OldestIdleMovingOthers(in_read, budget);
  }
  if (victim == nullptr) return nullptr;
  std::size_t at = 0;
  std::unique_ptr<TRecord> record = record_cache_.Remove(victim, &at);
  if (record == nullptr) RaiseTableError(KURA_FILECORRUPT);
  if (place > at) --place;
  return record;
}

void TDataFile::TrimRecordCache() {
  const std::size_t target = record_cache_capacity_;
  const auto evict = [&] {
    if (record_cache_.Count() <= target) return;
    for (auto& record : record_cache_.RemoveOldestIdle(record_cache_.Count() - target)) {
      record_pool_.Give(std::move(record));
    }
  };
  evict();
  // During a transaction nothing may reach the disk: only clean records go.
  if (record_cache_.Count() > target && !owner_->TransactionLockHeld() && FlushRecords()) evict();
  cache_size_ = std::max(record_cache_.Count(), target);
}

void TDataFile::ReleaseAllRecords() {
  for (auto& record : record_cache_.RemoveAll()) record_pool_.Give(std::move(record));
}

bool TDataFile::FlushRecords() {
  const std::uint16_t length = header_.RecordLength;
  flush_list_.clear();
  for (const auto& record : record_cache_.Sorted()) {
    if (!record->Modified() || record->UseCount() != 0) continue;
    const std::int64_t offset = RecordOffset(header_.FieldCount, length, record->RecordNumber());
    if (offset >= read_region_start_ && offset < read_region_start_ + read_region_length_) continue;
    flush_list_.push_back(record.get());
  }
  if (flush_list_.empty()) return false;

  const std::size_t most = std::max<std::size_t>(kMaxWriteBytes / length, 1);
  std::size_t first = 0;
  while (first < flush_list_.size()) {
    std::size_t count = 1;
    while (first + count < flush_list_.size() && count < most &&
           flush_list_[first + count]->RecordNumber() ==
               flush_list_[first + count - 1]->RecordNumber() + 1) {
      ++count;
    }
    WriteRecordRun(first, count);
    first += count;
  }
  return true;
}

void TDataFile::WriteRecordRun(std::size_t first, std::size_t count) {
  const std::uint16_t length = header_.RecordLength;
  GrowBuffer(write_buffer_, count * length);
  for (std::size_t i = 0; i < count; ++i) {
    flush_list_[first + i]->SaveToBuffer(write_buffer_.data() + i * length);
  }
  try {
    WriteAt(RecordOffset(header_.FieldCount, length, flush_list_[first]->RecordNumber()),
            write_buffer_.data(), static_cast<std::int32_t>(count * length));
  } catch (...) {
    // Not on disk: the records must stay modified, or eviction would drop
    // the only copy of the change.
    for (std::size_t i = 0; i < count; ++i) flush_list_[first + i]->SetModified(true);
    throw;
  }
  owner_->SetWritten(true);
  ++cache_statistics_.WriteRuns;
}

void TDataFile::ReleaseRecord(TRecord* record) {
  if (record != nullptr) record->ReleaseUse();
}

std::uint32_t TDataFile::GetNextFreeRecordNumber() const {
  if (header_.DeletedChainHead != 0 && !owner_->GetNoPrimaryIndex()) {
    return header_.DeletedChainHead;
  }
  return header_.NextRecordNumber;
}

void TDataFile::SetDeletedChainHead(std::uint32_t number) {
  if (header_.DeletedChainHead == number) return;
  header_.DeletedChainHead = number;
  header_.HeaderModified = 1;
}

bool TDataFile::AllocateRecord(TRecordCursor* cursor, TRecord*& record) {
  record = nullptr;
  const std::uint32_t number = GetNextFreeRecordNumber();
  const bool from_chain = number != header_.NextRecordNumber;
  // A chain head past the last slot names no record.
  if (from_chain && number > header_.NextRecordNumber) RaiseTableError(KURA_FILECORRUPT);
  if (!GetRecord(cursor, number, record, true, false, false)) return false;
  const std::uint32_t link = record->GetNextFree();
  if (from_chain) {
    // The slot must be a deleted record whose link stays inside the file and
    // does not lead straight back: anything else would hand out a live
    // record, or the same slot twice.
    const bool sound = record->IsDeleted() && link != number && link < header_.NextRecordNumber;
    if (!sound) {
      ReleaseRecord(record);
      record = nullptr;
      RaiseTableError(KURA_FILECORRUPT);
    }
  }
  SetDeletedChainHead(link);
  return true;
}

void TDataFile::DeleteRecord(TRecord* record) {
  // A second delete would link the record to itself.
  if (record == nullptr || record->IsDeleted()) return;
  record->SetDeleted(true);
  const std::uint32_t next_free = GetNextFreeRecordNumber();
  record->SetNextFree(next_free != header_.NextRecordNumber ? next_free : 0);
  SetDeletedChainHead(record->RecordNumber());
}

std::unique_ptr<TRecord> TDataFile::PopRecord() { return TakeRecord(record_pool_, this); }

void TDataFile::PushRecord(std::unique_ptr<TRecord>& record) {
  record_pool_.Give(std::move(record));
}

}  // namespace kura
