// A table opened exclusively with small caches writes its changes out as
// the caches fill, under the table's journal, long before its flush or
// close. A write that fails (or lands short) part-way through a run of
// changes must never take back a change that had returned while keeping
// later ones: every change that returned stays, only the change whose call
// failed may be missing, and a failure that cannot keep them says how many
// changes it took back (the table is then as at its last flush).
//
// The run: unit 2 deletes record 3, units 4 and 5 change records 21 and 5,
// and the units around them change and add rows with memos; each unit
// returns (the table is written at its close), is flushed, commits a
// transaction of its own, or every third unit commits one. Each run fails
// one write: every write of the journal in turn, and writes spread over all
// the table's files (KURA_JOURNAL_KILLS of them).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TFaultKind;
using testing::TLedger;
using testing::TLedgerOp;
using testing::TLedgerOpKind;

constexpr std::int32_t kRows = 40;
constexpr int kUnits = 30;

// Unit u's one change of the ledger.
TLedgerOp UnitChange(int u, std::int32_t& next_code) {
  const std::string memo(40 + u * 13 % 150, static_cast<char>('a' + u % 26));
  if (u == 2) return {TLedgerOpKind::Delete, 3, {}};
  if (u == 4) return {TLedgerOpKind::Modify, 21, {"u4", 4, memo}};
  if (u == 5) return {TLedgerOpKind::Modify, 5, {"u5", 5, memo}};
  if (u % 3 == 0) return {TLedgerOpKind::Append, next_code++, {"a" + std::to_string(u), u, memo}};
  // Rows far apart in every index, none of them record 3.
  const std::int32_t code = 4 + (u * 11) % (kRows - 4);
  return {TLedgerOpKind::Modify, code, {"m" + std::to_string(u * 7 % 31), u * 37 % 1000, memo}};
}

// How a unit ends: as its change returns (the table is written at its
// close), with a flush of the table, with the commit of a transaction of
// its own, or (Mixed) every third unit with a commit and the others as they
// return.
enum class TUnitEnd { Returned, Flushed, Committed, Mixed };

// What the table may hold after a run.
struct TRunResult {
  // The changes of every unit that returned, on what the table held at its
  // last flush when a failure took the changes since then back.
  TLedger Returned;
  // The same with the failed units' changes as well.
  TLedger WithFailed;
  // Failures that did not say they took changes back.
  int Failures = 0;
  // A failure said it took back a number of changes other than those that
  // had returned since the last flush.
  std::vector<std::string> MiscountedTakeBacks{};
};

