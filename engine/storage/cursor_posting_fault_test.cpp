// Updates that fail part-way leave the table as it was before the call: a
// write that fails or a full disk during the flush, and a damaged index met
// after the first index was changed, inside and outside a transaction.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/storage/testing/raised_code.h"

namespace kura {
namespace {

using testing::TFaultKind;
using testing::TValues;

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
    for (int code = 1; code <= 30; ++code) Append(*cursor, code, "n" + std::to_string(code % 7));
    ASSERT_TRUE(Find(*cursor, 7));
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    cursor->DeleteRecord(record.data(), false);
  }
  static TTableState State(TDataCursor& cursor) {
    TTableState state{Walk(cursor, 1), {}, 0, 0};
    state.ByName = state.ByCode;
    state.ByCode = Walk(cursor, 0);
    state.Active = cursor.Table()->GetActiveRecordCount();
    state.LastRecordId = cursor.Table()->DataFile().GetLastRecordID();
    return state;
  }
  // The updates the tests make; 0 and 3 need Prepare first.
  enum TUpdate { kAppendIntoDeletedSlot, kModifyKeys, kDelete, kAppendAtEnd };
  static void Prepare(TDataCursor& cursor, int which) {
    // The deleted slot is taken: the next record goes at the end.
    if (which == kAppendAtEnd) Append(cursor, 100, "new");
  }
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
        PutInt(cursor, record, 1, 200);
        PutText(cursor, record, 2, "moved");
        cursor.ModifyRecord(record.data(), true, true);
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
      ASSERT_GT(writes, 0);
      for (int k = 1; k <= writes; ++k) {
        SCOPED_TRACE(k);
        FillBooks();
        auto cursor = OpenCursor("books");
        Prepare(*cursor, which);
        const TTableState before = State(*cursor);
        faults_.Arm(kind, k);
        const std::uint16_t code = RaisedCode([&] { Update(*cursor, which); });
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
        auto reopened = OpenCursor("books");
        EXPECT_EQ(State(*reopened), expected) << "in the files";
        if (code == 0) continue;
        // The table takes the update once the disk works.
        Update(*reopened, which);
        EXPECT_EQ(State(*reopened), done);
      }
    }
  }
}

TEST_F(PostingFaultTest, ADamagedIndexMetPartWayUndoesTheUpdateInsideATransaction) {
  for (const bool transaction : {false, true}) {
    SCOPED_TRACE(transaction);
    FillBooks();
    auto cursor = OpenCursor("books");
    // The key of record 12 goes missing from ByName.
    {
      ASSERT_TRUE(Find(*cursor, 12));
      std::vector<std::uint8_t> key(kCursorKeyBufferSize);
      cursor->WriteLockTable();
      cursor->SetActiveIndexNumber(1);
      cursor->BuildKeyFromRecord(cursor->CurrentRecord(), key.data());
      cursor->RemoveKey(key.data());
      cursor->SetActiveIndexNumber(0);
      cursor->FlushChanges(false, false, true, true, false);
      cursor->WriteUnlockTable();
    }
    if (transaction) Directory().StartTransaction();
    // A change of the same transaction that must survive the failures.
    Append(*cursor, 50, "kept");
    const TTableState before = State(*cursor);
    for (int which = 1; which < 3; ++which) {
      SCOPED_TRACE(which);
      ASSERT_TRUE(Find(*cursor, 12));
      std::vector<std::uint8_t> record = BeginEdit(*cursor);
      if (which == 1) {
        PutInt(*cursor, record, 1, 300);
        PutText(*cursor, record, 2, "moved");
        EXPECT_EQ(RaisedCode([&] { cursor->ModifyRecord(record.data(), true, true); }),
                  KURA_INDEXCORRUPT);
        cursor->CancelRecord();
      } else {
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
