// Two engine instances in one process (each its own session and directory)
// and, for a few cases, a second process share one table through the lock
// protocol.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/foundation/file_list.h"
#include "engine/foundation/testing/faulty_files.h"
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
using testing::AppendPartBuffered;
using testing::PartCode;
using testing::SharedTableTest;
using testing::TPartsShape;
using testing::TProgram;
namespace regions = lock_regions;

// The number of pauses of `ms` milliseconds among the clock's sleeps.
std::size_t Pauses(const std::vector<std::uint32_t>& sleeps, std::uint32_t ms) {
  return static_cast<std::size_t>(std::count(sleeps.begin(), sleeps.end(), ms));
}

// Adds a record as a cursor does inside a transaction: the next free number
// locked, the record added, then the lock let go, which waits for the end of
// the transaction. Returns the record's number.
std::uint32_t AppendLockedPart(TDataTable& table, std::int32_t code) {
  const std::uint32_t n = table.DataFile().GetNextFreeRecordNumber();
  table.LockRecord(n);
  AppendPartBuffered(table, code);
  table.UnlockRecord(n);
  return n;
}

// Whether `table` (another program's) could lock record n; the lock and its
// read lock are let go again.
bool LocksAndUnlocks(TDataTable& table, std::uint32_t n) {
  const std::uint16_t raised = RaisedCode([&] {
    table.LockRecord(n);
    table.UnlockRecord(n);
  });
  table.ReadUnlockB();
  return raised == 0;
}

class TableLocksTest : public SharedTableTest {
 protected:
  void SetUp() override { CreateParts({.Blobs = true}); }
  // Whether record n's lock byte is free for another holder.
  bool RecordFree(std::uint32_t n) const {
    return RangeFree("parts.DAT", regions::RecordLockOffset(n));
  }
  // Whether the lock bytes of records 1 to `last` are all free.
  bool RecordsFree(std::uint32_t last) const {
    return RangeFree("parts.DAT", regions::RecordLockOffset(last), last);
  }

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
    first_.Directory().Commit({.Final = final});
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

// An append at the end of the data file inside a transaction locks the
// numbers after its own too, which the following appends then take; until
// one does, such a number is no locked record of the table, yet another
// program is refused it as any record held here. Those left over are let go
// with the transaction's other locks, however it ends.
TEST_F(TableLocksTest, AppendsInsideATransactionHoldTheNumbersAheadUntilItsEnd) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  second_.Session().SetLockRetryCount(0);
  enum class End { Commit, IntermediateCommit, Rollback };
  for (const End end : {End::Commit, End::IntermediateCommit, End::Rollback}) {
    SCOPED_TRACE(static_cast<int>(end));
    const std::uint32_t before = table.GetPhysicalRecordCount();
    first_.Directory().StartTransaction();
    std::vector<std::uint32_t> added;
    for (std::int32_t code = 1; code <= 3; ++code) {
      added.push_back(AppendLockedPart(table, static_cast<std::int32_t>(before) + code));
    }
    ASSERT_EQ(added, (std::vector<std::uint32_t>{before + 1, before + 2, before + 3}));
    for (const std::uint32_t n : added) EXPECT_TRUE(table.IsRecordLocked(n)) << n;
    for (const std::uint32_t ahead : {before + 4, before + 20}) {
      SCOPED_TRACE(ahead);
      EXPECT_FALSE(table.IsRecordLocked(ahead));
      EXPECT_FALSE(table.IsUnlockDeferred(ahead));
      EXPECT_FALSE(RecordFree(ahead));
      EXPECT_EQ(RaisedCode([&] { other.LockRecord(ahead); }), KURA_RECLOCKFAILED);
    }
    EXPECT_TRUE(RecordFree(before + 4000)) << "only a run is locked ahead";
    switch (end) {
      case End::Commit:
        first_.Directory().Commit();
        break;
      case End::IntermediateCommit:
        first_.Directory().Commit({.Final = false});
        EXPECT_TRUE(RecordsFree(before + 100));
        // The transaction goes on, and its next append locks ahead afresh.
        EXPECT_EQ(AppendLockedPart(table, static_cast<std::int32_t>(before) + 4), before + 4);
        EXPECT_FALSE(RecordFree(before + 5));
        EXPECT_FALSE(table.IsRecordLocked(before + 5));
        first_.Directory().Commit();
        break;
      case End::Rollback:
        first_.Directory().Rollback();
        EXPECT_EQ(table.GetPhysicalRecordCount(), before) << "the numbers return";
        break;
    }
    EXPECT_TRUE(RecordsFree(before + 100));
    for (const std::uint32_t n : {before + 1, before + 4, before + 20}) {
      SCOPED_TRACE(n);
      EXPECT_FALSE(table.IsRecordLocked(n));
      EXPECT_NO_THROW(other.LockRecord(n));
      other.UnlockRecord(n);
      other.ReadUnlockB();
    }
  }
  EXPECT_EQ(table.GetPhysicalRecordCount(), 7u);
}

