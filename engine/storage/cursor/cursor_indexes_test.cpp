/*
 * Exercises adding, deleting and switching indexes through a data cursor, including refusals and
 * failed writes. A typical test creates a table, opens a cursor on it, passes a descriptor to one
 * of the add calls, which fills in key sizes, and then compares walks in record order and in index
 * order with the codes it stored. The active index and position belong to the cursor, so checks on
 * them have to come before any helper that selects another index. Several tests close and reopen
 * the table to see what was really stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/indexed_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::IndexedTableTest;
using testing::TRow;
using testing::kByGroup;
using testing::kByGroupNameDown;
using testing::kByName;

// A non-unique (or unique) index on the first field, Code.
TIndexDescriptor OnCode(const std::string& name, bool unique = false) {
  TIndexDescriptor d;
  d.Name = name;
  // Field numbers count from 1, so 1 is Code and 0 stays in the unused entries. KeyFieldCount and
  // KeySize are left for the add call to work out.
  d.FieldNumbers[0] = 1;
  d.Unique = unique ? 1 : 0;
  return d;
}

// Two kinds of table serve the tests: "t" starts with no index at all, so whatever is found there
// was built by the test, while "rows" starts with a primary index and three secondary ones.
class CursorIndexesTest : public IndexedTableTest {
 protected:
  // "t": Code and Name, no primary index, records with these codes (a
  // negative code leaves a deleted record).
  void MakeTable(const std::vector<std::int32_t>& codes) {
    testing::TCursorTableShape shape;
    shape.PrimaryIndex = false;
    CreateTable("t", shape);
    AppendRecords("t", codes);
  }

  // "rows" with its three secondary indexes and `count` rows: codes 1 to
  // count, groups and names repeating.
  std::vector<TRow> MakeRows(int count) {
    CreateRows();
    std::vector<TRow> rows;
    for (int i = 1; i <= count; ++i) {
      // Row 1 is {1, 1, "b1"} and row 12 is {12, 5, "c1"}. Groups repeat every 7 rows and names
      // every 55, so the secondary indexes hold many equal values that only the record ID in the
      // key tells apart.
      rows.push_back({i, i % 7, std::string(1, static_cast<char>('a' + i % 5)) +
                                    std::to_string(i % 11)});
    }
    // This cursor is local, so it is gone before the caller opens "rows", which some tests do
    // exclusively.
    auto writer = OpenCursor("rows", true);
    AddRows(*writer, rows);
    return rows;
  }

  // Leaves the given index active and the cursor moved by the walk, so checks on the earlier order
  // or position must run first.
  static std::vector<std::int32_t> CodesIn(TDataCursor& cursor, const std::string& index) {
    cursor.SetIndexName(index);
    return WalkForward(cursor);
  }

  static std::vector<std::int32_t> Sorted(std::vector<std::int32_t> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
  }
};

// Each case builds one index on a fresh table and records every percentage the cursor reports on
// the way.
TEST_F(CursorIndexesTest, ASecondaryIndexIsBuiltFromTheLiveRecordsWithProgress) {
  struct TCase {
    int Records;
    std::uint16_t Steps;
    std::vector<std::uint16_t> Expected;  // empty: see below
  };
  std::vector<std::uint16_t> twenty(20);
  std::iota(twenty.begin(), twenty.end(), 1);
  // 200 records in 20 steps give a report every 10 records: 5, 10, and so on up to 100. With 3
  // records there can be only three reports, 33, 66 and 100, whatever the number of steps.
  for (std::uint16_t& p : twenty) p = static_cast<std::uint16_t>(p * 5);
  const TCase cases[] = {
      {3, 20, {33, 66, 100}},
      {200, 20, twenty},
      {3, 0, {100}},  // no steps: only the end is reported
      {0, 20, {}},    // an empty table: a descriptor, no pages, no progress
  };
  int round = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Records);
    std::vector<std::int32_t> codes;
    // Codes go in downwards, 30, 20, 10 for three records, so record order and index order differ
    // and a walk that ignored the index would fail.
    for (int i = c.Records; i >= 1; --i) codes.push_back(i * 10);
    // Two cases have 3 records, so the table name comes from a running number and not from the
    // record count.
    const std::string name = "p" + std::to_string(round++);
    testing::TCursorTableShape shape;
    shape.PrimaryIndex = false;
    CreateTable(name, shape);
    AppendRecords(name, codes);
    // The step count belongs to the session, not the cursor, and must be set before the index is
    // built.
    Session().SetProgressSteps(c.Steps);
    auto cursor = OpenCursor(name, true);
    std::vector<std::uint16_t> progress;
    cursor->SetIndexProgressEvent(
        [&](TDataCursor&, std::uint16_t percent) { progress.push_back(percent); });
    TIndexDescriptor d = OnCode("ByCode");
    cursor->AddSecondaryIndex(d, true);
    EXPECT_EQ(progress, c.Expected);
    EXPECT_EQ(d.KeyFieldCount, 1);
    // A flag byte, the four bytes of Code and, since the index is not unique, the four-byte record
    // ID that BuildKeyFromRecord appends to keep equal codes apart.
    EXPECT_EQ(d.KeySize, 1 + 4 + 4);
    EXPECT_EQ(cursor->GetIndexCount(), 1);
    // The cursor keeps record order, before the first record.
    EXPECT_TRUE(cursor->UsesRecordOrder());
    EXPECT_TRUE(cursor->Position().AtBeginning);
    // Slot 1 is the first secondary index. A root page number of 0 means the index has no pages,
    // which must hold exactly when the table is empty.
    EXPECT_EQ(cursor->Table()->IndexFile().GetRootPageNumber(1) == 0, c.Records == 0);
    EXPECT_EQ(CodesIn(*cursor, "ByCode"), Sorted(codes));
  }
}

TEST_F(CursorIndexesTest, DeletedRecordsGetNoKeys) {
  MakeTable({5, -9, 3, -7, 1});
  auto cursor = OpenCursor("t", true);
  TIndexDescriptor d = OnCode("ByCode", true);
  cursor->AddSecondaryIndex(d, false);
  // A unique index carries no record ID, so the key is the flag byte and the integer alone.
  EXPECT_EQ(d.KeySize, 1 + 4);
  EXPECT_EQ(CodesIn(*cursor, "ByCode"), (std::vector<std::int32_t>{1, 3, 5}));
}

// Building a unique index over records that share a key gave up the later
// records silently; it is refused now, and the table stays as it was.
TEST_F(CursorIndexesTest, AUniqueIndexOverDuplicateKeysIsRefusedWithNothingLost) {
  std::vector<std::int32_t> codes;
  for (int i = 1; i <= 600; ++i) codes.push_back(i);
  codes.push_back(3);  // the duplicate comes once the tree has internal pages
  MakeTable(codes);
  // Both rounds use the same table, so each has to leave it without indexes for the next.
  for (const bool primary : {false, true}) {
    SCOPED_TRACE(primary);
    auto cursor = OpenCursor("t", true);
    TIndexDescriptor d = OnCode("Unique", true);
    const auto add = [&] {
      if (primary) cursor->AddPrimaryIndex(d, false);
      else cursor->AddSecondaryIndex(d, false);
    };
    EXPECT_EQ(RaisedCode(add), KURA_KEYVIOL);
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_TRUE(cursor->HasNoPrimaryIndex());
    EXPECT_EQ(cursor->GetRecordCount(), codes.size());
    EXPECT_EQ(WalkForward(*cursor), codes);
    cursor->Close();

    // Closed and opened again, the table has every record and no trace of
    // the index; a non-unique index of that name takes the pages it left.
    cursor = OpenCursor("t", true);
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_EQ(WalkForward(*cursor), codes);
    TIndexDescriptor again = OnCode("Unique");
    cursor->AddSecondaryIndex(again, false);
    EXPECT_EQ(CodesIn(*cursor, "Unique"), Sorted(codes));
    // Without this the second round would start with one index and its count of 0 would fail.
    cursor->DeleteIndex("Unique", true);
    cursor->Close();
  }
}

// One run without faults counts the writes made by opening, adding and closing. The test then
// repeats the work on a new table for each write, failing that one, and reopens the table to see
// what is left.
TEST_F(CursorIndexesTest, AWriteFailureWhileAnIndexIsAddedLosesNoRecordAndLeavesNoHalfIndex) {
  std::vector<std::int32_t> codes;
  // 3 and 901 share no factor, so this yields each code from 1 to 900 once, in mixed order (898,
  // 895, ...). The codes must be distinct because the index is unique.
  for (int i = 900; i >= 1; --i) codes.push_back(i * 3 % 901);
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  int writes = 0;
  // Adds the index and closes; false when a write failed.
  const auto add = [&](const std::string& name, int fail_at) {
    testing::TCursorTableShape shape;
    shape.PrimaryIndex = false;
    CreateTable(name, shape);
    AppendRecords(name, codes);
    // Takes effect only after the table is created and filled, so those writes are neither counted
    // nor failed. It ends with the lambda, and the checks afterwards open the table through the
    // ordinary files.
    testing::TDefaultFileListScope use(files);
    if (fail_at > 0) faults.FailWrite(fail_at);
    else faults.Clear();
    const std::uint16_t code = RaisedCode([&] {
      // The cursor lives inside the guarded call, so a failure in opening, adding or closing is
      // caught alike, and the cursor is destroyed while the faulty files are still in use.
      auto cursor = OpenCursor(name, true);
      TIndexDescriptor d = OnCode("ByCode", true);
      cursor->AddSecondaryIndex(d, false);
      cursor->Close();
    });
    // Read before the faults are cleared, and kept outside the lambda for the caller.
    writes = faults.Writes();
    faults.Clear();
    return code == 0;
  };
  ASSERT_TRUE(add("counted", 0));
  ASSERT_GE(writes, 2);
  const int counted = writes;
  for (int k = 1; k <= counted; ++k) {
    SCOPED_TRACE(k);
    const std::string name = "w" + std::to_string(k);
    EXPECT_FALSE(add(name, k));
    auto cursor = OpenCursor(name, true);
    EXPECT_EQ(WalkForward(*cursor), codes);
    // Either outcome is accepted, no index or a whole one, depending on which write failed. An
    // index that is present must reach every record.
    if (cursor->GetIndexCount() == 1) {
      EXPECT_EQ(CodesIn(*cursor, "ByCode"), Sorted(codes));
    }
  }
}

TEST_F(CursorIndexesTest, KeySizesAreBoundedBeforeAnythingIsDefined) {
  // Three strings whose key parts (flag byte and key bytes) make 522 or
  // 523 bytes.
  const auto fields_for = [](std::uint8_t last) {
    return testing::LaidOut({testing::Field("A", kFieldTypeString, 200),
                             testing::Field("B", kFieldTypeString, 200),
                             testing::Field("C", kFieldTypeString, last)});
  };
  const auto key_length = [](const std::vector<TFieldDescriptor>& fields) {
    int total = 0;
    for (const TFieldDescriptor& f : fields) total += 1 + GetKeyFieldSize(f);
    return total;
  };
  // Each string takes its length plus two bytes here, one of them the flag: 202 + 202 + 118 = 522.
  // One more character in C gives 523.
  ASSERT_EQ(key_length(fields_for(116)), 522);
  ASSERT_EQ(key_length(fields_for(117)), 523);
  int round = 0;
  for (const std::uint8_t last : {116, 117}) {
    const std::string name = "k" + std::to_string(round++);
    testing::TCursorTableShape shape;
    shape.Fields = fields_for(last);
    shape.PrimaryIndex = false;
    CreateTable(name, shape);
    auto cursor = OpenCursor(name, true);
    TIndexDescriptor d;
    d.Name = "Wide";
    d.FieldNumbers = {1, 2, 3};
    if (last == 116) {
      cursor->AddSecondaryIndex(d, false);
      // The 522 bytes of key parts plus the four-byte record ID of a non-unique index.
      EXPECT_EQ(d.KeySize, 526);
    } else {
      EXPECT_EQ(RaisedCode([&] { cursor->AddSecondaryIndex(d, false); }), KURA_INVALIDKEY);
      TIndexDescriptor primary;
      primary.FieldNumbers = {1, 2, 3};
      // A primary key has no record ID appended, yet 523 bytes are refused here too, so the bound
      // applies to the key parts themselves. The descriptor has no name, and the error context
      // reports "Primary" instead.
      EXPECT_EQ(RaisedCode([&] { cursor->AddPrimaryIndex(primary, false); }), KURA_INVALIDKEY);
      EXPECT_EQ(GetErrorContextItem(ecIndex), "Primary");
      EXPECT_EQ(cursor->GetIndexCount(), 0);
      EXPECT_TRUE(cursor->HasNoPrimaryIndex());
    }
  }
}

// The two kinds differ: a secondary index without fields is an error, while a primary one without
// fields is accepted and means no primary index.
TEST_F(CursorIndexesTest, IndexesWithoutKeyFields) {
  MakeTable({2, 1});
  auto cursor = OpenCursor("t", true);
  TIndexDescriptor none;
  none.Name = "None";
  EXPECT_EQ(RaisedCode([&] { cursor->AddSecondaryIndex(none, false); }), KURA_INVALIDKEY);
  EXPECT_EQ(GetErrorContextItem(ecIndex), "None");
  // An empty primary index leaves the table without one, and builds nothing.
  TIndexDescriptor primary;
  cursor->AddPrimaryIndex(primary, false);
  EXPECT_TRUE(cursor->HasNoPrimaryIndex());
  EXPECT_EQ(cursor->Table()->IndexFile().GetRootPageNumber(0), 0u);
  EXPECT_EQ(WalkForward(*cursor), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(CursorIndexesTest, APrimaryIndexAddedToATableTakesOverIndexZero) {
  MakeTable({30, -5, 10, 20});
  auto cursor = OpenCursor("t", true);
  ASSERT_TRUE(cursor->UsesRecordOrder());
  TIndexDescriptor d = OnCode("");
  cursor->AddPrimaryIndex(d, false);
  EXPECT_FALSE(cursor->HasNoPrimaryIndex());
  // The descriptor does not ask for uniqueness, but a primary key is still built without the
  // record ID: 1 + 4 bytes.
  EXPECT_EQ(d.KeySize, 5);
  EXPECT_FALSE(cursor->UsesRecordOrder());
  // The cursor was in record order and moves to the new index without being told. The deleted
  // record, code 5, has no key in it.
  EXPECT_EQ(WalkForward(*cursor), (std::vector<std::int32_t>{10, 20, 30}));
  TIndexDescriptor second = OnCode("");
  EXPECT_EQ(RaisedCode([&] { cursor->AddPrimaryIndex(second, false); }), KURA_PRIMARYKEYREDEFINE);
}

TEST_F(CursorIndexesTest, OnlyATemporaryIndexMayBeAddedThroughASharedOrReadOnlyCursor) {
  MakeTable({3, 1, 2});
  auto shared = NewCursor("t");
  shared->SetReadOnly(true);
  shared->Open();
  TIndexDescriptor stored = OnCode("Stored");
  // This cursor is both shared and read-only, and the lack of exclusive access is what gets
  // reported. The exclusive cursor below reaches the read-only error instead.
  EXPECT_EQ(RaisedCode([&] { shared->AddSecondaryIndex(stored, false); }), KURA_NEEDEXCLACCESS);
  TIndexDescriptor temporary = OnCode("Temp");
  temporary.Temporary = 1;
  shared->AddSecondaryIndex(temporary, false);
  EXPECT_EQ(CodesIn(*shared, "Temp"), (std::vector<std::int32_t>{1, 2, 3}));
  shared->Close();

  auto read_only = NewCursor("t", true);
  read_only->SetReadOnly(true);
  read_only->Open();
  EXPECT_EQ(RaisedCode([&] { read_only->AddSecondaryIndex(stored, false); }), KURA_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { read_only->DeleteIndex("", false); }), KURA_OSEACCES);
}

TEST_F(CursorIndexesTest, DeletingIndexesGivesTheirPagesBackAndSelectsThePrimaryIndex) {
  const std::vector<TRow> rows = MakeRows(1200);
  auto cursor = OpenCursor("rows", true);
  // Makes the index about to be deleted the active one, so that the deletion has to move the
  // cursor to the primary index.
  cursor->SetIndexName("ByGroup");

  EXPECT_EQ(RaisedCode([&] { cursor->DeleteIndex("Nope", true); }), KURA_INVALIDINDEXNAME);
  EXPECT_EQ(GetErrorContextItem(ecIndex), "Nope");

  // Names match trimmed and without case; later slots move down.
  const std::uint32_t pages = cursor->Table()->IndexFile().Header().NextPageNumber;
  cursor->DeleteIndex(" bygroup ", true);
  // The count covers secondary indexes only; the primary index is still there.
  EXPECT_EQ(cursor->GetIndexCount(), 2);
  EXPECT_EQ(cursor->GetActiveIndexNumber(), kPrimaryIndexSlot);
  EXPECT_TRUE(cursor->Position().AtBeginning);
  EXPECT_EQ(cursor->GetIndexDesc(1).Name, "ByGroupNameDown");
  EXPECT_EQ(WalkForward(*cursor), Codes(Ordered(rows, kPrimaryIndexSlot)));
  // The constants given to Ordered name the sort orders of the original slots. They no longer
  // match this cursor's slots after the deletion, so indexes are selected by name here.
  EXPECT_EQ(CodesIn(*cursor, "ByName"), Codes(Ordered(rows, kByName)));
  EXPECT_EQ(CodesIn(*cursor, "ByGroupNameDown"), Codes(Ordered(rows, kByGroupNameDown)));

  // Built again, the index takes the pages it gave back: the file does not
  // grow.
  TIndexDescriptor again;
  again.Name = "ByGroup";
  again.FieldNumbers[0] = 2;
  cursor->AddSecondaryIndex(again, false);
  // NextPageNumber is where the file would grow, so an equal value shows that the rebuild used
  // only pages already in it.
  EXPECT_EQ(cursor->Table()->IndexFile().Header().NextPageNumber, pages);
  EXPECT_EQ(CodesIn(*cursor, "ByGroup"), Codes(Ordered(rows, kByGroup)));

  // The empty name is the primary index; without it the cursor walks in
  // record order.
  cursor->DeleteIndex("", true);
  EXPECT_TRUE(cursor->HasNoPrimaryIndex());
  EXPECT_TRUE(cursor->UsesRecordOrder());
  EXPECT_EQ(WalkForward(*cursor), Codes(rows));
  EXPECT_EQ(CodesIn(*cursor, "ByName"), Codes(Ordered(rows, kByName)));
  cursor->Close();

  cursor = OpenCursor("rows", true);
  EXPECT_EQ(cursor->GetIndexCount(), 3);
  EXPECT_EQ(CodesIn(*cursor, "ByGroup"), Codes(Ordered(rows, kByGroup)));
  EXPECT_EQ(CodesIn(*cursor, "ByName"), Codes(Ordered(rows, kByName)));
}

TEST_F(CursorIndexesTest, SwitchingIndexesKeepsTheRecordAndClearsTheRange) {
  const std::vector<TRow> rows = MakeRows(300);
  auto cursor = OpenCursor("rows");
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  const auto current_code = [&] {
    EXPECT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    return CodeOf(*cursor, record.data());
  };
  ASSERT_TRUE(cursor->SetToRecNo(40));
  const std::int32_t code = current_code();

  // Each switch starts from the index before it, so the record has to survive the whole chain,
  // through record order and back to the primary index.
  for (const std::uint8_t slot : {kByName, kByGroupNameDown, kRecordOrderIndex, kByGroup,
                                  std::uint8_t{kPrimaryIndexSlot}}) {
    SCOPED_TRACE(static_cast<int>(slot));
    cursor->SwitchToIndex(slot);
    EXPECT_EQ(cursor->GetActiveIndexNumber(), slot);
    EXPECT_EQ(current_code(), code);
    EXPECT_EQ(cursor->UsesRecordOrder(), slot == kRecordOrderIndex);
  }
  cursor->SwitchToIndex(kRecordOrderIndex);
  EXPECT_EQ(WalkForward(*cursor), Codes(rows));

  // A range on ByName goes with a switch; the active name in another case
  // switches nothing and keeps it.
  cursor->SetIndexName("ByName");
  EXPECT_EQ(cursor->ActiveIndexInfo().Name, "ByName");
  const std::vector<std::uint8_t> low = RecordOf(*cursor, {0, 0, "b"});
  const std::vector<std::uint8_t> high = RecordOf(*cursor, {0, 0, "c"});
  // The first argument says the sources are records and not ready-made keys; each bound uses one
  // key field, the name.
  cursor->SetRange(false, low.data(), 1, high.data(), 1);
  ASSERT_TRUE(cursor->RangeActive());
  const auto ranged = cursor->GetRecordCount();
  cursor->SetIndexName("BYNAME");
  EXPECT_TRUE(cursor->RangeActive());
  EXPECT_EQ(cursor->GetRecordCount(), ranged);
  cursor->SetIndexName("ByGroup");
  EXPECT_FALSE(cursor->RangeActive());
  EXPECT_EQ(cursor->GetRecordCount(), rows.size());
  EXPECT_EQ(WalkForward(*cursor), Codes(Ordered(rows, kByGroup)));

  EXPECT_EQ(RaisedCode([&] { cursor->SetIndexName("ByNothing"); }), KURA_INVALIDINDEXNAME);
  EXPECT_EQ(GetErrorContextItem(ecIndex), "ByNothing");
  EXPECT_EQ(RaisedCode([&] { cursor->SwitchToIndex(40); }), KURA_INVALIDINDEXNAME);
  cursor->SetIndexName("");
  EXPECT_EQ(cursor->GetActiveIndexNumber(), kPrimaryIndexSlot);
  // From record order the empty name must still count as a switch to the primary index, not as a
  // name already active.
  cursor->SwitchToIndex(kRecordOrderIndex);
  cursor->SetIndexName("");
  EXPECT_EQ(cursor->GetActiveIndexNumber(), kPrimaryIndexSlot);
}

}  // namespace
}  // namespace kura
