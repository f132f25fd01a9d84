// The memory side of a query result's cursor (cursor_access_memory.h).

#include "engine/storage/cursor/cursor_access_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/record_id.h"
#include "engine/foundation/record_layout.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/record.h"
#include "engine/storage/table/data_table.h"

namespace kura {

// Keeps the rows of a query result in one block of memory while they fit a budget, and otherwise
// passes calls on to the table side it wraps. TDataCursor::EmptyForResult puts this object in
// front of the cursor's access and calls Hold, after which appends collect rows and navigation
// works on the row count and the cursor's position. A call that needs the real table goes through
// WriteToTable first, which appends the rows in order and clears holding_. From then on the table
// side answers, until the next Hold. Position and record buffer belong to the cursor and are
// shared by both sides.
TMemoryResultAccess::TMemoryResultAccess(TDataCursor& cursor, std::unique_ptr<TCursorAccess> table_side)
    : c_(cursor), table_(std::move(table_side)) {}

// Starts a new result and expects an empty table, which EmptyForResult sees to. The row size is
// fixed here for the whole result, since the offset of a row is worked out from it.
void TMemoryResultAccess::Hold(std::size_t budget) {
  holding_ = true;
  budget_ = budget;
  row_size_ = c_.record_buffer_size_;
  count_ = 0;
  rows_.clear();
  // Appends in memory continue from this ID, so the rows get the numbers that the table would have
  // given them.
  last_record_id_ = c_.table_->DataFile().GetLastRecordID();
  // Where EmptyTable leaves the cursor.
  c_.position_ = {};
  c_.position_.AtBeginning = true;
}

// Moves the kept rows into the table and leaves the cursor on the same record with the same buffer
// contents. Calling it when nothing is held does nothing, so other methods call it
// unconditionally. If an append fails, the exception goes on to the caller, whose own table call
// is then not reached.
void TMemoryResultAccess::WriteToTable() {
  if (!holding_) return;
  // From here on every call goes to the table, also those the appends make.
  holding_ = false;
  // The appends may move the cursor and overwrite its record buffer, so both are saved here and
  // put back on success and on failure. The saved position still fits afterwards because the rows
  // go into an emptied table in their kept order.
  const TCursorPosition kept = c_.position_;
  std::vector<std::uint8_t> image(c_.CurrentRecord(), c_.CurrentRecord() + c_.record_buffer_size_);
  std::vector<std::uint8_t> rows = std::move(rows_);
  rows_.clear();
  const std::uint32_t count = count_;
  count_ = 0;
  // Where an emptied table leaves the cursor: the appends start from there,
  // as they would have.
  c_.position_ = {};
  c_.position_.AtBeginning = true;
  std::vector<std::uint8_t> record(row_size_);
  try {
    for (std::uint32_t n = 1; n <= count; ++n) {
      // Row n starts at (n - 1) * row_size_, so with rows of 100 bytes the third is at offset 200.
      // The append gets a scratch copy because it takes a writable buffer, and the rows must stay
      // unchanged for the catch block to take back.
      std::memcpy(record.data(), rows.data() + std::size_t{n - 1} * row_size_, row_size_);
      table_->AppendRecord(record.data(), false);
    }
  } catch (...) {
    // A table that could not take them all (a full disk) is emptied again
    // and the records stay here whole: the work that needed the table
    // fails, the result does not lose rows. Should the emptying fail too,
    // the next result empties the table before it starts.
    DropFailure([&] { table_->EmptyTable(); });
    // The ID counter, row size and budget were not touched, so with these members back appends can
    // continue in memory as before.
    rows_ = std::move(rows);
    count_ = count;
    holding_ = true;
    c_.position_ = kept;
    std::memcpy(c_.current_record_->GetBuffer(), image.data(), image.size());
    throw;
  }
  c_.position_ = kept;
  std::memcpy(c_.current_record_->GetBuffer(), image.data(), image.size());
}

// ---- Lifecycle ----

void TMemoryResultAccess::Close(TFirstError& first) {
  // Rows still held are dropped here, not written to the table.
  holding_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  count_ = 0;
  table_->Close(first);
}

// The clone is made by the table side, which knows nothing of rows in memory, so they have to be
// in the table first.
std::unique_ptr<TDataCursor> TMemoryResultAccess::Clone() {
  WriteToTable();
  return table_->Clone();
}

void TMemoryResultAccess::Refresh() {
  // Nobody else changes an exclusive table: the kept records are as they are.
  if (!holding_) table_->Refresh();
}

void TMemoryResultAccess::SuppressAutoInc(bool flag) {
  WriteToTable();
  table_->SuppressAutoInc(flag);
}

// ---- Position and reading ----

std::uint32_t TMemoryResultAccess::GetRecordNumber() const {
  return holding_ ? c_.position_.RecordNumber : table_->GetRecordNumber();
}

std::uint32_t TMemoryResultAccess::GetPhysicalRecordNumber() const {
  return holding_ ? c_.position_.PhysicalRecordNo : table_->GetPhysicalRecordNumber();
}

std::uint32_t TMemoryResultAccess::GetRecordCount() const {
  // While rows are held there is no filter or range to narrow the count, because setting one
  // writes the rows out first.
  return holding_ ? count_ : table_->GetRecordCount();
}

// The record number and the physical number are the same here, as the rows stand in record order
// without gaps.
void TMemoryResultAccess::SeekFirst() {
  if (count_ == 0) return c_.ClearPosition();
  c_.position_.AtBeginning = c_.position_.AtEnd = false;
  c_.position_.PhysicalRecordNo = 1;
  c_.position_.RecordNumber = 1;
}

void TMemoryResultAccess::SeekLast() {
  if (count_ == 0) return c_.ClearPosition();
  c_.position_.AtBeginning = c_.position_.AtEnd = false;
  c_.position_.PhysicalRecordNo = count_;
  c_.position_.RecordNumber = count_;
}

// Moves n records forward or backward, stopping at the first or last one. With 5 rows and the
// cursor on record 3, a move by 4 passes two records, stops on 5 and sets AtEnd. A move by -2
// lands on record 1 with no flag set, while -3 stops on record 1 with AtBeginning set.
void TMemoryResultAccess::MoveBy(std::int32_t n) {
  if (n == 0) return;
  if (count_ == 0) return c_.ClearPosition();
  // The record bitmap's FindNext and FindPrior over records 1 to count_,
  // every one of them set: a step that runs out stops on the last (first)
  // record, counting the records it passed.
  TCursorPosition& position = c_.position_;
  const std::int64_t r = static_cast<std::int32_t>(position.PhysicalRecordNo);
  std::int64_t number = static_cast<std::int32_t>(position.RecordNumber);
  const std::int64_t count = count_;
  const bool forward = n > 0;
  // Worked out in 64 bits because the lowest 32-bit value has no positive counterpart, and start +
  // steps could overflow as well.
  const std::int64_t steps = forward ? std::int64_t{n} : -std::int64_t{n};
  bool reached = false;
  std::int64_t to = r;
  if (forward) {
    // A position of 0, as Hold leaves it, starts at record 1. On the last record start is already
    // past count, so the cursor stays there and only AtEnd is set.
    const std::int64_t start = std::max<std::int64_t>(r, 0) + 1;
    if (start <= count) {
      if (start + steps - 1 <= count) {
        to = start + steps - 1;
        number += steps;
        reached = true;
      } else {
        number += count - start + 1;
        to = count;
      }
    }
  } else {
    // A position beyond the last row is first brought back to count + 1, so the first step
    // backward lands on the last row.
    const std::int64_t start = std::min<std::int64_t>(r, count + 1) - 1;
    if (start >= 1) {
      if (start - steps + 1 >= 1) {
        to = start - steps + 1;
        number -= steps;
        reached = true;
      } else {
        number -= start;
        to = 1;
      }
    }
  }
  position.PhysicalRecordNo = static_cast<std::uint32_t>(to);
  position.RecordNumber = static_cast<std::uint32_t>(number);
  position.AtBeginning = !reached && !forward;
  position.AtEnd = !reached && forward;
}

// Numbers out of range still land on a row: 0 gives record 1 with AtBeginning set, and 8 of 5 rows
// gives record 5 with AtEnd set. SetToRecNo tells these cases from a hit by the flags.
void TMemoryResultAccess::SeekRecordNumber(std::uint32_t n) {
  if (count_ == 0) return c_.ClearPosition();
  if (n == 0) {
    SeekFirst();
    c_.position_.AtBeginning = true;
    return;
  }
  c_.position_.AtBeginning = c_.position_.AtEnd = false;
  if (n > count_) {
    c_.position_.AtEnd = true;
    n = count_;
  }
  c_.position_.PhysicalRecordNo = n;
  c_.position_.RecordNumber = n;
}

// Fills the cursor's record buffer from the row at the current position. It returns false when
// there is no such row, and the buffer then stays cleared.
bool TMemoryResultAccess::ReadCurrentRecord() {
  TRecord& current = *c_.current_record_;
  // The length is set before the buffer pointer is fetched, as a change of length may replace the
  // buffer.
  if (current.RecordLength() != c_.record_buffer_size_) current.SetRecordLength(c_.record_buffer_size_);
  std::uint8_t* image = current.GetBuffer();
  c_.ClearRecordBuffer(image);
  const std::uint32_t p = count_ == 0 ? 0 : c_.position_.PhysicalRecordNo;
  if (p == 0 || p > count_) return false;
  // The smallest of the three sizes keeps the copy inside both the row and the buffer. Any bytes
  // beyond it stay as ClearRecordBuffer left them.
  const std::size_t length =
      std::min<std::size_t>({c_.record_buffer_size_, c_.table_->GetRecordLength(), row_size_});
  std::memcpy(image, Row(p), length);
  // The header as the table's record has it: no flags, the record number
  // as link, and the ID the append gave (kept in the row).
  if (length >= kRecordHeaderSize) {
    image[0] = 0;
    PutU32(image + kRecordLinkOffset, p);
  }
  // Calculated last, because the fields are worked out from the record just copied.
  if (c_.has_calculated_fields_) c_.CalculateFields(image);
  return true;
}

// Steps one record in the given direction and reads it, or reports the end of the data there. The
// position is held by reference, so the tests after the move see the new flags.
std::uint16_t TMemoryResultAccess::ReadNeighbour(bool forward, std::uint8_t* buffer) {
  const TCursorPosition& position = c_.position_;
  // A cursor flagged at the beginning already stands on record 1 after SetToBegin, so a plain step
  // would skip to record 2. Seeking instead makes the next read return record 1, and likewise a
  // prior read after the end returns the last record.
  if (forward ? position.AtBeginning : position.AtEnd) {
    if (forward) SeekFirst();
    else SeekLast();
  } else {
    MoveBy(forward ? 1 : -1);
  }
  if (forward ? position.AtEnd : position.AtBeginning) {
    return c_.EndOfDataResult(forward ? KURA_EOF : KURA_BOF, buffer);
  }
  if (!ReadCurrentRecord()) return c_.EndOfDataResult(forward ? KURA_EOF : KURA_BOF, buffer);
  if (buffer != nullptr) c_.CopyCurrentRecord(buffer);
  return 0;
}

std::uint16_t TMemoryResultAccess::EndOfData(std::uint8_t* buffer) const {
  const TCursorPosition& position = c_.position_;
  // Both flags together mean that there is no current record, so this test must come before the
  // two single ones.
  if (position.AtBeginning && position.AtEnd) return c_.EndOfDataResult(KURA_NOCURRREC, buffer);
  if (position.AtBeginning) return c_.EndOfDataResult(KURA_BOF, buffer);
  if (position.AtEnd) return c_.EndOfDataResult(KURA_EOF, buffer);
  return 0;
}

void TMemoryResultAccess::SetToBegin() {
  if (!holding_) return table_->SetToBegin();
  SeekFirst();
  // Stepping back from record 1 leaves the cursor there and sets AtBeginning. The buffer therefore
  // holds the first record, and the next GetNextRecord returns that same record.
  MoveBy(-1);
  ReadCurrentRecord();
}

void TMemoryResultAccess::SetToEnd() {
  if (!holding_) return table_->SetToEnd();
  SeekLast();
  MoveBy(1);
  ReadCurrentRecord();
}

bool TMemoryResultAccess::SetToRecNo(std::uint32_t n) {
  if (!holding_) return table_->SetToRecNo(n);
  SeekRecordNumber(n);
  ReadCurrentRecord();
  return c_.GetRecordNumber() == n && !c_.position_.AtBeginning && !c_.position_.AtEnd;
}

std::uint16_t TMemoryResultAccess::GetNextRecord(std::uint8_t* buffer) {
  if (!holding_) return table_->GetNextRecord(buffer);
  return ReadNeighbour(true, buffer);
}

std::uint16_t TMemoryResultAccess::GetPriorRecord(std::uint8_t* buffer) {
  if (!holding_) return table_->GetPriorRecord(buffer);
  return ReadNeighbour(false, buffer);
}

std::uint16_t TMemoryResultAccess::GetCurRecord(std::uint8_t* buffer, bool lock) {
  // A record lock is asked for an edit, which the table does.
  if (lock) WriteToTable();
  if (!holding_) return table_->GetCurRecord(buffer, lock);
  if (const std::uint16_t end = EndOfData(buffer); end != 0) return end;
  if (!ReadCurrentRecord()) return c_.EndOfDataResult(KURA_NOCURRREC, buffer);
  if (buffer != nullptr) c_.CopyCurrentRecord(buffer);
  return 0;
}

std::uint16_t TMemoryResultAccess::CloneCurRecord(std::uint8_t* buffer) {
  WriteToTable();
  return table_->CloneCurRecord(buffer);
}

// Reads records after the current one into consecutive slots of the cursor's record buffer size.
// On return count is the number of records read: asked for 10 with 4 left, the fifth read meets
// the end, count becomes 4 and the result is KURA_EOF.
std::uint16_t TMemoryResultAccess::ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) {
  if (!holding_) return table_->ReadRecordBlock(count, block);
  for (std::uint32_t i = 1; i <= count; ++i) {
    std::uint8_t* slot = block + std::size_t{i - 1} * c_.record_buffer_size_;
    if (ReadNeighbour(true, slot) == KURA_EOF) {
      count = i - 1;
      return KURA_EOF;
    }
  }
  return 0;
}

