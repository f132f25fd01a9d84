// Two engine instances in one process (each its own session and directory)
// and, for a few cases, a second process share one table through the lock
// protocol.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/foundation/file_list.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/shared_table_fixture.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using platform::testing::RunInChildProcess;
using testing::AppendPart;
using testing::PartCode;
using testing::SharedTableTest;
using testing::TPartsShape;
using testing::TProgram;
namespace regions = lock_regions;

// The number of pauses of `ms` milliseconds among the clock's sleeps.
std::size_t Pauses(const std::vector<std::uint32_t>& sleeps, std::uint32_t ms) {
  return static_cast<std::size_t>(std::count(sleeps.begin(), sleeps.end(), ms));
}

class TableLocksTest : public SharedTableTest {
 protected:
  void SetUp() override { CreateParts({.Blobs = true}); }

  TProgram first_{Folder()};
  TProgram second_{Folder()};
};

TEST_F(TableLocksTest, ReadersCoexistAndAWriterGivesUpAfterTheBoundedRetries) {
  TDataTable& reader = first_.Open();
  TDataTable& other_reader = second_.Open();
  reader.ReadLockA();
  other_reader.ReadLockB();
  EXPECT_TRUE(reader.ReadLockAHeld() && other_reader.ReadLockBHeld());
  other_reader.ReadUnlockB();

  EXPECT_EQ(RaisedCode([&] { other_reader.WriteLock(); }), KURA_LOCKTIMEOUT);
  EXPECT_EQ(Pauses(Clock().sleeps(), regions::kRetryPause),
            static_cast<std::size_t>(regions::kRetryAttempts - 1));
  EXPECT_FALSE(other_reader.WriteLockHeld());

  reader.ReadUnlockA();
  EXPECT_FALSE(other_reader.WriteLock());  // nothing changed meanwhile
  EXPECT_TRUE(other_reader.WriteLockHeld());
  other_reader.WriteUnlock();
}

// A lock of several regions that fails part-way gives back what it took, so
// that the other program is not left waiting for a lock nobody holds.
TEST_F(TableLocksTest, ALockThatFailsPartWayReleasesTheRegionsItTook) {
  struct Case {
    const char* blocked_file;
    bool write;
  };
  for (const Case c : {Case{"parts.IDX", true}, Case{"parts.BLB", true}, Case{"parts.BLB", false}}) {
    SCOPED_TRACE(::testing::Message() << c.blocked_file << (c.write ? " write" : " read"));
    TDataTable& table = first_.Open();
    TFileHandler blocker;
    blocker.FileName = File(c.blocked_file);
    blocker.OpenFile();
    // The whole writer region is taken by someone else.
    ASSERT_TRUE(blocker.LockRange(true, regions::kWriterRegionOffset, regions::kWriterRegionLength));
    EXPECT_EQ(RaisedCode([&] {
                if (c.write) table.WriteLock();
                else table.ReadLockB();
              }),
              KURA_LOCKTIMEOUT);
    EXPECT_FALSE(table.WriteLockHeld() || table.ReadLockBHeld());
    blocker.LockRange(false, regions::kWriterRegionOffset, regions::kWriterRegionLength);
    EXPECT_TRUE(RangeFree("parts.DAT", regions::kHeaderSemaphoreOffset));
    for (const char* name : {"parts.IDX", "parts.BLB"}) {
      EXPECT_TRUE(RangeFree(name, regions::kWriterRegionOffset, regions::kWriterRegionLength))
          << name;
    }
    first_.Close(table);
  }
}

