// A change's journal against what comes after it: no change is written over
// a journal left in use, a journal is ended only once everything it covers
// is written, and a failed write-out leaves the table as before the change
// with later changes going on from there.
//
// The write-outs come from a table open exclusively with caches far
// smaller than the changes. KURA_JOURNAL_KILLS sets how many write
// positions are failed or killed at (8 with the suite).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/files/record_sort.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::LedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::RunWithFaultyFilesInChild;
using testing::TLedger;
using testing::TLedgerOp;

// Four records, two index pages a slot, four BLOB blocks.
void UseSmallCaches(TDataSession& session) { session.SetBufferLimits(512, 4, 16384, 256, 4); }

class JournalLeftTest : public testing::LedgerTableTest {
 protected:
  // The ledger after four transactions, committed with the disk working.
  void CommitFirst() {
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    for (next_ = 1; next_ <= 4; ++next_) CommitLedger(*cursor, next_, ledger_, next_code_);
  }
  // The changes of six transactions from `first` on, one post each.
  std::vector<TLedgerOp> SessionPlan(std::uint64_t first, TLedger& ledger,
                                     std::int32_t& next_code) const {
    std::vector<TLedgerOp> ops;
    for (std::uint64_t t = first; t < first + 6; ++t) {
      const std::vector<TLedgerOp> more = LedgerPlan(t, ledger, next_code);
      ApplyLedgerPlan(more, ledger);
      ops.insert(ops.end(), more.begin(), more.end());
    }
    return ops;
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
  TLedger ledger_;
  std::int32_t next_code_ = 1;
  std::uint64_t next_ = 1;
};

// A commit whose index writes fail from the k-th on, and so does putting
// their before-images back: its journal stays in use, the index half
// written. The next commit, with the disk working again, is refused or goes
// through on the table as before the failed one; never on the half-written
// one.
TEST_F(JournalLeftTest, NoChangeIsWrittenOverAJournalLeftInUse) {
  for (const bool exclusive : {true, false}) {
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(std::string(exclusive ? "exclusive, " : "shared, ") + std::to_string(k));
      if (std::filesystem::exists(TablePath(".DAT"))) Directory().DeleteTable("ledger", false);
      next_code_ = 1;
      ledger_.clear();
      CommitFirst();
      {
        auto cursor = OpenCursor("ledger", exclusive);
        TLedger failed = ledger_;
        std::int32_t failed_code = next_code_;
        faults_.OnlyFilesEndingWith(".IDX");
        faults_.FailWritesFrom(k);
        try {
          CommitLedger(*cursor, next_++, failed, failed_code);
        } catch (const EKuraEngineError&) {
          if (Directory().InTransaction()) Directory().Rollback();
        }
        const bool fired = faults_.Fired();
        faults_.OnlyFilesEndingWith("");
        faults_.Clear();
        if (!fired) break;
        // The failed commit's numbers are never used again.
        next_code_ = failed_code;
        TLedger after = ledger_;
        try {
          CommitLedger(*cursor, next_, after, next_code_);
          ledger_ = after;
        } catch (const EKuraEngineError& e) {
          std::cout << "  refused: " << e.what() << "\n";
          if (Directory().InTransaction()) Directory().Rollback();
        }
      }
      ExpectLedgerIsOneOf({&ledger_});
    }
  }
}

// A table open exclusively: its caches wrote index pages out under the
// change's journal while some of its records stay cached. A transaction
// starts, which writes those records first: a kill at any write of that
// leaves the table as at its last flush or with the change whole.
TEST_F(JournalLeftTest, AKillAsATransactionStartsAfterWriteOutsLeavesTheChangeWholeOrAbsent) {
  CommitFirst();
  const std::array<std::string, 3> before = TableBytes();
  TLedger changed = ledger_;
  std::int32_t code = next_code_;
  const std::vector<TLedgerOp> ops = SessionPlan(300, changed, code);
  const auto run = [&](testing::TFileFaults& faults, int kill_at) {
    TDataSession session(false);
    UseSmallCaches(session);
    TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
    TDataCursor cursor(directory);
    cursor.SetTableName("ledger");
    cursor.SetExclusive(true);
    cursor.Open();
    RunLedgerOps(cursor, ops);
    faults.Clear();
    if (kill_at > 0) faults.KillAtWrite(kill_at);
    directory->StartTransaction();
    const int writes = faults.Writes();
    directory->Rollback();
    cursor.Close();
    return writes;
  };
  // Once to count the writes of the transaction's start.
  const int writes = run(faults_, 0);
  ASSERT_GT(writes, 0) << "the transaction's start wrote nothing";
  ExpectLedgerIsOneOf({&changed});
  for (const int k : testing::SpreadWritePositions(writes)) {
    SCOPED_TRACE(k);
    RestoreTableBytes(before);
    const int result = RunWithFaultyFilesInChild("journal", [&](testing::TFileFaults& faults) {
      run(faults, k);
      return 0;
    });
    EXPECT_EQ(result, -1) << "the child was not killed";
    ExpectLedgerIsOneOf({&ledger_, &changed});
  }
}

