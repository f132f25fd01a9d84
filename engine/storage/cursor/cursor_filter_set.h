// The filter set a cursor owns: its filters, the record bitmaps that say
// which records pass the index range, the stored records and each filter,
// and the visible records they combine into with their count. The cursor
// builds the bitmaps from the table; the combining and counting are here.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/expression_parser.h"
#include "engine/foundation/records_bitmap.h"
#include "engine/storage/cursor/filter.h"

namespace kura {

class TCursorFilterSet {
 public:
  using TFilterList = std::vector<std::unique_ptr<TFilter>>;

  TCursorFilterSet();
  TCursorFilterSet(const TCursorFilterSet&) = delete;
  TCursorFilterSet& operator=(const TCursorFilterSet&) = delete;
  ~TCursorFilterSet();

  // Whether a filter is active (the cursor also filters in record order).
  bool AnyActive() const { return filtering_; }
  TFilterList& Filters() { return filters_; }
  const TFilterList& Filters() const { return filters_; }
  TRecordsBitmap& Visible() { return visible_records_; }
  const TRecordsBitmap& Visible() const { return visible_records_; }
  std::uint32_t VisibleCount() const { return visible_count_; }
  void SetVisibleCount(std::uint32_t n) { visible_count_ = n; }
  // The records inside the index range (empty: no range).
  TRecordsBitmap& Range() { return range_records_; }
  const TRecordsBitmap& Range() const { return range_records_; }
  // The stored, undeleted records.
  TRecordsBitmap& Active() { return active_records_; }
  const TRecordsBitmap& Active() const { return active_records_; }
  // Set while the bitmaps are being built, so that no build starts again.
  bool& Building() { return building_filters_; }
  bool Building() const { return building_filters_; }
  // The parser of filter texts, made on the first text.
  const TExpressionParser* Parser() const { return filter_parser_.get(); }
  TExpressionParser& ParserFor(TExpressionOwner owner);

  // The number of record r among the visible records, counted from 1.
  std::uint32_t VisibleNumberOf(std::uint32_t r) const;

  // The filter placed after the filters that come before the others, or
  // last when it comes after them.
  void Insert(std::unique_ptr<TFilter> filter, bool after_other_filters);
  // The filter in `slot` (nullptr: every filter) removed.
  void Remove(const TFilter* handle, std::size_t slot);
  // The active flags of the filters, and their return after a failed change.
  std::vector<std::uint8_t> ActiveFlags() const;
  void RestoreActiveFlags(const std::vector<std::uint8_t>& flags);
  // The slot of `handle`, or the number of filters when it is none of them.
  std::size_t FindSlot(const TFilter* handle) const;
  // The one filter (nullptr: every filter) switched, and the filtering state
  // with it.
  void SetActive(TFilter* handle, bool active);
  void UpdateFiltering();
  // Every filter and bitmap gone.
  void Clear();
  void DropBitmaps();
  // The filter's candidates: the stored records inside the range, and for a
  // filter after the others what the active filters before it let pass.
  void StartFilterRecords(TFilter& filter) const;
  // The visible records from the stored records, the range and the active
  // filters, counted.
  void CombineVisible();
  // The visible bit and count of record n whose bits alone have changed.
  void CombineVisibleRecord(std::int32_t n);
  // Record n deleted: its bits clear (the range's only with a range).
  void ClearDeletedRecord(std::int32_t n, bool range_active);

 private:
  bool filtering_ = false;
  TRecordsBitmap visible_records_;
  std::uint32_t visible_count_ = 0;
  std::unique_ptr<TExpressionParser> filter_parser_;
  TFilterList filters_;
  TRecordsBitmap range_records_;
  TRecordsBitmap active_records_;
  bool building_filters_ = false;
};

}  // namespace kura
