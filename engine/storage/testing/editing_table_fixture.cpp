/*
 * Makes tables through a cursor, edits them with record images built in plain byte vectors, and
 * checks what the table then holds. An image starts in NewRecord, gets its values from PutInt and
 * PutText, and goes to AppendRecord or serves as the key for FindKey; GetInt and GetText read
 * images that the cursor filled. The cursor's active index, range and position are shared by these
 * helpers: Find and Walk change them and do not put them back, so a test that depends on them has
 * to set them again afterwards.
 */
#include "engine/storage/testing/editing_table_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/record.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/stored_values.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/table_repair_run.h"

namespace kura::testing {

void EditingTableTest::MakeTable(const std::string& name, std::vector<TFieldDescriptor> fields,
                                 const std::vector<TIndexShape>& secondary, bool primary) {
  TDataCursor::TTableDefinition d;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Only the numbers are set here; unlike LaidOut, this computes no sizes or offsets.
    fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.Fields = std::move(fields);
  d.BlobBlockSize = 512;
  // Without a primary index its descriptor keeps no key fields, and the definition has to say that
  // this is intended.
  d.PrimaryMayBeEmpty = !primary;
  if (primary) {
    d.Indexes[kPrimaryIndexSlot].KeyFieldCount = 1;
    d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = 1;
    d.Indexes[kPrimaryIndexSlot].Unique = 1;
  }
  for (std::size_t i = 0; i < secondary.size(); ++i) {
    // Secondary indexes start at slot 1 in the order given, so in MakeParts "ByName" is slot 1 and
    // "BySerial" slot 2; these are the numbers Walk takes.
    TIndexDescriptor& index = d.Indexes[i + 1];
    index.Name = secondary[i].Name;
    index.KeyFieldCount = static_cast<std::uint8_t>(secondary[i].Fields.size());
    for (std::size_t f = 0; f < secondary[i].Fields.size(); ++f) {
      index.FieldNumbers[f] = secondary[i].Fields[f];
    }
    index.Unique = secondary[i].Unique ? 1 : 0;
  }
  d.SecondaryIndexCount = static_cast<std::uint8_t>(secondary.size());
  d.Overwrite = true;
  auto cursor = NewCursor(name, true);
  cursor->CreateTable(d);
}

void EditingTableTest::MakeBooks() {
  MakeTable("books",
            {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12),
             Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)},
            {{"ByName", {2}, false}});
}

void EditingTableTest::MakeParts(const std::string& name) {
  MakeTable(name,
            {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12),
             Field("Serial", kFieldTypeInteger)},
            {{"ByName", {2}, false}, {"BySerial", {3}, true}});
}

std::vector<std::uint8_t> EditingTableTest::NewRecord(TDataCursor& cursor) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.InitRecord(record.data());
  return record;
}

// NULL is passed as a null pointer, so a value of 0 stays distinct from it: 0 arrives as four
// stored bytes.
void EditingTableTest::PutInt(TDataCursor& cursor, std::vector<std::uint8_t>& record,
                              std::uint16_t field, std::optional<std::int32_t> value) {
  std::array<std::uint8_t, 4> bytes{};
  if (value) PutStoredInteger(bytes.data(), *value);
  cursor.PutField(field, record.data(), value ? bytes.data() : nullptr);
}

// An empty text is passed as a pointer to its terminator, not as a null pointer. The text is
// handed over without a length, so it ends at its first zero byte.
void EditingTableTest::PutText(TDataCursor& cursor, std::vector<std::uint8_t>& record,
                               std::uint16_t field, const std::optional<std::string>& value) {
  cursor.PutField(field, record.data(), value ? value->c_str() : nullptr);
}

std::optional<std::int32_t> EditingTableTest::GetInt(TDataCursor& cursor,
                                                     const std::uint8_t* record,
                                                     std::uint16_t field) {
  std::array<std::uint8_t, kValueBufferSize> value{};
  bool is_null = false;
  cursor.GetField(field, record, is_null, value.data());
  if (is_null) return std::nullopt;
  return GetStoredInteger(value.data());
}

std::optional<std::string> EditingTableTest::GetText(TDataCursor& cursor,
                                                     const std::uint8_t* record,
                                                     std::uint16_t field) {
  // Zero-filled so that a text shorter than the buffer is followed by a zero byte, where the
  // string conversion below stops.
  std::array<std::uint8_t, kValueBufferSize> value{};
  bool is_null = false;
  cursor.GetField(field, record, is_null, value.data());
  if (is_null) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.data()));
}

void EditingTableTest::Append(TDataCursor& cursor, std::optional<std::int32_t> code,
                              const std::optional<std::string>& name, bool reposition) {
  std::vector<std::uint8_t> record = NewRecord(cursor);
  PutInt(cursor, record, 1, code);
  PutText(cursor, record, 2, name);
  cursor.AppendRecord(record.data(), reposition);
}

