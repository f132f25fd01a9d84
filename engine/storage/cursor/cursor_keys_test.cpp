#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/storage/testing/indexed_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::IndexedTableTest;
using testing::TRow;
using testing::kByGroup;
using testing::kByGroupNameDown;
using testing::kByName;

class CursorKeysTest : public IndexedTableTest {
 protected:
  void SetUp() override {
    CreateRows();
    cursor_ = OpenCursor("rows");
    rows_ = {{10, 1, "abc", 0}, {20, 2, "abd", 0}, {30, 2, "b", 0},
             {40, 2, "abz", 0}, {50, 3, "ab", 0},  {60, 5, "c", 0}};
    AddRows(*cursor_, rows_);
  }

  // FindKey from a record buffer holding `row`'s values; the code of the
  // record the cursor then shows.
  bool Find(const TRow& row, std::int32_t fields, bool nearest, std::uint8_t partial,
            std::int32_t& code) {
    const std::vector<std::uint8_t> source = RecordOf(*cursor_, row);
    std::vector<std::uint8_t> record(cursor_->GetRecordBufferSize());
    const bool found = cursor_->FindKey(false, source.data(), fields, nearest, partial,
                                        record.data());
    code = CodeOf(*cursor_, record.data());
    return found;
  }

  std::unique_ptr<TDataCursor> cursor_;
  std::vector<TRow> rows_;
};

TEST_F(CursorKeysTest, FindKeyExactPartialAndNearest) {
  struct Case {
    std::uint8_t slot;
    TRow key;
    std::int32_t fields;
    bool nearest;
    std::uint8_t partial;
    bool found;
    std::int32_t code;  // the record shown afterwards
  };
  const Case cases[] = {
      // The whole key of the unique primary index.
      {kPrimaryIndexSlot, {30, 0, "", 0}, 0, false, 0, true, 30},
      {kPrimaryIndexSlot, {35, 0, "", 0}, 0, true, 0, false, 40},
      // Past the last key: on the last record.
      {kPrimaryIndexSlot, {99, 0, "", 0}, 0, true, 0, false, 60},
      // The first of the records sharing the first field.
      {kByGroup, {0, 2, "", 0}, 1, false, 0, true, 20},
      {kByGroup, {0, 4, "", 0}, 1, true, 0, false, 60},
      // The first name starting with the two characters.
      {kByName, {0, 0, "abq", 0}, 0, false, 2, true, 50},
      {kByName, {0, 0, "ac", 0}, 0, true, 2, false, 30},
      // Two fields of the descending index: group 2, then names downwards.
      {kByGroupNameDown, {0, 2, "abz", 0}, 2, false, 0, true, 40},
      {kByGroupNameDown, {0, 2, "", 0}, 1, false, 0, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.slot} << " " << c.key.Code << "/" << c.key.Group
                                    << "/" << c.key.Name);
    UseIndex(*cursor_, c.slot);
    std::int32_t code = 0;
    EXPECT_EQ(Find(c.key, c.fields, c.nearest, c.partial, code), c.found);
    EXPECT_EQ(code, c.code);
  }

  // An exact search that fails leaves the cursor where it was.
  UseIndex(*cursor_, kPrimaryIndexSlot);
  ASSERT_TRUE(cursor_->SetToRecNo(2));
  std::int32_t code = 0;
  EXPECT_FALSE(Find({35, 0, "", 0}, 0, false, 0, code));
  EXPECT_EQ(code, 20);
  EXPECT_EQ(cursor_->GetRecordNumber(), 2u);
}

