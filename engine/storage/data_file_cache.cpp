// The record cache of a data file: records are read in runs of consecutive
// slots, kept while pinned or modified, written back in runs, and recycled
// through the pool. New records take the slot of the last deleted record
// (tables with a primary index) or a new slot at the end.

#include <algorithm>
#include <limits>

#include "engine/storage/data_file.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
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

std::size_t TDataFile::CachedRecordIndex(std::uint32_t number, bool& found) const {
  const auto it = std::lower_bound(
      sorted_records_.begin(), sorted_records_.end(), number,
      [](const std::unique_ptr<TRecord>& record, std::uint32_t n) { return record->RecordNumber() < n; });
  found = it != sorted_records_.end() && (*it)->RecordNumber() == number;
  return static_cast<std::size_t>(it - sorted_records_.begin());
}

TRecord* TDataFile::FindCachedRecord(std::uint32_t number) {
  TRecord* record = newest_;
  for (std::size_t i = 0; i < kRecentRecordsChecked && record != nullptr; ++i) {
    if (record->RecordNumber() == number) return record;
    record = record->older_;
  }
  bool found = false;
  const std::size_t index = CachedRecordIndex(number, found);
  return found ? sorted_records_[index].get() : nullptr;
}

std::vector<std::uint32_t> TDataFile::CachedRecordNumbers() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(sorted_records_.size());
  for (const auto& record : sorted_records_) numbers.push_back(record->RecordNumber());
  return numbers;
}

void TDataFile::LinkAtHead(TRecord* record) {
  record->older_ = newest_;
  record->newer_ = nullptr;
  if (newest_ != nullptr) newest_->newer_ = record;
  newest_ = record;
  if (oldest_ == nullptr) oldest_ = record;
}

void TDataFile::Unlink(TRecord* record) {
  if (record->newer_ != nullptr) record->newer_->older_ = record->older_;
  else newest_ = record->older_;
  if (record->older_ != nullptr) record->older_->newer_ = record->newer_;
  else oldest_ = record->newer_;
  record->older_ = nullptr;
  record->newer_ = nullptr;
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
    Unlink(cached);
    LinkAtHead(cached);
    ++cache_statistics_.CacheHits;
    cached->AddUse();
    record = cached;
    return true;
  }
  if (cursor != nullptr && !Session().StrictChangeDetection() && cursor->BeginRead()) {
    return false;
  }
  ReadRecords(number, ReadCount(cursor, number, forward, cursor_read_ahead, read_ahead), forward);
  bool found = false;
  const std::size_t index = CachedRecordIndex(number, found);
  if (!found) RaiseTableError(KURA_FILECORRUPT);
  record = sorted_records_[index].get();
  record->AddUse();
  return true;
}

TRecord* TDataFile::AppendRecord() {
  const std::uint32_t number = header_.NextRecordNumber;
  const std::int64_t end = RecordOffset(header_.FieldCount, header_.RecordLength, number) +
                           header_.RecordLength;
  if (number > kMaxRecordCount || end > kMaxDataFileSize) RaiseTableError(KURA_TABLEFULL);
  bool found = false;
  const std::size_t index = CachedRecordIndex(number, found);
  // A cached slot past the end would be a second image of the new record.
  if (found) RaiseTableError(KURA_FILECORRUPT);
  TRecord* record = GetFreeRecord(number, index);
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

  SizeBuffer(read_buffer_, region_length);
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
    bool found = false;
    const std::size_t index = CachedRecordIndex(slot, found);
    if (found) {
      // A pinned or modified record's cached image wins over the file's.
      TRecord* cached = sorted_records_[index].get();
      if (cached->UseCount() == 0 && !cached->Modified()) cached->LoadFromBuffer(image);
      continue;
    }
    GetFreeRecord(slot, index)->LoadFromBuffer(image);
  }
}

TRecord* TDataFile::GetFreeRecord(std::uint32_t number, std::size_t index) {
  std::unique_ptr<TRecord> record;
  if (sorted_records_.size() < cache_size_) {
    record = record_pool_.Pop();
  } else {
    record = TakeReusableRecord(index, !owner_->TransactionLockHeld());
    if (!record) {
      // Everything is pinned or modified and may not be written now.
      cache_size_ += kCacheGrowth;
      record = record_pool_.Pop();
    }
  }
  record->SetRecordNumber(number);
  record->Clear(false);
  TRecord* raw = record.get();
  sorted_records_.insert(sorted_records_.begin() + static_cast<std::ptrdiff_t>(index),
                         std::move(record));
  LinkAtHead(raw);
  return raw;
}

TRecord* TDataFile::FindEvictableRecord() const {
  for (TRecord* record = oldest_; record != nullptr; record = record->newer_) {
    if (!record->Modified() && record->UseCount() == 0) return record;
  }
  return nullptr;
}

std::unique_ptr<TRecord> TDataFile::TakeReusableRecord(std::size_t& index, bool may_write) {
  TRecord* victim = FindEvictableRecord();
  if (victim == nullptr && may_write && FlushRecords()) victim = FindEvictableRecord();
  if (victim == nullptr) return nullptr;
  bool found = false;
  const std::size_t position = CachedRecordIndex(victim->RecordNumber(), found);
  if (!found || sorted_records_[position].get() != victim) RaiseTableError(KURA_FILECORRUPT);
  if (index > position) --index;
  Unlink(victim);
  std::unique_ptr<TRecord> record = std::move(sorted_records_[position]);
  sorted_records_.erase(sorted_records_.begin() + static_cast<std::ptrdiff_t>(position));
  return record;
}

bool TDataFile::EvictRecord() {
  // During a transaction nothing may reach the disk: only clean records go.
  std::size_t no_insertion = 0;
  std::unique_ptr<TRecord> record =
      TakeReusableRecord(no_insertion, !owner_->TransactionLockHeld());
  if (!record) return false;
  record_pool_.Push(record);
  return true;
}

void TDataFile::TrimRecordCache() {
  const std::size_t target = record_cache_capacity_;
  while (sorted_records_.size() > target && EvictRecord()) {
  }
  cache_size_ = std::max(sorted_records_.size(), target);
}

void TDataFile::ReleaseAllRecords() {
  for (auto& record : sorted_records_) {
    record->older_ = nullptr;
    record->newer_ = nullptr;
    record_pool_.Push(record);
  }
  sorted_records_.clear();
  newest_ = nullptr;
  oldest_ = nullptr;
}

bool TDataFile::FlushRecords() {
  const std::uint16_t length = header_.RecordLength;
  flush_list_.clear();
  for (const auto& record : sorted_records_) {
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
  SizeBuffer(write_buffer_, count * length);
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

std::unique_ptr<TRecord> TDataFile::PopRecord() { return record_pool_.Pop(); }

void TDataFile::PushRecord(std::unique_ptr<TRecord>& record) { record_pool_.Push(record); }

}  // namespace kura
