// A transaction larger than its caches writes the records and index pages
// it changed out before its commit, under the table's journal: its commit
// completes them, its rollback puts them back, and a failed write or a
// killed program at any point leaves the table as before the transaction
// (after the next program rolls the journal back) or with the whole
// transaction committed.
//
// The workload: "ledger" (see ledger_table_fixture.h) with three committed
// transactions, then one that modifies every committed row in place and
// appends rows in scattered name order, some with memos, with caches of
// four records, a few index pages and four BLOB blocks: each cache outgrows
// its bound several times.
// KURA_JOURNAL_KILLS sets the number of write positions faulted and killed
// at.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::RunWithFaultyFilesInChild;
using testing::TLedger;
using testing::TLedgerOp;

// Four records a cache; a slot's cache in a transaction is bounded at a
// handful of pages.
void SetSmallCaches(TDataSession& session) { session.SetBufferLimits(512, 4, 256, 256, 4); }

class TransactionWriteOutTest : public testing::LedgerTableTest {
 protected:
  void SetUp() override {
    LedgerTableTest::SetUp();
    SetSmallCaches(Session());
    MakeLedger();
    std::int32_t next_code = 1;
    {
      auto cursor = OpenCursor("ledger");
      for (std::uint64_t t = 1; t <= 3; ++t) CommitLedger(*cursor, t, ledger_, next_code);
    }
    before_ = TableBytes();
    for (const auto& [code, row] : ledger_) {
      ops_.push_back({testing::TLedgerOpKind::Modify, code, {row.Name + "m", row.Amount + 1, row.Memo}});
    }
    constexpr std::int32_t kRows = 2500;
    for (std::int32_t i = 0; i < kRows; ++i) {
      // Every fourth with a memo of three BLOB blocks.
      const std::string memo = i % 4 == 0 ? std::string(150, static_cast<char>('a' + i % 26)) : "";
      ops_.push_back({testing::TLedgerOpKind::Append, next_code + i,
                      {"row " + std::to_string(i * 7919 % kRows), i % 1000, memo}});
    }
    changed_ = ledger_;
    ApplyLedgerPlan(ops_, changed_);
    // Once without a fault, counting the writes of the whole transaction.
    faults_.Clear();
    {
      auto cursor = OpenCursor("ledger");
      Directory().StartTransaction();
      RunLedgerOps(*cursor, ops_);
      written_out_ = faults_.Writes();
      Directory().Commit();
      writes_ = faults_.Writes();
      EXPECT_EQ(ReadLedger(*cursor), changed_);
    }
    EXPECT_TRUE(VerifiesClean());
    RestoreTableBytes(before_);
  }

  // The journal file holds a change to roll back (its header is not blank).
  bool JournalInUse() const {
    std::ifstream in(TablePath(".JNL"), std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    return std::any_of(std::begin(magic), std::end(magic), [](char c) { return c != 0; });
  }

  // KURA_JOURNAL_KILLS positions spread over the transaction's writes, the
  // first write among them.
  std::vector<int> FaultPositions() const {
    const int positions = static_cast<int>(
        std::min<std::uint64_t>(testing::LedgerEnvNumber("KURA_JOURNAL_KILLS", 6), writes_));
    std::vector<int> at;
    for (int i = 0; i < positions; ++i) {
      at.push_back(1 + static_cast<int>(static_cast<std::int64_t>(i) * writes_ / positions));
    }
    return at;
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
  TLedger ledger_;
  TLedger changed_;
  std::vector<TLedgerOp> ops_;
  std::array<std::string, 3> before_;
  // Writes before the commit began, and in all.
  int written_out_ = 0;
  int writes_ = 0;
};

// The transaction writes out before its commit, reads back what it wrote
// out, and ends whole: committed, or rolled back to the files byte for
// byte as they were. From the first write-out to its end no other program
// may take the writer regions, nor a reader slot inside them.
TEST_F(TransactionWriteOutTest, ATransactionThatOutgrowsItsCachesEndsWholeOrNotAtAll) {
  ASSERT_GT(written_out_, 0) << "the caches held the whole transaction";
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    RestoreTableBytes(before_);
    {
      auto cursor = OpenCursor("ledger");
      // Another program's handle of the index file.
      TFileHandler other;
      other.FileName = TablePath(".IDX");
      other.OpenFile();
      Directory().StartTransaction();
      RunLedgerOps(*cursor, ops_);
      EXPECT_FALSE(lock_regions::TryLockWriter(other)) << "readers could see uncommitted records";
      EXPECT_EQ(ReadLedger(*cursor), changed_);
      if (commit) {
        Directory().Commit();
      } else {
        Directory().Rollback();
      }
      // Ended by this program, not left for the next one to roll back.
      EXPECT_FALSE(JournalInUse());
      if (!commit) {
        EXPECT_TRUE(TableBytes() == before_) << "the files changed";
      }
      EXPECT_EQ(ReadLedger(*cursor), commit ? changed_ : ledger_);
      ASSERT_TRUE(lock_regions::TryLockWriter(other)) << "the writer regions stayed held";
      EXPECT_TRUE(lock_regions::UnlockWriter(other));
    }
    EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), commit ? changed_ : ledger_);
    EXPECT_TRUE(VerifiesClean());
  }
}

