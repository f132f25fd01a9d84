// BLOBs and text words through record editing: what appending, modifying and
// deleting records leaves in the BLOB file and the text index, across a
// reopen, and that the table verifies afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/table/text_index.h"
#include "engine/storage/testing/blob_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::kNotesCode;
using testing::kNotesMemo;
using testing::kNotesPic;
using testing::kNotesTitle;
using testing::TextPattern;
using testing::TRecordBytes;

constexpr std::uint8_t kPostingReadWrite = 2;

// The dataset's side: values through the cursor's own field numbers.
class BlobPostingTest : public testing::BlobTableTest {
 protected:
  TRecordBytes NewNote(std::int32_t code, std::string_view title = {}) {
    TRecordBytes record(Notes().GetRecordBufferSize());
    Notes().InitRecord(record.data());
    Notes().PutField(kNotesCode, record.data(), &code);
    std::string text(title);
    Notes().PutField(kNotesTitle, record.data(), title.empty() ? nullptr : text.c_str());
    return record;
  }
  // Replaces the whole value of the field's BLOB in the edit buffer.
  void SetBlob(TRecordBytes& record, std::uint16_t field, std::string_view value) {
    std::uint32_t size = 0;
    ASSERT_EQ(Notes().OpenBlob(field, record.data(), kPostingReadWrite, {.TableDescriptors = false},
                               size),
              0);
    ASSERT_EQ(Notes().TruncateBlob(field, record.data(), 0, false), 0);
    ASSERT_EQ(Notes().PutBlob(field, record.data(), 0, value.data(),
                              static_cast<std::uint32_t>(value.size()), false),
              0);
  }
  void AppendNote(std::int32_t code, std::string_view title, std::string_view memo,
                  std::string_view pic = {}) {
    TRecordBytes record = NewNote(code, title);
    if (!memo.empty()) SetBlob(record, kNotesMemo, memo);
    if (!pic.empty()) SetBlob(record, kNotesPic, pic);
    Notes().AppendRecord(record.data(), true);
  }
  // Stands on the record with that code; its buffer as read.
  TRecordBytes Find(TDataCursor& cursor, std::int32_t code) {
    TRecordBytes record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      std::int32_t found = 0;
      bool is_null = true;
      cursor.GetField(kNotesCode, record.data(), is_null, &found);
      if (found == code) return record;
    }
    ADD_FAILURE() << "no record " << code;
    return record;
  }
  // The record with that code, read for editing.
  TRecordBytes BeginEdit(std::int32_t code) {
    TRecordBytes record = Find(Notes(), code);
    EXPECT_EQ(Notes().GetCurRecord(record.data(), true), 0);
    return record;
  }
  // The field's value in the record with that code as a reader finds it;
  // none when NULL.
  std::optional<std::string> Value(std::int32_t code, std::uint16_t field) {
    TRecordBytes record = Find(Notes(), code);
    bool is_null = true;
    Notes().GetField(field, record.data(), is_null, nullptr);
    if (is_null) return std::nullopt;
    std::uint32_t size = 0;
    EXPECT_EQ(Notes().OpenBlob(field, record.data(), 0, {.TableDescriptors = false}, size), 0);
    std::string value(size, '\0');
    std::uint32_t count = 0;
    EXPECT_EQ(Notes().GetBlob(field, record.data(), 0, value.data(), size, count, false), 0);
    EXPECT_EQ(Notes().FreeBlob(field, record.data(), false), 0);
    return value;
  }
  // The words of `words` whose keys the record with that code has.
  std::vector<std::string> Keys(std::uint16_t field, const std::vector<std::string>& words,
                                std::int32_t code) {
    return BlobTableTest::Keys(field, words, Find(Notes(), code));
  }
  // Closes the test's cursor, verifies the table, and opens it again.
  bool VerifiesAfterReopen() {
    Notes().Close();
    const bool sound = NewCursor("notes", true)->RepairTable({.VerifyOnly = true});
    Notes().Open();
    return sound;
  }
  TBlobFile& Blobs() { return NotesTable().BlobFile(); }
};

