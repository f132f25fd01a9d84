// Adding indexes and building them from the stored records, deleting them,
// and selecting the cursor's active index by number or by name.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/files/record.h"

namespace kura {

namespace {

// Every key of a non-unique index ends with the record ID.
constexpr std::uint16_t kRecordIdKeyLength = 4;

}  // namespace

// ---------------------------------------------------------------------------
// The active index and its copies

void TDataCursor::SetActiveIndexNumber(std::uint8_t number) {
  index_position_.ActiveIndexNumber = number;
  // Record order needs no copies; its visible-records bitmap is always in
  // use (Filtering).
  LoadActiveIndexInfo();
}

void TDataCursor::LoadActiveIndexInfo() {
  if (table_ == nullptr || index_position_.ActiveIndexNumber == kRecordOrderIndex) {
    FreeKeyFieldDescs();
    return;
  }
  const TIndexDescriptor& d = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber);
  TActiveIndexInfo& info = active_index_info_;
  active_info_slot_ = index_position_.ActiveIndexNumber;
  info.Name = d.Name;
  info.KeySize = d.KeySize;
  info.KeyFieldCount = d.KeyFieldCount;
  info.Descending = d.Descending != 0;
  info.CaseInsensitive = d.CaseInsensitive != 0;
  info.Unique = d.Unique != 0;
  info.Compression = d.Compression;
  info.NoCounts = d.NoCounts != 0;
  info.Temporary = d.Temporary != 0;
  info.FieldDescending = d.FieldDescending;
  // A key field the table does not have ends the copies: a damaged
  // descriptor is reported where its keys are built, not when it is
  // selected.
  std::size_t count = 0;
  const std::uint16_t fields = table_->GetFieldCount();
  while (count < std::min<std::size_t>(d.KeyFieldCount, kMaxIndexKeyFields) &&
         d.FieldNumbers[count] >= 1 && d.FieldNumbers[count] <= fields) {
    ++count;
  }
  info.KeyFields.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    info.KeyFields[i] = table_->GetFieldDesc(d.FieldNumbers[i]);
  }
}

void TDataCursor::FreeKeyFieldDescs() {
  active_index_info_ = TActiveIndexInfo{};
  active_info_slot_ = kRecordOrderIndex;
}

std::uint8_t TDataCursor::GetIndexCount() const {
  return table_ != nullptr ? table_->GetIndexCount() : 0;
}

void TDataCursor::RequireOpen() const {
  if (!open_) RaiseCursorError(KURA_OSEBADF);
}

// ---------------------------------------------------------------------------
// Adding

std::uint16_t TDataCursor::MeasureKey(TIndexDescriptor& d, std::string_view label) const {
  std::uint32_t size = 0;
  std::uint8_t count = 0;
  while (count < kMaxIndexKeyFields && d.FieldNumbers[count] != 0) {
    size += 1u + GetKeyFieldSize(table_->GetFieldDesc(d.FieldNumbers[count]));
    ++count;
  }
  if (size > kMaxIndexKeyLength) {
    RaiseEngineError(KURA_INVALIDKEY,
                     {.database = DatabaseName(), .table = table_name_, .index = label});
  }
  d.KeyFieldCount = count;
  return static_cast<std::uint16_t>(size);
}

void TDataCursor::AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) {
  // Progress only travels to a server, which then reports it back.
  CheckExclusive();
  CheckWritable();
  RequireOpen();
  descriptor.KeySize = MeasureKey(descriptor, kPrimaryIndexLabel);
  table_->IndexFile().DefinePrimaryIndex(descriptor);
  access_->AddPrimaryIndex(descriptor, progress_wanted);
}

void TDataCursor::AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) {
  // A temporary index lives in this program's own file: a shared or
  // read-only cursor may have one.
  if (descriptor.Temporary == 0) {
    CheckExclusive();
    CheckWritable();
  }
  RequireOpen();
  const std::string label = descriptor.Name;
  std::uint16_t size = MeasureKey(descriptor, label);
  if (size == 0) {
    RaiseEngineError(KURA_INVALIDKEY,
                     {.database = DatabaseName(), .table = table_name_, .index = label});
  }
  if (descriptor.Unique == 0) size += kRecordIdKeyLength;
  descriptor.KeySize = size;
  table_->IndexFile().DefineSecondaryIndex(descriptor);
  access_->AddSecondaryIndex(descriptor, progress_wanted);
}

void TDataCursor::BuildIndex(std::uint8_t slot) {
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  TFirstError first;
  first.Run([&] {
    SetActiveIndexNumber(slot);
    const std::uint32_t n = table_->GetPhysicalRecordCount();
    const std::uint16_t increment = GetProgressIncrement();
    std::uint16_t reported = 0;
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    ForEachPhysicalRecord([&](const TRecord& record, std::uint32_t r) {
      if (!record.IsDeleted()) {
        BuildKeyFromRecord(record.GetBuffer(), key.data());
        // Records that share the key of a unique index refuse it: none of
        // them is given up for the index.
        if (KeyViolates(key.data())) RaiseKeyViolation();
        InsertKey(key.data(), r);
      }
      const auto percent = static_cast<std::uint16_t>(std::uint64_t{r} * 100 / n);
      if (percent >= reported + increment) {
        DoIndexProgress(percent);
        reported = percent;
      }
    });
    if (reported != 100) DoIndexProgress(100);
  });
  if (first.Failed()) {
    // A half-built index would answer for records it does not hold: it
    // goes, and the table is as it was before the index was added.
    DropFailure([&] {
      DropIndexPages(slot);
      table_->IndexFile().DeleteIndexDescriptor(slot, true);
    });
  }
  first.Run([&] { SetActiveIndexNumber(remembered); });
  first.Rethrow();
}