class ExclusiveWriteOutFaultTest : public testing::LedgerTableTest,
                                   public ::testing::WithParamInterface<TUnitEnd> {
 protected:
  void SetUp() override {
    LedgerTableTest::SetUp();
    // Four records a cache, a few index pages, four BLOB blocks.
    Session().SetBufferLimits(512, 4, 256, 256, 4);
    MakeLedger();
    {
      auto cursor = OpenCursor("ledger");
      std::vector<TLedgerOp> rows;
      for (std::int32_t code = 1; code <= kRows; ++code) {
        rows.push_back({TLedgerOpKind::Append, code,
                        {"r" + std::to_string(code * 17 % kRows), code, std::string(70, 'r')}});
      }
      Directory().StartTransaction();
      RunLedgerOps(*cursor, rows);
      Directory().Commit();
      ApplyLedgerPlan(rows, start_);
    }
    before_ = TableBytes();
  }

  bool InTransaction(int u) const {
    return GetParam() == TUnitEnd::Committed || (GetParam() == TUnitEnd::Mixed && u % 3 == 0);
  }
  // The unit ends with the table written.
  bool Written(int u) const { return GetParam() == TUnitEnd::Flushed || InTransaction(u); }

  // A failure's own account of the changes it took back: their count, or
  // -1 when it took back none that had returned.
  static int TakenBack(const EKuraEngineError& e) {
    if (e.Message.find("were taken back") == std::string::npos) return -1;
    return std::atoi(e.Message.c_str());
  }

  // The units on the table opened exclusively, with `kind` armed at the
  // k-th write of the files whose names end with `ending` (none for k ==
  // 0), then the close.
  TRunResult RunUnits(TFaultKind kind, int k, const std::string& ending) {
    RestoreTableBytes(before_);
    TRunResult result{start_, start_};
    TLedger flushed = start_;
    int unflushed = 0;
    const auto failed = [&](const EKuraEngineError& e) {
      const int taken_back = TakenBack(e);
      if (taken_back < 0) {
        ++result.Failures;
        return;
      }
      if (taken_back != unflushed) {
        result.MiscountedTakeBacks.push_back(std::to_string(taken_back) + " said, " +
                                             std::to_string(unflushed) + " taken back");
      }
      result.Returned = flushed;
      result.WithFailed = flushed;
      unflushed = 0;
    };
    std::int32_t next_code = kRows + 1;
    auto cursor = OpenCursor("ledger", true);
    faults_.OnlyFilesEndingWith(ending);
    faults_.Arm(kind, k);
    for (int u = 1; u <= kUnits; ++u) {
      const std::vector<TLedgerOp> ops = {UnitChange(u, next_code)};
      bool returned = false;
      try {
        if (InTransaction(u)) Directory().StartTransaction();
        RunLedgerOps(*cursor, ops);
        if (InTransaction(u)) Directory().Commit();
        returned = true;
        ApplyLedgerPlan(ops, result.Returned);
        ApplyLedgerPlan(ops, result.WithFailed);
        if (!InTransaction(u)) ++unflushed;
        if (GetParam() == TUnitEnd::Flushed) cursor->FlushChanges({.Always = true});
        if (Written(u)) {
          flushed = result.Returned;
          unflushed = 0;
        }
      } catch (const EKuraEngineError& e) {
        if (Directory().InTransaction()) Directory().Rollback();
        if (!returned) ApplyLedgerPlan(ops, result.WithFailed);
        failed(e);
      }
    }
    try {
      cursor->Close();
    } catch (const EKuraEngineError& e) {
      failed(e);
    }
    cursor.reset();
    writes_ = faults_.Writes();
    faults_.Clear();
    faults_.OnlyFilesEndingWith("");
    return result;
  }

  // Runs the units with `kind` at each of `positions` and checks what the
  // table holds after each run.
  void ExpectNoChangeTakenBackUnsaid(TFaultKind kind, const std::vector<int>& positions,
                                     const std::string& ending) {
    for (const int k : positions) {
      SCOPED_TRACE((kind == TFaultKind::FailWrite ? "failed write " : "short write ") +
                   std::to_string(k) + " of " + (ending.empty() ? "the files" : ending));
      const TRunResult run = RunUnits(kind, k, ending);
      EXPECT_EQ(run.MiscountedTakeBacks, std::vector<std::string>{});
      std::unique_ptr<TDataCursor> cursor;
      ASSERT_NO_THROW(cursor = OpenCursor("ledger"));
      const TLedger found = ReadLedger(*cursor);
      cursor.reset();
      if (run.Failures == 0) {
        EXPECT_EQ(found, run.Returned);
      } else {
        // The failed units' own changes may have gone or stayed; nothing
        // else differs from what the units that returned made.
        EXPECT_TRUE(found == run.Returned || found == run.WithFailed)
            << "record 3 " << (found.contains(3) ? "is back" : "stays deleted") << "; "
            << found.size() << " rows, " << run.Returned.size() << " expected";
      }
      EXPECT_TRUE(VerifiesClean());
    }
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
  TLedger start_;
  std::array<std::string, 3> before_;
  // The writes of the chosen files in the last run.
  int writes_ = 0;
};

TEST_P(ExclusiveWriteOutFaultTest, AFailedWriteTakesBackNoChangeThatReturnedUnsaid) {
  const TRunResult clean = RunUnits(TFaultKind::None, 0, ".JNL");
  ASSERT_EQ(clean.Failures, 0);
  ASSERT_EQ(ReadLedger(*OpenCursor("ledger")), clean.Returned);
  std::vector<int> journal_writes;
  for (int k = 1; k <= writes_; ++k) journal_writes.push_back(k);
  ASSERT_FALSE(journal_writes.empty()) << "the caches held every unit";
  RunUnits(TFaultKind::None, 0, "");
  const std::vector<int> file_writes = testing::SpreadWritePositions(writes_);
  for (const TFaultKind kind : {TFaultKind::FailWrite, TFaultKind::ShortWrite}) {
    ExpectNoChangeTakenBackUnsaid(kind, journal_writes, ".JNL");
    ExpectNoChangeTakenBackUnsaid(kind, file_writes, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Units, ExclusiveWriteOutFaultTest,
                         ::testing::Values(TUnitEnd::Returned, TUnitEnd::Flushed,
                                           TUnitEnd::Committed, TUnitEnd::Mixed),
                         [](const ::testing::TestParamInfo<TUnitEnd>& info) {
                           switch (info.param) {
                             case TUnitEnd::Returned: return "WrittenAtClose";
                             case TUnitEnd::Flushed: return "EachFlushed";
                             case TUnitEnd::Committed: return "EachCommitted";
                             case TUnitEnd::Mixed: return "SomeCommitted";
                           }
                           return "";
                         });

}  // namespace
}  // namespace kura