TEST_F(TableLocksTest, ARecordHeldElsewhereFailsAfterTheConfiguredAttempts) {
  struct Case {
    std::uint8_t retries;
    std::uint16_t wait;
  };
  TDataTable& holder = first_.Open();
  TDataTable& table = second_.Open();
  holder.LockRecord(7);
  for (const Case c : {Case{0, 100}, Case{2, 40}}) {
    SCOPED_TRACE(static_cast<int>(c.retries));
    second_.Session().SetLockRetryCount(c.retries);
    second_.Session().SetLockWaitTime(c.wait);
    const std::size_t before = Clock().sleeps().size();
    EXPECT_EQ(RaisedCode([&] { table.LockRecord(7); }), KURA_RECLOCKFAILED);
    const std::vector<std::uint32_t> sleeps(Clock().sleeps().begin() + before, Clock().sleeps().end());
    EXPECT_EQ(sleeps, std::vector<std::uint32_t>(c.retries, c.wait));
    // Read lock B is let go while waiting and not held after the failure.
    EXPECT_FALSE(table.ReadLockBHeld());
    EXPECT_FALSE(table.IsRecordLocked(7));
  }
  EXPECT_FALSE(table.LockRecord(8));
  table.ReadUnlockB();
  EXPECT_EQ(RaisedCode([&] { table.LockRecord(0); }), KURA_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table.UnlockRecord(9); }), KURA_UNLOCKFAILED);
  holder.UnlockRecord(7);
  EXPECT_FALSE(table.LockRecord(7));
  table.ReadUnlockB();
}

TEST_F(TableLocksTest, TheRegionsLieAtTheirOffsets) {
  TDataTable& table = first_.Open();
  table.LockRecord(1);
  table.LockRecord(2);
  table.ReadUnlockB();
  EXPECT_FALSE(RangeFree("parts.DAT", 0xFFFFFFFE - 1));
  EXPECT_FALSE(RangeFree("parts.DAT", 0xFFFFFFFE - 2));
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFE - 3));
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFE));
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFF));

  table.WriteLock();
  EXPECT_FALSE(RangeFree("parts.DAT", 0xFFFFFFFF));
  for (const char* name : {"parts.IDX", "parts.BLB"}) {
    EXPECT_FALSE(RangeFree(name, 0xFFFEFFFF)) << name;
    EXPECT_FALSE(RangeFree(name, 0xFFFFFFFE)) << name;
    EXPECT_TRUE(RangeFree(name, 0xFFFEFFFE)) << name;
    EXPECT_TRUE(RangeFree(name, 0xFFFFFFFF)) << name;
  }
  table.WriteUnlock();
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFF));
  for (const char* name : {"parts.IDX", "parts.BLB"}) {
    EXPECT_TRUE(RangeFree(name, 0xFFFEFFFF, 65537)) << name;
  }
  // A reader holds one byte of the writer region.
  table.ReadLockB();
  EXPECT_FALSE(RangeFree("parts.IDX", 0xFFFEFFFF, 65536));
  EXPECT_TRUE(RangeFree("parts.IDX", 0xFFFFFFFF));
  table.ReadUnlockB();
  // Closing the last user lets go of every lock the table still holds.
  table.WriteLock();
  first_.Close(table);
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFC, 4));
  for (const char* name : {"parts.IDX", "parts.BLB"}) {
    EXPECT_TRUE(RangeFree(name, 0xFFFEFFFF, 65537)) << name;
  }
}

TEST_F(TableLocksTest, AChangeByTheOtherIsNoticedAtTheNextLockAndDropsTheCaches) {
  TDataTable& reader = first_.Open();
  TDataTable& writer = second_.Open();
  AppendPart(writer, 11);
  EXPECT_TRUE(reader.ReadLockB());
  EXPECT_EQ(PartCode(reader, 1), 11);
  reader.ReadUnlockB();
  EXPECT_FALSE(reader.DataFile().CachedRecordNumbers().empty());

  AppendPart(writer, 12);
  const TUpdateCounters seen = reader.GetUpdateCounters();
  EXPECT_TRUE(reader.ReadLockB());
  EXPECT_TRUE(reader.DataFile().CachedRecordNumbers().empty());
  EXPECT_NE(reader.GetUpdateCounters(), seen);
  EXPECT_EQ(reader.GetPhysicalRecordCount(), 2u);
  EXPECT_EQ(reader.GetActiveRecordCount(), 2u);
  EXPECT_EQ(PartCode(reader, 2), 12);
  reader.ReadUnlockB();
  EXPECT_FALSE(reader.ReadLockB());  // nothing new
  reader.ReadUnlockB();
}

