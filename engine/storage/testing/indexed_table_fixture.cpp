/*
 * Builds the "rows" table, fills it below the level of record editing, and predicts the order each
 * index shows. AddRows allocates records and inserts their keys itself, then hands the record IDs
 * back in the rows; Ordered needs those IDs to break ties. Tests compare the codes of ordered rows
 * with those a cursor yields when walked. CreateRows has to run before a cursor is opened on the
 * table.
 */
#include "engine/storage/testing/indexed_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura::testing {

namespace {

// Field numbers count from 1, so field n is fields[n - 1] in the definition.
constexpr std::uint16_t kCodeField = 1;
constexpr std::uint16_t kGroupField = 2;
constexpr std::uint16_t kNameField = 3;

// How a test index orders its fields.
struct TIndexShape {
  bool Unique = false;
  bool Descending = false;
};

TIndexDescriptor IndexOn(const std::vector<TFieldDescriptor>& fields, const std::string& name,
                         std::vector<std::uint16_t> numbers, TIndexShape shape) {
  const bool unique = shape.Unique;
  const bool descending = shape.Descending;
  TIndexDescriptor index;
  index.Name = name;
  index.KeyFieldCount = static_cast<std::uint8_t>(numbers.size());
  // A non-unique key takes four bytes more, and each field adds one byte to its own key size: two
  // fields in a non-unique index make 6 bytes plus both field sizes.
  std::uint16_t size = unique ? 0 : 4;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    index.FieldNumbers[i] = numbers[i];
    size = static_cast<std::uint16_t>(size + 1 + GetKeyFieldSize(fields[numbers[i] - 1]));
  }
  index.KeySize = size;
  index.Unique = unique ? 1 : 0;
  index.Descending = descending ? 1 : 0;
  return index;
}

}  // namespace

void IndexedTableTest::CreateRows() {
  const std::vector<TFieldDescriptor> fields =
      LaidOut({Field("Code", kFieldTypeInteger), Field("Grp", kFieldTypeInteger),
               Field("Name", kFieldTypeString, 8)});
  TTableFilesDefinition definition;
  definition.Fields = fields;
  definition.Indexes[kTextIndexSlot] = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  definition.Indexes[kPrimaryIndexSlot] = IndexOn(fields, "", {kCodeField}, {.Unique = true});
  definition.Indexes[kByGroup] = IndexOn(fields, "ByGroup", {kGroupField}, {.Unique = false});
  definition.Indexes[kByGroupNameDown] = IndexOn(
      fields, "ByGroupNameDown", {kGroupField, kNameField}, {.Unique = false, .Descending = true});
  definition.Indexes[kByName] = IndexOn(fields, "ByName", {kNameField}, {.Unique = false});
  // Covers slots 1 to 3. Another index also needs its slot in the loop of AddRows and a case in
  // Ordered, or its keys would be missing and its order taken as that of Code.
  definition.SecondaryIndexCount = 3;
  TDataTable* table = nullptr;
  ASSERT_NO_THROW(Directory().GetTableForCreate("rows", table, {}, definition));
  // Closed at once, as the table is wanted here just for its files; tests open it through their
  // own cursors.
  ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));
}

void IndexedTableTest::AddRows(TDataCursor& writer, std::vector<TRow>& rows) {
  TDataTable& table = *writer.Table();
  writer.WriteLockForCursor();
  // Keys are built and inserted for the active index, so the loop switches it for each slot; the
  // caller's choice is put back at the end.
  const std::uint8_t active = writer.GetActiveIndexNumber();
  for (TRow& row : rows) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.AllocateRecord(nullptr, record));
    record->Clear(true);
    std::uint8_t* buffer = record->GetBuffer();
    PutInteger(buffer, table.GetFieldDesc(kCodeField), row.Code);
    PutInteger(buffer, table.GetFieldDesc(kGroupField), row.Group);
    PutString(buffer, table.GetFieldDesc(kNameField), row.Name);
    record->SetModified(true);
    // Handed back through the caller's row, since the ID is known only once the record is
    // allocated.
    row.RecordId = record->GetRecordID();
    table.IncActiveRecordCount();
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    for (const std::uint8_t slot : {std::uint8_t{kPrimaryIndexSlot}, kByGroup, kByGroupNameDown,
                                    kByName}) {
      writer.SetActiveIndexNumber(slot);
      writer.BuildKeyFromRecord(buffer, key.data());
      writer.InsertKey(key.data(), record->RecordNumber());
    }
    // The record-ID index has its own key builder, so it stays out of the loop above.
    writer.SetActiveIndexNumber(kRecordIdIndexSlot);
    writer.BuildRecordIdKey(buffer, buffer, key.data());
    writer.InsertKey(key.data(), record->RecordNumber());
    table.ReleaseRecord(record);
  }
  writer.SetActiveIndexNumber(active);
  // Flushed while the write lock is still held, so that whoever takes the lock next finds the rows
  // written.
  table.Flush();
  table.WriteUnlock();
}

