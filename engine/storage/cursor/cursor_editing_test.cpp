// Record editing through one cursor: append, modify and delete keep every
// index in step; checks refuse bad records before anything changes; new
// records take their defaults and record IDs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/convert_error.h"
#include "engine/foundation/currency.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/literal_texts.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"

namespace kura {
namespace {

using testing::Field;
using testing::TValues;

// Drives one cursor over small tables and checks what each edit leaves behind in the records, the
// indexes, the locks and the table files. A test makes a table, opens a cursor, fills a record
// buffer through NewRecord or BeginEdit, and hands it to AppendRecord, ModifyRecord or
// DeleteRecord. The outcome is read back with Walk, which lists the rows in the order of a given
// index, and in several tests once more through a cursor opened afresh. Refused edits must raise
// their engine code and leave the counts as they were. An edit begun with BeginEdit is ended by a
// modify, a delete or CancelRecord before the locks are checked.
class RecordEditingTest : public testing::EditingTableTest {};

// Builds the rows a walk is expected to give, each with its code and its name. The name is turned
// into a std::string explicitly, so the row holds the text and not the pointer.
std::vector<TValues> Rows(std::initializer_list<std::pair<int, const char*>> rows) {
  std::vector<TValues> values;
  for (const auto& [code, name] : rows) values.push_back({code, std::string(name)});
  return values;
}

// The rows go in out of order on both keys, so neither index can pass by merely repeating the
// append order.
TEST_F(RecordEditingTest, AppendModifyAndDeleteKeepEveryIndexAcrossAReopen) {
  MakeBooks();
  auto cursor = OpenCursor("books");
  Append(*cursor, 3, "cherry");
  Append(*cursor, 1, "banana");
  Append(*cursor, 2, "apple");
  EXPECT_EQ(Walk(*cursor, 0), Rows({{1, "banana"}, {2, "apple"}, {3, "cherry"}}));
  EXPECT_EQ(Walk(*cursor, 1), Rows({{2, "apple"}, {1, "banana"}, {3, "cherry"}}));

  // A new code and a new name: both indexes move the record.
  ASSERT_TRUE(Find(*cursor, 2));
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  PutInt(*cursor, record, 1, 9);
  PutText(*cursor, record, 2, "date");
  // The code goes from 2 to 9 and the name from apple to date. The record leaves second place in
  // code order and first place in name order, and ends up last in both.
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(GetInt(*cursor, cursor->CurrentRecord(), 1), 9) << "reposition shows the record";
  EXPECT_EQ(cursor->LockedRecord(), 0u);

  ASSERT_TRUE(Find(*cursor, 1));
  ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
  cursor->DeleteRecord(record.data(), true);
  // Code 3 follows the deleted record in both orders, 1 before 3 and banana before cherry, so the
  // expectation does not depend on the index the cursor shows.
  EXPECT_EQ(GetInt(*cursor, cursor->CurrentRecord(), 1), 3) << "on the next record";

  // Used on the editing cursor and on the reopened one. Codes and names now sort alike, 3 cherry
  // before 9 date, so both walks expect the same rows.
  const auto expect_table = [&](TDataCursor& c) {
    EXPECT_EQ(Walk(c, 0), Rows({{3, "cherry"}, {9, "date"}}));
    EXPECT_EQ(Walk(c, 1), Rows({{3, "cherry"}, {9, "date"}}));
    EXPECT_EQ(c.Table()->GetActiveRecordCount(), 2u);
    EXPECT_FALSE(c.Table()->WriteLockHeld());
  };
  expect_table(*cursor);
  // The first cursor is closed before the second opens, so the second check cannot lean on the
  // position or buffers of the cursor that made the edits.
  cursor.reset();
  auto reopened = OpenCursor("books");
  expect_table(*reopened);
  // The deleted slot is taken by the next record.
  Append(*reopened, 4, "elder");
  // Three records were appended and one deleted. The fourth append fills the free slot, so the
  // physical count stays at 3 while the live count goes from 2 to 3.
  EXPECT_EQ(reopened->Table()->GetPhysicalRecordCount(), 3u);
  EXPECT_EQ(Walk(*reopened, 1), Rows({{3, "cherry"}, {9, "date"}, {4, "elder"}}));
}

// Codes are appended from 1 to 4, so key order and record order agree and one set of expectations
// serves both rounds.
TEST_F(RecordEditingTest, DeleteWithRepositionLandsOnTheNextOrTheNewLastRecord) {
  // In index order and, without a primary index, in record order.
  for (const bool primary : {true, false}) {
    SCOPED_TRACE(primary);
    MakeTable("list", {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12)}, {},
              primary);
    auto cursor = OpenCursor("list");
    for (int code = 1; code <= 4; ++code) Append(*cursor, code, "n");
    std::vector<std::uint8_t> record = NewRecord(*cursor);
    // Two reads from the beginning stand on code 2. Deleting it leaves 1, 3 and 4, and the cursor
    // must stand on 3.
    cursor->SetToBegin();
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    cursor->DeleteRecord(record.data(), true);
    ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    EXPECT_EQ(GetInt(*cursor, record.data(), 1), 3) << "the next record";
    // The last record is code 4 and nothing follows it, so the delete has to fall back to the
    // record before it. That is code 3 again, with 1 and 3 left in the table.
    cursor->SetToEnd();
    ASSERT_EQ(cursor->GetPriorRecord(record.data()), 0);
    cursor->DeleteRecord(record.data(), true);
    ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    EXPECT_EQ(GetInt(*cursor, record.data(), 1), 3) << "the new last record";
    EXPECT_EQ(cursor->GetRecordCount(), 2u);
    EXPECT_EQ(Walk(*cursor, 0), Rows({{1, "n"}, {3, "n"}}));
  }
}

// Forty rows carry codes 1 to 40 and serials 101 to 140, all under one name, which the ByName
// index accepts because it is not unique. Every refused edit breaks exactly one unique key.
// Comparing the raw bytes of both files afterwards also catches a slot that was taken, or a key
// that was put in, and not restored exactly.
TEST_F(RecordEditingTest, AKeyViolationChangesNothingAndReleasesTheLocks) {
  MakeTable("parts",
            {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12),
             Field("Serial", kFieldTypeInteger)},
            {{"ByName", {2}, false}, {"BySerial", {3}, true}});
  auto cursor = OpenCursor("parts");
  auto append = [&](int code, const char* name, int serial) {
    std::vector<std::uint8_t> record = NewRecord(*cursor);
    PutInt(*cursor, record, 1, code);
    PutText(*cursor, record, 2, name);
    PutInt(*cursor, record, 3, serial);
    cursor->AppendRecord(record.data(), true);
  };
  for (int i = 1; i <= 40; ++i) append(i, "name", 100 + i);
  // A deleted slot: the next append would reuse it.
  ASSERT_TRUE(Find(*cursor, 7));
  std::vector<std::uint8_t> record = NewRecord(*cursor);
  ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
  cursor->DeleteRecord(record.data(), false);
  // The snapshots are taken after the setup delete and before the first refused edit, so any
  // difference found later was written by a refused edit.
  const std::vector<std::uint8_t> data = testing::ReadRawFile(File("parts.DAT"));
  const std::vector<std::uint8_t> index = testing::ReadRawFile(File("parts.IDX"));

