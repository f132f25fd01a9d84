// A commit compares with, and journals from, the bytes the last commit of
// the same table handle left in the pages it wrote, as long as the files are
// as that commit left them. Two handles take turns appending into the same
// index pages (the header and the right-edge pages the commit before
// appended): the other one a second session of this program, another
// program, or none. A commit that fails at a write, or whose program is
// killed at a write, leaves the files byte for byte as they were before it.
// (Test builds also read the files and check the kept bytes against them.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "engine/storage/testing/other_program.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TLedger;
using testing::TLedgerOp;
using testing::TOtherProgram;

// Who commits between the two commits of the first handle.
enum class TTurnBetween { Nobody, OtherSession, OtherProgram };

struct TTurnCase {
  const char* Name;
  TTurnBetween Between;
};

constexpr TTurnCase kTurnCases[] = {
    {"no other commit", TTurnBetween::Nobody},
    {"another session of this program", TTurnBetween::OtherSession},
    {"another program", TTurnBetween::OtherProgram},
};

// Rows enough that each commit appends pages to every index, with keys
// rising in each: every commit writes into the pages the one before
// appended.
constexpr std::int32_t kRowsPerCommit = 160;

std::vector<TLedgerOp> RisingAppends(std::int32_t first) {
  std::vector<TLedgerOp> ops;
  for (std::int32_t code = first; code < first + kRowsPerCommit; ++code) {
    std::string name = std::to_string(code);
    name.insert(0, 8 - name.size(), '0');
    ops.push_back({testing::TLedgerOpKind::Append, code, {"row " + name, code, ""}});
  }
  return ops;
}

// The rows of `ops` committed through a session of its own on the table.
void CommitInSessionOfItsOwn(const std::string& folder, const std::vector<TLedgerOp>& ops) {
  TDataSession session(false);
  TDataDirectory* directory = session.OpenDataDirectory("other", folder);
  TDataCursor cursor(directory);
  cursor.SetTableName("ledger");
  cursor.Open();
  directory->StartTransaction();
  RunLedgerOps(cursor, ops);
  directory->Commit();
}

class JournalKeptBytesTest : public testing::LedgerTableTest {
 protected:
  void SetUp() override {
    testing::LedgerTableTest::SetUp();
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    Directory().StartTransaction();
    RunLedgerOps(*cursor, RisingAppends(1));
    Directory().Commit();
    ApplyLedgerPlan(RisingAppends(1), start_ledger_);
    cursor.reset();
    start_ = TableBytes();
  }

