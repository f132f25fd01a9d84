// The range of the active index a cursor is restricted to, kept as keys and
// as the logical record numbers of its first and last key, and the filter
// hooks that keep the visible records current as records change.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/record.h"

namespace kura {

void TDataCursor::SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                           const std::uint8_t* end, std::int32_t end_count) {
  if (UsesRecordOrder()) return;
  access_->SetRange(key_buffer, start, start_count, end, end_count);
}

void TDataCursor::ResetRange() {
  if (UsesRecordOrder()) return;
  access_->ResetRange();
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
  if (computing_range_ || filters_.Building()) return;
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
  // Each bound is the logical number of the first (last) key inside.
  for (const bool first : {true, false}) {
    TLeafWalk walk(&table_->IndexFile());
    (first ? range_start_ : range_end_) = DescendToRangeEnd(walk, first) ? walk.recno : 0;
  }
}

bool TDataCursor::DescendToRangeEnd(TLeafWalk& walk, bool first) {
  return DescendToBound(walk, first ? range_start_key_.get() : range_end_key_.get(), first);
}

bool TDataCursor::DescendToBound(TLeafWalk& walk, const std::uint8_t* key, bool first) {
  const std::uint16_t length = GetKeyLength();
  if (!DescendWith(walk, [&](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
        if (first) page.FindNearestCounting(index_position_, key, pos, running);
        else page.FindLowerCounting(index_position_, key, pos, running);
      })) {
    return false;
  }
  const auto outside = [&] {
    const int order = CompareKeys(walk.Key(), key, length);
    return first ? order < 0 : order > 0;
  };
  // Every key of the leaf lies outside: the nearest key of the neighbouring
  // leaf is the one to take.
  return !outside() || (StepEntry(walk, first) && !outside());
}

// Only the bits of the one record posted change, so when the visible
// records were worked out for every record but that one, only its own bit
// is worked out again: recounting the whole set after each record would
// make filling a table cost the square of its records.
bool TDataCursor::VisibleRecordsKnownBeside(std::uint32_t r) const {
  if (filters_.Building() || computing_range_ || !access_->WorksOutVisibleRecords()) return false;
  const std::int32_t size = filters_.Visible().RecordCount();
  return size == filters_.Active().RecordCount() && static_cast<std::int32_t>(r) <= size + 1 &&
         static_cast<std::int32_t>(table_->GetPhysicalRecordCount()) <= size + 1;
}

void TDataCursor::ComputeVisibleRecord(std::uint32_t r) {
  filters_.CombineVisibleRecord(static_cast<std::int32_t>(r));
}

void TDataCursor::RefreshAfterInsert(std::uint32_t r, const std::uint8_t* record) {
  ComputeRange();
  if (!Filtering()) return;
  const bool known = VisibleRecordsKnownBeside(r);
  FilterRecordChanged(r, record);
  if (known && filters_.Visible().RecordCount() == filters_.Active().RecordCount()) {
    ComputeVisibleRecord(r);
  } else {
    ComputeVisibleRecords();
  }
}

void TDataCursor::RefreshAfterDelete(std::uint32_t r) {
  ComputeRange();
  if (!Filtering()) return;
  const bool known = VisibleRecordsKnownBeside(r) &&
                     static_cast<std::int32_t>(r) <= filters_.Visible().RecordCount();
  const std::uint32_t count = filters_.VisibleCount();
  FilterRecordDeleted(r);
  if (known) {
    // The deleted record's bits are all clear now.
    filters_.SetVisibleCount(count);
    ComputeVisibleRecord(r);
  } else {
    ComputeVisibleRecords();
  }
}

}  // namespace kura