  // Code 41 is free but serial 120 belongs to code 20. The first two indexes have nothing against
  // this record, so the clash shows only at BySerial.
  EXPECT_EQ(RaisedCode([&] { append(41, "name", 120); }), KURA_KEYVIOL) << "third index";
  // Here it is the other way round: code 12 is taken, while serial 999 is free.
  EXPECT_EQ(RaisedCode([&] { append(12, "other", 999); }), KURA_KEYVIOL) << "primary index";
  ASSERT_TRUE(Find(*cursor, 30));
  record = BeginEdit(*cursor);
  // Record 30 holds serial 130, and 101 belongs to code 1. The code and the name stay as they are,
  // so only the changed key can clash.
  PutInt(*cursor, record, 3, 101);
  EXPECT_EQ(RaisedCode([&] {
              cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
            }),
            KURA_KEYVIOL);
  // The refused edit is given up before the lock checks below, which expect no record to be held.
  cursor->CancelRecord();

  EXPECT_EQ(testing::ReadRawFile(File("parts.DAT")), data);
  EXPECT_EQ(testing::ReadRawFile(File("parts.IDX")), index);
  TDataTable& table = *cursor->Table();
  // Forty appends less one delete leave 39 live records. The last record ID is still 40, so the
  // refused appends used up no ID.
  EXPECT_EQ(table.GetActiveRecordCount(), 39u);
  EXPECT_EQ(table.DataFile().GetLastRecordID(), 40u);
  EXPECT_FALSE(table.WriteLockHeld());
  // Slots 1 to 40 exist, and 41 is the one an append at the end of the table would take, so its
  // lock is checked too.
  for (std::uint32_t n = 1; n <= 41; ++n) EXPECT_FALSE(table.IsRecordLocked(n)) << n;
  EXPECT_EQ(cursor->GetActiveIndexNumber(), 0) << "the active index is put back";
  // The refused record goes in once its key is free.
  append(41, "name", 141);
  EXPECT_EQ(table.GetActiveRecordCount(), 40u);
}