std::vector<std::uint8_t> EditingTableTest::BeginEdit(TDataCursor& cursor) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The image returned is the one from the second, locked read.
  EXPECT_EQ(cursor.GetCurRecord(record.data(), false), 0);
  EXPECT_EQ(cursor.GetCurRecord(record.data(), true), 0);
  return record;
}

// The position is dropped before the index is switched, and the range is reset so that one set
// earlier cannot hide the code. The key is a whole record image in which only field 1 is filled
// in.
bool EditingTableTest::Find(TDataCursor& cursor, std::int32_t code) {
  cursor.ClearPosition();
  cursor.SetActiveIndexNumber(kPrimaryIndexSlot);
  cursor.ResetRange();
  std::vector<std::uint8_t> key = NewRecord(cursor);
  PutInt(cursor, key, 1, code);
  return cursor.FindKey(false, key.data(), 0, false, 0, nullptr);
}

// Checks in three stages: the two headers, then the tree of each index, then each physical record
// against the indexes that should hold it. The last stage catches what a well-formed tree cannot
// show, such as a record whose key is absent.
void EditingTableTest::ExpectTableSound(TDataCursor& cursor) {
  TDataTable& table = *cursor.Table();
  const auto log = [](std::string_view line) { ADD_FAILURE() << line; };
  EXPECT_TRUE(table.DataFile().VerifyHeader(log, true));
  const std::uint8_t active = cursor.GetActiveIndexNumber();
  cursor.ClearPosition();
  EXPECT_TRUE(table.IndexFile().VerifyHeader(cursor.IndexPosition(), true));
  std::vector<std::uint8_t> slots = {kRecordIdIndexSlot};
  if (!cursor.HasNoPrimaryIndex()) slots.push_back(kPrimaryIndexSlot);
  for (std::uint8_t slot = 1; slot <= table.GetIndexCount(); ++slot) slots.push_back(slot);
  for (const std::uint8_t slot : slots) {
    cursor.SetActiveIndexNumber(slot);
    const std::uint32_t root = table.IndexFile().GetRootPageNumber(slot);
    // A root page number of 0 is taken as an index without a tree, which leaves nothing to descend
    // into.
    if (root != 0) {
      EXPECT_TRUE(cursor.VerifyIndexSubtree(root, nullptr)) << int{slot};
    }
  }
  std::uint32_t active_records = 0;
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  // Runs over physical slots, numbered from 1, so deleted records are visited too; a walk along an
  // index could not notice a record that the index lacks.
  for (std::uint32_t n = 1; n <= table.GetPhysicalRecordCount(); ++n) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, n, record, {.Forward = true}));
    // The image is copied so that the record can be released before the key searches start. It is
    // then widened to the cursor's buffer size, with zeros, because the key builders expect a
    // buffer of the cursor's own size.
    std::vector<std::uint8_t> image(record->GetBuffer(), record->GetBuffer() + record->RecordLength());
    table.ReleaseRecord(record);
    image.resize(std::max<std::size_t>(image.size(), cursor.GetRecordBufferSize()));
    for (const std::uint8_t slot : slots) {
      // A deleted record is expected in the record-ID index alone.
      if (slot != kRecordIdIndexSlot && image[kRecordDeletedOffset] != 0) continue;
      cursor.SetActiveIndexNumber(slot);
      if (slot == kRecordIdIndexSlot) cursor.BuildRecordIdKey(image.data(), image.data(), key.data());
      else cursor.BuildKeyFromRecord(image.data(), key.data());
      EXPECT_TRUE(cursor.KeyPointsToRecord(key.data(), n)) << "record " << n << " slot " << int{slot};
    }
    if (image[kRecordDeletedOffset] == 0) ++active_records;
  }
  // The stored count is compared with a fresh one: 5 slots of which 2 are deleted must give 3.
  EXPECT_EQ(table.GetActiveRecordCount(), active_records);
  cursor.SetActiveIndexNumber(active);
  cursor.ResetRange();
}

// The cursor is handed over unopened and exclusive. Each finding becomes a failure of its own, so
// the test output shows the wording of all of them.
void EditingTableTest::ExpectTableVerifies(const std::string& name) {
  auto cursor = NewCursor(name, true);
  const TRepairOutcome outcome = RepairRun(*cursor, {.VerifyOnly = true});
  EXPECT_TRUE(outcome.Result);
  for (const std::string& line : outcome.Findings()) ADD_FAILURE() << line;
}

std::vector<TValues> EditingTableTest::Walk(TDataCursor& cursor, std::uint8_t slot) {
  // The position belongs to the index that was active.
  cursor.ClearPosition();
  cursor.SetActiveIndexNumber(slot);
  cursor.ResetRange();
  std::vector<TValues> rows;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.SetToBegin();
  // Any result other than 0 ends the walk. Fields 1 and 2 are read as integer and text, so the
  // table must have those types there.
  while (cursor.GetNextRecord(record.data()) == 0) {
    rows.push_back({GetInt(cursor, record.data(), 1), GetText(cursor, record.data(), 2)});
  }
  return rows;
}

}  // namespace kura::testing
