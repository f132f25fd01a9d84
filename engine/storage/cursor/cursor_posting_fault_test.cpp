// Updates that fail part-way leave the table as it was before the call: a
// write that fails or a full disk during the flush, and a damaged index met
// after the first index was changed, inside and outside a transaction.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::TFaultKind;
using testing::TValues;

// What a test compares before and after an update. Both index walks are kept because a half-undone
// update can leave the two indexes disagreeing while each still looks whole, and the counters
// because they live outside the indexes.
struct TTableState {
  std::vector<TValues> ByCode;
  std::vector<TValues> ByName;
  std::uint32_t Active = 0;
  std::uint32_t LastRecordId = 0;
  friend bool operator==(const TTableState&, const TTableState&) = default;
};

class PostingFaultTest : public testing::EditingTableTest {
 protected:
  // "books" with codes 1 to 30 and code 7 deleted, so that the next append
  // takes its slot.
  void FillBooks() {
    MakeBooks();
    auto cursor = OpenCursor("books");
    // The names repeat every seven codes, so ByName holds equal names: codes 5, 12, 19 and 26 are
    // all "n5". With code 7 deleted below, 29 records stay active.
    for (int code = 1; code <= 30; ++code) Append(*cursor, code, "n" + std::to_string(code % 7));
    ASSERT_TRUE(Find(*cursor, 7));
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    cursor->DeleteRecord(record.data(), false);
  }
  static TTableState State(TDataCursor& cursor) {
    // Index 1 is walked first and index 0 last. The first walk sits in ByCode only until it is
    // copied to ByName and ByCode is filled again.
    TTableState state{Walk(cursor, 1), {}, 0, 0};
    state.ByName = state.ByCode;
    state.ByCode = Walk(cursor, 0);
    state.Active = cursor.Table()->GetActiveRecordCount();
    state.LastRecordId = cursor.Table()->DataFile().GetLastRecordID();
    return state;
  }
  // The updates the tests make; 0 and 3 need Prepare first.
  enum TUpdate { kAppendIntoDeletedSlot, kModifyKeys, kDelete, kAppendAtEnd };
  // Runs before the faults are armed or the writes counted, so its append is no part of the
  // measured update. Code 100 uses up the slot of code 7, which sends code 101 through the at-end
  // branch of PostAppendUndone.
  static void Prepare(TDataCursor& cursor, int which) {
    // The deleted slot is taken: the next record goes at the end.
    if (which == kAppendAtEnd) Append(cursor, 100, "new");
  }
  // Returns void because the ASSERT macros leave the function with a plain return. An engine error
  // passes through to RaisedCode in the caller.
  static void Update(TDataCursor& cursor, int which) {
    switch (which) {
      case kAppendIntoDeletedSlot:
        Append(cursor, 100, "new");
        break;
      case kAppendAtEnd:
        Append(cursor, 101, "newer");
        break;
      case kModifyKeys: {
        ASSERT_TRUE(Find(cursor, 12));
        std::vector<std::uint8_t> record = BeginEdit(cursor);
        // Both keys change, code 12 to 200 and name "n5" to "moved", so PostModify has an entry to
        // replace in each index and not just a record to write.
        PutInt(cursor, record, 1, 200);
        PutText(cursor, record, 2, "moved");
        cursor.ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
        break;
      }
      default: {
        ASSERT_TRUE(Find(cursor, 20));
        std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
        ASSERT_EQ(cursor.GetCurRecord(record.data(), false), 0);
        cursor.DeleteRecord(record.data(), true);
        break;
      }
    }
  }

  // The order of these three matters: files_ refers to faults_ and use_ to files_, so each is
  // built after what it needs and destroyed before it.
  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
};