TEST_F(TableLocksTest, RecordUnlocksInsideATransactionWaitForItsEnd) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  second_.Session().SetLockRetryCount(0);
  // An intermediate commit releases them too, the transaction going on.
  for (const bool final : {true, false}) {
    SCOPED_TRACE(final);
    first_.Directory().StartTransaction();
    table.LockRecord(3);
    table.UnlockRecord(3);
    EXPECT_TRUE(table.IsUnlockDeferred(3));
    EXPECT_EQ(RaisedCode([&] { other.LockRecord(3); }), KURA_RECLOCKFAILED);
    EXPECT_FALSE(table.LockRecord(3));  // still ours: at once
    EXPECT_FALSE(table.IsUnlockDeferred(3));
    table.UnlockRecord(3);
    first_.Directory().Commit(final);
    EXPECT_EQ(table.TransactionActive(), !final);
    EXPECT_FALSE(table.IsRecordLocked(3));
    EXPECT_FALSE(other.LockRecord(3));
    other.UnlockRecord(3);
    other.ReadUnlockB();
  }
  first_.Directory().Commit();
}

// Records side by side are released together at the end of a transaction;
// a record whose unlock was not asked for stays locked, also in the middle
// of such a run.
TEST_F(TableLocksTest, TheEndOfATransactionReleasesExactlyTheDeferredUnlocks) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  second_.Session().SetLockRetryCount(0);
  const std::vector<std::uint32_t> released{2, 3, 5, 6, 7, 9, 11, 12};
  const std::vector<std::uint32_t> kept{4, 20};
  first_.Directory().StartTransaction();
  // Locked in no particular order, one of them twice.
  for (const std::uint32_t n : {12u, 2u, 20u, 6u, 3u, 9u, 4u, 11u, 5u, 7u, 6u}) table.LockRecord(n);
  for (const std::uint32_t n : released) table.UnlockRecord(n);
  first_.Directory().Commit();
  for (const std::uint32_t n : released) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(table.IsRecordLocked(n));
    EXPECT_FALSE(other.LockRecord(n));
    other.UnlockRecord(n);
  }
  for (const std::uint32_t n : kept) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(table.IsRecordLocked(n));
    EXPECT_EQ(RaisedCode([&] { other.LockRecord(n); }), KURA_RECLOCKFAILED);
    table.UnlockRecord(n);
    EXPECT_FALSE(other.LockRecord(n));
    other.UnlockRecord(n);
  }
  other.ReadUnlockB();
}

// A change inside a transaction writes nothing to the files before the
// commit: its write lock leaves the files to other programs' readers, while
// the transaction's semaphore still keeps every other writer out; the
// commit, which writes, takes the writer regions and waits for readers.
TEST_F(TableLocksTest, AChangeInsideATransactionLeavesTheFilesToReadersUntilTheCommit) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  first_.Directory().StartTransaction();
  EXPECT_FALSE(table.WriteLock());
  EXPECT_TRUE(table.WriteLockHeld() && table.MayChangeFiles());
  for (const char* name : {"parts.IDX", "parts.BLB"}) {
    EXPECT_TRUE(RangeFree(name, regions::kWriterRegionOffset, regions::kWriterRegionLength))
        << name;
  }
  EXPECT_FALSE(RangeFree("parts.DAT", regions::kHeaderSemaphoreOffset));
  table.WriteUnlock();
  EXPECT_FALSE(table.WriteLockHeld());
  AppendPart(table, 31);
  EXPECT_FALSE(other.ReadLockB()) << "the files are as committed";
  EXPECT_EQ(other.GetPhysicalRecordCount(), 0u);
  EXPECT_EQ(RaisedCode([&] { other.WriteLock(); }), KURA_LOCKTIMEOUT);
  // The other program reads on: the commit cannot write, and the
  // transaction goes on for a retry.
  EXPECT_EQ(RaisedCode([&] { first_.Directory().Commit(); }), KURA_LOCKTIMEOUT);
  EXPECT_TRUE(table.TransactionActive());
  EXPECT_FALSE(table.WriteLockHeld());
  other.ReadUnlockB();
  first_.Directory().Commit();
  for (const char* name : {"parts.IDX", "parts.BLB"}) {
    EXPECT_TRUE(RangeFree(name, regions::kWriterRegionOffset, regions::kWriterRegionLength))
        << name;
  }
  EXPECT_TRUE(other.ReadLockB());
  EXPECT_EQ(PartCode(other, 1), 31);
  other.ReadUnlockB();
}