// An update works through every index, the text index among them; the
// cursor goes on showing the index it showed, described as before.
TEST_F(RecordEditingTest, UpdatesLeaveTheShownIndexAndItsDescriptionInPlace) {
  TDataCursor::TTableDefinition d;
  d.Fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20),
              Field("Serial", kFieldTypeInteger)};
  // Field numbers start at 1 and follow the order of the list. The index definitions below refer
  // to fields by these numbers.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.BlobBlockSize = 512;
  d.Indexes[kPrimaryIndexSlot].KeyFieldCount = 1;
  d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = 1;
  d.Indexes[kPrimaryIndexSlot].Unique = 1;
  d.Indexes[1].Name = "ByName";
  d.Indexes[1].KeyFieldCount = 1;
  d.Indexes[1].FieldNumbers[0] = 2;
  d.Indexes[2].Name = "BySerial";
  d.Indexes[2].KeyFieldCount = 1;
  d.Indexes[2].FieldNumbers[0] = 3;
  d.Indexes[2].Unique = 1;
  d.SecondaryIndexCount = 2;
  // The text index has a slot of its own and is not counted in SecondaryIndexCount, which covers
  // ByName and BySerial. It is built on Name, the field the modify below changes, so that edit has
  // to go through it as well.
  d.Indexes[kTextIndexSlot].FieldNumbers[0] = 2;
  d.Overwrite = true;
  NewCursor("tagged", true)->CreateTable(d);
  auto cursor = OpenCursor("tagged");
  // Puts the cursor before the first record in serial order. The old position is dropped before
  // the index changes, and the range is reset on the new index before the cursor goes to its
  // beginning. The test repeats this before its direct reads, so that they do not depend on where
  // the last edit left the cursor.
  const auto show_serials = [&] {
    cursor->ClearPosition();
    cursor->SetActiveIndexNumber(2);
    cursor->ResetRange();
    cursor->SetToBegin();
  };
  // Checks the index number and also the description that goes with it. A cursor could be back on
  // index 2 and still describe the index the update worked through last.
  const auto expect_shown = [&](const char* step) {
    EXPECT_EQ(cursor->GetActiveIndexNumber(), 2) << step;
    const TDataCursor::TActiveIndexInfo& info = cursor->ActiveIndexInfo();
    EXPECT_EQ(info.Name, "BySerial") << step;
    EXPECT_TRUE(info.Unique) << step;
    ASSERT_EQ(info.KeyFields.size(), 1u) << step;
    EXPECT_EQ(info.KeyFields[0].Name, "Serial") << step;
  };
  const auto append = [&](int code, const char* name, int serial) {
    std::vector<std::uint8_t> record = NewRecord(*cursor);
    PutInt(*cursor, record, 1, code);
    PutText(*cursor, record, 2, name);
    PutInt(*cursor, record, 3, serial);
    cursor->AppendRecord(record.data(), false);
  };
  show_serials();
  append(1, "red apple", 102);
  append(2, "green pear", 101);
  expect_shown("append");
  // Serial 101 already belongs to code 2. A refusal leaves the update by another way than success
  // does, and the shown index has to be put back on that way too.
  EXPECT_EQ(RaisedCode([&] { append(3, "blue plum", 101); }), KURA_KEYVIOL);
  expect_shown("refused append");

  show_serials();
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  // In serial order the first record is code 2 with 101, although it was appended second.
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  record = BeginEdit(*cursor);
  PutText(*cursor, record, 2, "yellow pear");
  PutInt(*cursor, record, 3, 103);
  // The new serial 103 puts code 2 behind code 1, which holds 102. The next read from the
  // beginning therefore meets code 1, and that is the record deleted below.
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true});
  expect_shown("modify");

  show_serials();
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(GetInt(*cursor, record.data(), 1), 1);
  cursor->DeleteRecord(record.data(), false);
  expect_shown("delete");

  EXPECT_EQ(Walk(*cursor, 2), Rows({{2, "yellow pear"}}));
  ExpectTableSound(*cursor);
}

// A modify that moves no key (it changes only a field outside every index)
// leaves the cursor on its record without searching for it again, with and
// without reposition. The records before and after it follow as before,
// also when another cursor changed the table just before the edit.
TEST_F(RecordEditingTest, AModifyThatMovesNoKeyLeavesTheCursorOnItsRecord) {
  MakeTable("notes",
            {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12),
             Field("Note", kFieldTypeString, 12)},
            {{"ByName", {2}}});
  auto cursor = OpenCursor("notes");
  auto other = OpenCursor("notes");
  // The even codes leave gaps in which the other cursor can put a record next to the one being
  // edited.
  for (const int code : {2, 4, 6, 8}) Append(*cursor, code, "n" + std::to_string(code));
  std::vector<std::uint8_t> buffer(cursor->GetRecordBufferSize());
  // A failed read gives nullopt, which equals none of the expected codes. Without this, an error
  // could pass on a value still in the buffer from the read before.
  const auto code_read = [&](std::uint16_t error) {
    return error == 0 ? GetInt(*cursor, buffer.data(), 1) : std::nullopt;
  };
  for (const bool reposition : {true, false}) {
    SCOPED_TRACE(reposition);
    ASSERT_TRUE(Find(*cursor, 4));
    // A record just before it, put by another cursor while this one stands.
    Append(*other, reposition ? 3 : 1, "other");
    std::vector<std::uint8_t> record = BeginEdit(*cursor);
    // The two rounds write different notes to the same record, so the second round cannot pass on
    // what the first one stored.
    const std::string note = reposition ? "first" : "second";
    PutText(*cursor, record, 3, note);
    cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = reposition});
    EXPECT_EQ(GetInt(*cursor, cursor->CurrentRecord(), 1), 4);
    EXPECT_EQ(GetText(*cursor, cursor->CurrentRecord(), 3), note);
    EXPECT_EQ(cursor->LockedRecord(), 0u);
    // Going forward once and back twice must give 6, 4 and 3. In the first round 3 is the record
    // the other cursor just added; in the second it is still the neighbour, and the new code 1
    // lies further towards the beginning.
    EXPECT_EQ(code_read(cursor->GetNextRecord(buffer.data())), 6);
    EXPECT_EQ(code_read(cursor->GetPriorRecord(buffer.data())), 4);
    EXPECT_EQ(code_read(cursor->GetPriorRecord(buffer.data())), 3);
  }
  EXPECT_EQ(Walk(*cursor, 0), Rows({{1, "other"}, {2, "n2"}, {3, "other"}, {4, "n4"}, {6, "n6"}, {8, "n8"}}));
  ExpectTableSound(*cursor);
}