TEST_F(CursorKeysTest, FindKeyInsideARangeStaysInIt) {
  UseIndex(*cursor_, kByGroupNameDown);
  // Groups 3 down to 2: 50 (3 ab), 30 (2 b), 40 (2 abz), 20 (2 abd).
  const std::vector<std::uint8_t> three = RecordOf(*cursor_, {0, 3, "", 0});
  const std::vector<std::uint8_t> two = RecordOf(*cursor_, {0, 2, "", 0});
  cursor_->SetRange(false, three.data(), 1, two.data(), 1);
  struct Case {
    TRow key;
    bool found;
    std::int32_t code;
    std::uint32_t number;  // within the range
  };
  const Case cases[] = {
      {{0, 2, "abz", 0}, true, 40, 3},
      // Between two keys: the next one down.
      {{0, 2, "abx", 0}, false, 20, 4},
      // Before the range: its first record; after it: its last.
      {{0, 5, "c", 0}, false, 50, 1},
      {{0, 1, "abc", 0}, false, 20, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.Group);
    std::int32_t code = 0;
    EXPECT_EQ(Find(c.key, 2, true, 0, code), c.found);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(cursor_->GetRecordNumber(), c.number);
  }
}

TEST_F(CursorKeysTest, RangesTakeEveryKeySharingTheGivenFields) {
  UseIndex(*cursor_, kByGroup);
  const std::vector<std::uint8_t> two = RecordOf(*cursor_, {0, 2, "", 0});
  cursor_->SetRange(false, two.data(), 1, two.data(), 1);
  EXPECT_EQ(WalkForward(*cursor_), (std::vector<std::int32_t>{20, 30, 40}));
  EXPECT_EQ(cursor_->RangeStart(), 2u);
  EXPECT_EQ(cursor_->RangeEnd(), 4u);

  // Open ends.
  cursor_->SetRange(false, two.data(), 1, nullptr, 0);
  EXPECT_EQ(WalkForward(*cursor_), (std::vector<std::int32_t>{20, 30, 40, 50, 60}));
  cursor_->SetRange(false, nullptr, 0, two.data(), 1);
  EXPECT_EQ(WalkForward(*cursor_), (std::vector<std::int32_t>{10, 20, 30, 40}));

  // The descending index: group 3 down to group 2, both included.
  UseIndex(*cursor_, kByGroupNameDown);
  const std::vector<std::uint8_t> three = RecordOf(*cursor_, {0, 3, "", 0});
  cursor_->SetRange(false, three.data(), 1, two.data(), 1);
  EXPECT_EQ(WalkForward(*cursor_), (std::vector<std::int32_t>{50, 30, 40, 20}));

  // A cursor on a record inside a new range stays on it.
  ASSERT_TRUE(cursor_->SetToRecNo(3));
  const std::vector<std::uint8_t> narrow = RecordOf(*cursor_, {0, 2, "", 0});
  cursor_->SetRange(false, narrow.data(), 1, narrow.data(), 1);
  std::vector<std::uint8_t> record(cursor_->GetRecordBufferSize());
  ASSERT_EQ(cursor_->GetCurRecord(record.data(), false), 0);
  EXPECT_EQ(CodeOf(*cursor_, record.data()), 40);
  EXPECT_EQ(cursor_->GetRecordNumber(), 2u);

  // Record order and FindKey without a source do nothing.
  std::int32_t code = 0;
  EXPECT_FALSE(cursor_->FindKey(false, nullptr, 0, true, 0, nullptr));
  (void)code;
}