// A change that fails inside the transaction after it wrote out (an append
// of a code the table holds, a row with a memo) is undone alone: the rest
// commits and the table verifies clean.
TEST_F(TransactionWriteOutTest, AFailedChangeAfterAWriteOutIsUndoneAlone) {
  auto cursor = OpenCursor("ledger");
  Directory().StartTransaction();
  RunLedgerOps(*cursor, ops_);
  const std::int32_t taken = changed_.rbegin()->first;
  const std::vector<TLedgerOp> duplicate = {
      {testing::TLedgerOpKind::Append, taken, {"again", 1, std::string(150, 'z')}}};
  EXPECT_THROW(RunLedgerOps(*cursor, duplicate), EKuraEngineError);
  Directory().Commit();
  EXPECT_EQ(ReadLedger(*cursor), changed_);
  cursor.reset();
  EXPECT_TRUE(VerifiesClean());
}

// A reader of another program in the table when the caches fill: nothing
// is written out (the caches grow as before), and the transaction, its
// reader gone, commits whole.
TEST_F(TransactionWriteOutTest, AReaderInTheTableKeepsTheTransactionInItsCaches) {
  TFileHandler other;
  other.FileName = TablePath(".IDX");
  other.OpenFile();
  std::uint16_t slot = 0;
  ASSERT_TRUE(lock_regions::LockReader(other, slot));
  auto cursor = OpenCursor("ledger");
  faults_.Clear();
  Directory().StartTransaction();
  RunLedgerOps(*cursor, ops_);
  EXPECT_EQ(faults_.Writes(), 0) << "written out under a reader";
  EXPECT_EQ(ReadLedger(*cursor), changed_);
  EXPECT_TRUE(lock_regions::UnlockReader(other, slot));
  Directory().Commit();
  EXPECT_EQ(ReadLedger(*cursor), changed_);
  other.CloseFile();
  cursor.reset();
  EXPECT_TRUE(VerifiesClean());
}

// A write that fails or comes out short anywhere, in a write-out or in the
// commit: the transaction is committed whole (a write-out's failure is
// written again later) or fails and leaves the files as they were.
TEST_F(TransactionWriteOutTest, AFailedWriteAnywhereLeavesTheTransactionWholeOrAbsent) {
  for (const testing::TFaultKind kind :
       {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
    SCOPED_TRACE(static_cast<int>(kind));
    for (const int k : FaultPositions()) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before_);
      bool failed = false;
      {
        auto cursor = OpenCursor("ledger");
        Directory().StartTransaction();
        faults_.Arm(kind, k);
        try {
          RunLedgerOps(*cursor, ops_);
          Directory().Commit();
        } catch (const EKuraEngineError&) {
          failed = true;
        }
        faults_.Clear();
        if (Directory().InTransaction()) Directory().Rollback();
        EXPECT_FALSE(JournalInUse());
        if (failed) {
          EXPECT_TRUE(TableBytes() == before_) << "the files changed";
        }
        EXPECT_EQ(ReadLedger(*cursor), failed ? ledger_ : changed_);
      }
      EXPECT_TRUE(VerifiesClean());
    }
  }
}

// A program killed at any write of the transaction, or after it wrote out
// and before its commit: the next program rolls the journal back and finds
// the table as before the transaction, byte for byte, or (killed after the
// commit's last write) with all of it.
TEST_F(TransactionWriteOutTest, AKilledProgramLeavesTheTransactionWholeOrAbsent) {
  // 0: killed before the commit, with the write-outs in place.
  std::vector<int> positions = FaultPositions();
  positions.push_back(0);
  for (const int k : positions) {
    SCOPED_TRACE(k);
    RestoreTableBytes(before_);
    const int result = RunWithFaultyFilesInChild("kill", [&](testing::TFileFaults& faults) {
      TDataSession session(false);
      SetSmallCaches(session);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      directory->StartTransaction();
      if (k > 0) faults.KillAtWrite(k);
      RunLedgerOps(cursor, ops_);
      if (k == 0) {
        if (faults.Writes() == 0) return 3;
        kill(getpid(), SIGKILL);
      }
      directory->Commit();
      return 0;
    });
    EXPECT_TRUE(result == -1 || (result == 0 && k > 0)) << "the child ended with " << result;
    std::unique_ptr<TDataCursor> cursor;
    EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
    if (cursor == nullptr) continue;
    const TLedger found = ReadLedger(*cursor);
    cursor.reset();
    EXPECT_TRUE(found == ledger_ || (found == changed_ && k > 0));
    if (found == ledger_) {
      EXPECT_TRUE(TableBytes() == before_) << "the written-out bytes stayed";
    }
    EXPECT_TRUE(VerifiesClean());
  }
}

}  // namespace
}  // namespace kura