// However many records a transaction only appends, they lie under the runs
// it locked ahead, which the system keeps as a few locks: another program is
// refused each of them until the end, while the records the transaction did
// not touch stay free to it. Single locks of other records still trade for
// the lock of every record once they alone pass the bound.
TEST_F(TableLocksTest, AppendsAloneDoNotLockEveryRecord) {
  struct TCase {
    const char* name;
    std::uint32_t appends;
    std::uint32_t singles;
    bool every_record;
  };
  const TCase cases[] = {
      {"appends only, well past the bound", 700, 0, false},
      {"appends and a few single locks", 700, 100, false},
      {"single locks past the bound among appends", 300, 400, true},
  };
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  second_.Session().SetLockRetryCount(0);
  // Records for the single locks, and one past them nobody touches.
  constexpr std::uint32_t kUntouched = 450;
  std::int32_t code = 0;
  while (code < static_cast<std::int32_t>(kUntouched)) AppendPart(table, ++code);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t before = table.GetPhysicalRecordCount();
    first_.Directory().StartTransaction();
    std::vector<std::uint32_t> added;
    for (std::uint32_t i = 1; i <= std::max(c.appends, c.singles); ++i) {
      if (i <= c.appends) added.push_back(AppendLockedPart(table, ++code));
      if (i <= c.singles) {
        table.LockRecord(i);
        table.UnlockRecord(i);
      }
    }
    ASSERT_EQ(added.back(), before + c.appends);
    for (const std::uint32_t n : {added.front(), added[added.size() / 2], added.back()}) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(table.IsRecordLocked(n));
      EXPECT_FALSE(RecordFree(n));
      EXPECT_FALSE(LocksAndUnlocks(other, n));
    }
    if (c.singles > 0) {
      EXPECT_FALSE(LocksAndUnlocks(other, c.singles));
    }
    EXPECT_EQ(LocksAndUnlocks(other, kUntouched), !c.every_record);
    EXPECT_EQ(RecordFree(before + c.appends + 5000), !c.every_record);
    first_.Directory().Commit();
    EXPECT_TRUE(RecordsFree(before + c.appends + 5000));
    for (const std::uint32_t n : {1u, kUntouched, added.front(), added.back()}) {
      EXPECT_TRUE(LocksAndUnlocks(other, n)) << n;
    }
  }
}

// The records a transaction appended go at its end with the numbers locked
// ahead, all but one whose unlock was not asked for, wherever it lies in
// the run: that one stays locked to others until it is unlocked.
TEST_F(TableLocksTest, AnAppendedRecordStillLockedStaysLockedPastTheEnd) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  second_.Session().SetLockRetryCount(0);
  constexpr std::uint32_t kAppends = 40;
  std::int32_t code = 0;
  // Which of the appended records keeps its lock: none, the first, one in
  // the middle, the last.
  for (const std::uint32_t kept_at : {0u, 1u, kAppends / 2, kAppends}) {
    SCOPED_TRACE(kept_at);
    const std::uint32_t before = table.GetPhysicalRecordCount();
    first_.Directory().StartTransaction();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 1; i <= kAppends; ++i) {
      const std::uint32_t n = table.DataFile().GetNextFreeRecordNumber();
      table.LockRecord(n);
      AppendPartBuffered(table, ++code);
      if (i == kept_at) kept = n;
      else table.UnlockRecord(n);
    }
    first_.Directory().Commit();
    for (std::uint32_t n = before + 1; n <= before + kAppends + 100; ++n) {
      ASSERT_EQ(LocksAndUnlocks(other, n), n != kept) << n;
      ASSERT_EQ(table.IsRecordLocked(n), n == kept) << n;
      ASSERT_FALSE(table.IsUnlockDeferred(n)) << n;
    }
    if (kept != 0) {
      table.UnlockRecord(kept);
      EXPECT_TRUE(LocksAndUnlocks(other, kept));
    }
  }
}

