#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/indexed_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::IndexedTableTest;
using testing::TRow;
using testing::kByGroup;
using testing::kByGroupNameDown;
using testing::kByName;

class CursorNavigationTest : public IndexedTableTest {
 protected:
  void SetUp() override { CreateRows(); }

  // `count` rows with distinct random codes, few groups and short names.
  static std::vector<TRow> RandomRows(std::mt19937& random, int count) {
    std::vector<std::int32_t> codes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) codes[static_cast<std::size_t>(i)] = i * 3 + 1;
    std::shuffle(codes.begin(), codes.end(), random);
    std::vector<TRow> rows;
    for (const std::int32_t code : codes) {
      TRow row;
      row.Code = code;
      row.Group = static_cast<std::int32_t>(random() % 12) - 3;
      for (int n = static_cast<int>(random() % 4); n >= 0; --n) {
        row.Name.push_back(static_cast<char>('a' + random() % 3));
      }
      rows.push_back(row);
    }
    return rows;
  }

  void WalkWhileAnotherProgramAppends(bool strict);

  // Forward and backward walks, the count, and SetToRecNo at every position
  // show exactly `expected`.
  static void ExpectShows(TDataCursor& cursor, const std::vector<TRow>& expected) {
    const std::vector<std::int32_t> codes = Codes(expected);
    EXPECT_EQ(cursor.GetRecordCount(), codes.size());
    EXPECT_EQ(WalkForward(cursor), codes);
    std::vector<std::int32_t> backward = WalkBackward(cursor);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, codes);
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    for (std::uint32_t n = 1; n <= codes.size(); ++n) {
      ASSERT_TRUE(cursor.SetToRecNo(n)) << n;
      EXPECT_EQ(cursor.GetRecordNumber(), n);
      ASSERT_EQ(cursor.GetCurRecord(record.data(), false), 0);
      ASSERT_EQ(CodeOf(cursor, record.data()), codes[n - 1]) << n;
    }
    const auto count = static_cast<std::uint32_t>(codes.size());
    EXPECT_FALSE(cursor.SetToRecNo(0));
    EXPECT_EQ(cursor.GetCurRecord(nullptr, false), count == 0 ? KURA_NOCURRREC : KURA_BOF);
    EXPECT_FALSE(cursor.SetToRecNo(count + 1));
    EXPECT_EQ(cursor.GetCurRecord(nullptr, false), count == 0 ? KURA_NOCURRREC : KURA_EOF);
  }
};

TEST_F(CursorNavigationTest, EveryIndexAndRangeShowsTheModelsRecords) {
  std::mt19937 random(16);
  std::vector<TRow> rows = RandomRows(random, 1500);
  auto writer = OpenCursor("rows");
  AddRows(*writer, rows);
  auto cursor = OpenCursor("rows");
  for (const std::uint8_t slot :
       {std::uint8_t{kPrimaryIndexSlot}, kByGroup, kByGroupNameDown, kByName}) {
    SCOPED_TRACE(static_cast<int>(slot));
    UseIndex(*cursor, slot);
    // Enough keys for internal pages: descents count through subtrees.
    TIndexFile& file = cursor->Table()->IndexFile();
    TPage* root = nullptr;
    bool changed = false;
    ASSERT_TRUE(file.GetRootPage(cursor->IndexPosition(), root, changed));
    EXPECT_TRUE(root->IsInternal());
    file.ReleasePage(root);
    ExpectShows(*cursor, Ordered(rows, slot));
  }

  // Ranges of groups on the indexes led by the group, both given in the
  // index's own order; the descending index's start is the higher group.
  for (int trial = 0; trial < 6; ++trial) {
    const std::int32_t a = static_cast<std::int32_t>(random() % 14) - 4;
    const std::int32_t b = static_cast<std::int32_t>(random() % 14) - 4;
    for (const std::uint8_t slot : {kByGroup, kByGroupNameDown}) {
      SCOPED_TRACE(::testing::Message() << "slot " << int{slot} << " groups " << a << ".." << b);
      UseIndex(*cursor, slot);
      const bool down = slot == kByGroupNameDown;
      std::vector<TRow> expected;
      for (const TRow& row : Ordered(rows, slot)) {
        if (down ? row.Group <= a && row.Group >= b : row.Group >= a && row.Group <= b) {
          expected.push_back(row);
        }
      }
      const std::vector<std::uint8_t> start = RecordOf(*cursor, TRow{0, a, "", 0});
      const std::vector<std::uint8_t> end = RecordOf(*cursor, TRow{0, b, "", 0});
      cursor->SetRange(false, start.data(), 1, end.data(), 1);
      ExpectShows(*cursor, expected);
    }
  }
}

