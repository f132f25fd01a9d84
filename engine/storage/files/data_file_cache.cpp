// The record cache of a data file: records are read in runs of consecutive
// slots, kept while pinned or modified, written back in runs, and recycled
// through the pool. New records take the slot of the last deleted record
// (tables with a primary index) or a new slot at the end.

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/storage/files/data_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/record_layout.h"

namespace kura {
namespace {

// A table never grows past these.
constexpr std::uint32_t kMaxRecordCount = 200000000;
constexpr std::int64_t kMaxDataFileSize = 4000000000;
// Checked before the hash table, so that repeated access to the current
// record costs no search.
constexpr std::size_t kRecentRecordsChecked = 4;
// How far the cache grows at a time when nothing can be evicted: at least
// this, else half its size, so that a transaction of many records searches
// for room a number of times that grows with the log of its records.
constexpr std::size_t kCacheGrowth = 64;
// Runs of pending images are kept only for reads that bring at least this
// many records the cache does not hold, and only this many at a time: the
// lookup asks each run, and each holds a read's buffer.
constexpr std::uint32_t kLeastPendingRun = 8;
constexpr std::size_t kMostPendingRuns = 4;
// The fewest records a search for a reusable record looks at.
constexpr std::size_t kMinIdleSearch = 256;
// The largest single write-back; a longer run of modified records is written
// in pieces of this size, which keeps the buffer bounded.
constexpr std::size_t kMaxWriteBytes = 1048576;
// How many times its configured size the cache may grow to in a transaction
// before it writes the records the transaction changed out under the
// table's journal (a large load would otherwise hold every record it
// wrote until the commit).
constexpr std::size_t kTransactionCacheGrowth = 256;
// How many times its configured size of records a bulk fill holds before
// it writes them (at most one write-back): a session that asks for small
// caches still has its records written early.
constexpr std::size_t kFillCacheGrowth = 64;
// The bytes a scan reads at a time (at least one record).
constexpr std::uint32_t kScanReadBytes = 65536;
// Slab bytes a trimmed cache may keep before it lets go of every idle
// record to give them back.
constexpr std::size_t kSlabBytesKept = std::size_t{4} << 20;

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
  numbers.reserve(CachedRecordCount());
  for (const TRecord* record : record_cache_.Sorted()) numbers.push_back(record->RecordNumber());
  for (const auto& run : pending_runs_) {
    for (std::uint32_t i = 0; i < run->Present.size(); ++i) {
      if (run->Present[i] != 0) numbers.push_back(run->First + i);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool TDataFile::GetRecord(TRecordCursor* cursor, std::uint32_t number, TRecord*& record,
                          TRecordRead read) {
  record = nullptr;
  CheckRecordLength();
  // Reads find held records in the file or the cache (a read ahead may
  // reach them from an earlier record).
  SettleHeldRecords();
  if (number == 0 || number > header_.NextRecordNumber) RaiseTableError(KURA_FILECORRUPT);
  if (number == header_.NextRecordNumber) {
    record = AppendRecord();
    return true;
  }
  TRecord* cached = FindCachedRecord(number);
  if (cached != nullptr) {
    record_cache_.MakeNewest(cached);
  } else if (TPendingRun* run = FindPending(number)) {
    cached = TakePending(*run, number);
  }
  if (cached != nullptr) {
    ++cache_statistics_.CacheHits;
    cached->AddUse();
    record = cached;
    return true;
  }
  if (cursor != nullptr && !Settings().StrictChangeDetection && cursor->BeginRead()) {
    return false;
  }
  ReadRecords(number, ReadCount(cursor, number, read), read.Forward);
  record = record_cache_.Find(number);
  if (record == nullptr) RaiseTableError(KURA_FILECORRUPT);
  record->AddUse();
  return true;
}

namespace {

// What loading a file image into a record object does to it: unscrambled,
// and a live record's link slot holding its own number.
void FinishCopiedRecordImage(const TDataFile& file, std::uint8_t* image, std::uint32_t number) {
  file.UnscrambleRecord(image);
  if (image[kRecordDeletedOffset] == 0) PutU32(image + kRecordLinkOffset, number);
}

}  // namespace

bool TDataFile::CopyRecord(TRecordCursor* cursor, std::uint32_t number, std::uint8_t* target,
                           std::size_t length, TRecordRead read) {
  const std::uint16_t record_length = header_.RecordLength;
  length = std::min<std::size_t>(length, record_length);
  CheckRecordLength();
  SettleHeldRecords();
  // A copy only reads: the slot past the last one is no record, and taking
  // it here would add a blank record to the table.
  if (number == 0 || number >= header_.NextRecordNumber) RaiseTableError(KURA_FILECORRUPT);
  // A record changed and not yet written, or pinned, is a cached object, and
  // in a transaction every read goes through the objects; what is left is
  // the file's own image.
  // In a transaction, reads with read-ahead copy from the images of a run
  // too: the transaction's changes are record objects (asked first), what it
  // wrote out is read back through its journal's staging, and no other
  // program may write the file while it lasts. Single reads keep taking an
  // object, so that a record read again costs no read.
  if (number < header_.NextRecordNumber && (read.ReadAhead || !owner_->TransactionLockHeld()) &&
      FindCachedRecord(number) == nullptr) {
    // The image is finished in the target when it takes a whole record, so
    // a read-ahead image stays as read (it may still become an object).
    std::uint8_t* image = target;
    if (length < record_length) {
      GrowBuffer(copy_image_, record_length);
      image = copy_image_.data();
    }
    TPendingRun* run = FindPending(number);
    if (run != nullptr || !read.ReadAhead) {
      if (run != nullptr) {
        ++cache_statistics_.CacheHits;
        std::memcpy(image, run->Images.data() + static_cast<std::size_t>(number - run->First) * record_length,
                    record_length);
      } else {
        if (cursor != nullptr && !Settings().StrictChangeDetection && cursor->BeginRead()) {
          return false;
        }
        ++cache_statistics_.ReadRequests;
        const std::int32_t bytes =
            ReadAt(RecordOffset(header_.FieldCount, record_length, number), image, record_length,
                   ShortReadAllowed());
        ++cache_statistics_.PhysicalReads;
        if (bytes < record_length) RaiseTableError(KURA_FILECORRUPT);
      }
      FinishCopiedRecordImage(*this, image, number);
      if (image != target) std::memcpy(target, image, length);
      return true;
    }
    // Copies leave the read-ahead images in their runs, so the oldest run
    // gives way here: the read below would otherwise find no run free and
    // take its slots one by one.
    if (pending_runs_.size() >= kMostPendingRuns) {
      TPendingRun& oldest = *pending_runs_.front();
      DropPending(oldest, oldest.Remaining);
    }
  }
  TRecord* record = nullptr;
  if (!GetRecord(cursor, number, record, read)) return false;
  std::memcpy(target, record->GetBuffer(), length);
  ReleaseRecord(record);
  return true;
}

void TDataFile::ScanRecords(TFunctionRef<void(const std::uint8_t* record, std::uint32_t number)> visit) {
  CheckRecordLength();
  SettleHeldRecords();
  const std::uint16_t length = header_.RecordLength;
  const std::uint32_t end = header_.NextRecordNumber;
  const std::uint32_t per_read = std::max<std::uint32_t>(kScanReadBytes / length, 1);
  std::vector<std::uint8_t> images(std::min<std::size_t>(end > 1 ? end - 1 : 0, per_read) * length);
  for (std::uint32_t first = 1; first < end;) {
    const std::uint32_t count = std::min(per_read, end - first);
    ++cache_statistics_.ReadRequests;
    // Records appended and not yet written may lie past the file's end.
    const std::int32_t bytes = ReadAt(RecordOffset(header_.FieldCount, length, first), images.data(),
                                      static_cast<std::int32_t>(std::size_t{count} * length), ShortReadAllowed());
    ++cache_statistics_.PhysicalReads;
    const std::uint32_t got = static_cast<std::uint32_t>(bytes) / length;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t number = first + i;
      const std::uint8_t* record = nullptr;
      if (const TRecord* cached = record_cache_.Find(number)) {
        record = cached->GetBuffer();
      } else if (i < got) {
        std::uint8_t* image = images.data() + std::size_t{i} * length;
        FinishCopiedRecordImage(*this, image, number);
        record = image;
      } else {
        RaiseTableError(KURA_FILECORRUPT);
      }
      if (record[kRecordDeletedOffset] == 0) visit(record, number);
    }
    first += count;
  }
}

TRecord* TDataFile::AppendRecord() {
  const std::uint32_t number = header_.NextRecordNumber;
  const std::int64_t end = RecordOffset(header_.FieldCount, header_.RecordLength, number) +
                           header_.RecordLength;
  if (number > kMaxRecordCount || end > kMaxDataFileSize) RaiseTableError(KURA_TABLEFULL);
  // A cached slot past the end would be a second image of the new record.
  if (record_cache_.Find(number) != nullptr || FindPending(number) != nullptr) {
    RaiseTableError(KURA_FILECORRUPT);
  }
  TRecord* record = GetFreeRecord(number, true);
  record->AddUse();
  ++cache_statistics_.CacheHits;
  header_.NextRecordNumber = number + 1;
  header_.HeaderModified = 1;
  return record;
}

std::uint32_t TDataFile::ReadCount(TRecordCursor* cursor, std::uint32_t number,
                                   TRecordRead read) const {
  if (!read.ReadAhead) return 1;
  const bool forward = read.Forward;
  const std::uint32_t most = std::max<std::uint32_t>(read_ahead_count_, 1);
  std::uint32_t count = read.CursorReadAhead && cursor != nullptr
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
  // Slots already cached keep their place: idle records and pending images
  // take the file's image, a pinned or modified record's image wins.
  fresh_slots_.assign(got, 1);
  std::uint32_t fresh = got;
  for (std::uint32_t slot = first; slot <= last; ++slot) {
    std::uint8_t* image = read_buffer_.data() + static_cast<std::size_t>(slot - first) * length;
    if (TRecord* cached = record_cache_.Find(slot)) {
      if (cached->Idle()) cached->LoadFromBuffer(image);
    } else if (TPendingRun* run = FindPending(slot)) {
      std::memcpy(run->Images.data() + static_cast<std::size_t>(slot - run->First) * length, image,
                  length);
    } else {
      continue;
    }
    fresh_slots_[slot - first] = 0;
    --fresh;
  }
  const std::size_t cached = CachedRecordCount();
  const std::size_t evict = cached + fresh > cache_size_ ? cached + fresh - cache_size_ : 0;
  // In a transaction the cache may hold many modified records: the room is
  // looked for among the oldest few only, else the slots are taken one by
  // one (that search moves what it passes over, so it stays short).
  const std::size_t room_search = owner_->TransactionLockHeld()
                                      ? evict + kMinIdleSearch
                                      : std::numeric_limits<std::size_t>::max();
  if (fresh >= kLeastPendingRun && pending_runs_.size() < kMostPendingRuns &&
      number - first < got && fresh_slots_[number - first] != 0 &&
      HasIdleRoom(evict, room_search)) {
    // Room is made from records older than the read, as taking the slots
    // one by one would; then the read's records join as one run behind
    // the record asked for. One walk from the oldest: what it passes over
    // is neither idle nor touched by what leaves.
    TRecord* next_item = record_cache_.Recency().Oldest();
    for (std::size_t left = evict; left > 0;) {
      while (next_item != nullptr && !next_item->Idle()) next_item = next_item->Newer();
      if (next_item == nullptr) RaiseTableError(KURA_FILECORRUPT);
      TRecord* const victim = next_item;
      // Taken before the victim leaves the list (a marker may go with its run).
      next_item = victim->Newer();
      if (TPendingRun* run = RunOfMarker(victim)) {
        const std::uint32_t dropped = std::min<std::uint32_t>(run->Remaining,
                                                              static_cast<std::uint32_t>(left));
        DropPending(*run, dropped);
        left -= dropped;
      } else {
        // Kept for the read's records as they are used: the objects are
        // reused in place, as when each slot evicts one.
        spare_records_.push_back(record_cache_.Remove(victim));
        --left;
      }
    }
    auto run = std::make_unique<TPendingRun>();
    run->First = first;
    run->Forward = forward;
    run->Present = fresh_slots_;
    run->Present[number - first] = 0;
    run->Remaining = fresh - 1;
    run->Images.swap(read_buffer_);
    run->Marker = std::make_unique<TRecord>(this);
    run->Marker->SetRecordNumber(0);
    record_cache_.PushMarker(run->Marker.get());
    pending_count_ += run->Remaining;
    TPendingRun& added = *run;
    pending_runs_.push_back(std::move(run));
    std::unique_ptr<TRecord> record = TakeRecord(record_pool_, record_slabs_, this, false);
    record->SetRecordNumber(number);
    record_cache_.Insert(std::move(record))
        ->LoadFromBuffer(added.Images.data() + static_cast<std::size_t>(number - first) * length);
    return;
  }
  // The requested record is taken last, so that it ends at the head of the
  // most-recently-used list and is never the one a later slot reuses.
  for (std::uint32_t i = 0; i < got; ++i) {
    const std::uint32_t slot = forward ? last - i : first + i;
    if (fresh_slots_[slot - first] == 0) continue;
    std::uint8_t* image = read_buffer_.data() + static_cast<std::size_t>(slot - first) * length;
    GetFreeRecord(slot, false)->LoadFromBuffer(image);
  }
}

TRecord* TDataFile::GetFreeRecord(std::uint32_t number, bool clear) {
  std::unique_ptr<TRecord> record;
  if (CachedRecordCount() >= cache_size_) {
    const bool transaction = owner_->TransactionLockHeld();
    record = TakeReusableRecord(!transaction);
    if (record == nullptr && transaction &&
        cache_size_ >= std::max<std::size_t>(record_cache_capacity_, 1) * kTransactionCacheGrowth &&
        owner_->WriteOutInTransaction() && FlushRecords()) {
      record = TakeReusableRecord(false);
    }
    if (record != nullptr && clear) record->Clear(false);
    // Everything is pinned or modified and may not be written now.
    if (!record) cache_size_ += std::max(kCacheGrowth, cache_size_ / 2);
  }
  if (!record) record = TakeRecord(record_pool_, record_slabs_, this, clear);
  record->SetRecordNumber(number);
  return record_cache_.Insert(std::move(record));
}

std::unique_ptr<TRecord> TDataFile::TakeReusableRecord(bool may_write) {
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
  if (TPendingRun* run = RunOfMarker(victim)) {
    // An image leaves instead; the caller gets a spare object.
    DropPending(*run, 1);
    return TakeRecord(record_pool_, record_slabs_, this, false);
  }
  std::unique_ptr<TRecord> record = record_cache_.Remove(victim);
  if (record == nullptr) RaiseTableError(KURA_FILECORRUPT);
  return record;
}

std::uint8_t* TDataFile::AppendHeldRecord() {
  CheckRecordLength();
  const std::uint16_t length = header_.RecordLength;
  const std::uint32_t number = header_.NextRecordNumber;
  const std::int64_t end = RecordOffset(header_.FieldCount, length, number) + length;
  if (number > kMaxRecordCount || end > kMaxDataFileSize) RaiseTableError(KURA_TABLEFULL);
  // A cached slot past the end would be a second image of the new record.
  if (record_cache_.Find(number) != nullptr || FindPending(number) != nullptr) {
    RaiseTableError(KURA_FILECORRUPT);
  }
  // The held images are one unbroken run that ends at the file's end.
  if (held_count_ != 0 && held_first_ + held_count_ != number) SettleHeldRecords();
  const std::size_t most = std::max<std::size_t>(
      std::min<std::size_t>(kMaxWriteBytes / length, kFillCacheGrowth * record_cache_capacity_), 1);
  // Written out; in a transaction handed to the cache, which writes out only
  // once grown as far as a transaction's cache may grow.
  if (held_count_ >= most) SettleHeldRecords();
  if (held_count_ == 0) {
    held_first_ = number;
    // Grown by a record at a time, so that only the new record's bytes are
    // cleared, never the whole buffer (one the journal gave back is whole).
    held_images_.clear();
    if (!owner_->TransactionLockHeld()) {
      held_images_.reserve(most * length);
    } else {
      // A transaction's commit hands the buffer to its journal, which
      // clears all of it for reuse: it is sized for about as many records
      // as the last write took, not for the most.
      const std::size_t wanted = std::size_t{std::max<std::uint32_t>(held_last_written_, 1)} * length;
      if (held_images_.capacity() > wanted + wanted / 4) std::vector<std::uint8_t>().swap(held_images_);
      held_images_.reserve(wanted);
    }
  }
  const std::size_t at = std::size_t{held_count_} * length;
  held_images_.resize(at + length);
  ++held_count_;
  ++cache_statistics_.CacheHits;
  header_.NextRecordNumber = number + 1;
  header_.HeaderModified = 1;
  return held_images_.data() + at;
}

void TDataFile::SettleHeldRecords() {
  if (held_count_ == 0) return;
  if (!owner_->TransactionLockHeld()) return WriteHeldRecords();
  // A transaction writes nothing before its commit: the held records
  // become cached records, modified, as if appended through the cache.
  std::vector<std::uint8_t> images;
  images.swap(held_images_);
  const std::uint32_t first = held_first_;
  const std::uint32_t count = held_count_;
  held_count_ = 0;
  const std::uint16_t length = header_.RecordLength;
  std::uint32_t done = 0;
  try {
    for (; done < count; ++done) {
      TRecord* record = GetFreeRecord(first + done, false);
      std::memcpy(record->GetBuffer(), images.data() + std::size_t{done} * length, length);
      record->SetModified(true);
    }
  } catch (...) {
    // The records not yet taken stay held, as they were.
    if (held_count_ == 0) {
      images.erase(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(std::size_t{done} * length));
      held_images_.swap(images);
      held_first_ = first + done;
      held_count_ = count - done;
    }
    throw;
  }
}

void TDataFile::WriteHeldRecords() {
  if (held_count_ == 0) return;
  const std::uint16_t length = header_.RecordLength;
  const std::size_t bytes = std::size_t{held_count_} * length;
  for (std::size_t at = 0; at < bytes; at += length) ScrambleRecord(held_images_.data() + at);
  try {
    // Outside a flush of the table, part of a change: the table journals it.
    TWriteOutScope journaled(*owner_);
    // The journal may keep the buffer instead of copying it.
    WriteBufferAt(RecordOffset(header_.FieldCount, length, held_first_), held_images_,
                  static_cast<std::int32_t>(bytes));
  } catch (...) {
    // Not written: the images stay held, as they were, as a cache's records
    // stay modified. (A buffer the journal took is the journal's to write.)
    if (held_images_.size() >= bytes) {
      for (std::size_t at = 0; at < bytes; at += length) UnscrambleRecord(held_images_.data() + at);
    } else {
      held_count_ = 0;
    }
    throw;
  }
  held_last_written_ = held_count_;
  held_count_ = 0;
  held_images_.clear();
  owner_->SetWritten(true);
  ++cache_statistics_.WriteRuns;
}

void TDataFile::TrimRecordCache() {
  std::size_t target = record_cache_capacity_;
  // One walk from the oldest chooses what goes; a run of pending images
  // gives up its oldest at its place.
  const auto evict = [&] {
    if (CachedRecordCount() <= target) return;
    std::size_t left = CachedRecordCount() - target;
    std::vector<TRecord*> chosen;
    std::vector<std::pair<TPendingRun*, std::uint32_t>> drops;
    for (TRecord* item = record_cache_.Recency().Oldest(); item != nullptr && left > 0;
         item = item->Newer()) {
      if (TPendingRun* run = RunOfMarker(item)) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(run->Remaining, left));
        drops.emplace_back(run, count);
        left -= count;
      } else if (item->Idle()) {
        chosen.push_back(item);
        --left;
      }
    }
    record_cache_.RemoveMany(chosen, [&](std::unique_ptr<TRecord> record) {
      record_pool_.Give(std::move(record));
    });
    for (const auto& [run, count] : drops) DropPending(*run, count);
  };
  evict();
  // During a transaction nothing may reach the disk: only clean records go.
  if (CachedRecordCount() > target && !owner_->TransactionLockHeld() && FlushRecords()) evict();
  const std::size_t kept = target;
  // A large transaction reuses record objects all over the slabs it grew,
  // so the few records kept would hold every slab: when the slabs are far
  // larger than the cache's size needs, every idle record goes, and the
  // slabs with them.
  const std::size_t needed = std::max<std::size_t>(kept, 1) * (header_.RecordLength + sizeof(TRecord));
  if (record_slabs_.Bytes() > std::max(kSlabBytesKept, 4 * needed)) {
    target = 0;
    evict();
    // Spare objects would hold their slabs too.
    record_pool_.Clear();
    for (auto& record : spare_records_) record.reset();
    spare_records_.clear();
  }
  cache_size_ = std::max(CachedRecordCount(), kept);
  record_slabs_.Trim();
  if (held_count_ == 0) std::vector<std::uint8_t>().swap(held_images_);
}

void TDataFile::ReleaseAllRecords() {
  for (auto& record : record_cache_.RemoveAll()) record_pool_.Give(std::move(record));
  held_count_ = 0;
  std::vector<std::uint8_t>().swap(held_images_);
  modified_numbers_.clear();
  modified_numbers_overflow_ = false;
  pending_runs_.clear();
  pending_count_ = 0;
  for (auto& record : spare_records_) record_pool_.Give(std::move(record));
  spare_records_.clear();
  record_slabs_.Trim();
}

void TDataFile::ForgetRecord(std::uint32_t number) {
  if (TRecord* record = FindCachedRecord(number)) {
    if (record->UseCount() == 0) record_pool_.Give(record_cache_.Remove(record));
    return;
  }
  if (TPendingRun* run = FindPending(number)) {
    run->Present[number - run->First] = 0;
    --run->Remaining;
    --pending_count_;
    RemoveRunIfEmpty(*run);
  }
}

void TDataFile::RestoreHeader(const TDataFileHeader& saved) {
  const std::uint32_t counter = header_.UpdateCounter;
  // Held images past the end the header gives again are no records.
  if (held_count_ != 0 && held_first_ + held_count_ > saved.NextRecordNumber) {
    held_count_ = saved.NextRecordNumber > held_first_ ? saved.NextRecordNumber - held_first_ : 0;
    held_images_.resize(std::size_t{held_count_} * header_.RecordLength);
  }
  header_ = saved;
  header_.UpdateCounter = counter;
  header_.HeaderModified = 1;
}

TDataFile::TPendingRun* TDataFile::FindPending(std::uint32_t number) {
  for (const auto& run : pending_runs_) {
    if (number >= run->First && number - run->First < run->Present.size() &&
        run->Present[number - run->First] != 0) {
      return run.get();
    }
  }
  return nullptr;
}

TDataFile::TPendingRun* TDataFile::RunOfMarker(const TRecord* marker) {
  if (marker == nullptr || marker->RecordNumber() != 0) return nullptr;
  for (const auto& run : pending_runs_) {
    if (run->Marker.get() == marker) return run.get();
  }
  RaiseTableError(KURA_FILECORRUPT);
}

TRecord* TDataFile::TakePending(TPendingRun& run, std::uint32_t number) {
  // Loaded whole below, so a spare needs no clearing first.
  std::unique_ptr<TRecord> record;
  if (!spare_records_.empty()) {
    record = std::move(spare_records_.back());
    spare_records_.pop_back();
    record->SetRecordLength(header_.RecordLength);
    record->ClearUses();
  } else {
    record = TakeRecord(record_pool_, record_slabs_, this, false);
  }
  record->SetRecordNumber(number);
  TRecord* taken = record_cache_.Insert(std::move(record));
  taken->LoadFromBuffer(run.Images.data() +
                        static_cast<std::size_t>(number - run.First) * header_.RecordLength);
  run.Present[number - run.First] = 0;
  --run.Remaining;
  --pending_count_;
  RemoveRunIfEmpty(run);
  return taken;
}

void TDataFile::DropPending(TPendingRun& run, std::uint32_t count) {
  const std::size_t slots = run.Present.size();
  std::size_t i = run.Passed;
  for (; i < slots && count > 0; ++i) {
    // A forward read took its slots from the highest down, so those are
    // the oldest; a backward read from the lowest up.
    const std::size_t at = run.Forward ? slots - 1 - i : i;
    if (run.Present[at] == 0) continue;
    run.Present[at] = 0;
    --run.Remaining;
    --pending_count_;
    --count;
  }
  run.Passed = static_cast<std::uint32_t>(i);
  // No more objects wait than images may still want them.
  while (spare_records_.size() > pending_count_) {
    record_pool_.Give(std::move(spare_records_.back()));
    spare_records_.pop_back();
  }
  RemoveRunIfEmpty(run);
}

void TDataFile::RemoveRunIfEmpty(TPendingRun& run) {
  if (run.Remaining != 0) return;
  record_cache_.UnlinkMarker(run.Marker.get());
  // The next read reuses the buffer (a read under way holds its own).
  if (read_buffer_.empty()) read_buffer_.swap(run.Images);
  std::erase_if(pending_runs_, [&](const auto& held) { return held.get() == &run; });
}

bool TDataFile::HasIdleRoom(std::size_t count, std::size_t search) const {
  std::size_t room = 0;
  for (const TRecord* item = record_cache_.Recency().Oldest();
       item != nullptr && room < count && search > 0; item = item->Newer(), --search) {
    if (item->RecordNumber() == 0) {
      for (const auto& run : pending_runs_) {
        if (run->Marker.get() == item) room += run->Remaining;
      }
    } else if (item->Idle()) {
      ++room;
    }
  }
  return room >= count;
}

void TDataFile::MaterialiseAllPending() {
  while (!pending_runs_.empty()) {
    TPendingRun& run = *pending_runs_.back();
    // Taking the last image removes the run.
    for (std::uint32_t i = 0, left = run.Remaining; left > 0; ++i) {
      if (run.Present[i] != 0) {
        --left;
        TakePending(run, run.First + i);
      }
    }
  }
}

void TDataFile::CollectModifiedRecords(std::vector<TRecord*>& modified) {
  modified.clear();
  // A list as long as a quarter of the cache costs as much as the walk.
  if (modified_numbers_overflow_ || modified_numbers_.size() * 4 >= record_cache_.Count()) {
    for (TRecord* item = record_cache_.Recency().Newest(); item != nullptr; item = item->Older()) {
      if (item->Modified()) modified.push_back(item);
    }
  } else {
    for (const std::uint32_t number : modified_numbers_) {
      TRecord* record = record_cache_.Find(number);
      if (record != nullptr && record->Modified()) modified.push_back(record);
    }
  }
  const auto by_number = [](const TRecord* a, const TRecord* b) {
    return a->RecordNumber() < b->RecordNumber();
  };
  // Records appended one after another come in order already: listed
  // lowest first, or walked newest first.
  if (!std::is_sorted(modified.begin(), modified.end(), by_number)) {
    if (std::is_sorted(modified.rbegin(), modified.rend(), by_number)) {
      std::reverse(modified.begin(), modified.end());
    } else {
      std::sort(modified.begin(), modified.end(), by_number);
    }
  }
  modified.erase(std::unique(modified.begin(), modified.end()), modified.end());
#if defined(KURA_CHECKS)
  // Test builds check that no modified record escaped the list.
  for (const TRecord* item = record_cache_.Recency().Newest(); item != nullptr;
       item = item->Older()) {
    if (!item->Modified()) continue;
    const auto place = std::lower_bound(modified.begin(), modified.end(), item, by_number);
    KURA_ASSERT(place != modified.end() && *place == item);
  }
#endif
}

bool TDataFile::FlushRecords() {
  const std::uint16_t length = header_.RecordLength;
  // A bulk fill's records lie before any the cache appended after them.
  const bool wrote_held = held_count_ != 0;
  WriteHeldRecords();
  CollectModifiedRecords(flush_list_);
  // What stays modified (pinned, or in the slots a read is filling) is kept
  // listed for the next write-back; a write that fails lists its records
  // again as it marks them modified.
  modified_numbers_.clear();
  modified_numbers_overflow_ = false;
  std::erase_if(flush_list_, [&](const TRecord* record) {
    const std::int64_t offset = RecordOffset(header_.FieldCount, length, record->RecordNumber());
    const bool kept = record->UseCount() != 0 ||
                      (offset >= read_region_start_ && offset < read_region_start_ + read_region_length_);
    if (kept) modified_numbers_.push_back(record->RecordNumber());
    return kept;
  });
  // After a large transaction the list gives its memory back.
  if (modified_numbers_.capacity() > 4 * std::max(kLeastModifiedNumbers, modified_numbers_.size())) {
    std::vector<std::uint32_t>(modified_numbers_).swap(modified_numbers_);
  }
  if (flush_list_.empty()) return wrote_held;
  // Outside a flush of the table, part of a change: the table journals it.
  TWriteOutScope journaled(*owner_);

  const std::size_t most = std::max<std::size_t>(kMaxWriteBytes / length, 1);
  std::size_t first = 0;
  try {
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
  } catch (...) {
    // The runs not reached stay modified and must stay listed.
    for (std::size_t i = first; i < flush_list_.size(); ++i) {
      if (flush_list_[i]->Modified()) NoteRecordModified(flush_list_[i]->RecordNumber());
    }
    throw;
  }
  return true;
}

void TDataFile::WriteRecordRun(std::size_t first, std::size_t count) {
  const std::uint16_t length = header_.RecordLength;
  // Filled by appending: a buffer the journal took is replaced by an empty
  // one, and growing it by resizing would first clear every byte.
  write_buffer_.clear();
  write_buffer_.reserve(count * length);
  for (std::size_t i = 0; i < count; ++i) flush_list_[first + i]->AppendToBuffer(write_buffer_);
  try {
    // A commit's journal may keep the buffer instead of copying it.
    WriteBufferAt(RecordOffset(header_.FieldCount, length, flush_list_[first]->RecordNumber()),
                  write_buffer_, static_cast<std::int32_t>(count * length));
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
  if (!GetRecord(cursor, number, record, {.Forward = true})) return false;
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

std::unique_ptr<TRecord> TDataFile::PopRecord() {
  return TakeRecord(record_pool_, record_slabs_, this, true);
}

void TDataFile::PushRecord(std::unique_ptr<TRecord>& record) {
  record_pool_.Give(std::move(record));
}

}  // namespace kura