void TMemoryResultAccess::ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) {
  WriteToTable();
  table_->ScanRecords(visit);
}

// ---- Keys, ranges and bookmarks ----

bool TMemoryResultAccess::FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
                                  bool nearest, std::uint8_t partial_length, std::uint8_t* record) {
  WriteToTable();
  return table_->FindKey(key_buffer, source, field_count, nearest, partial_length, record);
}

void TMemoryResultAccess::SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                                   const std::uint8_t* end, std::int32_t end_count) {
  WriteToTable();
  table_->SetRange(key_buffer, start, start_count, end, end_count);
}

void TMemoryResultAccess::ResetRange() {
  WriteToTable();
  table_->ResetRange();
}

bool TMemoryResultAccess::SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) {
  if (!holding_) return table_->SetToBookmark(bookmark, keep_flags, lock_held);
  // A bookmark in record order is the physical record number; a record
  // beyond the last is found as the last one.
  const auto n = static_cast<std::int32_t>(GetU32(bookmark));
  if (n != 0) {
    TCursorPosition& position = c_.position_;
    position.AtBeginning = position.AtEnd = false;
    // A negative number goes to record 1. With no rows the minimum is 0, which the next test turns
    // into a cleared position.
    position.PhysicalRecordNo = n < 0 ? 1 : std::min(static_cast<std::uint32_t>(n), count_);
    if (count_ == 0 || position.PhysicalRecordNo == 0) {
      c_.ClearPosition();
    } else {
      position.RecordNumber = position.PhysicalRecordNo;
    }
  }
  ReadCurrentRecord();
  if (keep_flags) return true;
  const auto here = static_cast<std::int32_t>(c_.position_.PhysicalRecordNo);
  // Bookmark 9 among 5 rows lands on record 5, so the answer is false although a record was read.
  // With keep_flags the result is true wherever the cursor landed.
  return here == n;
}