void TDataCursor::ForEachPhysicalRecord(
    const std::function<void(const TRecord& record, std::uint32_t number)>& visit) {
  const std::uint32_t n = table_->GetPhysicalRecordCount();
  for (std::uint32_t r = 1; r <= n; ++r) {
    TRecord* record = nullptr;
    // A change reported by the read has moved the cursor, not the record
    // number: the same record is read again.
    while (!table_->GetRecord(this, r, record, {.Forward = true, .ReadAhead = true})) {
    }
    TFirstError step;
    step.Run([&] { visit(*record, r); });
    table_->ReleaseRecord(record);
    step.Rethrow();
  }
}

// ---------------------------------------------------------------------------
// Deleting

void TDataCursor::DeleteIndex(std::string_view name, bool remove) {
  CheckExclusive();
  CheckWritable();
  RequireOpen();
  int found = -1;
  for (int slot = 0; slot <= GetIndexCount() && found < 0; ++slot) {
    if (SameIndexName(table_->GetIndexDescriptor(slot).Name, name)) found = slot;
  }
  if (found < 0) {
    RaiseEngineError(KURA_INVALIDINDEXNAME,
                     {.database = DatabaseName(), .table = table_name_, .index = name});
  }
  access_->DeleteIndex(static_cast<std::uint8_t>(found), name, remove);
}

// Requires an exclusive cursor (checked): the index's pages go back to the
// file's free chain.
void TDataCursor::DeleteIndexSlot(std::uint8_t slot, bool remove) {
  CheckExclusive();
  CheckWritable();
  RequireOpen();
  KURA_ASSERT(table_->MayChangeFiles());
  // The built-in indexes are not the caller's to delete.
  if (slot > GetIndexCount()) {
    RaiseEngineError(KURA_INVALIDINDEXNAME, {.database = DatabaseName(),
                                             .table = table_name_,
                                             .index = std::to_string(slot)});
  }
  DropIndexPages(slot);
  table_->IndexFile().DeleteIndexDescriptor(slot, remove);
  // The slots may have moved down: the active number keeps its meaning as
  // a number, and its copies are read again.
  LoadActiveIndexInfo();
}

void TDataCursor::DropIndexPages(std::uint8_t slot) {
  TIndexFile& file = table_->IndexFile();
  const std::uint32_t root = file.GetRootPageNumber(slot);
  if (root == 0) return;
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  TFirstError first;
  first.Run([&] {
    SetActiveIndexNumber(slot);
    // All pages or none: a tree half given back would share its pages with
    // the free chain.
    TIndexFile::TTreeChange change(file, slot);
    FreeIndexPages(root);
    file.SetRootPageNumber(slot, 0);
  });
  first.Run([&] { SetActiveIndexNumber(remembered); });
  first.Rethrow();
}

void TDataCursor::FreeIndexPages(std::uint32_t page) { FreeIndexPagesBelow(page, 1); }

void TDataCursor::FreeIndexPagesBelow(std::uint32_t number, int level) {
  TIndexFile& file = table_->IndexFile();
  if (level > kMaxIndexLevels) file.RaiseIndexError(KURA_INDEXCORRUPT);
  TPage* got = nullptr;
  if (number == 0 || !file.GetPage(index_position_, number, false, got)) {
    file.RaiseIndexError(KURA_INDEXCORRUPT);
  }
  TPin<TPage> page(got);
  // A page met twice would enter the free chain twice.
  if (page->Free() || (!page->IsLeaf() && !page->IsInternal())) {
    file.RaiseIndexError(KURA_INDEXCORRUPT);
  }
  if (page->IsInternal()) {
    std::vector<std::uint32_t> children;
    children.reserve(page->EntryCount());
    for (std::uint32_t pos = 1; pos <= page->EntryCount(); ++pos) {
      children.push_back(page->GetNumber(pos));
    }
    for (const std::uint32_t child : children) FreeIndexPagesBelow(child, level + 1);
  }
  file.FreePage(index_position_, page.get());
}

// ---------------------------------------------------------------------------
// Selecting

void TDataCursor::SwitchToIndex(std::uint8_t number) {
  RequireOpen();
  if (number == index_position_.ActiveIndexNumber) return;
  if (number > kTextIndexSlot && number != kRecordOrderIndex) {
    RaiseEngineError(KURA_INVALIDINDEXNAME, {.database = DatabaseName(),
                                             .table = table_name_,
                                             .index = std::to_string(number)});
  }
  SyncBeforeRead();
  TFirstError first;
  first.Run([&] { ReorderOn(number); });
  first.Run([&] { EndRead(); });
  first.Rethrow();
}

void TDataCursor::ReorderOn(std::uint8_t number) {
  // Record order finds the record again by its place in the data file,
  // index order by its key, built from the current record.
  const std::uint32_t physical = GetPhysicalRecordNumber();
  ClearRange();
  SetActiveIndexNumber(number);
  if (UsesRecordOrder()) {
    position_.PhysicalRecordNo = physical;
  } else {
    // Record order's bitmap is of no use to an index without filters.
    UpdateFilteringState();
  }
  RefreshRange();
  Resynchronise();
}

void TDataCursor::SetIndexName(std::string_view name) {
  RequireOpen();
  // In record order (255) there is no active name: any name selects.
  if (index_position_.ActiveIndexNumber != kRecordOrderIndex &&
      SameName(active_index_info_.Name, name))
    return;
  access_->SetIndexName(name);
}

}  // namespace kura