TEST_F(CursorNavigationTest, PositionStatesOnEmptyAndOneRecordTables) {
  auto cursor = OpenCursor("rows");
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize(), 0xAA);
  cursor->SetToBegin();
  EXPECT_EQ(cursor->GetRecordCount(), 0u);
  EXPECT_EQ(cursor->GetCurRecord(record.data(), false), KURA_NOCURRREC);
  EXPECT_EQ(record, std::vector<std::uint8_t>(record.size(), 0));
  EXPECT_EQ(cursor->GetNextRecord(nullptr), KURA_EOF);
  EXPECT_EQ(cursor->GetPriorRecord(nullptr), KURA_BOF);
  EXPECT_EQ(cursor->CloneCurRecord(record.data()), KURA_NOCURRREC);
  cursor->SetToEnd();
  EXPECT_EQ(cursor->GetCurRecord(nullptr, false), KURA_NOCURRREC);

  std::vector<TRow> rows = {{7, 1, "x", 0}};
  AddRows(*cursor, rows);
  // The change is taken in before the next read.
  cursor->SetToBegin();
  EXPECT_EQ(cursor->GetCurRecord(nullptr, false), KURA_BOF);
  const struct {
    bool next;
    std::uint16_t result;
  } steps[] = {{true, 0}, {true, KURA_EOF}, {true, KURA_EOF}, {false, 0}, {false, KURA_BOF},
               {false, KURA_BOF}, {true, 0}};
  for (const auto& step : steps) {
    std::fill(record.begin(), record.end(), 0xAA);
    const std::uint16_t result =
        step.next ? cursor->GetNextRecord(record.data()) : cursor->GetPriorRecord(record.data());
    EXPECT_EQ(result, step.result);
    if (result == 0) EXPECT_EQ(CodeOf(*cursor, record.data()), 7);
    else EXPECT_EQ(record, std::vector<std::uint8_t>(record.size(), 0));
    // Before first and after last both stand on the one record.
    EXPECT_EQ(cursor->GetRecordNumber(), 1u);
    EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 1u);
  }
}

