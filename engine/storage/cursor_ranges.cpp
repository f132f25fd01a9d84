// The range of the active index a cursor is restricted to, kept as keys and
// as the logical record numbers of its first and last key, and the
// visible-records bitmap of record order.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/storage/cursor_walk.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/first_error.h"
#include "engine/storage/record.h"

namespace kura {

void TDataCursor::SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                           const std::uint8_t* end, std::int32_t end_count) {
  if (UsesRecordOrder()) return;
  SyncBeforeRead();
  TFirstError first;
  first.Run([&] {
    const TIndexDescriptor index = table_->GetIndexDescriptor(active_index_);
    // A unique index given its whole key takes it as it is; otherwise the
    // leading fields are padded so that both ends take in every key that
    // shares them.
    const auto used_whole = [&](std::int32_t count) {
      return index.Unique != 0 && (count <= 0 || count >= index.KeyFieldCount);
    };
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    if (start != nullptr) {
      MakeSourceKey(key_buffer, start, key.data());
      if (!used_whole(start_count)) PadSearchKey(key.data(), start_count, 0, false);
    } else {
      key.fill(0x00);
    }
    StoreRangeStartKey(key.data());
    if (end != nullptr) {
      MakeSourceKey(key_buffer, end, key.data());
      if (!used_whole(end_count)) PadSearchKey(key.data(), end_count, 0, true);
    } else {
      key.fill(0xFF);
    }
    StoreRangeEndKey(key.data());
    MarkRangeActive();
    RefreshRange();
    Resynchronise();
  });
  first.Run([&] { EndRead(); });
  first.Rethrow();
}

void TDataCursor::ResetRange() {
  if (UsesRecordOrder()) return;
  SyncBeforeRead();
  TFirstError first;
  first.Run([&] {
    ClearRange();
    RefreshRange();
    Resynchronise();
  });
  first.Run([&] { EndRead(); });
  first.Rethrow();
}

void TDataCursor::StoreRangeStartKey(const std::uint8_t* key) {
  if (UsesRecordOrder()) return;
  std::memset(range_start_key_.get(), 0, kCursorKeyBufferSize);
  std::memcpy(range_start_key_.get(), key, GetKeyLength());
}

void TDataCursor::StoreRangeEndKey(const std::uint8_t* key) {
  if (UsesRecordOrder()) return;
  std::memset(range_end_key_.get(), 0, kCursorKeyBufferSize);
  std::memcpy(range_end_key_.get(), key, GetKeyLength());
}

void TDataCursor::MarkRangeActive() {
  if (!UsesRecordOrder()) range_active_ = true;
}

bool TDataCursor::RangeKeyBelowStart(const std::uint8_t* key) {
  return CompareKeys(key, range_start_key_.get(), GetKeyLength()) < 0;
}

bool TDataCursor::RangeKeyAboveEnd(const std::uint8_t* key) {
  return CompareKeys(key, range_end_key_.get(), GetKeyLength()) > 0;
}

void TDataCursor::ComputeRange() {
  if (computing_range_) return;
  computing_range_ = true;
  TFirstError first;
  first.Run([&] { RunRestarting([&] { ComputeRangePass(); }); });
  computing_range_ = false;
  first.Rethrow();
}

void TDataCursor::ComputeRangePass() {
  if (UsesRecordOrder() || !range_active_) {
    range_start_ = 1;
    range_end_ = GetActiveRecordCount();
    return;
  }
  const std::uint16_t length = GetKeyLength();
  const std::uint8_t* start_key = range_start_key_.get();
  const std::uint8_t* end_key = range_end_key_.get();
  if (CompareKeys(start_key, end_key, length) > 0) {
    range_start_ = range_end_ = 0;
    return;
  }
  std::uint32_t start = 0;
  {
    TLeafWalk walk(&table_->IndexFile());
    const bool rooted = DescendWith(walk, [&](const TPage& page, std::uint32_t& pos,
                                              std::uint32_t& running) {
      page.FindNearestCounting(*this, start_key, pos, running);
    });
    if (rooted) {
      start = walk.recno;
      // Every key of the leaf lies below the start: the first key of the
      // next leaf is the first one inside.
      if (RangeKeyBelowStart(walk.Key())) {
        start = StepEntry(walk, true) && !RangeKeyBelowStart(walk.Key()) ? walk.recno : 0;
      }
    }
  }
  std::uint32_t end = 0;
  {
    TLeafWalk walk(&table_->IndexFile());
    const bool rooted = DescendWith(walk, [&](const TPage& page, std::uint32_t& pos,
                                              std::uint32_t& running) {
      page.FindLowerCounting(*this, end_key, pos, running);
    });
    if (rooted) {
      end = walk.recno;
      if (RangeKeyAboveEnd(walk.Key())) {
        end = StepEntry(walk, false) && !RangeKeyAboveEnd(walk.Key()) ? walk.recno : 0;
      }
    }
  }
  range_start_ = start;
  range_end_ = end;
}

void TDataCursor::RefreshAfterInsert(std::uint32_t r, const std::uint8_t* record) {
  ComputeRange();
  if (!Filtering()) return;
  const std::int32_t known = visible_records_.RecordCount();
  if (known < static_cast<std::int32_t>(r)) {
    // Bits left from an earlier, larger size are not this table's.
    visible_records_.SetSize(static_cast<std::int32_t>(r));
    for (std::int32_t n = known + 1; n <= static_cast<std::int32_t>(r); ++n) {
      visible_records_.ClearBit(n);
    }
  }
  if (record[kRecordDeletedOffset] == 0) visible_records_.SetBit(static_cast<std::int32_t>(r));
  visible_count_ = static_cast<std::uint32_t>(visible_records_.CountBits());
}

void TDataCursor::RefreshAfterDelete(std::uint32_t r) {
  ComputeRange();
  if (!Filtering()) return;
  if (static_cast<std::int32_t>(r) <= visible_records_.RecordCount()) {
    visible_records_.ClearBit(static_cast<std::int32_t>(r));
  }
  visible_count_ = static_cast<std::uint32_t>(visible_records_.CountBits());
}

void TDataCursor::RebuildRecordOrderBitmap() {
  if (rebuilding_bitmap_) return;
  rebuilding_bitmap_ = true;
  TFirstError first;
  first.Run([&] {
    const std::uint32_t count = table_->GetPhysicalRecordCount();
    visible_records_.SetSize(static_cast<std::int32_t>(count));
    visible_records_.ClearAll();
    for (std::uint32_t r = 1; r <= count; ++r) {
      TRecord* record = nullptr;
      // Read without asking the cursor: this runs while the cursor takes in
      // a change, under the lock that detected it.
      table_->GetRecord(nullptr, r, record, true, false, true);
      const bool live = !record->IsDeleted();
      table_->ReleaseRecord(record);
      if (live) visible_records_.SetBit(static_cast<std::int32_t>(r));
    }
    visible_count_ = static_cast<std::uint32_t>(visible_records_.CountBits());
  });
  rebuilding_bitmap_ = false;
  first.Rethrow();
}

}  // namespace kura