std::uint16_t TMemoryResultAccess::SetToCursor(TDataCursor& other) {
  WriteToTable();
  return table_->SetToCursor(other);
}

// ---- Editing ----

void TMemoryResultAccess::AppendRecord(std::uint8_t* buffer, bool reposition) {
  // The budget is tested with the new row counted in. With rows of 200 bytes and a budget of 1000,
  // the fifth row still fits, while the sixth would need 1200, so the five are written out and the
  // sixth goes straight to the table.
  if (holding_ && (reposition || c_.suppress_auto_inc_ ||
                   std::size_t{count_ + 1u} * row_size_ > budget_)) {
    WriteToTable();
  }
  if (!holding_) return table_->AppendRecord(buffer, reposition);
  // The ID the table's counter would give, as the append sets it in the
  // caller's buffer.
  const std::uint32_t id = NextRecordID(last_record_id_);
  // Checked before anything is stored, so a refused append leaves the rows, the count and the last
  // ID as they were.
  if (!IsStorableRecordID(id)) c_.RaiseCursorError(KURA_FLDLIMIT);
  TDataCursor::SetRecordId(buffer, id);
  // Grown by doubling, but never past the budget, which the records cannot
  // outgrow here.
  if (rows_.capacity() < rows_.size() + row_size_) {
    // For rows of 200 bytes and a budget of 1000 the requested sizes are 200, 400, 800 and then
    // 1000 instead of 1600.
    rows_.reserve(std::min(std::max(rows_.capacity() * 2, rows_.size() + row_size_), budget_));
  }
  rows_.insert(rows_.end(), buffer, buffer + row_size_);
  // The ID and the count advance only once the row is stored, so a failed allocation above leaves
  // them matching the rows.
  last_record_id_ = id;
  ++count_;
}

