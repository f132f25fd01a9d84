/*
 * Builds the "items" table for filter tests, with one primary and four secondary indexes, and
 * fills it at the level of slots and keys instead of posting through the cursor. CreateItems has
 * to run before a writer cursor is opened for AddItems. AddItems and RecordOf both encode an item
 * with FillRecord, so a record built only in memory has its fields laid out as in a stored one.
 * VisibleCodes then reports which records a cursor shows, and in what order.
 */
#include "engine/storage/testing/filter_table_fixture.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/foundation/stored_values.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura::testing {

namespace {

// How a test index orders its one field.
struct TFilterIndexShape {
  bool Unique = false;
  bool Descending = false;
  bool NoCase = false;
};

// `field` counts from 1, hence fields[field - 1]. The fields must already be laid out when they
// come here, as CreateItems does.
TIndexDescriptor FilterIndexOn(const std::vector<TFieldDescriptor>& fields, const std::string& name,
                               std::uint16_t field, TFilterIndexShape shape) {
  const bool unique = shape.Unique;
  const bool descending = shape.Descending;
  const bool no_case = shape.NoCase;
  TIndexDescriptor index;
  index.Name = name;
  index.KeyFieldCount = 1;
  index.FieldNumbers[0] = field;
  // A non-unique key is four bytes longer than a unique one on the same field: with a field key
  // size of 4, unique gives 0 + 1 + 4 = 5 and non-unique 4 + 1 + 4 = 9.
  index.KeySize = static_cast<std::uint16_t>((unique ? 0 : 4) + 1 + GetKeyFieldSize(fields[field - 1]));
  index.Unique = unique ? 1 : 0;
  index.Descending = descending ? 1 : 0;
  index.CaseInsensitive = no_case ? 1 : 0;
  return index;
}

// Values that the item lacks are skipped, not written as NULL, so the buffer must be blank
// beforehand: AddItems clears the record first, and RecordOf starts from a zero-filled vector.
void FillRecord(std::uint8_t* record, const TDataTable& table, const TItem& item) {
  PutInteger(record, table.GetFieldDesc(kItemCode), item.Code);
  if (item.Group) PutInteger(record, table.GetFieldDesc(kItemGroup), *item.Group);
  if (item.Name) PutString(record, table.GetFieldDesc(kItemName), *item.Name);
  if (item.Amount) {
    const TFieldDescriptor& field = table.GetFieldDesc(kItemAmount);
    // The byte at Offset marks the field as filled and the value follows it: with Offset 20, the
    // mark is byte 20 and the number starts at byte 21.
    record[field.Offset] = 1;
    PutStoredFloat(record + field.Offset + 1, *item.Amount);
  }
  if (item.Day) PutInteger(record, table.GetFieldDesc(kItemDay), *item.Day);
  if (item.Note) PutString(record, table.GetFieldDesc(kItemNote), *item.Note);
}

}  // namespace

void FilterTableTest::CreateItems(std::uint16_t language_id) {
  // The order here must agree with the kItem field numbers, which pick the key fields below and
  // the fields that FillRecord writes.
  const std::vector<TFieldDescriptor> fields = LaidOut(
      {Field("Code", kFieldTypeInteger), Field("Grp", kFieldTypeInteger),
       Field("Name", kFieldTypeString, 6), Field("Amount", kFieldTypeFloat),
       Field("Day", kFieldTypeDate), Field("Note", kFieldTypeString, 4)});
  TTableFilesDefinition definition;
  definition.LanguageId = language_id;
  definition.Fields = fields;
  definition.Indexes[kTextIndexSlot] = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  definition.Indexes[kPrimaryIndexSlot] = FilterIndexOn(fields, "", kItemCode, {.Unique = true});
  definition.Indexes[kItemsByGroup] =
      FilterIndexOn(fields, "ByGroup", kItemGroup, {.Unique = false});
  definition.Indexes[kItemsByName] = FilterIndexOn(fields, "ByName", kItemName, {.Unique = false});
  definition.Indexes[kItemsByNameNoCase] =
      FilterIndexOn(fields, "ByNameNoCase", kItemName, {.Unique = false, .NoCase = true});
  definition.Indexes[kItemsByAmountDown] =
      FilterIndexOn(fields, "ByAmountDown", kItemAmount, {.Unique = false, .Descending = true});
  // Must match the number of secondary indexes set above. Another index also needs its slot in the
  // list in AddItems, or its tree would get no keys.
  definition.SecondaryIndexCount = 4;
  TDataTable* table = nullptr;
  ASSERT_NO_THROW(Directory().GetTableForCreate("items", table, {}, definition));
  ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));
}