// Takes the rows by value, leaving the caller's list in its order. Rows must have been through
// AddRows first: with RecordId still 0, equal keys have no defined order.
std::vector<TRow> IndexedTableTest::Ordered(std::vector<TRow> rows, std::uint8_t slot) {
  const auto order = [slot](const TRow& a, const TRow& b) {
    switch (slot) {
      case kByGroup:
        return std::tie(a.Group, a.RecordId) < std::tie(b.Group, b.RecordId);
      case kByGroupNameDown:
        // The comparison is turned round for the whole tuple, record ID included: two rows equal
        // in Group and Name with IDs 3 and 5 come out as 5, 3, where kByGroup would give 3, 5.
        return std::tie(a.Group, a.Name, a.RecordId) > std::tie(b.Group, b.Name, b.RecordId);
      case kByName:
        return std::tie(a.Name, a.RecordId) < std::tie(b.Name, b.RecordId);
      default:
        // Code is unique in the primary index, so it needs no tie-break.
        return a.Code < b.Code;
    }
  };
  std::sort(rows.begin(), rows.end(), order);
  return rows;
}

std::vector<std::uint8_t> IndexedTableTest::RecordOf(const TDataCursor& cursor, const TRow& row) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  const TDataTable& table = *cursor.Table();
  PutInteger(record.data(), table.GetFieldDesc(kCodeField), row.Code);
  PutInteger(record.data(), table.GetFieldDesc(kGroupField), row.Group);
  PutString(record.data(), table.GetFieldDesc(kNameField), row.Name);
  // The ID goes in too, so that keys built from this buffer can match those of the stored row, not
  // just its field values.
  TDataCursor::SetRecordId(record.data(), row.RecordId);
  return record;
}

std::int32_t IndexedTableTest::CodeOf(const TDataCursor& cursor, const std::uint8_t* record) {
  return GetInteger(record, cursor.Table()->GetFieldDesc(kCodeField));
}

void IndexedTableTest::UseIndex(TDataCursor& cursor, std::uint8_t slot) {
  cursor.SetActiveIndexNumber(slot);
  // Without this a range set earlier could still limit what the cursor shows.
  cursor.ResetRange();
}

std::vector<std::int32_t> IndexedTableTest::WalkForward(TDataCursor& cursor) {
  std::vector<std::int32_t> codes;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  // Starts before the first record, so the first GetNextRecord yields it. The walk ends at the
  // first nonzero result.
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) codes.push_back(CodeOf(cursor, record.data()));
  return codes;
}

std::vector<std::int32_t> IndexedTableTest::WalkBackward(TDataCursor& cursor) {
  std::vector<std::int32_t> codes;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.SetToEnd();
  while (cursor.GetPriorRecord(record.data()) == 0) codes.push_back(CodeOf(cursor, record.data()));
  return codes;
}

// Keeps the order given, so Codes(Ordered(rows, slot)) can be compared directly with WalkForward,
// or reversed with WalkBackward.
std::vector<std::int32_t> IndexedTableTest::Codes(const std::vector<TRow>& rows) {
  std::vector<std::int32_t> codes;
  for (const TRow& row : rows) codes.push_back(row.Code);
  return codes;
}

}  // namespace kura::testing