// WriteToTable restores the position and the record buffer, so the table side edits the record the
// caller was on.
void TMemoryResultAccess::ModifyRecord(std::uint8_t* buffer, TModifyOptions options) {
  WriteToTable();
  table_->ModifyRecord(buffer, options);
}

void TMemoryResultAccess::DeleteRecord(std::uint8_t* buffer, bool reposition) {
  WriteToTable();
  table_->DeleteRecord(buffer, reposition);
}

void TMemoryResultAccess::LockRecord(std::uint32_t n) {
  WriteToTable();
  table_->LockRecord(n);
}

void TMemoryResultAccess::UnlockingRecord(std::uint32_t n, bool no_request) {
  WriteToTable();
  table_->UnlockingRecord(n, no_request);
}

void TMemoryResultAccess::CancelRecord() {
  WriteToTable();
  table_->CancelRecord();
}

// ---- BLOBs ----

std::uint16_t TMemoryResultAccess::OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                                            TBlobOpenOptions options, std::uint32_t& size, bool no_request) {
  // EmptyForResult does not keep a result in memory when its table has BLOB fields.
  WriteToTable();
  return table_->OpenBlob(field, record, open_mode, options, size, no_request);
}

void TMemoryResultAccess::SavingBlobs(std::uint32_t count) {
  WriteToTable();
  table_->SavingBlobs(count);
}

