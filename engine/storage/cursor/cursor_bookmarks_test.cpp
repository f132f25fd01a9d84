/*
 * Checks that a bookmark brings a cursor back to its place in both orders a table can be read in.
 * In record order it is a record number of four bytes, in index order the key of the active index.
 * Each test compares bookmarks, goes to existing and missing ones, and then moves a second cursor
 * onto the position of the first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/foundation/key_encoding.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura {
namespace {

using TKey = std::array<std::uint8_t, 5>;

// The primary key of a "Code" value: the null flag, then the encoded value.
TKey CodeKey(std::int32_t code) {
  TKey key{};
  // 1 marks a value that is not NULL; the encoded integer fills the remaining four bytes.
  key[0] = 1;
  EncodeIntegerKey(code, key.data() + 1);
  return key;
}

// Builds the same bytes that GetBookmark writes in record order, so the tests can name a position
// without visiting it.
std::array<std::uint8_t, 4> RecordBookmark(std::uint32_t n) {
  std::array<std::uint8_t, 4> bookmark{};
  PutU32(bookmark.data(), n);
  return bookmark;
}

class CursorBookmarksTest : public testing::CursorTableTest {
 protected:
  // Records 1 to 6 with codes 10, 20, ... 60; record 3 deleted. The primary
  // index holds the codes of the active records.
  void SetUp() override {
    CreateTable("books");
    // The negative entry becomes the deleted record 3. It gets no key below, so the two orders
    // differ in what they can reach.
    AppendRecords("books", {10, 20, -30, 40, 50, 60});
    auto cursor = OpenCursor("books", true);
    // The keys are inserted and flushed under one write lock, so cursors opened later find the
    // index complete.
    cursor->Table()->WriteLock();
    // Each code is ten times its record number, so key 40 must lead to record 4.
    for (std::uint32_t r : {1u, 2u, 4u, 5u, 6u}) {
      cursor->InsertKey(CodeKey(static_cast<std::int32_t>(r * 10)).data(), r);
    }
    cursor->Table()->Flush();
    cursor->Table()->WriteUnlock();
  }

};

TEST_F(CursorBookmarksTest, RecordOrderBookmarksAreRecordNumbers) {
  auto cursor = OpenCursor("books");
  // A newly opened cursor is in index order, where four bytes would be too short for a key.
  cursor->SwitchToIndex(kRecordOrderIndex);
  EXPECT_EQ(cursor->CompareBookmarks(RecordBookmark(5).data(), RecordBookmark(12).data()), -1);
  EXPECT_EQ(cursor->CompareBookmarks(RecordBookmark(12).data(), RecordBookmark(5).data()), 1);
  EXPECT_EQ(cursor->CompareBookmarks(RecordBookmark(5).data(), RecordBookmark(5).data()), 0);

  EXPECT_TRUE(cursor->SetToBookmark(RecordBookmark(4).data()));
  std::array<std::uint8_t, 4> here{};
  cursor->GetBookmark(here.data());
  EXPECT_EQ(GetU32(here.data()), 4u);
  // The deleted record's bookmark lands on the next record.
  EXPECT_FALSE(cursor->SetToBookmark(RecordBookmark(3).data()));
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 4u);
  // With the flag set, the deleted record's bookmark counts as found.
  EXPECT_TRUE(cursor->SetToBookmark(RecordBookmark(3).data(), true));

  auto other = OpenCursor("books");
  other->SwitchToIndex(kRecordOrderIndex);
  EXPECT_EQ(other->SetToCursor(*cursor), KURA_NONE);
  // The first cursor was last sent to deleted record 3, but the second one comes to stand on 4,
  // the next active record.
  EXPECT_EQ(other->GetPhysicalRecordNumber(), 4u);
}

TEST_F(CursorBookmarksTest, IndexOrderBookmarksAreKeys) {
  auto cursor = OpenCursor("books");
  ASSERT_FALSE(cursor->UsesRecordOrder());
  EXPECT_EQ(cursor->CompareBookmarks(CodeKey(20).data(), CodeKey(40).data()), -1);

  EXPECT_TRUE(cursor->SetToBookmark(CodeKey(40).data()));
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 4u);
  TKey here{};
  cursor->GetBookmark(here.data());
  EXPECT_EQ(here, CodeKey(40));
  // A key that is gone: the nearest following one.
  EXPECT_FALSE(cursor->SetToBookmark(CodeKey(30).data()));
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 4u);
  // 99 lies behind the last key, 60. With nothing following, the cursor stands at the end.
  EXPECT_FALSE(cursor->SetToBookmark(CodeKey(99).data()));
  EXPECT_TRUE(cursor->Position().AtEnd);

  auto other = OpenCursor("books");
  ASSERT_TRUE(other->SetToBookmark(CodeKey(50).data()));
  // The cursor is still at its end here; taking over another's position leads it back to a record.
  EXPECT_EQ(cursor->SetToCursor(*other), KURA_NONE);
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 5u);
}

}  // namespace
}  // namespace kura