TEST_F(BlobPostingTest, BlobsGrowShrinkAndGiveTheirBlocksBackWhenTheRecordGoes) {
  AppendNote(1, "first", TextPattern(200, 1), TextPattern(90, 2));
  AppendNote(2, "second", TextPattern(60, 3));
  ASSERT_TRUE(VerifiesAfterReopen());
  EXPECT_EQ(Value(1, kNotesMemo), TextPattern(200, 1));
  EXPECT_EQ(Value(1, kNotesPic), TextPattern(90, 2));
  EXPECT_EQ(Value(2, kNotesPic), std::nullopt);

  // Growing.
  TRecordBytes record = BeginEdit(1);
  SetBlob(record, kNotesMemo, TextPattern(500, 4));
  Notes().ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(Value(1, kNotesMemo), TextPattern(500, 4));
  EXPECT_EQ(Blobs().GetFreeChainHead(), 0u);
  const std::uint32_t end = Blobs().GetNextBlockNumber();

  // Shrinking gives blocks back; a BLOB cut to nothing is NULL.
  record = BeginEdit(1);
  SetBlob(record, kNotesMemo, TextPattern(30, 5));
  std::uint32_t size = 0;
  ASSERT_EQ(Notes().OpenBlob(kNotesPic, record.data(), kPostingReadWrite,
                             {.TableDescriptors = false}, size),
            0);
  ASSERT_EQ(Notes().TruncateBlob(kNotesPic, record.data(), 0, false), 0);
  Notes().ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_NE(Blobs().GetFreeChainHead(), 0u);
  ASSERT_TRUE(VerifiesAfterReopen());
  EXPECT_EQ(Value(1, kNotesMemo), TextPattern(30, 5));
  EXPECT_EQ(Value(1, kNotesPic), std::nullopt);
  EXPECT_EQ(Value(2, kNotesMemo), TextPattern(60, 3));

  // Deleting frees every block of the record: a new record of the grown
  // size fits without the file growing.
  record = BeginEdit(1);
  Notes().DeleteRecord(record.data(), true);
  ASSERT_TRUE(VerifiesAfterReopen());
  AppendNote(3, "third", TextPattern(500, 6), TextPattern(40, 7));
  EXPECT_EQ(Blobs().GetNextBlockNumber(), end);
  ASSERT_TRUE(VerifiesAfterReopen());
  EXPECT_EQ(Value(3, kNotesMemo), TextPattern(500, 6));
  EXPECT_EQ(Value(3, kNotesPic), TextPattern(40, 7));
  EXPECT_EQ(Value(2, kNotesMemo), TextPattern(60, 3));
}

TEST_F(BlobPostingTest, ChangedBlobsOfTwoRecordsChangeNothing) {
  AppendNote(1, "", "one");
  AppendNote(2, "", "two");
  const std::vector<std::uint8_t> stored_first = Stored(1);
  TRecordBytes first = BeginEdit(1);
  SetBlob(first, kNotesMemo, TextPattern(300, 1));
  TRecordBytes second = BeginEdit(2);
  SetBlob(second, kNotesMemo, "changed");
  const std::uint32_t end = Blobs().GetNextBlockNumber();
  EXPECT_EQ(RaisedCode([&] { Notes().ModifyRecord(second.data(), {.ReleaseLock = true}); }),
            KURA_MEMOCORRUPT);
  Notes().CancelRecord();
  Notes().FreeAllBlobs({.All = true});
  EXPECT_EQ(Blobs().GetNextBlockNumber(), end);
  ASSERT_TRUE(VerifiesAfterReopen());
  EXPECT_EQ(Value(1, kNotesMemo), "one");
  EXPECT_EQ(Value(2, kNotesMemo), "two");
  EXPECT_EQ(Stored(1), stored_first);
}

TEST_F(BlobPostingTest, AnUnpostedChangeIsDroppedAndAnInPlaceChangeIsPosted) {
  AppendNote(1, "", "0123456789");
  // Changed, then freed without posting.
  TRecordBytes record = BeginEdit(1);
  SetBlob(record, kNotesMemo, "dropped");
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), false), 0);
  Notes().CancelRecord();
  EXPECT_EQ(Value(1, kNotesMemo), "0123456789");

  // Overwritten in place, the size unchanged.
  record = BeginEdit(1);
  std::uint32_t size = 0;
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), kPostingReadWrite,
                             {.TableDescriptors = false}, size),
            0);
  ASSERT_EQ(Notes().PutBlob(kNotesMemo, record.data(), 3, "xyz", 3, false), 0);
  Notes().ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  ASSERT_TRUE(VerifiesAfterReopen());
  EXPECT_EQ(Value(1, kNotesMemo), "012xyz6789");
}

TEST_F(BlobPostingTest, TheTextIndexFollowsTheRecordsWords) {
  const std::vector<std::string> colours = {"RED", "GREEN", "BLUE"};
  AppendNote(1, "", "red green");
  EXPECT_EQ(Keys(kNotesMemo, colours, 1), (std::vector<std::string>{"RED", "GREEN"}));

  TRecordBytes record = BeginEdit(1);
  SetBlob(record, kNotesMemo, "green blue");
  Notes().ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(Keys(kNotesMemo, colours, 1), (std::vector<std::string>{"GREEN", "BLUE"}));

  // A NULL title gets words only when it is given a text.
  EXPECT_TRUE(Keys(kNotesTitle, {"DRAFT"}, 1).empty());
  record = BeginEdit(1);
  Notes().PutField(kNotesTitle, record.data(), "draft");
  Notes().ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(Keys(kNotesTitle, {"DRAFT"}, 1), (std::vector<std::string>{"DRAFT"}));
  EXPECT_EQ(Keys(kNotesMemo, colours, 1), (std::vector<std::string>{"GREEN", "BLUE"}));
  ASSERT_TRUE(VerifiesAfterReopen());

  const TRecordBytes last = Stored(1);
  record = BeginEdit(1);
  Notes().DeleteRecord(record.data(), true);
  const TTextIndexKey key = BuildTextIndexKey(Notes().GetTextIndexParams(), kNotesMemo, "GREEN",
                                              TDataCursor::GetRecordId(last.data()));
  Notes().SetActiveIndexNumber(kTextIndexSlot);
  EXPECT_FALSE(Notes().FindExactKey(key.data()));
  ASSERT_TRUE(VerifiesAfterReopen());
}

}  // namespace
}  // namespace kura
