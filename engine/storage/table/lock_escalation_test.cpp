// A large transaction on a shared table trades its record locks for one lock
// over every record number's byte. What another holder of the data file
// (a second open of it in this process, which the system treats as another
// program, or a second process) is then refused, when that lock cannot be
// taken, and when it goes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/storage/testing/shared_table_fixture.h"

namespace kura {
namespace {

using testing::SharedTableTest;
using testing::TProgram;
namespace regions = lock_regions;

// Well above the number of record locks that a transaction trades for the
// lock of every record, and well below it.
constexpr std::uint32_t kManyRecords = 1000;
constexpr std::uint32_t kFewRecords = 100;

class LockEscalationTest : public SharedTableTest {
 protected:
  void SetUp() override { CreateParts(); }

  // Whether another holder may take record n's lock byte.
  bool RecordFree(std::uint32_t n) const { return RangeFree("parts.DAT", regions::RecordLockOffset(n)); }

  // Locks records first..last as an edit inside a transaction does: the
  // unlock waits for the end of the transaction.
  static void LockEdited(TDataTable& table, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t n = first; n <= last; ++n) {
      table.LockRecord(n);
      table.UnlockRecord(n);
    }
  }

  TProgram first_{Folder()};
  TProgram second_{Folder()};
};

// Below the bound another holder is refused exactly the records the
// transaction locked; above it every record number, and nothing beside
// them: the header semaphore's byte and the byte below the last record
// number stay outside, as do the readers' slots. After the commit or the
// rollback every record is free again.
TEST_F(LockEscalationTest, OthersAreRefusedTheLockedRecordsThenEveryRecordUntilTheEnd) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    TDataTable& table = first_.Open();
    TDataTable& other = second_.Open();
    first_.Directory().StartTransaction();
    LockEdited(table, 1, kFewRecords);
    table.LockRecord(kFewRecords + 50);
    table.UnlockRecord(kFewRecords + 50);
    for (std::uint32_t n = 1; n <= 3 * kFewRecords; ++n) {
      const bool locked = n <= kFewRecords || n == kFewRecords + 50;
      ASSERT_EQ(RecordFree(n), !locked) << n;
    }
    LockEdited(table, kFewRecords + 1, kManyRecords);
    for (const std::uint32_t n :
         {1u, kFewRecords + 25, kManyRecords, kManyRecords + 1, 70000u, regions::kLastRecordNumber}) {
      EXPECT_FALSE(RecordFree(n)) << n;
    }
    EXPECT_EQ(RaisedCode([&] { other.LockRecord(kManyRecords + 7); }), KURA_RECLOCKFAILED);
    EXPECT_TRUE(RangeFree("parts.DAT", regions::RecordLockOffset(0)));
    EXPECT_TRUE(RangeFree("parts.DAT", regions::RecordLockOffset(regions::kLastRecordNumber) - 1));
    other.ReadLockB();
    EXPECT_TRUE(other.ReadLockBHeld());
    other.ReadUnlockB();
    if (commit) {
      first_.Directory().Commit();
    } else {
      first_.Directory().Rollback();
    }
    for (const std::uint32_t n : {1u, kFewRecords + 50, kManyRecords, 70000u, regions::kLastRecordNumber}) {
      EXPECT_TRUE(RecordFree(n)) << n;
    }
    EXPECT_TRUE(RangeFree("parts.DAT", regions::RecordLockOffset(regions::kLastRecordNumber),
                          regions::kLastRecordNumber));
    other.LockRecord(kManyRecords + 7);
    other.ReadUnlockB();
    EXPECT_TRUE(other.IsRecordLocked(kManyRecords + 7));
    other.UnlockRecord(kManyRecords + 7);
    EXPECT_FALSE(table.IsRecordLocked(1) || table.IsRecordLocked(kManyRecords));
    first_.Close(table);
    second_.Close(other);
  }
}

// A record another holder has locked keeps the transaction on single locks,
// without waiting or failing, and leaves that holder's neighbours free; once
// the holder let go, a later lock of the growing transaction takes the lock
// of every record after all.
TEST_F(LockEscalationTest, ARecordHeldElsewhereDefersTheLockOfEveryRecord) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  constexpr std::uint32_t kHeld = 50000;
  other.LockRecord(kHeld);
  other.ReadUnlockB();
  first_.Directory().StartTransaction();
  LockEdited(table, 1, kManyRecords);
  EXPECT_TRUE(table.IsRecordLocked(kManyRecords / 2));
  EXPECT_TRUE(RecordFree(kHeld - 1) && RecordFree(kHeld + 1) && RecordFree(kManyRecords + 1));
  EXPECT_FALSE(RecordFree(kManyRecords));
  other.UnlockRecord(kHeld);
  // Tried again only once the transaction holds twice as many locks as at
  // the last refusal.
  LockEdited(table, kManyRecords + 1, kManyRecords + 10);
  EXPECT_TRUE(RecordFree(kHeld));
  LockEdited(table, kManyRecords + 11, 2 * kManyRecords + 1);
  EXPECT_FALSE(RecordFree(kHeld));
  EXPECT_FALSE(RecordFree(3 * kManyRecords));
  first_.Directory().Commit();
  EXPECT_TRUE(RecordFree(kHeld) && RecordFree(1) && RecordFree(3 * kManyRecords));
}

// The lock of every record belongs to the process that took it: a process
// killed in the middle of its transaction leaves no record locked.
TEST_F(LockEscalationTest, AKilledProcessLeavesNoRecordLocked) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string folder = Folder();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A program of its own, which never ends its transaction.
    close(ready[0]);
    TFileList own;
    SetDefaultFileList(&own);
    TProgram program(folder);
    TDataTable& table = program.Open();
    program.Directory().StartTransaction();
    LockEdited(table, 1, kManyRecords);
    const char done = 1;
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char done = 0;
  const bool escalated = read(ready[0], &done, 1) == 1;
  close(ready[0]);
  const bool refused = escalated && !RecordFree(1) && !RecordFree(70000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(escalated);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(RangeFree("parts.DAT", regions::RecordLockOffset(regions::kLastRecordNumber),
                        regions::kLastRecordNumber));
  TDataTable& table = first_.Open();
  table.LockRecord(70000);
  table.ReadUnlockB();
  EXPECT_TRUE(table.IsRecordLocked(70000));
  table.UnlockRecord(70000);
}

}  // namespace
}  // namespace kura
