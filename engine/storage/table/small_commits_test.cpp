// Small commits write an index page only where it changed since it was read
// or written (a count on each page of a path, the entries after a removed
// one), and rows appended in the order of the primary key (as a long
// INSERT ... SELECT commits them) go to the end of the last leaf, which
// splits time after time. A write failing, or the program killed, at any
// write of a run of such commits leaves the table as one of the commits
// left it, verifying clean and walking its primary index both ways: bytes a
// commit left out of its writes are the file's own, and the commits after a
// failed one write over what the failure left.
//
// KURA_JOURNAL_KILLS sets how many write positions are failed or killed at
// (8 with the suite).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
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
using testing::RunWithFaultyFilesInChild;
using testing::TLedger;
using testing::TLedgerOp;
using testing::TLedgerOpKind;
using testing::TLedgerRow;

// Rows enough for pages above the leaves in each index.
constexpr std::int32_t kSpanLedgerRows = 700;
// Enough rows for several splits of the last leaf of every index.
constexpr std::int32_t kAscendingCommits = 24;
constexpr std::int32_t kRowsPerAscendingCommit = 80;

// What the commits do.
enum class TCommitRun {
  // A filled ledger, then transactions of a few deletes and a changed amount.
  PageSpans,
  // An empty ledger, then rows appended in key order.
  AscendingAppends,
};