// The auto-increment value travels as the record's ID. Normally AppendRecord numbers the record
// itself; under suppression it takes the ID from the buffer, lifts the counter if the ID is
// higher, and refuses one already in use.
TEST_F(RecordEditingTest, AutoIncrementValuesAreGivenOrTakenAsSuppressionSays) {
  MakeTable("seq", {Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                    Field("Name", kFieldTypeString, 12)},
            {});
  auto cursor = OpenCursor("seq");
  std::vector<std::uint8_t> record = NewRecord(*cursor);
  for (int i = 0; i < 20; ++i) {
    record = NewRecord(*cursor);
    TDataCursor::SetRecordId(record.data(), 777);  // ignored
    cursor->AppendRecord(record.data(), true);
  }
  // Twenty appends that all carried 777 still got the IDs 1 to 20, and the counter stands at the
  // last one given.
  EXPECT_EQ(TDataCursor::GetRecordId(cursor->CurrentRecord()), 20u);
  EXPECT_EQ(cursor->GetAutoIncCounter(), 20u);

  // A modify keeps the record's ID whatever the buffer holds.
  record = BeginEdit(*cursor);
  TDataCursor::SetRecordId(record.data(), 5000);
  PutText(*cursor, record, 2, "renamed");
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(TDataCursor::GetRecordId(cursor->CurrentRecord()), 20u);

  cursor->SetSuppressAutoInc(true);
  record = NewRecord(*cursor);
  TDataCursor::SetRecordId(record.data(), 500);
  cursor->AppendRecord(record.data(), true);
  EXPECT_EQ(TDataCursor::GetRecordId(cursor->CurrentRecord()), 500u);
  EXPECT_EQ(cursor->GetAutoIncCounter(), 500u);
  // The counter follows the highest ID and not the latest. ID 300 is free and is accepted, but a
  // counter set back to 300 would in time arrive at 500 a second time.
  TDataCursor::SetRecordId(record.data(), 300);
  cursor->AppendRecord(record.data(), true);
  EXPECT_EQ(cursor->GetAutoIncCounter(), 500u) << "a lower given ID leaves the counter";
  // ID 12 was given out by the loop at the start. The refused append adds nothing, so the count is
  // the 20 numbered records plus the ones with IDs 500 and 300.
  TDataCursor::SetRecordId(record.data(), 12);
  EXPECT_EQ(RaisedCode([&] { cursor->AppendRecord(record.data(), true); }), KURA_KEYVIOL);
  EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 22u);
}

// ---------------------------------------------------------------------------
// Checks and defaults

TEST_F(RecordEditingTest, ValidationRefusesMissingAndOutOfRangeValues) {
  std::vector<TFieldDescriptor> fields = {Field("Code", kFieldTypeInteger),
                                          Field("Name", kFieldTypeString, 12),
                                          Field("Qty", kFieldTypeInteger)};
  fields[0].Required = 1;
  fields[1].MinValue = "B";
  fields[1].MaxValue = "M";
  fields[2].MinValue = "1";
  fields[2].MaxValue = "10";
  MakeTable("checked", fields, {});
  auto cursor = OpenCursor("checked");
  struct TCase {
    std::optional<std::int32_t> code;
    std::optional<std::string> name;
    std::optional<std::int32_t> qty;
    std::uint16_t raised;
  };
  const std::vector<TCase> cases = {
      {std::nullopt, "C", 5, KURA_REQDERR},
      {1, "A", 5, KURA_MINVALERR},
      {2, "B", 5, 0},
      {3, "M", 5, 0},
      {4, "Ma", 5, KURA_MAXVALERR},
      {5, "C", 0, KURA_MINVALERR},
      {6, "C", 1, 0},
      {7, "C", 10, 0},
      {8, "C", 11, KURA_MAXVALERR},
      // A NULL optional field is compared with its limits as the zero
      // value: an empty text lies below "B", 0 below 1.
      {9, std::nullopt, 5, KURA_MINVALERR},
      {10, "C", std::nullopt, KURA_MINVALERR},
  };
  // Counts the accepted rows; cases 2, 3, 6 and 7 bring it to 4. Comparing it with the table after
  // every append shows that a refused record was not stored.
  std::uint32_t expected = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.code ? *c.code : -1);
    std::vector<std::uint8_t> record = NewRecord(*cursor);
    PutInt(*cursor, record, 1, c.code);
    PutText(*cursor, record, 2, c.name);
    PutInt(*cursor, record, 3, c.qty);
    EXPECT_EQ(RaisedCode([&] { cursor->AppendRecord(record.data(), true); }), c.raised);
    if (c.raised == 0) ++expected;
    EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), expected);
  }
  // A modify is checked the same way.
  ASSERT_TRUE(Find(*cursor, 6));
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  // Record 6 was accepted with a quantity of 1, and 12 lies above the maximum of 10.
  PutInt(*cursor, record, 3, 12);
  EXPECT_EQ(RaisedCode([&] {
              cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
            }),
            KURA_MAXVALERR);
  // Giving up the edit after the refusal must also free the record's lock.
  cursor->CancelRecord();
  EXPECT_EQ(cursor->LockedRecord(), 0u);
}