// After an intermediate commit the transaction's next append locks ahead
// as many numbers as it appended since the last commit (in a run of 64 times
// a power of two); a new transaction starts with a short run.
TEST_F(TableLocksTest, AnIntermediateCommitSizesTheNextRunToTheAppendsBeforeIt) {
  TDataTable& table = first_.Open();
  std::int32_t code = 0;
  first_.Directory().StartTransaction();
  while (code < 300) AppendLockedPart(table, ++code);
  first_.Directory().Commit({.Final = false});
  EXPECT_TRUE(RecordsFree(2000));
  const std::uint32_t going_on = AppendLockedPart(table, ++code);
  EXPECT_FALSE(RecordFree(going_on + 300));
  EXPECT_FALSE(RecordFree(going_on + 511));
  EXPECT_TRUE(RecordFree(going_on + 512));
  // Ten more appends, then a commit: the next run is a short one again.
  for (int i = 0; i < 10; ++i) AppendLockedPart(table, ++code);
  first_.Directory().Commit({.Final = false});
  const std::uint32_t fewer = AppendLockedPart(table, ++code);
  EXPECT_FALSE(RecordFree(fewer + 63));
  EXPECT_TRUE(RecordFree(fewer + 64));
  first_.Directory().Commit();
  EXPECT_TRUE(RecordsFree(2000));
  first_.Directory().StartTransaction();
  const std::uint32_t fresh = AppendLockedPart(table, ++code);
  EXPECT_FALSE(RecordFree(fresh + 1));
  EXPECT_TRUE(RecordFree(fresh + 100));
  first_.Directory().Commit();
  EXPECT_TRUE(RecordsFree(2000));
}

// A number already held by another program stops the run: each append
// then takes its own lock alone, and only the held number waits (and fails
// after the configured attempts) until its holder lets it go.
TEST_F(TableLocksTest, AnAppendWhoseRunIsRefusedLocksItsNumberAlone) {
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  first_.Session().SetLockRetryCount(0);
  other.LockRecord(5);
  other.ReadUnlockB();
  first_.Directory().StartTransaction();
  for (std::int32_t code = 1; code <= 4; ++code) {
    EXPECT_EQ(AppendLockedPart(table, code), static_cast<std::uint32_t>(code));
  }
  EXPECT_TRUE(RangeFree("parts.DAT", regions::RecordLockOffset(100), 95))
      << "nothing locked ahead";
  EXPECT_EQ(RaisedCode([&] { table.LockRecord(5); }), KURA_RECLOCKFAILED);
  other.UnlockRecord(5);
  EXPECT_EQ(AppendLockedPart(table, 5), 5u);
  first_.Directory().Commit();
  EXPECT_TRUE(RecordsFree(100));
  EXPECT_EQ(table.GetPhysicalRecordCount(), 5u);
}

// A number from the deleted-record chain is not the end of the file: it
// is locked alone, and the append after it at the end locks ahead again.
TEST_F(TableLocksTest, ADeletedRecordsNumberIsLockedAlone) {
  TDataTable& table = first_.Open();
  for (std::int32_t code = 1; code <= 3; ++code) AppendPart(table, code);
  first_.Directory().StartTransaction();
  TRecord* record = nullptr;
  ASSERT_TRUE(table.GetRecord(nullptr, 2, record, {.Forward = true}));
  table.DeleteRecord(record);
  record->SetModified(true);
  table.ReleaseRecord(record);
  EXPECT_EQ(AppendLockedPart(table, 12), 2u);
  EXPECT_TRUE(RecordFree(4) && RecordFree(5));
  EXPECT_EQ(AppendLockedPart(table, 4), 4u);
  EXPECT_FALSE(RecordFree(5));
  first_.Directory().Rollback();
  EXPECT_TRUE(RecordsFree(100));
}

