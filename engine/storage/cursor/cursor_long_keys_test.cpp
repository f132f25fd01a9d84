// The longest keys the engine accepts: a non-unique index whose key fields
// take up to 522 bytes has keys of up to 526 with the record ID. Every key
// buffer of the cursor (appends, modifies, deletes, searches, ranges,
// bookmarks, building an index over stored records) must hold them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

using testing::Field;

class CursorLongKeysTest : public testing::EditingTableTest {
 protected:
  // Code, then three texts of 200, 200 and `last` characters.
  static std::vector<TFieldDescriptor> LongFields(std::uint8_t last) {
    return {Field("Code", kFieldTypeInteger), Field("A", kFieldTypeString, 200),
            Field("B", kFieldTypeString, 200), Field("C", kFieldTypeString, last)};
  }
  // Texts that fill their fields, and differ only in their last character.
  static std::vector<std::uint8_t> LongRecord(TDataCursor& cursor, std::int32_t code,
                                              std::uint8_t last) {
    std::vector<std::uint8_t> record = NewRecord(cursor);
    PutInt(cursor, record, 1, code);
    const char mark = static_cast<char>('a' + (code * 7) % 26);
    PutText(cursor, record, 2, std::string(199, 'x') + mark);
    PutText(cursor, record, 3, std::string(199, 'y') + mark);
    PutText(cursor, record, 4, std::string(last - 1, 'z') + mark);
    return record;
  }
  static TIndexDescriptor OnTexts() {
    TIndexDescriptor d;
    d.Name = "ByTexts";
    d.FieldNumbers[0] = 2;
    d.FieldNumbers[1] = 3;
    d.FieldNumbers[2] = 4;
    return d;
  }
  // The codes in the order of the texts index (codes break ties through
  // their record IDs, which follow the appends).
  static std::vector<std::int32_t> WalkCodes(TDataCursor& cursor) {
    std::vector<std::int32_t> codes;
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) codes.push_back(*GetInt(cursor, record.data(), 1));
    return codes;
  }
};

// Key fields of 519 to 522 bytes: keys of 523 to 526.
TEST_F(CursorLongKeysTest, EditingSearchingAndBookmarksOnTheLongestKeys) {
  for (std::uint8_t last = 113; last <= 116; ++last) {
    SCOPED_TRACE(int{last});
    MakeTable("long", LongFields(last), {{"ByTexts", {2, 3, 4}, false}});
    auto cursor = OpenCursor("long");
    ASSERT_EQ(cursor->GetIndexDesc(1).KeySize, kMaxStoredKeyLength - (116 - last));
    cursor->SwitchToIndex(1);
    for (std::int32_t code = 1; code <= 12; ++code) {
      std::vector<std::uint8_t> record = LongRecord(*cursor, code, last);
      cursor->AppendRecord(record.data(), true);
    }
    // The marks (h, o, v, c, j, ... for codes 1, 2, 3, ...) order the
    // records.
    const std::vector<std::int32_t> order = {4, 8, 12, 1, 5, 9, 2, 6, 10, 3, 7, 11};
    EXPECT_EQ(WalkCodes(*cursor), order);
    ASSERT_TRUE(cursor->SetToRecNo(5));
    std::vector<std::uint8_t> bookmark(kCursorKeyBufferSize);
    cursor->GetBookmark(bookmark.data());
    cursor->SetToEnd();
    EXPECT_TRUE(cursor->SetToBookmark(bookmark.data()));
    std::vector<std::uint8_t> record = BeginEdit(*cursor);
    EXPECT_EQ(GetInt(*cursor, record.data(), 1), 5);
    // A modify and a delete move the longest keys about.
    record = LongRecord(*cursor, 13, last);
    cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
    record = BeginEdit(*cursor);
    cursor->DeleteRecord(record.data(), true);
    std::vector<std::uint8_t> low = LongRecord(*cursor, 1, last);
    std::vector<std::uint8_t> high = LongRecord(*cursor, 2, last);
    cursor->SetRange(false, low.data(), 3, high.data(), 3);
    EXPECT_EQ(WalkCodes(*cursor), (std::vector<std::int32_t>{1, 9, 2}));
    cursor->ResetRange();
    std::vector<std::uint8_t> found(cursor->GetRecordBufferSize());
    EXPECT_TRUE(cursor->FindKey(false, high.data(), 3, false, 0, found.data()));
    EXPECT_EQ(GetInt(*cursor, found.data(), 1), 2);
    ExpectTableSound(*cursor);
    cursor.reset();
    ExpectTableVerifies("long");
  }
}

TEST_F(CursorLongKeysTest, TheLongestKeysAreBuiltOverStoredRecords) {
  for (std::uint8_t last = 113; last <= 116; ++last) {
    SCOPED_TRACE(int{last});
    MakeTable("long", LongFields(last), {});
    auto cursor = OpenCursor("long", true);
    for (std::int32_t code = 1; code <= 12; ++code) {
      std::vector<std::uint8_t> record = LongRecord(*cursor, code, last);
      cursor->AppendRecord(record.data(), false);
    }
    TIndexDescriptor d = OnTexts();
    cursor->AddSecondaryIndex(d, false);
    EXPECT_EQ(d.KeySize, kMaxStoredKeyLength - (116 - last));
    cursor->SwitchToIndex(1);
    EXPECT_EQ(WalkCodes(*cursor), (std::vector<std::int32_t>{4, 8, 12, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    // An exclusive cursor writes its headers when it closes: the table is
    // verified after that, not while the counts are still in memory.
    cursor.reset();
    ExpectTableVerifies("long");
  }
}

}  // namespace
}  // namespace kura
