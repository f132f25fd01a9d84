// Editing while others edit: two engine instances on one table (each with
// its own session, so their record locks meet in the files), and two
// cursors of one program.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/shared_table_fixture.h"

namespace kura {
namespace {

using testing::TValues;

class RecordLocksTest : public testing::EditingTableTest {
 protected:
  void SetUp() override {
    MakeBooks();
    auto cursor = OpenCursor("books");
    for (int code = 1; code <= 5; ++code) Append(*cursor, code, "n" + std::to_string(code));
  }
  // A second engine instance with a cursor on "books"; its lock waits fail
  // at the first refusal.
  std::unique_ptr<TDataCursor> OtherProgramCursor(TLockProtocol protocol) {
    other_ = std::make_unique<testing::TProgram>(Folder());
    other_->Session().SetLockProtocol(protocol);
    other_->Session().SetLockRetryCount(0);
    other_->Session().SetLockWaitTime(1);
    auto cursor = std::make_unique<TDataCursor>(&other_->Directory());
    cursor->SetTableName("books");
    cursor->Open();
    return cursor;
  }
  static std::uint16_t Rename(TDataCursor& cursor, std::vector<std::uint8_t>& record,
                              const std::string& name, bool release_lock = true) {
    PutText(cursor, record, 2, name);
    return RaisedCode([&] {
      cursor.ModifyRecord(record.data(), {.ReleaseLock = release_lock, .Reposition = true});
    });
  }
  static void ExpectNoLocks(TDataCursor& cursor) {
    EXPECT_FALSE(cursor.Table()->WriteLockHeld());
    for (std::uint32_t n = 1; n <= 5; ++n) EXPECT_FALSE(cursor.Table()->IsRecordLocked(n)) << n;
    EXPECT_EQ(cursor.LockedRecord(), 0u);
  }

  // Declared first: the cursors close before their program.
  std::unique_ptr<testing::TProgram> other_;
};

TEST_F(RecordLocksTest, AnOptimisticModifyOfARecordChangedElsewhereFailsUntilCancelled) {
  auto theirs = OtherProgramCursor(lpOptimistic);
  auto mine = OpenCursor("books");
  ASSERT_TRUE(Find(*theirs, 3));
  std::vector<std::uint8_t> stale = BeginEdit(*theirs);
  ASSERT_TRUE(Find(*mine, 3));
  std::vector<std::uint8_t> record = BeginEdit(*mine);
  ASSERT_EQ(Rename(*mine, record, "mine"), 0);

  EXPECT_EQ(Rename(*theirs, stale, "theirs"), KURA_KEYORRECDELETED);
  EXPECT_TRUE(theirs->ChangedByOther());
  ExpectNoLocks(*theirs);
  // Even a fresh look at the record does not clear it.
  ASSERT_TRUE(Find(*theirs, 3));
  std::vector<std::uint8_t> fresh = BeginEdit(*theirs);
  EXPECT_EQ(GetText(*theirs, fresh.data(), 2), "mine");
  EXPECT_EQ(Rename(*theirs, fresh, "theirs"), KURA_KEYORRECDELETED);
  theirs->CancelRecord();
  EXPECT_FALSE(theirs->ChangedByOther());
  ASSERT_TRUE(Find(*theirs, 3));
  fresh = BeginEdit(*theirs);
  EXPECT_EQ(Rename(*theirs, fresh, "theirs"), 0);
  ExpectNoLocks(*theirs);
  // Without strict change detection a program takes in the files' changes
  // when it asks for them.
  mine->Refresh();
  ASSERT_TRUE(Find(*mine, 3));
  EXPECT_EQ(GetText(*mine, mine->CurrentRecord(), 2), "theirs");
}

TEST_F(RecordLocksTest, APessimisticEditHoldsTheRecordAgainstAnotherProgram) {
  auto theirs = OtherProgramCursor(lpPessimistic);
  auto mine = OpenCursor("books");
  ASSERT_TRUE(Find(*mine, 2));
  std::vector<std::uint8_t> record = BeginEdit(*mine);
  EXPECT_EQ(mine->LockedRecord(), mine->GetPhysicalRecordNumber());

  ASSERT_TRUE(Find(*theirs, 2));
  std::vector<std::uint8_t> theirs_record(theirs->GetRecordBufferSize());
  ASSERT_EQ(theirs->GetCurRecord(theirs_record.data(), false), 0);
  EXPECT_EQ(RaisedCode([&] { theirs->GetCurRecord(theirs_record.data(), true); }),
            KURA_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { theirs->DeleteRecord(theirs_record.data(), true); }),
            KURA_RECLOCKFAILED);
  ExpectNoLocks(*theirs);
  // Other records are free.
  ASSERT_TRUE(Find(*theirs, 4));
  std::vector<std::uint8_t> other_record = BeginEdit(*theirs);
  EXPECT_EQ(Rename(*theirs, other_record, "four"), 0);