// A commit that fails part-way through its writes leaves no number locked,
// neither the records it added nor those locked ahead, and what was
// committed before stays.
TEST_F(TableLocksTest, ACommitWhoseWriteFailsLeavesNoNumberLocked) {
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  testing::TDefaultFileListScope use(files);
  const auto run = [&](int fail_at) {
    CreateParts({.Blobs = true});
    TProgram program(Folder());
    TDataTable& table = program.Open();
    AppendPart(table, 1);
    program.Directory().StartTransaction();
    for (std::int32_t code = 2; code <= 30; ++code) AppendLockedPart(table, code);
    if (fail_at > 0) faults.FailWrite(fail_at);
    else faults.Clear();
    const std::uint16_t code = RaisedCode([&] { program.Directory().Commit(); });
    const int writes = faults.Writes();
    faults.Clear();
    EXPECT_EQ(code, fail_at > 0 ? KURA_WRITEERR : 0);
    EXPECT_FALSE(program.Directory().InTransaction());
    EXPECT_TRUE(RecordsFree(200));
    for (std::uint32_t n = 1; n <= 40; ++n) EXPECT_FALSE(table.IsRecordLocked(n)) << n;
    program.Close(table);
    TProgram reader(Folder());
    TDataTable& again = reader.Open();
    EXPECT_EQ(again.GetPhysicalRecordCount(), fail_at > 0 ? 1u : 30u);
    EXPECT_EQ(PartCode(again, 1), 1);
    reader.Close(again);
    return writes;
  };
  const int writes = run(0);
  ASSERT_GT(writes, 0);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE(k);
    run(k);
  }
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

  // 0 when a child process locked record n, 1 when it was refused, 2
  // otherwise (an exit status holds no engine code).
  int ChildLocks(std::uint32_t n) {
    return InChild([n](TDataTable& t) {
      const std::uint16_t code = RaisedCode([&] {
        t.LockRecord(n);
        t.UnlockRecord(n);
      });
      return code == 0 ? 0 : code == KURA_RECLOCKFAILED ? 1 : 2;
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

// The numbers an add inside a transaction locks ahead are held by the
// system, not only in this process's books: another process is refused
// them until the transaction ends.
TEST_F(TableLocksAcrossProcessesTest, NumbersLockedAheadAreRefusedToAnotherProcess) {
  TDataTable& table = first_.Open();
  first_.Directory().StartTransaction();
  ASSERT_EQ(AppendLockedPart(table, 1), 1u);
  EXPECT_EQ(ChildLocks(2), 1);
  EXPECT_EQ(ChildLocks(30), 1);
  first_.Directory().Commit();
  EXPECT_EQ(ChildLocks(2), 0);
}

// Past a few hundred record locks a transaction holds one lock over every
// record number instead: another process is refused any record, touched or
// not, exactly as a locked record is refused, until the transaction ends;
// then only the records whose unlock was not deferred stay locked. When
// another program holds a record, the single locks go on and the others
// stay free.
TEST_F(TableLocksAcrossProcessesTest, ALargeTransactionLocksEveryRecordUntilItsEnd) {
  constexpr std::uint32_t kChanged = 1000;
  constexpr std::uint32_t kKept = 1500;
  constexpr std::uint32_t kUntouched = 5000;
  TDataTable& table = first_.Open();
  TDataTable& other = second_.Open();
  for (const bool held_elsewhere : {false, true}) {
    SCOPED_TRACE(held_elsewhere);
    if (held_elsewhere) {
      other.LockRecord(kUntouched + 1);
      other.ReadUnlockB();
    }
    first_.Directory().StartTransaction();
    table.LockRecord(kKept);
    for (std::uint32_t n = 1; n <= kChanged; ++n) {
      table.LockRecord(n);
      table.UnlockRecord(n);
    }
    EXPECT_EQ(ChildLocks(kChanged / 2), 1);
    EXPECT_EQ(ChildLocks(kUntouched), held_elsewhere ? 0 : 1);
    EXPECT_EQ(ChildLocks(kUntouched + 1), 1);
    first_.Directory().Commit();
    EXPECT_FALSE(table.IsRecordLocked(kChanged / 2));
    EXPECT_TRUE(table.IsRecordLocked(kKept));
    for (const std::uint32_t n : {1u, kChanged / 2, kChanged, kChanged + 1, kUntouched}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(ChildLocks(n), 0);
    }
    EXPECT_EQ(ChildLocks(kKept), 1);
    table.UnlockRecord(kKept);
    EXPECT_EQ(ChildLocks(kKept), 0);
    if (held_elsewhere) other.UnlockRecord(kUntouched + 1);
    EXPECT_EQ(ChildLocks(kUntouched + 1), 0);
  }
}

// However many records a transaction appends, another process is refused
// each of them and the numbers locked ahead until the commit, and keeps the
// records the transaction did not touch.
TEST_F(TableLocksAcrossProcessesTest, AppendsPastTheBoundLeaveOtherRecordsToAnotherProcess) {
  constexpr std::int32_t kExisting = 20;
  constexpr std::uint32_t kAppends = 600;
  TDataTable& table = first_.Open();
  std::int32_t code = 0;
  while (code < kExisting) AppendPart(table, ++code);
  first_.Directory().StartTransaction();
  for (std::uint32_t i = 0; i < kAppends; ++i) AppendLockedPart(table, ++code);
  const std::uint32_t first = kExisting + 1;
  const std::uint32_t last = kExisting + kAppends;
  for (const std::uint32_t n : {first, last, last + 1}) EXPECT_EQ(ChildLocks(n), 1) << n;
  EXPECT_EQ(ChildLocks(kExisting), 0);
  EXPECT_EQ(ChildLocks(last + 5000), 0);
  first_.Directory().Commit();
  for (const std::uint32_t n : {first, last, last + 1}) EXPECT_EQ(ChildLocks(n), 0) << n;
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