// CheckFieldLimit is handed the limit text, the descriptor and the stored value directly. The
// table only provides an open cursor, and no record is written. The limit text has to be read in
// the field's type, because as plain texts 9:00 would sort after 10:00 and -6 after -5.
TEST_F(RecordEditingTest, FieldLimitsCompareInTheFieldsType) {
  MakeBooks();
  auto cursor = OpenCursor("books");
  using TBytes = std::array<std::uint8_t, kValueBufferSize>;
  const auto day = [](const char* text) {
    TBytes v{};
    TTimeStamp stamp;
    EXPECT_TRUE(TryDateTimeToTimeStamp(TextToDate(text), stamp));
    PutStoredDate(v.data(), stamp.Date);
    return v;
  };
  // Stores n in the width of the given type. A type other than these four would leave the buffer
  // all zero.
  const auto integer = [](std::int64_t n, std::uint8_t type) {
    TBytes v{};
    if (type == kFieldTypeSmallInt) PutStoredSmallInt(v.data(), static_cast<std::int16_t>(n));
    if (type == kFieldTypeInteger) PutStoredInteger(v.data(), static_cast<std::int32_t>(n));
    if (type == kFieldTypeWord) PutStoredWord(v.data(), static_cast<std::uint16_t>(n));
    if (type == kFieldTypeLargeInt) PutStoredLargeInt(v.data(), n);
    return v;
  };
  const auto real = [](double x) {
    TBytes v{};
    PutStoredFloat(v.data(), x);
    return v;
  };
  // Goes from text through currency to BCD with 2 decimals, the same scale the loop below gives
  // the BCD descriptor.
  const auto money = [](const char* text) {
    TBytes v{};
    TBcd bcd;
    EXPECT_TRUE(CurrencyToBCD(TextToCurrency(text), 2, bcd));
    WriteBcd(bcd, v.data());
    return v;
  };
  const auto time = [](int msecs) {
    TBytes v{};
    PutStoredTime(v.data(), msecs);
    return v;
  };
  const auto stamp = [](const char* text) {
    TBytes v{};
    TTimeStamp s;
    EXPECT_TRUE(TryDateTimeToTimeStamp(TextToDateTime(text), s));
    PutStoredTimestamp(v.data(), TimeStampToMSecs(s));
    return v;
  };
  struct TCase {
    std::uint8_t type;
    const char* limit;
    bool minimum;
    TBytes value;
    bool passes;
  };
  // Most values lie right beside their limit: 10.24 under 10.25, one second past noon, or 32399999
  // milliseconds against the 32400000 of 9:00. A limit of 60000 lies outside the signed 16-bit
  // range and -9000000000 outside the 32-bit one, so both need the range of their own type. In the
  // last row a zero value passes a minimum of True, so this limit does not bind a Boolean field.
  const std::vector<TCase> cases = {
      {kFieldTypeDate, "2024-03-07", true, day("2024-03-07"), true},
      {kFieldTypeDate, "2024-03-07", true, day("2024-03-06"), false},
      {kFieldTypeDate, "2024-03-07", false, day("2024-03-08"), false},
      {kFieldTypeSmallInt, "-5", true, integer(-6, kFieldTypeSmallInt), false},
      {kFieldTypeInteger, "100000", false, integer(100000, kFieldTypeInteger), true},
      {kFieldTypeWord, "60000", false, integer(60001, kFieldTypeWord), false},
      {kFieldTypeLargeInt, "-9000000000", true, integer(-9000000001, kFieldTypeLargeInt), false},
      {kFieldTypeFloat, "1.5", false, real(1.5), true},
      {kFieldTypeFloat, "1.5", false, real(1.5000001), false},
      {kFieldTypeBCD, "10.25", true, money("10.24"), false},
      {kFieldTypeBCD, "10.25", false, money("10.25"), true},
      {kFieldTypeTime, "9:00", true, time(9 * 3600000 - 1), false},
      {kFieldTypeTimestamp, "2024-03-07 12:00", false, stamp("2024-03-07 12:00:01"), false},
      {kFieldTypeTimestamp, "2024-03-07 12:00", true, stamp("2024-03-08"), true},
      {kFieldTypeBoolean, "True", true, integer(0, kFieldTypeWord), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.limit) + (c.minimum ? " min" : " max"));
    TFieldDescriptor desc = Field("F", c.type, 0, c.type == kFieldTypeBCD ? 2 : 0);
    // This descriptor comes from no table, so its physical scale is set here to match the declared
    // one.
    desc.PhysicalDecimals = desc.Decimals;
    EXPECT_EQ(cursor->CheckFieldLimit(c.limit, c.minimum, desc, c.value.data()), c.passes);
  }
  TFieldDescriptor desc = Field("F", kFieldTypeInteger);
  // A limit text that is no number gives neither a pass nor a refusal but raises the conversion
  // error.
  EXPECT_THROW(cursor->CheckFieldLimit("ten", true, desc, integer(1, kFieldTypeInteger).data()),
               EConvertError);
}