// ---- Filters: worked out on the table's records ----

void TMemoryResultAccess::FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t owns,
                                      bool estimate_counts, bool cost_checks) {
  // Bringing the rows over first means the filter is evaluated on the complete result. If that
  // write fails, the table side has not yet been given the filter.
  WriteToTable();
  table_->FilterAdded(filter, tree, owns, estimate_counts, cost_checks);
}

void TMemoryResultAccess::ChangeFilters(const std::function<void()>& step) {
  WriteToTable();
  table_->ChangeFilters(step);
}

void TMemoryResultAccess::FilterActivated(TFilter* handle) {
  WriteToTable();
  table_->FilterActivated(handle);
}

void TMemoryResultAccess::FilterDeactivated(TFilter* handle) {
  WriteToTable();
  table_->FilterDeactivated(handle);
}

void TMemoryResultAccess::FilterDropping(TFilter* handle) {
  WriteToTable();
  table_->FilterDropping(handle);
}

void TMemoryResultAccess::FilterExpressionReplaced(TFilter& handle, TExpToken* tree) {
  WriteToTable();
  table_->FilterExpressionReplaced(handle, tree);
}

void TMemoryResultAccess::AfterFailedActivation() {
  WriteToTable();
  table_->AfterFailedActivation();
}

void TMemoryResultAccess::DropUnusedBitmaps() {
  WriteToTable();
  table_->DropUnusedBitmaps();
}

void TMemoryResultAccess::ComputeFilterRecords(TFilter& filter) {
  WriteToTable();
  table_->ComputeFilterRecords(filter);
}