TEST_F(CursorKeysTest, KeysInsertedRemovedAndReplaced) {
  TDataTable& table = *cursor_->Table();
  cursor_->SetActiveIndexNumber(kByName);
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  const std::vector<std::uint8_t> record = RecordOf(*cursor_, {70, 9, "zz", 99});
  cursor_->BuildKeyFromRecord(record.data(), key.data());
  EXPECT_FALSE(cursor_->FindExactKey(key.data()));
  // A key that is not there cannot be removed or replaced.
  EXPECT_EQ(RaisedCode([&] { cursor_->RemoveKey(key.data()); }), KURA_INDEXCORRUPT);
  EXPECT_EQ(RaisedCode([&] { cursor_->ReplaceKey(key.data(), key.data(), 1); }),
            KURA_INDEXCORRUPT);
  EXPECT_EQ(GetErrorContextItem(ecIndex), "ByName");

  table.WriteLock();
  cursor_->InsertKey(key.data(), 3);
  EXPECT_TRUE(cursor_->FindExactKey(key.data()));
  EXPECT_TRUE(cursor_->KeyPointsToRecord(key.data(), 3));
  std::array<std::uint8_t, kCursorKeyBufferSize> other{};
  const std::vector<std::uint8_t> moved = RecordOf(*cursor_, {70, 9, "aa", 99});
  cursor_->BuildKeyFromRecord(moved.data(), other.data());
  cursor_->ReplaceKey(key.data(), other.data(), 3);
  EXPECT_FALSE(cursor_->FindExactKey(key.data()));
  EXPECT_TRUE(cursor_->KeyPointsToRecord(other.data(), 3));
  // Only a unique index refuses a second equal key.
  EXPECT_FALSE(cursor_->KeyViolates(other.data()));
  cursor_->SetActiveIndexNumber(kPrimaryIndexSlot);
  cursor_->BuildKeyFromRecord(RecordOf(*cursor_, {30, 0, "", 0}).data(), key.data());
  EXPECT_TRUE(cursor_->KeyViolates(key.data()));
  EXPECT_EQ(RaisedCode([&] { cursor_->RaiseKeyViolation(); }), KURA_KEYVIOL);
  cursor_->SetActiveIndexNumber(kByName);
  cursor_->RemoveKey(other.data());
  table.WriteUnlock();
}

// Under a write lock, where a removal would change the tree, replacing a key
// the index does not hold raises the index error before anything changes:
// the new key is not added and the keys there stay.
TEST_F(CursorKeysTest, ReplacingAMissingKeyChangesNothing) {
  TDataTable& table = *cursor_->Table();
  cursor_->SetActiveIndexNumber(kByName);
  auto key_of = [&](const TRow& row) {
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    cursor_->BuildKeyFromRecord(RecordOf(*cursor_, row).data(), key.data());
    return key;
  };
  const auto held = key_of({70, 9, "mm", 99});
  const auto missing = key_of({71, 9, "mn", 99});
  const auto wanted = key_of({72, 9, "aa", 99});
  table.WriteLock();
  cursor_->InsertKey(held.data(), 3);
  EXPECT_EQ(RaisedCode([&] { cursor_->ReplaceKey(missing.data(), wanted.data(), 4); }),
            KURA_INDEXCORRUPT);
  EXPECT_EQ(GetErrorContextItem(ecIndex), "ByName");
  EXPECT_FALSE(cursor_->FindExactKey(wanted.data()));
  EXPECT_FALSE(cursor_->FindExactKey(missing.data()));
  EXPECT_TRUE(cursor_->KeyPointsToRecord(held.data(), 3));
  cursor_->SetActiveIndexNumber(kPrimaryIndexSlot);
  for (const TRow& row : rows_) EXPECT_TRUE(cursor_->FindExactKey(key_of(row).data()));
  // The index still changes as before.
  cursor_->SetActiveIndexNumber(kByName);
  cursor_->ReplaceKey(held.data(), wanted.data(), 3);
  EXPECT_TRUE(cursor_->KeyPointsToRecord(wanted.data(), 3));
  cursor_->RemoveKey(wanted.data());
  EXPECT_FALSE(cursor_->FindExactKey(wanted.data()));
  table.WriteUnlock();
}