class SmallCommitsTest : public testing::LedgerTableTest,
                         public ::testing::WithParamInterface<TCommitRun> {
 protected:
  void SetUp() override {
    LedgerTableTest::SetUp();
    MakeLedger();
    if (GetParam() == TCommitRun::PageSpans) {
      PlanPageSpans();
    } else {
      PlanAscendingAppends();
    }
  }

  void PlanPageSpans() {
    std::vector<TLedgerOp> appends;
    for (std::int32_t code = 1; code <= kSpanLedgerRows; ++code) {
      appends.push_back({TLedgerOpKind::Append, code,
                         {"name " + std::to_string(100000 + (code * 7919) % 100000),
                          (code * 37) % 1000, code % 5 == 0 ? "memo" : ""}});
    }
    auto cursor = OpenCursor("ledger");
    Directory().StartTransaction();
    RunLedgerOps(*cursor, appends);
    Directory().Commit();
    ApplyLedgerPlan(appends, ledger_);
    // Transactions of one to three deletes, and one of a delete and a
    // changed amount (its key moves in "ByAmount").
    for (std::int32_t t = 0; t < 12; ++t) {
      std::vector<TLedgerOp> ops;
      for (std::int32_t i = 0; i <= t % 3; ++i) {
        const std::int32_t code = 1 + (t * 151 + i * 263) % kSpanLedgerRows;
        if (std::none_of(ops.begin(), ops.end(),
                         [&](const TLedgerOp& op) { return op.Code == code; })) {
          ops.push_back({TLedgerOpKind::Delete, code, {}});
        }
      }
      if (t == 5) {
        const std::int32_t code = 3 + (t * 151) % kSpanLedgerRows;
        TLedgerRow row = ledger_.at(code);
        row.Amount += 500;
        ops.push_back({TLedgerOpKind::Modify, code, row});
      }
      plans_.push_back(ops);
    }
  }

  void PlanAscendingAppends() {
    std::int32_t code = 1;
    for (std::int32_t t = 0; t < kAscendingCommits; ++t) {
      std::vector<TLedgerOp> ops;
      for (std::int32_t i = 0; i < kRowsPerAscendingCommit; ++i, ++code) {
        ops.push_back({TLedgerOpKind::Append, code,
                       {"name " + std::to_string(100000 + (code * 7919) % 100000), code % 1000,
                        code % 50 == 0 ? "memo" : ""}});
      }
      plans_.push_back(ops);
    }
  }

  // The ledger after each number of the planned transactions.
  std::vector<TLedger> States() const {
    std::vector<TLedger> states = {ledger_};
    for (const std::vector<TLedgerOp>& ops : plans_) {
      states.push_back(states.back());
      ApplyLedgerPlan(ops, states.back());
    }
    return states;
  }

  // The table holds one of `states`, verifies clean, and its primary index
  // walked from the end gives the codes of the state it holds, last first.
  void ExpectSoundLedger(const std::vector<const TLedger*>& states) {
    ExpectLedgerIsOneOf(states);
    auto cursor = OpenCursor("ledger");
    std::vector<std::int32_t> backwards;
    cursor->SetActiveIndexNumber(kPrimaryIndexSlot);
    cursor->ResetRange();
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->SetToEnd();
    while (cursor->GetPriorRecord(record.data()) == 0) {
      bool is_null = false;
      std::array<std::uint8_t, kValueBufferSize> code{};
      cursor->GetField(testing::kLedgerCode, record.data(), is_null, code.data());
      backwards.push_back(static_cast<std::int32_t>(GetU32(code.data())));
    }
    std::vector<std::int32_t> expected;
    for (const TLedger* state : states) {
      if (state->size() != backwards.size()) continue;
      expected.clear();
      for (auto it = state->rbegin(); it != state->rend(); ++it) expected.push_back(it->first);
      if (expected == backwards) return;
    }
    ADD_FAILURE() << "the primary index walked backwards gives " << backwards.size()
                  << " codes, not those of a state the commits left";
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
  TLedger ledger_;
  std::vector<std::vector<TLedgerOp>> plans_;
};

TEST_P(SmallCommitsTest, AWriteFailingInSmallCommitsLeavesTheTableAsCommitted) {
  const std::array<std::string, 3> before = TableBytes();
  for (const bool exclusive : {false, true}) {
    int writes = 0;
    // The transactions in turn; what those that went through come to.
    const auto run = [&](testing::TFaultKind kind, int fail_at) {
      auto cursor = OpenCursor("ledger", exclusive);
      faults_.Clear();
      if (fail_at > 0) faults_.Arm(kind, fail_at);
      // The failed write's error; the transaction is put back.
      const TLedger expected = CommitLedgerPlans(*cursor, plans_, ledger_, [](const EKuraEngineError& e) {
        EXPECT_NE(e.ErrorCode, KURA_RECNOTFOUND) << e.what();
      });
      cursor->Close();
      writes = faults_.Writes();
      faults_.Clear();
      return expected;
    };
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    RestoreTableBytes(before);
    const TLedger all = run(testing::TFaultKind::None, 0);
    ASSERT_GT(writes, 0);
    ExpectSoundLedger({&all});
    for (const testing::TFaultKind kind :
         {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
      for (const int k : testing::SpreadWritePositions(writes)) {
        SCOPED_TRACE(k);
        RestoreTableBytes(before);
        const TLedger expected = run(kind, k);
        ExpectSoundLedger({&expected});
      }
    }
  }
}

TEST_P(SmallCommitsTest, AKillInSmallCommitsLeavesTheTableAsOneOfThemLeftIt) {
  const std::array<std::string, 3> before = TableBytes();
  const std::vector<TLedger> states = States();
  std::vector<const TLedger*> any_state;
  for (const TLedger& state : states) any_state.push_back(&state);
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    const auto run = [&](testing::TFileFaults& faults, int kill_at) {
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.SetExclusive(exclusive);
      cursor.Open();
      faults.Clear();
      if (kill_at > 0) faults.KillAtWrite(kill_at);
      for (const std::vector<TLedgerOp>& ops : plans_) {
        directory->StartTransaction();
        RunLedgerOps(cursor, ops);
        directory->Commit();
      }
      const int writes = faults.Writes();
      cursor.Close();
      return writes;
    };
    RestoreTableBytes(before);
    const int writes = run(faults_, 0);
    ASSERT_GT(writes, 0);
    ExpectSoundLedger({&states.back()});
    for (const int k : testing::SpreadWritePositions(writes)) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before);
      const int result = RunWithFaultyFilesInChild("span commits", [&](testing::TFileFaults& faults) {
        run(faults, k);
        return 0;
      });
      EXPECT_EQ(result, -1) << "the child was not killed";
      ExpectSoundLedger(any_state);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SmallCommitsTest,
                         ::testing::Values(TCommitRun::PageSpans, TCommitRun::AscendingAppends),
                         [](const ::testing::TestParamInfo<TCommitRun>& info) {
                           return info.param == TCommitRun::PageSpans ? "PageSpans" : "AscendingAppends";
                         });

}  // namespace
}  // namespace kura