TEST_F(PostingFaultTest, AFailingOrFullDiskLeavesTheTableAsBeforeTheUpdate) {
  for (const TFaultKind kind : {TFaultKind::FailWrite, TFaultKind::ShortWrite,
                                TFaultKind::OutOfSpace}) {
    for (const int which : {kAppendIntoDeletedSlot, kAppendAtEnd, kModifyKeys, kDelete}) {
      SCOPED_TRACE(which);
      SCOPED_TRACE(static_cast<int>(kind));
      // Once without a fault to count the writes, then with each failing.
      FillBooks();
      auto counting = OpenCursor("books");
      Prepare(*counting, which);
      faults_.Clear();
      Update(*counting, which);
      const int writes = faults_.Writes();
      const TTableState done = State(*counting);
      counting.reset();
      // With no writes counted the loop below would not run, and the test would pass without
      // having tried a single fault.
      ASSERT_GT(writes, 0);
      // Each write of the update gets its turn to fail, on a freshly filled table. If the counting
      // run made 4 writes, the table is filled 4 more times and k goes from 1 to 4.
      for (int k = 1; k <= writes; ++k) {
        SCOPED_TRACE(k);
        FillBooks();
        auto cursor = OpenCursor("books");
        Prepare(*cursor, which);
        const TTableState before = State(*cursor);
        // Armed only after Prepare and State, so that k counts the writes of the update alone, as
        // in the counting run.
        faults_.Arm(kind, k);
        const std::uint16_t code = RaisedCode([&] { Update(*cursor, which); });
        // The fault goes before the cancel and the checks, which need working files.
        faults_.Clear();
        // A failed post leaves the edit open, with its lock, until it is
        // cancelled.
        cursor->CancelRecord();
        // A full disk lets through the writes that do not grow a file.
        const TTableState& expected = code == 0 ? done : before;
        EXPECT_EQ(State(*cursor), expected) << "in memory";
        EXPECT_FALSE(cursor->Table()->WriteLockHeld());
        EXPECT_EQ(cursor->LockedRecord(), 0u);
        cursor.reset();
        // The earlier cursor is closed first, so that this one shows what reached the files.
        auto reopened = OpenCursor("books");
        EXPECT_EQ(State(*reopened), expected) << "in the files";
        // Here the update is already stored and cannot be made twice: the delete, for one, would
        // no longer find code 20.
        if (code == 0) continue;
        // The table takes the update once the disk works.
        Update(*reopened, which);
        // The state includes the last record ID, so a retried append matches only if the failed
        // attempt used up no ID.
        EXPECT_EQ(State(*reopened), done);
      }
    }
  }
}

// Memos: a new BLOB chain, one that grows and one that is freed.
TEST_F(PostingFaultTest, AFailingDiskLeavesTheMemosAsBeforeTheUpdate) {
  constexpr std::uint16_t kMemo = 3;
  constexpr std::uint8_t kRead = 0;
  constexpr std::uint8_t kWrite = 2;
  // Truncates to zero before writing, so nothing of a longer old memo stays behind the new text.
  // The BLOB stays open for the post, which writes it and closes the handle in PostRecordBlobs.
  const auto put_memo = [](TDataCursor& cursor, std::vector<std::uint8_t>& record,
                           const std::string& text) {
    std::uint32_t size = 0;
    ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), kWrite, {.TableDescriptors = true}, size), 0);
    ASSERT_EQ(cursor.TruncateBlob(kMemo, record.data(), 0, true), 0);
    ASSERT_EQ(cursor.PutBlob(kMemo, record.data(), 0, text.data(),
                             static_cast<std::uint32_t>(text.size()), true), 0);
  };
  // Every record's code and memo, in code order.
  const auto memos = [](TDataCursor& cursor) {
    std::vector<std::pair<std::int32_t, std::string>> result;
    cursor.ClearPosition();
    cursor.SetActiveIndexNumber(0);
    cursor.ResetRange();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      std::uint32_t size = 0;
      std::string text;
      // A memo that does not open is listed with an empty text, so a lost one shows up as a
      // difference from the earlier list.
      if (cursor.OpenBlob(kMemo, record.data(), kRead, {.TableDescriptors = true}, size) == 0) {
        text.resize(size);
        std::uint32_t count = 0;
        EXPECT_EQ(cursor.GetBlob(kMemo, record.data(), 0, text.data(), size, count, true), 0);
        // No post follows this read to close the handle, so it is freed record by record.
        cursor.FreeBlob(kMemo, record.data(), true);
      }
      result.emplace_back(*GetInt(cursor, record.data(), 1), text);
    }
    return result;
  };
  const auto fill = [&] {
    MakeBooks();
    auto cursor = OpenCursor("books");
    for (int code = 1; code <= 6; ++code) {
      std::vector<std::uint8_t> record = NewRecord(*cursor);
      PutInt(*cursor, record, 1, code);
      // Length and letter both depend on the code, so swapped or cut memos are noticed: code 1
      // gets 300 times 'b', code 6 gets 1800 times 'g'.
      put_memo(*cursor, record, std::string(300 * code, static_cast<char>('a' + code)));
      cursor->AppendRecord(record.data(), false);
    }
  };
  const auto update = [&](TDataCursor& cursor, int which) {
    std::vector<std::uint8_t> record;
    switch (which) {
      case 0:
        record = NewRecord(cursor);
        PutInt(cursor, record, 1, 10);
        put_memo(cursor, record, std::string(2000, 'z'));
        cursor.AppendRecord(record.data(), true);
        break;
      case 1:
        ASSERT_TRUE(Find(cursor, 2));
        record = BeginEdit(cursor);
        // The memo of code 2 grows from 600 to 3000 bytes.
        put_memo(cursor, record, std::string(3000, 'y'));
        cursor.ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
        break;
      default:
        ASSERT_TRUE(Find(cursor, 3));
        record = BeginEdit(cursor);
        cursor.DeleteRecord(record.data(), true);
        break;
    }
  };
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    fill();
    auto counting = OpenCursor("books");
    faults_.Clear();
    update(*counting, which);
    const int writes = faults_.Writes();
    const auto done = memos(*counting);
    counting.reset();
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(k);
      fill();
      auto cursor = OpenCursor("books");
      const auto before = memos(*cursor);
      faults_.FailWrite(k);
      // Unlike a full disk, a failed write has to raise an error at every k, so only the state
      // before the update is accepted afterwards.
      EXPECT_NE(RaisedCode([&] { update(*cursor, which); }), 0);
      faults_.Clear();
      cursor->CancelRecord();
      // A post that failed may not have reached its own FreeAllBlobs, and memos opens the same
      // BLOBs again.
      cursor->FreeAllBlobs({.All = true});
      EXPECT_EQ(memos(*cursor), before) << "in memory";
      cursor.reset();
      ExpectTableVerifies("books");
      auto reopened = OpenCursor("books");
      EXPECT_EQ(memos(*reopened), before) << "in the files";
      update(*reopened, which);
      EXPECT_EQ(memos(*reopened), done);
    }
  }
}