// One transaction holds an append, a modify and a delete, so the rollback has to undo each kind of
// change. The three starting rows share one name, so the saved walk also fixes the order of equal
// keys in the name index.
TEST_F(RecordEditingTest, ATransactionRollbackTakesBackItsUpdates) {
  MakeBooks();
  auto cursor = OpenCursor("books");
  for (int code = 1; code <= 3; ++code) Append(*cursor, code, "n");
  const std::vector<TValues> before = Walk(*cursor, 1);
  Directory().StartTransaction();
  Append(*cursor, 4, "added");
  ASSERT_TRUE(Find(*cursor, 2));
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  PutText(*cursor, record, 2, "changed");
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  ASSERT_TRUE(Find(*cursor, 1));
  record = BeginEdit(*cursor);
  cursor->DeleteRecord(record.data(), true);
  // Before the rollback the cursor sees its own changes: code 1 is gone, and the two new names
  // sort ahead of the remaining n.
  EXPECT_EQ(Walk(*cursor, 1), Rows({{4, "added"}, {2, "changed"}, {3, "n"}}));
  Directory().Rollback();
  // The cursor's position and buffers date from inside the transaction, so it is refreshed before
  // its rows are compared.
  cursor->Refresh();
  EXPECT_EQ(Walk(*cursor, 1), before);
  // Slot 4 belonged only to the appended record, and its lock has to be gone along with the
  // record.
  for (std::uint32_t n = 1; n <= 4; ++n) EXPECT_FALSE(cursor->Table()->IsRecordLocked(n)) << n;
  cursor.reset();
  auto reopened = OpenCursor("books");
  EXPECT_EQ(Walk(*reopened, 1), before);
  ExpectTableSound(*reopened);
}

// A cursor left on a record that a rollback took back: a read there fails or
// moves to a live record, and the next append neither shows the given-up slot
// nor takes it as a live record without its values and index keys. Once the
// current record read in record order gave the given-up slot past the
// table's end, and the append after it left a blank active record in no
// index. The given-up record either took a new slot or a deleted one.
TEST_F(RecordEditingTest, AReadAfterARollbackShowsNoGivenUpRecord) {
  enum class TRead { Current, Next, Prior };
  struct TCase {
    bool DeletedSlot;
    std::uint8_t Index;
    TRead Read;
  };
  const TCase cases[] = {
      {false, kRecordOrderIndex, TRead::Current}, {false, kRecordOrderIndex, TRead::Next},
      {false, kRecordOrderIndex, TRead::Prior},   {false, 0, TRead::Current},
      {false, 1, TRead::Current},                 {true, kRecordOrderIndex, TRead::Current},
      {true, kRecordOrderIndex, TRead::Next},     {true, kRecordOrderIndex, TRead::Prior},
      {true, 0, TRead::Current},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "deleted slot " << c.DeletedSlot << " index "
                                      << int{c.Index} << " read " << int(c.Read));
    MakeBooks();
    {
      auto cursor = OpenCursor("books");
      Append(*cursor, 1, "kept");
      // With DeletedSlot, code 9 is added and deleted first, so the record given up later takes
      // the free second slot; otherwise it extends the table. After the rollback that slot is
      // therefore either a deleted record again or lies past the end of the table.
      if (c.DeletedSlot) {
        Append(*cursor, 9, "deleted");
        ASSERT_TRUE(Find(*cursor, 9));
        std::vector<std::uint8_t> record = BeginEdit(*cursor);
        cursor->DeleteRecord(record.data(), true);
      }
      Directory().StartTransaction();
      Append(*cursor, 2, "given up");
      // The switch is made while the new record is still live, so the cursor stands on it in the
      // index under test when the rollback comes. No Refresh follows, because the outdated
      // position is what this test is about.
      cursor->SwitchToIndex(c.Index);
      Directory().Rollback();
      std::vector<std::uint8_t> record = NewRecord(*cursor);
      const std::uint16_t result =
          c.Read == TRead::Current ? cursor->GetCurRecord(record.data(), false)
          : c.Read == TRead::Next  ? cursor->GetNextRecord(record.data())
                                   : cursor->GetPriorRecord(record.data());
      // An error result is accepted as well. Only a read that reports success has to show the kept
      // record.
      if (result == 0) {
        EXPECT_EQ(GetInt(*cursor, record.data(), 1), 1) << "only the kept record is live";
        EXPECT_EQ(GetText(*cursor, record.data(), 2), "kept");
      }
      Append(*cursor, 3, "after");
      EXPECT_EQ(Walk(*cursor, 0), Rows({{1, "kept"}, {3, "after"}}));
      // In name order "after" comes before "kept", so code 3 is first here and last in the walk
      // above.
      EXPECT_EQ(Walk(*cursor, 1), Rows({{3, "after"}, {1, "kept"}}));
      EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 2u);
      ExpectTableSound(*cursor);
    }
    // The block above has closed the cursor by now, so the table is verified with no cursor of
    // this test open on it, and the next round can make it anew.
    ExpectTableVerifies("books");
  }
}