void TMemoryResultAccess::RebuildFilters() {
  WriteToTable();
  table_->RebuildFilters();
}

void TMemoryResultAccess::ComputeVisibleRecords() {
  WriteToTable();
  table_->ComputeVisibleRecords();
}

void TMemoryResultAccess::FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) {
  WriteToTable();
  table_->FilterRecordChanged(r, record);
}

void TMemoryResultAccess::FilterRecordDeleted(std::uint32_t r) {
  WriteToTable();
  table_->FilterRecordDeleted(r);
}

// ---- Indexes and table operations: on the table's files ----

void TMemoryResultAccess::AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) {
  WriteToTable();
  table_->AddPrimaryIndex(descriptor, progress_wanted);
}

void TMemoryResultAccess::AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) {
  WriteToTable();
  table_->AddSecondaryIndex(descriptor, progress_wanted);
}

void TMemoryResultAccess::DeleteIndex(std::uint8_t slot, std::string_view name, bool remove) {
  WriteToTable();
  table_->DeleteIndex(slot, name, remove);
}

void TMemoryResultAccess::SetIndexName(std::string_view name) {
  WriteToTable();
  table_->SetIndexName(name);
}

void TMemoryResultAccess::BackupIndexFile() {
  WriteToTable();
  table_->BackupIndexFile();
}

void TMemoryResultAccess::RestoreIndexFile(TIndexRestoreOptions options) {
  WriteToTable();
  table_->RestoreIndexFile(options);
}

void TMemoryResultAccess::EmptyTable() {
  // The kept records go with the table's own.
  holding_ = false;
  rows_.clear();
  count_ = 0;
  table_->EmptyTable();
}

void TMemoryResultAccess::OptimizeTable(std::string_view index_name, TOptimizeOptions options) {
  WriteToTable();
  table_->OptimizeTable(index_name, options);
}

void TMemoryResultAccess::RestructureTable(TDataCursor::TRestructureDefinition& definition) {
  // Held rows have the old record size, so they must be in the table before its structure changes.
  // The next Hold takes up the new size.
  WriteToTable();
  table_->RestructureTable(definition);
}

bool TMemoryResultAccess::RepairTable(const TRepairOptions& options) {
  WriteToTable();
  return table_->RepairTable(options);
}

// ---------------------------------------------------------------------------
// The cursor's side of it

void TDataCursor::EmptyForResult(std::size_t budget) {
  CheckExclusive();
  CheckWritable();
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  // The memory side treats the record number as the physical number, which rules out an index
  // order, a range or filters. It also assigns record IDs itself, so suppressed auto-increment is
  // excluded too.
  const bool keeps = !IsRemote() && open_mode_.ResultTable && open_mode_.Temporary &&
                     table_->GetBlobFieldCount() == 0 && !has_calculated_fields_ && UsesRecordOrder() &&
                     !range_active_ && filters_.Filters().empty() && !suppress_auto_inc_;
  if (!keeps) {
    EmptyTable();
    return;
  }
  // A table that holds records (of a result that outgrew its memory, was
  // written before, or could not take them all) is emptied first; an empty
  // one is left alone.
  if (table_->GetPhysicalRecordCount() != 0 || table_->DataFile().GetLastRecordID() != 0) {
    access_->EmptyTable();
  }
  // The wrapper is put in once and reused for later results, so wrappers do not pile up.
  // kept_result_ is a plain pointer to the object that access_ owns and is valid only as long as
  // access_ keeps it.
  if (kept_result_ == nullptr) {
    auto side = std::make_unique<TMemoryResultAccess>(*this, std::move(access_));
    kept_result_ = side.get();
    access_ = std::move(side);
  }
  kept_result_->Hold(budget);
}

// Without a wrapper there is nothing to write. A failure in WriteToTable reaches the caller, with
// the rows still in memory if an append failed.
void TDataCursor::WriteKeptRecords() {
  if (kept_result_ != nullptr) kept_result_->WriteToTable();
}

bool TDataCursor::KeepsRecordsInMemory() const {
  // The wrapper stays in place after its rows have gone to the table, so the pointer alone does
  // not answer the question.
  return kept_result_ != nullptr && kept_result_->Holding();
}

}  // namespace kura