// The result runs parallel to `items`: numbers[i] is the record number of items[i], which the
// second pass relies on to find the records to delete.
std::vector<std::uint32_t> FilterTableTest::AddItems(TDataCursor& writer,
                                                     const std::vector<TItem>& items) {
  TDataTable& table = *writer.Table();
  writer.WriteLockForCursor();
  const std::uint8_t active = writer.GetActiveIndexNumber();
  std::vector<std::uint32_t> numbers;
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  std::array<std::uint8_t, kCursorKeyBufferSize> old_key{};
  for (const TItem& item : items) {
    TRecord* record = nullptr;
    EXPECT_TRUE(table.AllocateRecord(nullptr, record));
    std::uint8_t* buffer = record->GetBuffer();
    // A slot taken from the deleted records has its record-ID key already.
    const bool reused = record->IsDeleted();
    writer.SetActiveIndexNumber(kRecordIdIndexSlot);
    // Taken before Clear, since the key is built from the bytes that Clear and FillRecord are
    // about to change.
    if (reused) writer.BuildRecordIdKey(buffer, buffer, old_key.data());
    record->Clear(true);
    FillRecord(buffer, table, item);
    record->SetModified(true);
    numbers.push_back(record->RecordNumber());
    writer.BuildRecordIdKey(buffer, buffer, key.data());
    if (reused) writer.ReplaceKey(old_key.data(), key.data(), record->RecordNumber());
    else writer.InsertKey(key.data(), record->RecordNumber());
    // Items to be deleted are neither counted nor keyed here, so the second pass has no count to
    // lower and no other keys to remove. Three items with one deleted raise the count by two and
    // add two keys to each of these five indexes.
    if (!item.Deleted) {
      table.IncActiveRecordCount();
      for (const std::uint8_t slot : {std::uint8_t{kPrimaryIndexSlot}, kItemsByGroup, kItemsByName,
                                      kItemsByNameNoCase, kItemsByAmountDown}) {
        // BuildKeyFromRecord and InsertKey work on the active index, so the switch has to come
        // first.
        writer.SetActiveIndexNumber(slot);
        writer.BuildKeyFromRecord(buffer, key.data());
        writer.InsertKey(key.data(), record->RecordNumber());
      }
    }
    // Released only after the last key, because `buffer` points into the record.
    table.ReleaseRecord(record);
  }
  // Deleted only once all are there: a new record would take a deleted
  // slot. A deleted record keeps only its record-ID key, led by the flag.
  writer.SetActiveIndexNumber(kRecordIdIndexSlot);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Deleted) continue;
    TRecord* record = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, numbers[i], record, {.Forward = true}));
    std::uint8_t* buffer = record->GetBuffer();
    writer.BuildRecordIdKey(buffer, buffer, old_key.data());
    table.DataFile().DeleteRecord(record);
    record->SetModified(true);
    writer.BuildRecordIdKey(buffer, buffer, key.data());
    // Deleting changed the flag that leads the key, so the entry is exchanged using the key built
    // before DeleteRecord.
    writer.ReplaceKey(old_key.data(), key.data(), numbers[i]);
    table.ReleaseRecord(record);
  }
  writer.SetActiveIndexNumber(active);
  table.Flush();
  table.WriteUnlock();
  return numbers;
}

// Leaves the active index, range and filter as the caller set them, so the codes come in that
// index's order and only for records the cursor shows. It does move the cursor, which ends past
// the last record read.
std::vector<std::int32_t> FilterTableTest::VisibleCodes(TDataCursor& cursor) {
  std::vector<std::int32_t> codes;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    codes.push_back(GetInteger(record.data(), cursor.Table()->GetFieldDesc(kItemCode)));
  }
  return codes;
}

// Nothing is stored: the cursor supplies only the buffer size and the field descriptors.
std::vector<std::uint8_t> FilterTableTest::RecordOf(const TDataCursor& cursor, const TItem& item) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  FillRecord(record.data(), *cursor.Table(), item);
  return record;
}

}  // namespace kura::testing