// An append checks its first key with a descent that its insert then goes
// down again without searching. Duplicates met by that check, or by a later
// index's check after it, raise the key violation naming the index and leave
// nothing; appends in a transaction still go or stay all together.
TEST_F(RecordEditingTest, KeyChecksKeptForTheInsertRefuseDuplicatesAndLeaveNothing) {
  enum class TEnd { NoTransaction, Commit, Rollback };
  for (const TEnd end : {TEnd::NoTransaction, TEnd::Commit, TEnd::Rollback}) {
    SCOPED_TRACE(static_cast<int>(end));
    const std::string name = "parts" + std::to_string(static_cast<int>(end));
    MakeTable(name,
              {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12),
               Field("Serial", kFieldTypeInteger)},
              {{"ByName", {2}, false}, {"BySerial", {3}, true}});
    auto cursor = OpenCursor(name);
    auto append = [&](int code, int serial) {
      std::vector<std::uint8_t> record = NewRecord(*cursor);
      PutInt(*cursor, record, 1, code);
      PutText(*cursor, record, 2, "n" + std::to_string(code % 10));
      PutInt(*cursor, record, 3, serial);
      cursor->AppendRecord(record.data(), true);
    };
    // Returns the index name carried by the violation, which is empty for the primary index. If
    // nothing is raised the result is a dash, so a missing violation cannot be mistaken for one
    // from the primary index.
    auto violation = [&](int code, int serial) -> std::string {
      try {
        append(code, serial);
      } catch (const EKuraEngineError& e) {
        EXPECT_EQ(e.ErrorCode, KURA_KEYVIOL);
        return e.Index;
      }
      ADD_FAILURE() << "no violation for " << code;
      return "-";
    };
    // 7 and 20 share no factor, so every code from 1 to 20 comes once, in the order 8, 15, 2 and
    // so on. The serials are 1001 to 1020.
    for (int code = 1; code <= 20; ++code) append(code * 7 % 20 + 1, 1000 + code);
    const std::vector<TValues> before = Walk(*cursor, 0);
    if (end != TEnd::NoTransaction) Directory().StartTransaction();
    // Enough rows in a scattered order for the trees to grow levels.
    std::vector<int> added;
    for (int i = 0; i < 1500; ++i) {
      // 611 and 1500 share no factor, so the loop gives every code from 100 to 1599 exactly once:
      // 100, 711, 1322, 433 and so on. The serials run from 5100 to 6599, clear of each other and
      // of the first twenty.
      const int code = 100 + (i * 611) % 1500;
      append(code, 5000 + code);
      added.push_back(code);
      // Runs 15 times, between good appends, so a descent kept from a refused record would mislead
      // the next insert. At i = 50 the code is 650: 650 with serial 99999 breaks only the primary
      // key, 100650 with 5650 only BySerial, and 650 with 5650 both.
      if (i % 100 == 50) {
        EXPECT_EQ(violation(code, 99999), "") << "the primary index, checked first";
        EXPECT_EQ(violation(code + 100000, 5000 + code), "BySerial") << "after the primary";
        EXPECT_EQ(violation(code, 5000 + code), "") << "both: the first index's";
      }
    }
    // This is the first 20 rows plus 1500. The count is taken before the transaction ends, so it
    // is the same in all three rounds, and the 45 refused appends do not show in it.
    EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 1520u);
    if (end == TEnd::Commit) Directory().Commit();
    if (end == TEnd::Rollback) Directory().Rollback();
    cursor->Refresh();
    std::vector<TValues> expected = before;
    if (end != TEnd::Rollback) {
      // The added codes start at 100 and the first rows end at 20, so once sorted they can simply
      // follow the saved rows to give primary index order.
      std::sort(added.begin(), added.end());
      for (const int code : added) expected.push_back({code, "n" + std::to_string(code % 10)});
    }
    const auto expect_table = [&](TDataCursor& c) {
      const std::vector<TValues> rows = Walk(c, 0);
      // The assertion leaves only this lambda, which is enough to keep the loop below from reading
      // past the shorter list.
      ASSERT_EQ(rows.size(), expected.size());
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
      EXPECT_EQ(c.Table()->GetActiveRecordCount(), expected.size());
      ExpectTableSound(c);
    };
    expect_table(*cursor);
    cursor.reset();
    auto reopened = OpenCursor(name);
    expect_table(*reopened);
    // The table takes appends as before.
    Append(*reopened, 99, "last");
    // Code 99 lies in the gap between 20 and 100, so it is free whether or not the 1500 rows
    // stayed.
    EXPECT_TRUE(Find(*reopened, 99));
  }
}