TEST_F(CursorKeysTest, KeyOfARecordAndErrorsRaised) {
  cursor_->SetActiveIndexNumber(kByGroup);
  EXPECT_EQ(cursor_->GetKeyLength(), 9);
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  cursor_->BuildKeyFromRecord(RecordOf(*cursor_, {1, -1, "", 7}).data(), key.data());
  // Flag, the group (top bit flipped, so -1 sorts below 0), the record ID.
  const std::array<std::uint8_t, 9> expected = {1, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 7};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), key.begin()));
  EXPECT_TRUE(std::all_of(key.begin() + 9, key.end(), [](std::uint8_t b) { return b == 0; }));

  EXPECT_TRUE(cursor_->IndexExists("byname"));
  EXPECT_FALSE(cursor_->IndexExists("Sys Deleted"));

  EXPECT_NO_THROW(cursor_->CheckError(0, "nothing"));
  EXPECT_EQ(RaisedCode([&] { cursor_->CheckError(KURA_EOF, "reading"); }), KURA_EOF);
  EXPECT_EQ(GetErrorContextItem(ecTable), "rows");
  EXPECT_EQ(RaisedCode([&] { cursor_->CheckFieldError(KURA_NOCURRREC, "Name"); }),
            KURA_NOCURRREC);
  EXPECT_EQ(GetErrorContextItem(ecField), "Name");
}

// An index read alone keeps more pages than its own share (the room the
// table's other indexes leave) from one search to the next, and they are
// dropped as its own are: a search after another program's change (which
// splits the leaves and the pages above them) or after a rolled back
// transaction (which split them in memory) sees the index as it now is.
TEST_F(CursorKeysTest, PagesKeptBetweenSearchesFollowAnotherProgramAndARollback) {
  std::vector<TRow> rows;
  for (std::int32_t code = 1000; code < 5000; code += 2) rows.push_back({code, code % 7, "n", 0});
  AddRows(*cursor_, rows);
  UseIndex(*cursor_, kPrimaryIndexSlot);
  std::vector<std::int32_t> held = Codes(rows_);
  for (const TRow& row : rows) held.push_back(row.Code);
  // Every held code is found by its key, and the codes between them are not.
  const auto expect_finds = [&](const std::vector<std::int32_t>& codes) {
    std::vector<std::int32_t> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t code = 995; code <= 5105; ++code) {
      const bool present = std::binary_search(sorted.begin(), sorted.end(), code);
      std::int32_t shown = 0;
      const bool found = Find({code, 0, "", 0}, 0, false, 0, shown);
      ASSERT_EQ(found, present) << code;
      if (found) {
        ASSERT_EQ(shown, code);
      }
    }
  };
  TIndexFile& file = cursor_->Table()->IndexFile();
  file.ReleasePages(false);
  expect_finds(held);
  ASSERT_GT(file.CachedPageCount(kPrimaryIndexSlot), file.CacheCapacity(kPrimaryIndexSlot))
      << "the primary index keeps no more than its own pages";

  TDataSession other(false);
  TDataDirectory* directory = other.OpenDataDirectory("books", Folder());
  {
    TDataCursor writer(directory);
    writer.SetTableName("rows");
    writer.Open();
    std::vector<TRow> between;
    for (std::int32_t code = 1001; code < 5100; code += 2) between.push_back({code, 1, "m", 0});
    AddRows(writer, between);
    for (const TRow& row : between) held.push_back(row.Code);
    writer.Close();
  }
  other.CloseDataDirectory(directory);
  expect_finds(held);
  EXPECT_GT(file.CachedPageCount(kPrimaryIndexSlot), file.CacheCapacity(kPrimaryIndexSlot));

  Directory().StartTransaction();
  for (std::int32_t code = 5100; code < 5106; ++code) {
    std::vector<std::uint8_t> record = RecordOf(*cursor_, {code, 2, "t", 0});
    cursor_->AppendRecord(record.data(), false);
  }
  for (std::int32_t code = 995; code < 1000; ++code) {
    std::vector<std::uint8_t> record = RecordOf(*cursor_, {code, 2, "t", 0});
    cursor_->AppendRecord(record.data(), false);
  }
  std::int32_t shown = 0;
  EXPECT_TRUE(Find({5103, 0, "", 0}, 0, false, 0, shown));
  Directory().Rollback();
  expect_finds(held);
}

}  // namespace
}  // namespace kura