TEST_F(TableLocksTest, AnExclusiveTableTakesNoLocks) {
  TDataTable& table = first_.Open("parts", true);
  EXPECT_FALSE(table.ReadLockA());
  EXPECT_FALSE(table.WriteLock());
  EXPECT_FALSE(table.LockRecord(4));
  first_.Directory().StartTransaction();
  first_.Directory().Commit();
  EXPECT_FALSE(table.ReadLockAHeld() || table.WriteLockHeld() || table.IsRecordLocked(4));
}

// ---------------------------------------------------------------------------
// A second process

class TableLocksAcrossProcessesTest : public TableLocksTest {
 protected:
  // Runs `body` in a child process that is a program of its own: its own
  // file list, session and directory on the test folder.
  int InChild(const std::function<int(TDataTable&)>& body) {
    return RunInChildProcess([&] {
      TFileList own;
      SetDefaultFileList(&own);
      int result = 0;
      {
        TProgram program(Folder());
        program.Session().SetLockRetryCount(1);
        result = body(program.Open());
      }
      SetDefaultFileList(nullptr);
      return result;
    });
  }
};

TEST_F(TableLocksAcrossProcessesTest, LocksHoldBetweenProcesses) {
  TDataTable& table = first_.Open();
  table.ReadLockA();
  table.LockRecord(5);
  EXPECT_FALSE(table.ReadLockBHeld());  // read lock A was held already
  EXPECT_EQ(InChild([](TDataTable& t) {
              if (RaisedCode([&] { t.WriteLock(); }) != KURA_LOCKTIMEOUT) return 1;
              if (RaisedCode([&] { t.LockRecord(5); }) != KURA_RECLOCKFAILED) return 2;
              t.ReadLockB();  // readers share
              if (!t.ReadLockBHeld()) return 3;
              t.ReadUnlockB();
              if (t.LockRecord(6)) return 4;
              return 0;
            }),
            0);
  table.ReadUnlockA();
  EXPECT_EQ(InChild([](TDataTable& t) {
              t.WriteLock();
              return t.WriteLockHeld() ? 0 : 1;
            }),
            0);
}

TEST_F(TableLocksAcrossProcessesTest, TheRegionsLieAtTheirOffsetsForAnotherProcess) {
  TDataTable& table = first_.Open();
  table.WriteLock();
  table.LockRecord(1);
  const std::string folder = Folder();
  EXPECT_EQ(RunInChildProcess([&] {
              TFileList own;
              SetDefaultFileList(&own);
              const auto free = [&](const char* name, std::int64_t offset, std::int64_t length) {
                TFileHandler probe;
                probe.FileName = folder + name;
                probe.OpenFile();
                const bool ok = probe.LockRange(true, offset, length);
                if (ok) probe.LockRange(false, offset, length);
                return ok;
              };
              int faults = 0;
              if (free("parts.DAT", 0xFFFFFFFF, 1)) faults |= 1;
              if (free("parts.DAT", 0xFFFFFFFD, 1)) faults |= 2;
              if (!free("parts.DAT", 0xFFFFFFFC, 1)) faults |= 4;
              if (free("parts.IDX", 0xFFFEFFFF, 1) || free("parts.IDX", 0xFFFFFFFE, 1)) faults |= 8;
              if (!free("parts.IDX", 0xFFFEFFFE, 1) || !free("parts.IDX", 0xFFFFFFFF, 1)) faults |= 16;
              if (free("parts.BLB", 0xFFFEFFFF, 65536)) faults |= 32;
              SetDefaultFileList(nullptr);
              return faults;
            }),
            0);
  table.WriteUnlock();
}

TEST_F(TableLocksAcrossProcessesTest, AChangeInAnotherProcessIsNoticed) {
  TDataTable& table = first_.Open();
  EXPECT_FALSE(table.ReadLockB());
  table.ReadUnlockB();
  ASSERT_EQ(InChild([](TDataTable& t) {
              AppendPart(t, 21);
              return 0;
            }),
            0);
  EXPECT_TRUE(table.ReadLockB());
  EXPECT_EQ(PartCode(table, 1), 21);
  table.ReadUnlockB();
}

}  // namespace
}  // namespace kura