// Each default is given as text and must arrive in the new buffer as a value of the field's type.
// The record is never appended, so only NewRecord's work is seen here.
TEST_F(RecordEditingTest, NewRecordsTakeTheFieldDefaults) {
  std::vector<TFieldDescriptor> fields = {
      Field("Code", kFieldTypeInteger),       Field("Name", kFieldTypeString, 12),
      Field("Day", kFieldTypeDate),           Field("Flag", kFieldTypeBoolean),
      Field("Price", kFieldTypeBCD, 0, 2),    Field("At", kFieldTypeTime),
      Field("Stamp", kFieldTypeTimestamp),    Field("Big", kFieldTypeLargeInt),
      Field("Blank", kFieldTypeString, 12),   Field("Today", kFieldTypeDate),
      Field("Ratio", kFieldTypeFloat)};
  fields[0].DefaultValue = "42";
  fields[1].DefaultValue = "Kyoto";
  fields[2].DefaultValue = "2024-03-07";
  fields[3].DefaultValue = "true";
  fields[4].DefaultValue = "12.5";
  fields[5].DefaultValue = "13:05";
  fields[6].DefaultValue = "current_time";
  fields[7].DefaultValue = "-9000000000";
  fields[8].DefaultValue = "   ";
  fields[9].DefaultValue = "Current_Date";
  fields[10].DefaultValue = "0.25";
  MakeTable("defaults", fields, {});
  auto cursor = OpenCursor("defaults");
  // The clock is read on both sides of NewRecord, so the fields filled with the current time and
  // date can be checked against a span instead of an exact moment.
  const double before = LocalNow();
  const std::vector<std::uint8_t> record = NewRecord(*cursor);
  const double after = LocalNow();
  // Returns the field's bytes by value, so a pointer taken from the result lives only to the end
  // of the full expression and has to be decoded there. The flag tells about the latest call only.
  const auto value = [&](std::uint16_t n, bool& is_null) {
    std::array<std::uint8_t, kValueBufferSize> v{};
    cursor->GetField(n, record.data(), is_null, v.data());
    return v;
  };
  bool is_null = false;
  EXPECT_EQ(GetInt(*cursor, record.data(), 1), 42);
  EXPECT_EQ(GetText(*cursor, record.data(), 2), "Kyoto");
  TTimeStamp day;
  ASSERT_TRUE(TryDateTimeToTimeStamp(45358, day));  // 2024-03-07
  EXPECT_EQ(GetStoredDate(value(3, is_null).data()), day.Date);
  EXPECT_EQ(GetStoredBoolean(value(4, is_null).data()), 1);
  EXPECT_FALSE(is_null);
  // 13:05 is 785 minutes, or 47100000 milliseconds since midnight.
  EXPECT_EQ(GetStoredTime(value(6, is_null).data()), (13 * 60 + 5) * 60000);
  // The current time on day 0.
  const double stamp = GetStoredTimestamp(value(7, is_null).data());
  EXPECT_LT(stamp, kMSecsPerDay);
  TTimeStamp low;
  TTimeStamp high;
  ASSERT_TRUE(TryDateTimeToTimeStamp(before, low));
  ASSERT_TRUE(TryDateTimeToTimeStamp(after, high));
  // If midnight falls between the two clock readings, the later time of day is the smaller one and
  // the bounds mean nothing. They are used only when both readings share a day; for the same
  // reason the Today field may match either date.
  if (low.Date == high.Date) {
    EXPECT_GE(stamp, low.Time);
    EXPECT_LE(stamp, high.Time);
  }
  EXPECT_EQ(GetStoredLargeInt(value(8, is_null).data()), -9000000000LL);
  value(9, is_null);
  EXPECT_TRUE(is_null) << "a default of blanks leaves a string NULL";
  const std::int32_t today = GetStoredDate(value(10, is_null).data());
  EXPECT_TRUE(today == low.Date || today == high.Date);
  EXPECT_EQ(GetStoredFloat(value(11, is_null).data()), 0.25);
  value(5, is_null);
  EXPECT_FALSE(is_null);
}

// The delete is refused with the access error although the table is empty, so the read-only check
// comes before any complaint about a missing record.
TEST_F(RecordEditingTest, AReadOnlyCursorChangesNothing) {
  MakeBooks();
  auto cursor = NewCursor("books");
  cursor->SetReadOnly(true);
  cursor->Open();
  std::vector<std::uint8_t> record = NewRecord(*cursor);
  PutInt(*cursor, record, 1, 1);
  EXPECT_EQ(RaisedCode([&] { cursor->AppendRecord(record.data(), true); }), KURA_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { cursor->DeleteRecord(record.data(), true); }), KURA_OSEACCES);
  EXPECT_EQ(cursor->Table()->GetPhysicalRecordCount(), 0u);
}

}  // namespace
}  // namespace kura