TEST_F(PostingFaultTest, ADamagedIndexMetPartWayUndoesTheUpdateInsideATransaction) {
  // The two rounds take different ways through the undo: inside a transaction
  // RewriteAfterFailedPost returns at once, as no flush has written yet.
  for (const bool transaction : {false, true}) {
    SCOPED_TRACE(transaction);
    FillBooks();
    auto cursor = OpenCursor("books");
    // The key of record 12 goes missing from ByName.
    {
      ASSERT_TRUE(Find(*cursor, 12));
      std::vector<std::uint8_t> key(kCursorKeyBufferSize);
      // The lock is held until the flush is done, as PostUpdate does, since RemoveKey and
      // FlushChanges are called here directly.
      cursor->WriteLockTable();
      cursor->SetActiveIndexNumber(1);
      cursor->BuildKeyFromRecord(cursor->CurrentRecord(), key.data());
      cursor->RemoveKey(key.data());
      cursor->SetActiveIndexNumber(0);
      cursor->FlushChanges({.DataChanged = true, .IndexChanged = true});
      cursor->WriteUnlockTable();
    }
    if (transaction) Directory().StartTransaction();
    // A change of the same transaction that must survive the failures.
    Append(*cursor, 50, "kept");
    // Taken with the damage in place: 30 records are active and ByCode lists 30, but ByName only
    // 29.
    const TTableState before = State(*cursor);
    // 1 modifies and 2 deletes. KeptIndexes puts the primary index first, so its entry has already
    // changed when the missing ByName key raises the error, and that change must be taken back.
    for (int which = 1; which < 3; ++which) {
      SCOPED_TRACE(which);
      ASSERT_TRUE(Find(*cursor, 12));
      std::vector<std::uint8_t> record = BeginEdit(*cursor);
      if (which == 1) {
        PutInt(*cursor, record, 1, 300);
        PutText(*cursor, record, 2, "moved");
        EXPECT_EQ(RaisedCode([&] {
                    cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
                  }),
                  KURA_INDEXCORRUPT);
        cursor->CancelRecord();
      } else {
        // There is no cancel after this one, yet the check below expects no locked record, so the
        // failed delete itself must let go of the lock.
        EXPECT_EQ(RaisedCode([&] { cursor->DeleteRecord(record.data(), true); }),
                  KURA_INDEXCORRUPT);
      }
      EXPECT_EQ(State(*cursor), before);
      EXPECT_TRUE(Find(*cursor, 12)) << "the primary index keeps the record";
      EXPECT_EQ(cursor->LockedRecord(), 0u);
    }
    if (transaction) Directory().Commit();
    cursor.reset();
    auto reopened = OpenCursor("books");
    EXPECT_EQ(State(*reopened), before);
  }
}

}  // namespace
}  // namespace kura