  // Another program that commits `ops` when told to (started while this
  // program holds no table open: a fork shares the open files).
  std::unique_ptr<TOtherProgram> StartOtherProgram(const std::vector<TLedgerOp>& ops) {
    return std::make_unique<TOtherProgram>([this, &ops](int in, int out) {
      char signal = 0;
      if (read(in, &signal, 1) != 1) return 4;
      CommitInSessionOfItsOwn(Folder(), ops);
      return write(out, &signal, 1) == 1 ? 0 : 4;
    });
  }
  // The commit between, in this program or the other one.
  static void CommitBetween(TTurnBetween between, const std::string& folder,
                            const std::vector<TLedgerOp>& ops, TOtherProgram* other) {
    if (between == TTurnBetween::OtherSession) CommitInSessionOfItsOwn(folder, ops);
    if (other == nullptr) return;
    char signal = 0;
    EXPECT_TRUE(write(other->ToChild, &signal, 1) == 1 && read(other->FromChild, &signal, 1) == 1);
    EXPECT_EQ(other->Wait(), 0) << "the other program's commit failed";
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
  TLedger start_ledger_;
  std::array<std::string, 3> start_;
};

TEST_F(JournalKeptBytesTest, AFailedWriteAfterTheOtherHandlesCommitLeavesTheFilesAsTheyWere) {
  for (const TTurnCase& c : kTurnCases) {
    SCOPED_TRACE(c.Name);
    for (const testing::TFaultKind kind :
         {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
      int writes = 0;
      int failures = 0;
      // k = 0 commits without a fault, counting the commit's writes.
      for (int k = 0; k == 0 || k <= writes; ++k) {
        SCOPED_TRACE(k);
        RestoreTableBytes(start_);
        TLedger ledger = start_ledger_;
        const std::vector<TLedgerOp> between = RisingAppends(1 + 2 * kRowsPerCommit);
        std::unique_ptr<TOtherProgram> other;
        if (c.Between == TTurnBetween::OtherProgram) other = StartOtherProgram(between);
        auto cursor = OpenCursor("ledger");
        // This handle's commit, whose bytes its next one starts from.
        Directory().StartTransaction();
        RunLedgerOps(*cursor, RisingAppends(1 + kRowsPerCommit));
        Directory().Commit();
        ApplyLedgerPlan(RisingAppends(1 + kRowsPerCommit), ledger);
        const std::int32_t next = 1 + (c.Between == TTurnBetween::Nobody ? 2 : 3) * kRowsPerCommit;
        CommitBetween(c.Between, Folder(), between, other.get());
        if (c.Between != TTurnBetween::Nobody) ApplyLedgerPlan(between, ledger);
        const std::array<std::string, 3> before = TableBytes();
        Directory().StartTransaction();
        RunLedgerOps(*cursor, RisingAppends(next));
        faults_.Clear();
        if (k > 0) faults_.Arm(kind, k);
        bool failed = false;
        try {
          Directory().Commit();
        } catch (const EKuraEngineError&) {
          failed = true;
        }
        if (k == 0) writes = faults_.Writes();
        faults_.Clear();
        failures += failed ? 1 : 0;
        if (!failed) ApplyLedgerPlan(RisingAppends(next), ledger);
        EXPECT_TRUE(ReadLedger(*cursor) == ledger);
        cursor.reset();
        if (failed) {
          EXPECT_TRUE(TableBytes() == before) << "the files changed";
        }
      }
      ASSERT_GT(writes, 0);
      EXPECT_GT(failures, 0);
    }
  }
  EXPECT_TRUE(VerifiesClean());
}

TEST_F(JournalKeptBytesTest, AKillAtAWriteAfterTheOtherHandlesCommitRollsBackToTheBytesBefore) {
  for (const TTurnCase& c : kTurnCases) {
    SCOPED_TRACE(c.Name);
    const std::int32_t next = 1 + (c.Between == TTurnBetween::Nobody ? 2 : 3) * kRowsPerCommit;
    // The first program's commit, the other commit, then the commit killed
    // at its k-th write (none: counted, the count sent back).
    const auto run = [&](int k, int& writes, std::array<std::string, 3>& before) {
      RestoreTableBytes(start_);
      TOtherProgram first([&](int in, int out) {
        testing::TFileFaults faults;
        testing::TFaultyFileList own(faults);
        SetDefaultFileList(&own);
        TDataSession session(false);
        TDataDirectory* directory = session.OpenDataDirectory("first", Folder());
        TDataCursor cursor(directory);
        cursor.SetTableName("ledger");
        cursor.Open();
        directory->StartTransaction();
        RunLedgerOps(cursor, RisingAppends(1 + kRowsPerCommit));
        directory->Commit();
        if (c.Between == TTurnBetween::OtherSession) {
          CommitInSessionOfItsOwn(Folder(), RisingAppends(1 + 2 * kRowsPerCommit));
        }
        // The other program commits now; then the files are read.
        char signal = 0;
        if (write(out, &signal, 1) != 1 || read(in, &signal, 1) != 1) return 4;
        directory->StartTransaction();
        RunLedgerOps(cursor, RisingAppends(next));
        faults.Clear();
        if (k > 0) faults.KillAtWrite(k);
        directory->Commit();
        const int count = faults.Writes();
        return write(out, &count, sizeof count) == sizeof count ? 0 : 4;
      });
      if (first.Pid <= 0) return -2;
      char signal = 0;
      if (read(first.FromChild, &signal, 1) != 1) return first.Wait();
      if (c.Between == TTurnBetween::OtherProgram) {
        CommitInSessionOfItsOwn(Folder(), RisingAppends(1 + 2 * kRowsPerCommit));
      }
      before = TableBytes();
      if (write(first.ToChild, &signal, 1) != 1) return first.Wait();
      if (k == 0 && read(first.FromChild, &writes, sizeof writes) != sizeof writes) writes = 0;
      return first.Wait();
    };
    int writes = 0;
    std::array<std::string, 3> before;
    ASSERT_EQ(run(0, writes, before), 0) << "the commits failed";
    ASSERT_GT(writes, 0);
    TLedger ledger = start_ledger_;
    ApplyLedgerPlan(RisingAppends(1 + kRowsPerCommit), ledger);
    if (c.Between != TTurnBetween::Nobody) {
      ApplyLedgerPlan(RisingAppends(1 + 2 * kRowsPerCommit), ledger);
    }
    for (const int k : testing::SpreadWritePositions(writes)) {
      SCOPED_TRACE(k);
      int unused = 0;
      EXPECT_EQ(run(k, unused, before), -1) << "the program was not killed";
      std::unique_ptr<TDataCursor> cursor;
      EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
      if (cursor == nullptr) continue;
      EXPECT_TRUE(ReadLedger(*cursor) == ledger);
      cursor.reset();
      EXPECT_TRUE(TableBytes() == before) << "the roll-back left other bytes";
      EXPECT_TRUE(VerifiesClean());
    }
  }
}

}  // namespace
}  // namespace kura
