// The cursor's filter set: combining the bitmaps into the visible records
// and keeping their count.

#include "engine/storage/cursor/cursor_filter_set.h"

#include <algorithm>

namespace kura {

TCursorFilterSet::TCursorFilterSet() = default;

TCursorFilterSet::~TCursorFilterSet() = default;

TExpressionParser& TCursorFilterSet::ParserFor(TExpressionOwner owner) {
  // The owner counts only when the parser is made: later calls return the same parser, whatever
  // owner they pass.
  if (filter_parser_ == nullptr) filter_parser_ = std::make_unique<TExpressionParser>(owner);
  return *filter_parser_;
}

// With records 2, 5 and 7 visible, record 5 has one visible record before it and so is number 2.
// The bit of r itself is not tested: hidden record 6 would give 3, the number of record 7.
std::uint32_t TCursorFilterSet::VisibleNumberOf(std::uint32_t r) const {
  const auto before = visible_records_.CountBitsBefore(static_cast<std::int32_t>(r));
  return static_cast<std::uint32_t>(before) + 1;
}

void TCursorFilterSet::Insert(std::unique_ptr<TFilter> filter, bool after_other_filters) {
  // Filters whose AfterOtherFilters is 0 stay in front, in the order they were inserted. The
  // search reads the stored field while the branch below reads the argument, so the two must agree
  // for the grouping to hold.
  const auto after = std::find_if(filters_.begin(), filters_.end(), [](const auto& f) {
    return f->AfterOtherFilters != 0;
  });
  if (after_other_filters) filters_.push_back(std::move(filter));
  else filters_.insert(after, std::move(filter));
}

void TCursorFilterSet::Remove(const TFilter* handle, std::size_t slot) {
  // The handle only tells one filter from all; the slot picks the one, and must be below the
  // number of filters, which FindSlot returns for an unknown handle.
  if (handle == nullptr) filters_.clear();
  else filters_.erase(filters_.begin() + static_cast<std::ptrdiff_t>(slot));
}

std::vector<std::uint8_t> TCursorFilterSet::ActiveFlags() const {
  std::vector<std::uint8_t> flags;
  for (const auto& filter : filters_) flags.push_back(filter->Active);
  return flags;
}

void TCursorFilterSet::RestoreActiveFlags(const std::vector<std::uint8_t>& flags) {
  // Flags are matched by position, so the filters must stand in the order they had when
  // ActiveFlags was called.
  for (std::size_t i = 0; i < filters_.size() && i < flags.size(); ++i) {
    filters_[i]->Active = flags[i];
  }
  UpdateFiltering();
}

std::size_t TCursorFilterSet::FindSlot(const TFilter* handle) const {
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    if (filters_[i].get() == handle) return i;
  }
  return filters_.size();
}

void TCursorFilterSet::SetActive(TFilter* handle, bool active) {
  for (const auto& filter : filters_) {
    if (handle == nullptr || filter.get() == handle) filter->Active = active ? 1 : 0;
  }
  UpdateFiltering();
}

void TCursorFilterSet::UpdateFiltering() {
  filtering_ = std::any_of(filters_.begin(), filters_.end(),
                           [](const auto& filter) { return filter->Active != 0; });
}

void TCursorFilterSet::Clear() {
  filters_.clear();
  filtering_ = false;
  DropBitmaps();
}

void TCursorFilterSet::DropBitmaps() {
  visible_records_.SetSize(0);
  range_records_.SetSize(0);
  active_records_.SetSize(0);
}

void TCursorFilterSet::StartFilterRecords(TFilter& filter) const {
  TRecordsBitmap& records = *filter.Records;
  records.Assign(active_records_);
  // A range bitmap of size zero means no range, so it is skipped rather than combined.
  if (range_records_.RecordCount() != 0) records.AndWith(range_records_);
  // A filter that the index answers wholly starts without the earlier results; CombineVisible
  // still joins them in afterwards.
  if (filter.OptimizeLevel != kIndexLevelWholly && filter.AfterOtherFilters != 0) {
    for (const auto& before : filters_) {
      // Only filters in earlier slots narrow this one, so their Records must be built first, in
      // list order.
      if (before.get() == &filter) break;
      if (before->Active != 0) records.AndWith(*before->Records);
    }
  }
}

void TCursorFilterSet::CombineVisible() {
  visible_records_.Assign(active_records_);
  if (range_records_.RecordCount() != 0) visible_records_.AndWith(range_records_);
  for (const auto& filter : filters_) {
    if (filter->Active != 0) visible_records_.AndWith(*filter->Records);
  }
  // Counted also without filters and range: navigation numbers records by
  // these bits, so the count must be theirs.
  visible_count_ = static_cast<std::uint32_t>(visible_records_.CountBits());
}

void TCursorFilterSet::CombineVisibleRecord(std::int32_t n) {
  bool visible = active_records_.GetBit(n);
  if (range_records_.RecordCount() != 0) visible = visible && range_records_.GetBit(n);
  for (const auto& filter : filters_) {
    if (filter->Active != 0) visible = visible && filter->Records->GetBit(n);
  }
  // An unchanged bit leaves the count alone, so repeating the call for the same record does not
  // count it twice.
  if (visible == visible_records_.GetBit(n)) return;
  if (visible) {
    visible_records_.SetBit(n);
    ++visible_count_;
  } else {
    visible_records_.ClearBit(n);
    --visible_count_;
  }
}

void TCursorFilterSet::ClearDeletedRecord(std::int32_t n, bool range_active) {
  if (range_active) range_records_.ClearBit(n);
  active_records_.ClearBit(n);
  for (const auto& filter : filters_) {
    if (filter->Active != 0) filter->Records->ClearBit(n);
  }
  // The count is unsigned: at 0 a decrement would wrap to its largest value.
  if (visible_count_ > 0) --visible_count_;
}

}  // namespace kura
