#include "engine/storage/cursor/cursor_sync.h"

#include <gtest/gtest.h>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/shared_table_fixture.h"

namespace kura {
namespace {

using testing::AppendPart;
using testing::AppendPartBuffered;
using testing::SharedTableTest;
using testing::TProgram;

// A cursor whose position is a number; it counts how often it was moved
// back to its bookmark.
class TTestCursor : public TCursorSync {
 public:
  explicit TTestCursor(TDataTable& table) {
    SetSyncTable(&table);
    SaveUpdateCounters();
  }
  int position = 3;
  int repositions = 0;

 protected:
  void RememberBookmark() override { bookmark_ = position; }
  void RefreshRange() override { position = -1; }
  void ReturnToBookmark() override {
    position = bookmark_;
    ++repositions;
    EndRead();
  }

 private:
  int bookmark_ = 0;
};

class CursorSyncTest : public SharedTableTest {
 protected:
  void SetUp() override { CreateParts(); }
  TProgram mine_{Folder()};
  TProgram other_{Folder()};
};

TEST_F(CursorSyncTest, AnotherProgramsChangeIsSeenBeforeTheNextRead) {
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict);
    mine_.Session().SetStrictChangeDetection(strict);
    TDataTable& table = mine_.Open();
    TDataTable& writer = other_.Open();
    TTestCursor cursor(table);
    cursor.SyncBeforeRead();
    cursor.EndRead();
    EXPECT_EQ(cursor.repositions, 0);

    AppendPart(writer, 1);
    cursor.SyncBeforeRead();
    // Without strict detection only a read that goes to disk looks.
    EXPECT_EQ(cursor.repositions, strict ? 1 : 0);
    if (!strict) {
      EXPECT_TRUE(cursor.BeginRead());
    }
    EXPECT_EQ(cursor.repositions, 1);
    EXPECT_EQ(cursor.position, 3);
    EXPECT_FALSE(table.ReadLockBHeld());
    EXPECT_FALSE(cursor.BeginRead());
    cursor.EndRead();
    mine_.Close(table);
    other_.Close(writer);
  }
}

TEST_F(CursorSyncTest, AChangeThroughAnotherCursorOfTheTableIsSeenInMemory) {
  TDataTable& table = mine_.Open();
  TTestCursor reader(table);
  TTestCursor writer(table);
  AppendPart(table, 5);
  EXPECT_TRUE(reader.TableChanged());
  reader.SyncBeforeRead();
  EXPECT_EQ(reader.repositions, 1);
  EXPECT_FALSE(reader.TableChanged());
}

// The table's read lock for a whole statement finds another program's change
// as a read does, and moves the cursor back to where it stood; without a
// change it leaves the cursor alone.
TEST_F(CursorSyncTest, TheStatementReadLockSeesAnotherProgramsChange) {
  TDataTable& table = mine_.Open();
  TDataTable& writer = other_.Open();
  TTestCursor cursor(table);
  cursor.ReadLockAForCursor();
  EXPECT_EQ(cursor.repositions, 0);
  table.ReadUnlockA();

  AppendPart(writer, 1);
  cursor.position = 5;
  cursor.ReadLockAForCursor();
  EXPECT_TRUE(table.ReadLockAHeld());
  EXPECT_EQ(cursor.repositions, 1);
  EXPECT_EQ(cursor.position, 5);
  table.ReadUnlockA();
  cursor.ReadLockAForCursor();
  EXPECT_EQ(cursor.repositions, 1);
  table.ReadUnlockA();
}

// Inside a lock the table already holds, nothing is looked at on disk, but
// a change of this program's own still moves the cursor.
TEST_F(CursorSyncTest, InsideAHeldLockOnlyThisProgramsOwnChangeMovesTheCursor) {
  TDataTable& table = mine_.Open();
  TTestCursor reader(table);
  table.WriteLock();
  EXPECT_FALSE(reader.BeginRead());
  EXPECT_EQ(reader.repositions, 0);
  AppendPartBuffered(table, 5);
  reader.position = 4;
  EXPECT_TRUE(reader.BeginRead());
  EXPECT_EQ(reader.repositions, 1);
  EXPECT_EQ(reader.position, 4) << "back to where it was before the change was seen";
  EXPECT_FALSE(reader.BeginRead());
  table.WriteUnlock();
}

TEST_F(CursorSyncTest, ARecordLockedByACursorOfThisProgramIsRefused) {
  TDataTable& table = mine_.Open();
  TTestCursor first(table);
  TTestCursor second(table);
  first.LockRecordForCursor(2);
  first.EndRead();
  EXPECT_EQ(RaisedCode([&] { second.LockRecordForCursor(2); }), KURA_RECLOCKFAILED);
  first.UnlockRecordForCursor(2);
  second.LockRecordForCursor(2);
  second.EndRead();
  EXPECT_TRUE(table.IsCursorLocked(2));
}

}  // namespace
}  // namespace kura