TEST_F(CursorNavigationTest, ReadRecordBlockStopsAtTheEnd) {
  std::vector<TRow> rows;
  for (std::int32_t code = 1; code <= 5; ++code) rows.push_back({code, 0, "n", 0});
  auto cursor = OpenCursor("rows");
  AddRows(*cursor, rows);
  ASSERT_TRUE(cursor->SetToRecNo(2));
  const std::size_t size = cursor->GetRecordBufferSize();
  std::vector<std::uint8_t> block(size * 10, 0xAA);
  std::uint32_t count = 10;
  EXPECT_EQ(cursor->ReadRecordBlock(count, block.data()), KURA_EOF);
  EXPECT_EQ(count, 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(CodeOf(*cursor, block.data() + i * size), 3 + static_cast<std::int32_t>(i));
  EXPECT_TRUE(std::all_of(block.begin() + 3 * static_cast<std::ptrdiff_t>(size),
                          block.begin() + 4 * static_cast<std::ptrdiff_t>(size),
                          [](std::uint8_t b) { return b == 0; }));
  // A block that fits leaves the count as it was.
  cursor->SetToBegin();
  count = 2;
  EXPECT_EQ(cursor->ReadRecordBlock(count, block.data()), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(CodeOf(*cursor, block.data() + size), 2);
}

TEST_F(CursorNavigationTest, AnEmptyRangeShowsNothing) {
  std::vector<TRow> rows = {{1, 1, "a", 0}, {2, 2, "b", 0}, {3, 3, "c", 0}};
  auto cursor = OpenCursor("rows");
  AddRows(*cursor, rows);
  UseIndex(*cursor, kByGroup);
  // Start above end, and a range between two keys.
  for (const auto& [a, b] : {std::pair{3, 1}, std::pair{5, 9}}) {
    const std::vector<std::uint8_t> start = RecordOf(*cursor, TRow{0, a, "", 0});
    const std::vector<std::uint8_t> end = RecordOf(*cursor, TRow{0, b, "", 0});
    cursor->SetRange(false, start.data(), 1, end.data(), 1);
    EXPECT_EQ(cursor->GetRecordCount(), 0u);
    cursor->SetToBegin();
    EXPECT_EQ(cursor->GetCurRecord(nullptr, false), KURA_NOCURRREC);
    EXPECT_EQ(cursor->GetNextRecord(nullptr), KURA_EOF);
  }
  const std::vector<std::uint8_t> start = RecordOf(*cursor, TRow{0, 3, "", 0});
  const std::vector<std::uint8_t> end = RecordOf(*cursor, TRow{0, 1, "", 0});
  cursor->SetRange(false, start.data(), 1, end.data(), 1);
  EXPECT_EQ(cursor->RangeStart(), 0u);
  EXPECT_EQ(cursor->RangeEnd(), 0u);
  cursor->ResetRange();
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
}

// With strict detection every operation looks at the files; without it the
// change is seen by the first page read that misses the cache, in the middle
// of a step, which then starts again from the record found anew.
void CursorNavigationTest::WalkWhileAnotherProgramAppends(bool strict) {
  std::vector<TRow> rows;
  for (std::int32_t code = 10; code <= 400; code += 10) rows.push_back({code, 0, "a", 0});
  Session().SetStrictChangeDetection(strict);
  auto reader = OpenCursor("rows");
  const auto forget_pages = [&] {
    if (!strict) reader->Table()->IndexFile().ReleasePages(false);
  };
  AddRows(*reader, rows);

  TDataSession other(false);
  TDataDirectory* directory = other.OpenDataDirectory("books", Folder());
  {
    TDataCursor writer(directory);
    writer.SetTableName("rows");
    writer.Open();
    std::vector<std::int32_t> seen;
    std::vector<std::uint8_t> record(reader->GetRecordBufferSize());
    reader->SetToBegin();
    for (int i = 0; i < 15; ++i) {
      ASSERT_EQ(reader->GetNextRecord(record.data()), 0);
      seen.push_back(CodeOf(*reader, record.data()));
    }
    // New records before, just after and far after the reader's record.
    std::vector<TRow> added = {{5, 0, "b", 0}, {151, 0, "b", 0}, {155, 0, "b", 0},
                               {1000, 0, "b", 0}};
    AddRows(writer, added);
    forget_pages();
    while (reader->GetNextRecord(record.data()) == 0) seen.push_back(CodeOf(*reader, record.data()));
    std::vector<std::int32_t> expected;
    for (std::int32_t code = 10; code <= 400; code += 10) expected.push_back(code);
    expected.insert(expected.begin() + 15, {151, 155});
    expected.push_back(1000);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(reader->GetRecordCount(), 44u);

    // After last, a new last record: the reader is back on its old last
    // record, so the next read brings the new one.
    std::vector<TRow> last = {{2000, 0, "c", 0}};
    AddRows(writer, last);
    forget_pages();
    ASSERT_EQ(reader->GetNextRecord(record.data()), 0);
    EXPECT_EQ(CodeOf(*reader, record.data()), 2000);
    EXPECT_EQ(reader->GetNextRecord(nullptr), KURA_EOF);
    writer.Close();
  }
  other.CloseDataDirectory(directory);
}

TEST_F(CursorNavigationTest, AWalkResumesAfterAnotherProgramAppends) {
  WalkWhileAnotherProgramAppends(true);
}

TEST_F(CursorNavigationTest, AStepInterruptedByAnotherProgramsChangeStartsAgain) {
  WalkWhileAnotherProgramAppends(false);
}

TEST_F(CursorNavigationTest, LockingReadsRefuseARecordChangedSinceItWasShown) {
  std::vector<TRow> rows = {{1, 0, "a", 0}, {2, 0, "b", 0}};
  auto cursor = OpenCursor("rows");
  AddRows(*cursor, rows);
  for (const TLockProtocol protocol : {lpPessimistic, lpOptimistic}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    Session().SetLockProtocol(protocol);
    std::vector<std::uint8_t> shown(cursor->GetRecordBufferSize());
    ASSERT_TRUE(cursor->SetToRecNo(1));
    ASSERT_EQ(cursor->GetCurRecord(shown.data(), false), 0);
    std::vector<std::uint8_t> same = shown;
    EXPECT_EQ(cursor->GetCurRecord(same.data(), true), 0);
    const std::uint32_t n = cursor->GetPhysicalRecordNumber();
    EXPECT_EQ(cursor->Table()->IsCursorLocked(n), protocol == lpPessimistic);
    if (protocol == lpPessimistic) cursor->UnlockRecordForCursor(n);
    shown[shown.size() - 2] ^= 1;
    EXPECT_EQ(RaisedCode([&] { cursor->GetCurRecord(shown.data(), true); }), KURA_KEYORRECDELETED);
    // Nothing stays locked after the refusal.
    EXPECT_FALSE(cursor->Table()->IsCursorLocked(n));
  }
}

TEST_F(CursorNavigationTest, ClonesTakeTheRecordAndTheRange) {
  std::vector<TRow> rows = {{1, 1, "a", 0}, {2, 2, "b", 0}, {3, 2, "c", 0}, {4, 3, "d", 0}};
  auto cursor = OpenCursor("rows");
  AddRows(*cursor, rows);
  UseIndex(*cursor, kByGroup);
  const std::vector<std::uint8_t> two = RecordOf(*cursor, TRow{0, 2, "", 0});
  cursor->SetRange(false, two.data(), 1, two.data(), 1);
  ASSERT_TRUE(cursor->SetToRecNo(2));

  // A cloned cursor stands on the same record of the same range.
  std::unique_ptr<TDataCursor> clone = cursor->Clone();
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  ASSERT_EQ(clone->GetCurRecord(record.data(), false), 0);
  EXPECT_EQ(CodeOf(*clone, record.data()), 3);
  EXPECT_EQ(clone->GetRecordCount(), 2u);
  EXPECT_EQ(clone->GetRecordNumber(), 2u);
  EXPECT_EQ(clone->GetNextRecord(nullptr), KURA_EOF);

  // A cloned record has the values but no record ID of its own yet; before
  // first it is still the first record's.
  std::vector<std::uint8_t> copy(cursor->GetRecordBufferSize(), 0xAA);
  ASSERT_EQ(cursor->CloneCurRecord(copy.data()), 0);
  EXPECT_EQ(CodeOf(*cursor, copy.data()), 3);
  EXPECT_EQ(TDataCursor::GetRecordId(copy.data()), 0u);
  EXPECT_EQ(copy[0], 0);
  cursor->SetToBegin();
  ASSERT_EQ(cursor->CloneCurRecord(copy.data()), 0);
  EXPECT_EQ(CodeOf(*cursor, copy.data()), 2);
}

TEST_F(CursorNavigationTest, RecordOrderWalksTheLiveRecordsPhysically) {
  testing::TCursorTableShape shape;
  shape.PrimaryIndex = false;
  CreateTable("plain", shape);
  AppendRecords("plain", {5, -6, 7, -8, 9, 10});
  auto cursor = OpenCursor("plain");
  ASSERT_TRUE(cursor->UsesRecordOrder());
  EXPECT_EQ(cursor->GetRecordCount(), 4u);
  std::vector<std::uint32_t> physical;
  cursor->SetToBegin();
  while (cursor->GetNextRecord(nullptr) == 0) physical.push_back(cursor->GetPhysicalRecordNumber());
  EXPECT_EQ(physical, (std::vector<std::uint32_t>{1, 3, 5, 6}));
  // The last visible record has the count as its number.
  EXPECT_EQ(cursor->GetRecordNumber(), 4u);
  std::vector<std::uint32_t> backward;
  cursor->SetToEnd();
  while (cursor->GetPriorRecord(nullptr) == 0) backward.push_back(cursor->GetPhysicalRecordNumber());
  EXPECT_EQ(backward, (std::vector<std::uint32_t>{6, 5, 3, 1}));
  ASSERT_TRUE(cursor->SetToRecNo(3));
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 5u);
  EXPECT_FALSE(cursor->SetToRecNo(5));
  EXPECT_EQ(cursor->GetCurRecord(nullptr, false), KURA_EOF);
  // Position 0 is before the first record, not a record of its own.
  EXPECT_FALSE(cursor->SetToRecNo(0));
  EXPECT_EQ(cursor->GetCurRecord(nullptr, false), KURA_BOF);
  ASSERT_EQ(cursor->GetNextRecord(nullptr), 0);
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 1u);
  // A deleted slot snaps to the next visible record.
  cursor->SetPhysicalPosition(4);
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 5u);
  EXPECT_EQ(cursor->GetRecordNumber(), 3u);
  // What record editing reports changes the visible records at once.
  cursor->RefreshAfterDelete(3);
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
  EXPECT_FALSE(cursor->VisibleRecords().GetBit(3));
  std::vector<std::uint8_t> live(cursor->GetRecordBufferSize());
  cursor->RefreshAfterInsert(9, live.data());
  EXPECT_EQ(cursor->GetRecordCount(), 4u);
  EXPECT_TRUE(cursor->VisibleRecords().GetBit(9));
  EXPECT_FALSE(cursor->VisibleRecords().GetBit(8));
  // Keys and ranges have no meaning here.
  EXPECT_FALSE(cursor->FindKey(false, nullptr, 0, true, 0, nullptr));
  EXPECT_EQ(cursor->GetKeyLength(), 4);
}

// A read that fails leaves the cursor's image of the record cleared, never
// holding the record it stood on before.
class CursorReadFailureTest : public testing::CursorTableTest {};

TEST_F(CursorReadFailureTest, AFailedReadLeavesNoBytesOfTheRecordBefore) {
  // Without a primary index the cursor shows the records as appended.
  CreateTable("cut", {.PrimaryIndex = false});
  std::vector<std::int32_t> codes;
  for (std::int32_t code = 1; code <= 3000; ++code) codes.push_back(code);
  AppendRecords("cut", codes);
  auto cursor = OpenCursor("cut");
  ASSERT_TRUE(cursor->SetToRecNo(1));
  const std::vector<std::uint8_t> zeros(cursor->GetRecordBufferSize(), 0);
  const auto image = [&] {
    return std::vector<std::uint8_t>(cursor->CurrentRecord(), cursor->CurrentRecord() + zeros.size());
  };
  ASSERT_NE(image(), zeros);
  // Another program's damage: the file loses the second half of its records.
  const std::string data = Folder() + "/cut.DAT";
  std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2);
  EXPECT_NE(RaisedCode([&] { cursor->SetToRecNo(3000); }), 0);
  EXPECT_EQ(image(), zeros);
}

}  // namespace
}  // namespace kura