  // A post that keeps the lock keeps the record held.
  ASSERT_EQ(Rename(*mine, record, "kept", false), 0);
  EXPECT_NE(mine->LockedRecord(), 0u);
  ASSERT_TRUE(Find(*theirs, 2));
  ASSERT_EQ(theirs->GetCurRecord(theirs_record.data(), false), 0);
  EXPECT_EQ(RaisedCode([&] { theirs->GetCurRecord(theirs_record.data(), true); }),
            KURA_RECLOCKFAILED);
  mine->CancelRecord();
  ExpectNoLocks(*mine);
  theirs_record = BeginEdit(*theirs);
  EXPECT_EQ(GetText(*theirs, theirs_record.data(), 2), "kept");
  EXPECT_EQ(Rename(*theirs, theirs_record, "theirs"), 0);
  mine->Refresh();
  EXPECT_EQ(Walk(*mine, 1).size(), 5u);
}

TEST_F(RecordLocksTest, ARecordLockedByAnotherCursorOfThisProgramIsNotDeleted) {
  auto holder = OpenCursor("books");
  auto other = OpenCursor("books");
  ASSERT_TRUE(Find(*holder, 5));
  std::vector<std::uint8_t> held = BeginEdit(*holder);
  ASSERT_TRUE(Find(*other, 5));
  std::vector<std::uint8_t> record(other->GetRecordBufferSize());
  ASSERT_EQ(other->GetCurRecord(record.data(), false), 0);
  EXPECT_EQ(RaisedCode([&] { other->DeleteRecord(record.data(), true); }), KURA_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { other->GetCurRecord(record.data(), true); }), KURA_RECLOCKFAILED);
  EXPECT_TRUE(holder->Table()->IsRecordLocked(holder->LockedRecord()));
  // The holder deletes it with the lock it has, and lets it go.
  holder->DeleteRecord(held.data(), true);
  ExpectNoLocks(*holder);
  EXPECT_EQ(Walk(*other, 0).size(), 4u);
}

TEST_F(RecordLocksTest, ARecordChangedSinceItWasReadIsNotDeleted) {
  auto first = OpenCursor("books");
  auto second = OpenCursor("books");
  ASSERT_TRUE(Find(*second, 1));
  std::vector<std::uint8_t> seen(second->GetRecordBufferSize());
  ASSERT_EQ(second->GetCurRecord(seen.data(), false), 0);
  ASSERT_TRUE(Find(*first, 1));
  std::vector<std::uint8_t> record = BeginEdit(*first);
  ASSERT_EQ(Rename(*first, record, "changed"), 0);
  EXPECT_EQ(RaisedCode([&] { second->DeleteRecord(seen.data(), true); }), KURA_KEYORRECDELETED);
  ExpectNoLocks(*second);
  EXPECT_EQ(Walk(*second, 0).size(), 5u);
}

// Inside a transaction the numbers an add locks ahead are the table's, not
// the adding cursor's: another cursor of this program adds the next record,
// an add refused for its key leaves its number to the next add, and another
// program gets none of the numbers before the transaction ends.
TEST_F(RecordLocksTest, AddsOfTwoCursorsInATransactionShareTheNumbersLockedAhead) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    auto theirs = OtherProgramCursor(lpPessimistic);
    auto mine = OpenCursor("books");
    auto second = OpenCursor("books");
    TDataTable& table = *mine->Table();
    TDataTable& their_table = *theirs->Table();
    const std::uint32_t before = table.GetPhysicalRecordCount();
    const std::int32_t code = commit ? 10 : 20;
    Directory().StartTransaction();
    Append(*mine, code, "mine");
    Append(*second, code + 1, "second");
    EXPECT_EQ(RaisedCode([&] { Append(*mine, code, "again"); }), KURA_KEYVIOL);
    Append(*second, code + 2, "second");
    EXPECT_EQ(table.GetPhysicalRecordCount(), before + 3);
    for (std::uint32_t n = before + 1; n <= before + 4; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(table.IsRecordLocked(n), n <= before + 3);
      EXPECT_FALSE(table.IsCursorLocked(n));
      EXPECT_EQ(RaisedCode([&] { their_table.LockRecord(n); }), KURA_RECLOCKFAILED);
    }
    if (commit) Directory().Commit();
    else Directory().Rollback();
    const std::uint32_t after = commit ? before + 3 : before;
    for (std::uint32_t n = before + 1; n <= before + 4; ++n) EXPECT_FALSE(table.IsRecordLocked(n));
    EXPECT_NO_THROW(their_table.LockRecord(before + 4));
    their_table.UnlockRecord(before + 4);
    their_table.ReadUnlockB();
    // The other program adds at the number after the last one kept.
    Append(*theirs, code + 5, "theirs");
    EXPECT_EQ(their_table.GetPhysicalRecordCount(), after + 1);
    mine->Refresh();
    EXPECT_EQ(Walk(*mine, 0).size(), after + 1);
  }
}

}  // namespace
}  // namespace kura