// A table open exclusively, one write failing once while its transactions
// commit with caches that write out: each transaction either fails,
// leaving the table as before it, or goes through; the later ones go on
// from there, and the table ends as those that went through leave it.
TEST_F(JournalLeftTest, OneFailedWriteLeavesTheTableAsBeforeTheTransaction) {
  CommitFirst();
  const std::array<std::string, 3> before = TableBytes();
  std::vector<std::vector<TLedgerOp>> plans;
  {
    TLedger planned = ledger_;
    std::int32_t code = next_code_;
    for (std::uint64_t t = 400; t < 412; ++t) {
      plans.push_back(LedgerPlan(t, planned, code));
      ApplyLedgerPlan(plans.back(), planned);
    }
  }
  int writes = 0;
  // What the transactions that went through come to.
  const auto run = [&](testing::TFaultKind kind, int fail_at) {
    UseSmallCaches(Session());
    TLedger expected;
    {
      auto cursor = OpenCursor("ledger", true);
      faults_.Clear();
      if (fail_at > 0) faults_.Arm(kind, fail_at);
      expected = CommitLedgerPlans(*cursor, plans, ledger_, [](const EKuraEngineError& e) {
        // A change of a record an earlier failed transaction never added.
        if (e.ErrorCode != KURA_RECNOTFOUND) std::cout << "  transaction failed: " << e.what() << "\n";
      });
      cursor->Close();
      writes = faults_.Writes();
      faults_.Clear();
    }
    return expected;
  };
  const TLedger all = run(testing::TFaultKind::None, 0);
  ASSERT_GT(writes, 0);
  ExpectLedgerIsOneOf({&all});
  for (const testing::TFaultKind kind :
       {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
    for (const int k : testing::SpreadWritePositions(writes)) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before);
      const TLedger expected = run(kind, k);
      ExpectLedgerIsOneOf({&expected});
    }
  }
}

// A table open exclusively, changed by single posts outside any transaction
// (its caches writing out part-way) and flushed every few posts, one write
// failing once. A flush that fails leaves the table as at the flush before
// it, caches included: the posts after it go on from there, and the table
// ends as the flushes that went through (and the close) leave it.
TEST_F(JournalLeftTest, OneFailedWriteOfAFlushOutsideTransactionsLeavesTheTableAsAtTheLastFlush) {
  CommitFirst();
  const std::array<std::string, 3> before = TableBytes();
  std::vector<TLedgerOp> ops;
  {
    TLedger planned = ledger_;
    std::int32_t code = next_code_;
    ops = SessionPlan(500, planned, code);
  }
  int writes = 0;
  // The ledger as the flushes that went through leave it.
  const auto run = [&](testing::TFaultKind kind, int fail_at) {
    UseSmallCaches(Session());
    TLedger flushed = ledger_;
    TLedger current = ledger_;
    auto cursor = OpenCursor("ledger", true);
    faults_.Clear();
    if (fail_at > 0) faults_.Arm(kind, fail_at);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      try {
        RunLedgerOps(*cursor, {ops[i]});
        ApplyLedgerPlan({ops[i]}, current);
      } catch (const EKuraEngineError& e) {
        // A change of a record whose post a failed flush took back.
        if (e.ErrorCode != KURA_RECNOTFOUND) std::cout << "  post failed: " << e.what() << "\n";
      }
      if (i % 3 != 2 && i + 1 != ops.size()) continue;
      try {
        cursor->FlushChanges(
            {.Always = true, .DataChanged = true, .IndexChanged = true, .BlobChanged = true});
        flushed = current;
      } catch (const EKuraEngineError& e) {
        std::cout << "  flush failed: " << e.what() << "\n";
        current = flushed;
      }
    }
    cursor->Close();
    writes = faults_.Writes();
    faults_.Clear();
    return flushed;
  };
  const TLedger all = run(testing::TFaultKind::None, 0);
  ASSERT_GT(writes, 0);
  ExpectLedgerIsOneOf({&all});
  for (const testing::TFaultKind kind :
       {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
    for (const int k : testing::SpreadWritePositions(writes)) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before);
      const TLedger expected = run(kind, k);
      ExpectLedgerIsOneOf({&expected});
    }
  }
}

// The same for a sort of the records, which rewrites the data file whole
// and so first writes out the change in progress: a kill at any write of
// that leaves the table as at its last flush or with the change whole.
TEST_F(JournalLeftTest, AKillAsARecordSortStartsAfterWriteOutsLeavesTheChangeWholeOrAbsent) {
  CommitFirst();
  const std::array<std::string, 3> before = TableBytes();
  TLedger changed = ledger_;
  std::int32_t code = next_code_;
  const std::vector<TLedgerOp> ops = SessionPlan(600, changed, code);
  // The writes of the change's flush: those the sort makes before its own.
  int writes = 0;
  {
    UseSmallCaches(Session());
    auto cursor = OpenCursor("ledger", true);
    RunLedgerOps(*cursor, ops);
    faults_.Clear();
    cursor->Table()->Flush();
    writes = faults_.Writes();
    cursor->Close();
  }
  ASSERT_GT(writes, 0) << "the caches held nothing of the change";
  ExpectLedgerIsOneOf({&changed});
  for (const int k : testing::SpreadWritePositions(writes)) {
    SCOPED_TRACE(k);
    RestoreTableBytes(before);
    RunWithFaultyFilesInChild("sort", [&](testing::TFileFaults& faults) {
      TDataSession session(false);
      UseSmallCaches(session);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.SetExclusive(true);
      cursor.Open();
      RunLedgerOps(cursor, ops);
      TSortRequest request;
      request.KeyFields = {cursor.Table()->GetFieldDesc(testing::kLedgerName)};
      faults.KillAtWrite(k);
      cursor.Table()->SortRecords(request);
      return 0;
    });
    ExpectLedgerIsOneOf({&ledger_, &changed});
  }
}

}  // namespace
}  // namespace kura
