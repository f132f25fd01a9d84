// Every commit is all or nothing: a write, flush or truncation that fails
// during a commit leaves the table's files byte for byte as they were, and
// a program killed at any write of a commit leaves a table that the next
// program opens without refusal and without repair, holding every commit
// that returned and no part of one that did not.
//
// The workload: "ledger", keyed three ways (Code, Name, Amount) with a memo,
// in transactions of one to six appends, modifies and deletes. A few
// transactions and kills run with the suite; KURA_JOURNAL_ROUNDS raises the
// number of transactions faulted and of random kills, KURA_JOURNAL_KILLS the
// number of write positions killed at.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "engine/storage/testing/raw_file.h"
#include "platform/os/testing/child_process.h"
#include "platform/os/testing/temp_folder.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::LedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::RunWithFaultyFilesInChild;
using testing::TLedger;
using testing::TLedgerOp;

// ---------------------------------------------------------------------------
// Failing writes, flushes and truncations

class JournalFaultTest : public testing::LedgerTableTest {
 protected:
  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
};

TEST_F(JournalFaultTest, AFailedCommitLeavesTheFilesAsTheyWere) {
  struct TCase {
    const char* Name;
    testing::TFaultKind Kind;
    bool Forced;  // with forced flushes
  };
  const TCase cases[] = {
      {"failed write", testing::TFaultKind::FailWrite, false},
      {"short write", testing::TFaultKind::ShortWrite, false},
      {"short write, forced flushes", testing::TFaultKind::ShortWrite, true},
      {"failed flush", testing::TFaultKind::FailFlush, true},
      // A commit this small truncates nothing: the journal is emptied by a
      // write over its header. The cut of a journal grown past the size it
      // keeps fails in JournalFileTest below.
  };
  const std::uint64_t transactions = testing::LedgerEnvNumber("KURA_JOURNAL_ROUNDS", 2);
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  std::uint64_t t = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (; t <= 3; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Session().SetForceBufferFlush(c.Forced);
    for (std::uint64_t round = 0; round < transactions; ++round, ++t) {
      SCOPED_TRACE(t);
      const std::array<std::string, 3> before = TableBytes();
      // Once without a fault, to count the calls of the commit.
      int calls = 0;
      {
        auto cursor = OpenCursor("ledger");
        TLedger counted = ledger;
        std::int32_t code = next_code;
        const std::vector<TLedgerOp> ops = LedgerPlan(t, counted, code);
        Directory().StartTransaction();
        RunLedgerOps(*cursor, ops);
        faults_.Clear();
        Directory().Commit();
        calls = c.Kind == testing::TFaultKind::FailFlush ? faults_.Flushes() : faults_.Writes();
      }
      ASSERT_GT(calls, 0);
      for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        RestoreTableBytes(before);
        bool failed = false;
        {
          auto cursor = OpenCursor("ledger");
          TLedger changed = ledger;
          std::int32_t code = next_code;
          const std::vector<TLedgerOp> ops = LedgerPlan(t, changed, code);
    ApplyLedgerPlan(ops, changed);
          Directory().StartTransaction();
          RunLedgerOps(*cursor, ops);
          faults_.Arm(c.Kind, k);
          try {
            Directory().Commit();
          } catch (const EKuraEngineError&) {
            failed = true;
          }
          faults_.Clear();
          EXPECT_FALSE(Directory().InTransaction());
          // What the program sees at once.
          EXPECT_EQ(ReadLedger(*cursor), failed ? ledger : changed);
        }
        if (!failed) continue;
        EXPECT_TRUE(TableBytes() == before) << "the files changed";
        EXPECT_TRUE(VerifiesClean());
      }
      // The transaction goes through once the disk works.
      RestoreTableBytes(before);
      auto cursor = OpenCursor("ledger");
      CommitLedger(*cursor, t, ledger, next_code);
      EXPECT_EQ(ReadLedger(*cursor), ledger);
    }
  }
  Session().SetForceBufferFlush(false);
  EXPECT_TRUE(VerifiesClean());
}

// A large commit leaves the journal buffers to reuse; a commit made with
// them that fails at any of its writes leaves the files as the last commit
// left them, and the next commit goes through.
TEST_F(JournalFaultTest, ACommitOnReusedBuffersFailingAtAnyWriteKeepsTheLastCommit) {
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  // Many plans in one transaction: hundreds of pages and records staged.
  const auto many_plans = [&](std::uint64_t first, TLedger& changed, std::int32_t& code) {
    std::vector<TLedgerOp> ops;
    for (std::uint64_t t = first; t < first + 40; ++t) {
      std::vector<TLedgerOp> plan = LedgerPlan(t, changed, code);
      ApplyLedgerPlan(plan, changed);
      ops.insert(ops.end(), plan.begin(), plan.end());
    }
    return ops;
  };
  auto cursor = OpenCursor("ledger");
  for (std::uint64_t first : {1u, 41u}) {
    const std::vector<TLedgerOp> ops = many_plans(first, ledger, next_code);
    Directory().StartTransaction();
    RunLedgerOps(*cursor, ops);
    Directory().Commit();
  }
  cursor.reset();
  const std::array<std::string, 3> before = TableBytes();
  int calls = 0;
  for (int k = 0;; ++k) {
    SCOPED_TRACE(k);
    RestoreTableBytes(before);
    auto retry = OpenCursor("ledger");
    TLedger changed = ledger;
    std::int32_t code = next_code;
    // A commit first, so that the one faulted stages into reused buffers.
    const std::vector<TLedgerOp> warm = many_plans(81, changed, code);
    Directory().StartTransaction();
    RunLedgerOps(*retry, warm);
    Directory().Commit();
    const std::array<std::string, 3> committed = TableBytes();
    const TLedger kept = changed;
    const std::vector<TLedgerOp> ops = many_plans(121, changed, code);
    Directory().StartTransaction();
    RunLedgerOps(*retry, ops);
    faults_.Clear();
    if (k > 0) faults_.Arm(testing::TFaultKind::FailWrite, k);
    bool failed = false;
    try {
      Directory().Commit();
    } catch (const EKuraEngineError&) {
      failed = true;
    }
    if (k == 0) calls = faults_.Writes();
    faults_.Clear();
    EXPECT_EQ(ReadLedger(*retry), failed ? kept : changed);
    retry.reset();
    if (failed) {
      EXPECT_TRUE(TableBytes() == committed) << "the files changed";
      EXPECT_TRUE(VerifiesClean());
    }
    // Every few writes: a commit of this size makes many.
    if (k >= calls) break;
    k += calls / 12;
  }
  ASSERT_GT(calls, 0);
}

// A commit that appends runs of records and pages, which the journal takes
// over and writes past the files' old ends side by side.
class JournalAppendTest : public JournalFaultTest {
 protected:
  void SetUp() override {
    JournalFaultTest::SetUp();
    MakeLedger();
    std::int32_t next_code = 1;
    {
      auto cursor = OpenCursor("ledger");
      for (std::uint64_t t = 1; t <= 3; ++t) CommitLedger(*cursor, t, ledger_, next_code);
    }
    before_ = TableBytes();
    // Records and index pages of several runs each.
    constexpr std::int32_t kRows = 6000;
    for (std::int32_t i = 0; i < kRows; ++i) {
      ops_.push_back({testing::TLedgerOpKind::Append, next_code + i,
                      {"row " + std::to_string(i * 7919 % kRows), i % 1000, ""}});
    }
    changed_ = ledger_;
    ApplyLedgerPlan(ops_, changed_);
    // Once without a fault, counting the commit's writes.
    faults_.Clear();
    auto cursor = OpenCursor("ledger");
    Directory().StartTransaction();
    RunLedgerOps(*cursor, ops_);
    faults_.Clear();
    Directory().Commit();
    writes_ = faults_.Writes();
    EXPECT_EQ(ReadLedger(*cursor), changed_);
  }
  // KURA_JOURNAL_KILLS positions spread over the commit's writes.
  std::vector<int> FaultPositions() const {
    const int positions = static_cast<int>(
        std::min<std::uint64_t>(testing::LedgerEnvNumber("KURA_JOURNAL_KILLS", 2), writes_));
    std::vector<int> at;
    for (int i = 0; i < positions; ++i) {
      at.push_back(1 + static_cast<int>(static_cast<std::int64_t>(i) * writes_ / positions));
    }
    return at;
  }

  TLedger ledger_;
  TLedger changed_;
  std::vector<TLedgerOp> ops_;
  std::array<std::string, 3> before_;
  int writes_ = 0;
};

// A failed or short write anywhere in it leaves the files as they were.
TEST_F(JournalAppendTest, AFailureAnywhereLeavesTheFilesAsTheyWere) {
  for (const testing::TFaultKind kind :
       {testing::TFaultKind::FailWrite, testing::TFaultKind::ShortWrite}) {
    for (const int k : FaultPositions()) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before_);
      bool failed = false;
      {
        auto cursor = OpenCursor("ledger");
        Directory().StartTransaction();
        RunLedgerOps(*cursor, ops_);
        faults_.Arm(kind, k);
        try {
          Directory().Commit();
        } catch (const EKuraEngineError&) {
          failed = true;
        }
        faults_.Clear();
      }
      EXPECT_TRUE(failed);
      EXPECT_TRUE(TableBytes() == before_) << "the files changed";
      EXPECT_TRUE(ReadLedger(*OpenCursor("ledger")) == ledger_);
      EXPECT_TRUE(VerifiesClean());
    }
  }
}

// A program killed part-way, after records were appended in place: the
// next one cuts them away with the rest of the commit.
TEST_F(JournalAppendTest, AKillAfterRecordsWereAppendedLeavesTheCommitAbsent) {
  // Before the third write: the journal and the first run of records past
  // the old end are written.
  std::vector<int> positions = FaultPositions();
  positions.push_back(3);
  for (const int k : positions) {
    SCOPED_TRACE(k);
    RestoreTableBytes(before_);
    const int result = RunWithFaultyFilesInChild("append", [&](testing::TFileFaults& faults) {
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      directory->StartTransaction();
      RunLedgerOps(cursor, ops_);
      faults.KillAtWrite(k);
      directory->Commit();
      return 0;
    });
    EXPECT_EQ(result, -1) << "the child was not killed";
    std::unique_ptr<TDataCursor> cursor;
    EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
    if (cursor == nullptr) continue;
    EXPECT_TRUE(ReadLedger(*cursor) == ledger_);
    cursor.reset();
    EXPECT_TRUE(TableBytes() == before_) << "the appended bytes stayed";
    EXPECT_TRUE(VerifiesClean());
  }
}

// A disk full for the index file alone: what was committed stays, each
// later commit that needs the index file to grow fails whole, and the
// table verifies clean throughout.
TEST_F(JournalFaultTest, AFullDiskOnTheIndexFileKeepsWhatWasCommitted) {
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  std::uint64_t t = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (; t <= 3; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }
  faults_.OnlyFilesEndingWith(".IDX");
  int failures = 0;
  for (int round = 0; round < 12; ++round, ++t) {
    SCOPED_TRACE(t);
    // Five plans in one transaction, so that the index grows now and then.
    TLedger changed = ledger;
    std::int32_t code = next_code;
    std::vector<TLedgerOp> ops;
    for (int part = 0; part < 5; ++part) {
      const std::vector<TLedgerOp> more = LedgerPlan(t * 10 + part, changed, code);
      ApplyLedgerPlan(more, changed);
      ops.insert(ops.end(), more.begin(), more.end());
    }
    for (int extra = 0; extra < 40; ++extra) {
      const testing::TLedgerRow row{"x" + std::to_string(code), code, std::string(50, 'x')};
      ops.push_back({testing::TLedgerOpKind::Append, code, row});
      changed[code++] = row;
    }
    auto cursor = OpenCursor("ledger");
    bool failed = false;
    try {
      Directory().StartTransaction();
      RunLedgerOps(*cursor, ops);
      faults_.OutOfSpace(1);
      Directory().Commit();
    } catch (const EKuraEngineError&) {
      failed = true;
    }
    faults_.Clear();
    EXPECT_FALSE(Directory().InTransaction());
    if (failed) {
      ++failures;
    } else {
      ledger = changed;
      next_code = code;
    }
    EXPECT_EQ(ReadLedger(*cursor), ledger);
  }
  EXPECT_GT(failures, 0);
  faults_.OnlyFilesEndingWith({});
  faults_.Clear();
  EXPECT_TRUE(VerifiesClean());
  EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), ledger);
}

// ---------------------------------------------------------------------------
// Changes larger than the caches

// A table open exclusively is written at its flush (here, its close). With
// caches far smaller than the changes, the caches write part of them out
// before that, to make room. Those writes are journaled with the flush:
// a failure at any write leaves the files as at the last flush, byte for
// byte, and a change that goes through is there whole.
class JournalWriteOutTest : public JournalFaultTest {
 protected:
  void SetUp() override {
    JournalFaultTest::SetUp();
    // Four records, two index pages a slot, four BLOB blocks.
    Session().SetBufferLimits(512, 4, 16384, 256, 4);
  }
  // The session's changes from transaction `first` on, one post each, on a
  // cursor that has the table to itself.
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
};

TEST_F(JournalWriteOutTest, AFailureAtAnyWriteOfTheChangeLeavesTheFilesAsAtTheLastFlush) {
  const testing::TFaultKind kinds[] = {testing::TFaultKind::FailWrite,
                                       testing::TFaultKind::ShortWrite};
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (std::uint64_t t = 1; t <= 4; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }
  const std::array<std::string, 3> before = TableBytes();
  TLedger changed = ledger;
  std::int32_t code = next_code;
  const std::vector<TLedgerOp> ops = SessionPlan(100, changed, code);
  // Once without a fault: the caches write before the close, and the
  // change is there whole afterwards.
  faults_.Clear();
  int writes = 0;
  {
    auto cursor = OpenCursor("ledger", true);
    RunLedgerOps(*cursor, ops);
    EXPECT_GT(faults_.Writes(), 0) << "the caches held the whole change";
    cursor->Close();
    writes = faults_.Writes();
  }
  EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), changed);
  EXPECT_TRUE(VerifiesClean());
  for (const testing::TFaultKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(k);
      RestoreTableBytes(before);
      bool failed = false;
      {
        auto cursor = OpenCursor("ledger", true);
        faults_.Arm(kind, k);
        try {
          RunLedgerOps(*cursor, ops);
          cursor->Close();
        } catch (const EKuraEngineError&) {
          failed = true;
        }
        faults_.Clear();
      }
      if (failed) {
        EXPECT_TRUE(TableBytes() == before) << "the files changed";
      } else {
        EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), changed);
      }
      EXPECT_TRUE(VerifiesClean());
    }
  }
}

// A program killed at any write of such a change: the next one opens the
// table without refusal and finds the change whole or not at all. The kill
// points are spread over the change's writes (KURA_JOURNAL_KILLS of them).
TEST_F(JournalWriteOutTest, AKillAtAnyWriteOfTheChangeLeavesItWholeOrAbsent) {
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (std::uint64_t t = 1; t <= 4; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }
  const std::array<std::string, 3> before = TableBytes();
  TLedger changed = ledger;
  std::int32_t code = next_code;
  const std::vector<TLedgerOp> ops = SessionPlan(200, changed, code);
  faults_.Clear();
  {
    auto cursor = OpenCursor("ledger", true);
    RunLedgerOps(*cursor, ops);
    cursor->Close();
  }
  const int writes = faults_.Writes();
  ASSERT_GT(writes, 0);
  const int positions = static_cast<int>(
      std::min<std::uint64_t>(testing::LedgerEnvNumber("KURA_JOURNAL_KILLS", 20), writes));
  for (int i = 0; i < positions; ++i) {
    const int k = 1 + static_cast<int>(static_cast<std::int64_t>(i) * writes / positions);
    SCOPED_TRACE(k);
    RestoreTableBytes(before);
    const int result = RunWithFaultyFilesInChild("write-out", [&](testing::TFileFaults& faults) {
      TDataSession session(false);
      session.SetBufferLimits(512, 4, 16384, 256, 4);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.SetExclusive(true);
      cursor.Open();
      faults.KillAtWrite(k);
      RunLedgerOps(cursor, ops);
      cursor.Close();
      return 0;
    });
    EXPECT_TRUE(result == -1 || result == 0) << "the child failed";
    std::unique_ptr<TDataCursor> cursor;
    EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
    if (cursor == nullptr) continue;
    const TLedger found = ReadLedger(*cursor);
    cursor.reset();
    EXPECT_TRUE(found == ledger || found == changed);
    EXPECT_TRUE(VerifiesClean());
  }
}

// ---------------------------------------------------------------------------
// Killed programs

class JournalKillTest : public testing::LedgerTableTest {
 protected:
  // The child's work: transactions from `first` on (at most `most`), each
  // reported through `report` once its commit returned; with `kill_at`, the
  // child kills itself before that write. Never returns.
  [[noreturn]] void RunLedgerChild(int report, std::uint64_t first, std::uint64_t most,
                                   TLedger ledger, std::int32_t next_code, int kill_at) {
    int result = 0;
    try {
      testing::TFileFaults faults;
      testing::TFaultyFileList own(faults);
      SetDefaultFileList(&own);
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      if (kill_at > 0) faults.KillAtWrite(kill_at);
      for (std::uint64_t t = first; t < first + most; ++t) {
        const std::vector<TLedgerOp> ops = LedgerPlan(t, ledger, next_code);
        directory->StartTransaction();
        RunLedgerOps(cursor, ops);
        directory->Commit();
        ApplyLedgerPlan(ops, ledger);
        if (write(report, &t, sizeof t) != sizeof t) _exit(4);
      }
    } catch (const std::exception& e) {
      std::cerr << "journal kill child: " << e.what() << "\n";
      result = 2;
    }
    _exit(result);
  }

  // Runs a child from transaction `next` on and kills it (at its write
  // `kill_at`, or after `wait_commits` commits and a pause of `pause_us`);
  // then checks what the table holds. Whether the child was killed.
  bool KillOnce(int kill_at, std::uint64_t wait_commits, std::uint32_t pause_us,
                std::unique_ptr<TDataCursor> watcher = nullptr) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    EXPECT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_ends[0]);
      RunLedgerChild(pipe_ends[1], next_, kill_at > 0 ? 3 : 1000000, ledger_, next_code_, kill_at);
    }
    close(pipe_ends[1]);
    std::uint64_t last = next_ - 1;
    if (kill_at == 0) {
      bool ended = false;
      for (std::uint64_t seen = 0; seen < wait_commits; ++seen) {
        std::uint64_t done = 0;
        if (read(pipe_ends[0], &done, sizeof done) != sizeof done) {
          ended = true;
          break;
        }
        last = done;
      }
      if (!ended) usleep(pause_us);
      kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::uint64_t done = 0;
    while (read(pipe_ends[0], &done, sizeof done) == sizeof done) last = done;
    close(pipe_ends[0]);
    const bool killed = WIFSIGNALED(status);
    if (!killed) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed";
    }

    for (std::uint64_t t = next_; t <= last; ++t) {
      ApplyLedgerPlan(LedgerPlan(t, ledger_, next_code_), ledger_);
    }
    std::int32_t next_after = next_code_;
    TLedger cut_short = ledger_;
    ApplyLedgerPlan(LedgerPlan(last + 1, ledger_, next_after), cut_short);

    TLedger found;
    if (watcher != nullptr) {
      // A program that had the table open all along rolls the journal
      // back when it next locks the table.
      EXPECT_NO_THROW(found = ReadLedger(*watcher));
      EXPECT_TRUE(found == ledger_ || found == cut_short) << "seen by a program with it open";
      // The verification below needs the table to itself.
      watcher.reset();
    }
    // The open never refuses, nothing needs repair, and the transaction the
    // kill met is there whole or not at all.
    std::unique_ptr<TDataCursor> cursor;
    EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
    if (cursor == nullptr) return killed;
    found = ReadLedger(*cursor);
    cursor.reset();
    EXPECT_TRUE(found == ledger_ || found == cut_short)
        << "after transaction " << last << " (kill at write " << kill_at << ")";
    EXPECT_TRUE(VerifiesClean());
    if (found == cut_short) {
      ledger_ = cut_short;
      next_code_ = next_after;
    } else {
      // Its codes are never used again, as the child would not reuse them.
      next_code_ = next_after;
    }
    next_ = last + 2;
    return killed;
  }

  // Commits three transactions, then has a child killed after the first
  // in-place write of the next: its journal stays beside the table.
  void LeaveJournalBehind() {
    MakeLedger();
    {
      auto cursor = OpenCursor("ledger");
      for (next_ = 1; next_ <= 3; ++next_) CommitLedger(*cursor, next_, ledger_, next_code_);
    }
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_ends[0]);
      // Write 1 is the journal, write 2 the first in place.
      RunLedgerChild(pipe_ends[1], next_, 1, ledger_, next_code_, 3);
    }
    close(pipe_ends[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(pipe_ends[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(HasJournal("ledger"));
  }
  bool HasJournal(const std::string& table) const {
    std::error_code error;
    return std::filesystem::file_size(Folder() + "/" + table + ".JNL", error) > 0 && !error;
  }

  TLedger ledger_;
  std::int32_t next_code_ = 1;
  std::uint64_t next_ = 1;
};

// A journal a killed program left behind never reaches a table of another
// name: a rename rolls it back onto the files first, a delete deletes it
// with them.
TEST_F(JournalKillTest, ARenamedTableHasTheLeftJournalRolledBackFirst) {
  LeaveJournalBehind();
  ASSERT_NO_THROW(Directory().RenameTable("ledger", "moved", {.InMemory = false}));
  EXPECT_FALSE(HasJournal("ledger"));
  EXPECT_FALSE(HasJournal("moved"));
  EXPECT_EQ(ReadLedger(*OpenCursor("moved")), ledger_);
}

// A table written with forced flushes keeps its emptied journal beside it;
// renamed, it leaves none under the old name, where no table owns it.
TEST_F(JournalKillTest, ARenamedTableLeavesNoEmptiedJournalUnderItsOldName) {
  Directory().SetForceBufferFlush(true);
  MakeLedger();
  CommitLedger(*OpenCursor("ledger"), next_, ledger_, next_code_);
  ASSERT_TRUE(std::filesystem::exists(Folder() + "/ledger.JNL")) << "kept beside the table";
  Directory().RenameTable("ledger", "moved", {.InMemory = false});
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"moved.BLB", "moved.DAT", "moved.IDX"}));
  EXPECT_EQ(ReadLedger(*OpenCursor("moved")), ledger_);
}

TEST_F(JournalKillTest, ADeletedTableTakesTheLeftJournalWithIt) {
  LeaveJournalBehind();
  ASSERT_NO_THROW(Directory().DeleteTable("ledger", false));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/ledger.JNL"));
  // A new table of the name gets nothing of the old one's commit.
  MakeLedger();
  TLedger fresh;
  std::int32_t code = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (std::uint64_t t = 1; t <= 2; ++t) CommitLedger(*cursor, t, fresh, code);
  }
  EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), fresh);
  EXPECT_TRUE(VerifiesClean());
}

TEST_F(JournalKillTest, AKillAtAnyWriteLeavesEachCommitWholeOrAbsent) {
  const std::uint64_t positions = testing::LedgerEnvNumber("KURA_JOURNAL_KILLS", 40);
  MakeLedger();
  for (int k = 1; k <= static_cast<int>(positions); ++k) {
    SCOPED_TRACE(k);
    if (!KillOnce(k, 0, 0)) break;
  }
}

TEST_F(JournalKillTest, AKillAtARandomMomentLeavesEachCommitWholeOrAbsent) {
  const std::uint64_t rounds = testing::LedgerEnvNumber("KURA_JOURNAL_ROUNDS", 2) * 3;
  MakeLedger();
  std::mt19937_64 random(20261214);
  for (std::uint64_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // Every other round a program holds the table open across the kill.
    std::unique_ptr<TDataCursor> watcher;
    if (round % 2 == 1) watcher = OpenCursor("ledger");
    KillOnce(0, random() % 6, static_cast<std::uint32_t>(random() % 4000), std::move(watcher));
  }
}

// ---------------------------------------------------------------------------
// The journal file between changes

// A table's three files of 16 pages, each page filled with its own number,
// and the journal over them.
class JournalFileTest : public platform::testing::TempFolderTest {
 protected:
  static constexpr std::int32_t kPage = 4096;
  static constexpr std::int32_t kPages = 16;
  static constexpr const char* kNames[3] = {"t.DAT", "t.IDX", "t.BLB"};

  // The files as one program has them open, with a journal keeping `kept`
  // bytes of its file between changes.
  struct TJournaledFiles {
    TFileHandler Files[3];
    TTableJournal Journal;
    TJournaledFiles(const JournalFileTest& test, std::int64_t kept) : Journal(kept) {
      for (int i = 0; i < 3; ++i) {
        Files[i].FileName = test.File(kNames[i]);
        Files[i].OpenFile();
      }
      Journal.Attach(Files[0], Files[1], Files[2]);
      Journal.SetJournalFile(test.JournalPath(), test.JournalPath());
    }
    void RollBack() { Journal.RollBack(Files[0], Files[1], &Files[2]); }
  };

  using TTableBytes = std::array<std::vector<std::uint8_t>, 3>;
  // Pages by file and page number.
  using TPageList = std::vector<std::pair<int, int>>;

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      TFileHandler file;
      file.FileName = File(kNames[i]);
      file.CreateFile();
      for (int page = 0; page < kPages; ++page) {
        const std::vector<std::uint8_t> bytes(kPage, static_cast<std::uint8_t>(page));
        file.WriteAt(std::int64_t{page} * kPage, bytes.data(), kPage);
      }
    }
  }

  std::string JournalPath() const { return File("t.JNL"); }
  std::vector<std::uint8_t> JournalBytes() const { return testing::ReadRawFile(JournalPath()); }
  bool JournalExists() const { return std::filesystem::exists(JournalPath()); }
  void WriteJournalFile(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(JournalPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static bool BlankHeader(const std::vector<std::uint8_t>& journal) {
    return journal.size() >= 24 &&
           std::all_of(journal.begin(), journal.begin() + 24, [](std::uint8_t b) { return b == 0; });
  }

  TTableBytes Bytes() const {
    TTableBytes bytes;
    for (int i = 0; i < 3; ++i) bytes[i] = testing::ReadRawFile(File(kNames[i]));
    return bytes;
  }
  void RestoreBytes(const TTableBytes& bytes) const {
    for (int i = 0; i < 3; ++i) testing::PatchRawFile(File(kNames[i]), 0, bytes[i]);
  }
  // `bytes` with the pages filled with `fill`.
  static TTableBytes Changed(TTableBytes bytes, const TPageList& pages, std::uint8_t fill) {
    for (const auto& [file, page] : pages) {
      std::fill_n(bytes[file].begin() + std::int64_t{page} * kPage, kPage, fill);
    }
    return bytes;
  }
  // One change: the pages filled with `fill`, written through the journal.
  static void Change(TJournaledFiles& files, const TPageList& pages, std::uint8_t fill,
                     bool os_flush = false) {
    files.Journal.Begin();
    const std::vector<std::uint8_t> bytes(kPage, fill);
    for (const auto& [file, page] : pages) {
      files.Files[file].WriteAt(std::int64_t{page} * kPage, bytes.data(), kPage);
    }
    files.Journal.Finish(os_flush);
  }
};

TEST_F(JournalFileTest, TheJournalIsKeptBlankBetweenChangesAndCutOnceItPassesTheKeptSize) {
  TJournaledFiles files(*this, 6 * kPage);
  TTableBytes expected = Bytes();
  const TPageList first{{0, 1}, {1, 2}, {2, 3}};
  Change(files, first, 0xA1);
  expected = Changed(expected, first, 0xA1);
  EXPECT_EQ(Bytes(), expected);
  const std::vector<std::uint8_t> kept = JournalBytes();
  EXPECT_GT(kept.size(), std::size_t{3} * kPage) << "the journal of the first change";
  EXPECT_TRUE(BlankHeader(kept));
  EXPECT_FALSE(files.Journal.LeftBehind());

  // A smaller change writes over the kept file: its length stays.
  const TPageList second{{0, 4}};
  Change(files, second, 0xA2);
  expected = Changed(expected, second, 0xA2);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(JournalBytes().size(), kept.size());
  EXPECT_TRUE(BlankHeader(JournalBytes()));

  // One that passes the kept size leaves the file cut to nothing.
  const TPageList large{{0, 5}, {0, 6}, {1, 7}, {1, 8}, {2, 9}, {2, 10}, {0, 11}};
  Change(files, large, 0xA3);
  expected = Changed(expected, large, 0xA3);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_TRUE(JournalBytes().empty());

  files.Journal.Close();
  EXPECT_FALSE(JournalExists());
}

// Another program finds no journal in a blank one; the journal goes with the
// last of the programs that have it open.
TEST_F(JournalFileTest, ABlankJournalIsNoneToAnotherProgramAndGoesWithTheLastClose) {
  TJournaledFiles writer(*this, TTableJournal::kKeptJournalBytes);
  TJournaledFiles reader(*this, TTableJournal::kKeptJournalBytes);
  Change(writer, {{0, 1}, {1, 1}}, 0xB1);
  ASSERT_FALSE(JournalBytes().empty());
  EXPECT_FALSE(reader.Journal.LeftBehind());
  Change(writer, {{0, 2}}, 0xB2);
  EXPECT_FALSE(reader.Journal.LeftBehind());
  writer.Journal.Close();
  EXPECT_TRUE(JournalExists()) << "deleted while the reader had it open";
  reader.Journal.Close();
  EXPECT_FALSE(JournalExists());
}

TEST_F(JournalFileTest, AFailureWhileEmptyingTheJournalLeavesTheFilesAsTheyWere) {
  struct TCase {
    const char* Name;
    testing::TFaultKind Kind;
    TPageList Pages;  // the change
    bool Forced;      // with forced flushes
  };
  const TPageList small{{0, 1}, {1, 2}};
  const TPageList large{{0, 3}, {0, 4}, {1, 5}, {1, 6}, {2, 7}};
  // The emptying is the change's last write, flush or truncation.
  const TCase cases[] = {
      {"failed write of the blank header", testing::TFaultKind::FailWrite, small, false},
      {"short write of the blank header", testing::TFaultKind::ShortWrite, small, false},
      {"failed flush of the blank header", testing::TFaultKind::FailFlush, small, true},
      {"failed cut of a journal past the kept size", testing::TFaultKind::FailTruncate, large,
       false},
  };
  testing::TFileFaults faults;
  testing::TFaultyFileList list(faults);
  testing::TDefaultFileListScope use(list);
  const TTableBytes before = Bytes();
  std::uint8_t fill = 0xC0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TJournaledFiles files(*this, 4 * kPage);
    // Once without a fault, to count the calls of the change.
    faults.Clear();
    Change(files, c.Pages, ++fill, c.Forced);
    const int calls = c.Kind == testing::TFaultKind::FailFlush      ? faults.Flushes()
                      : c.Kind == testing::TFaultKind::FailTruncate ? faults.Truncates()
                                                                    : faults.Writes();
    ASSERT_GT(calls, 0);
    RestoreBytes(before);
    faults.Arm(c.Kind, calls);
    EXPECT_THROW(Change(files, c.Pages, ++fill, c.Forced), EKuraEngineError);
    faults.Clear();
    EXPECT_EQ(Bytes(), before) << "the files changed";
    EXPECT_FALSE(files.Journal.LeftBehind());
    // The change goes through once the disk works.
    Change(files, c.Pages, ++fill, c.Forced);
    EXPECT_EQ(Bytes(), Changed(before, c.Pages, fill));
    RestoreBytes(before);
  }
}

// A journal written over a longer one from an earlier change: the roll-back
// takes the body its own header gives, and a journal cut while written,
// whose header came with stale bytes behind it, is dropped.
TEST_F(JournalFileTest, AJournalOverAnEarlierOneRollsBackByItsOwnHeader) {
  const TPageList earlier{{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}};
  const TPageList later{{0, 2}, {1, 6}};
  TTableBytes after_earlier;
  std::size_t kept = 0;
  {
    TJournaledFiles files(*this, TTableJournal::kKeptJournalBytes);
    Change(files, earlier, 0xD1);
    after_earlier = Bytes();
    kept = JournalBytes().size();
  }
  struct TCase {
    const char* Name;
    int KillAt;  // 1 the journal, 2 and 3 in place, 4 the blank header
    bool LeftBehind;
  };
  const TCase cases[] = {
      {"killed at the journal's write", 1, false},
      {"killed after the first write in place", 3, true},
      {"killed at the blank header", 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The earlier change's journal lies blank beside the files.
    RestoreBytes(after_earlier);
    std::vector<std::uint8_t> stale(kept, 0x5A);
    std::fill_n(stale.begin(), 24, 0);
    WriteJournalFile(stale);
    const int result = RunWithFaultyFilesInChild("kept journal", [&](testing::TFileFaults& faults) {
      TJournaledFiles files(*this, TTableJournal::kKeptJournalBytes);
      faults.KillAtWrite(c.KillAt);
      Change(files, later, 0xD2);
      return 0;
    });
    ASSERT_EQ(result, -1) << "the child was not killed";
    EXPECT_EQ(JournalBytes().size(), kept) << "the journal was cut";
    TJournaledFiles files(*this, TTableJournal::kKeptJournalBytes);
    EXPECT_EQ(files.Journal.LeftBehind(), c.LeftBehind);
    if (c.LeftBehind) files.RollBack();
    EXPECT_EQ(Bytes(), after_earlier);
    EXPECT_FALSE(files.Journal.LeftBehind());
  }

  // A header whose body fails its check: cut while written, before anything
  // of it reached the files.
  RestoreBytes(after_earlier);
  std::vector<std::uint8_t> cut(kept, 0x5A);
  const char magic[] = "KURAJNL1";
  std::copy(magic, magic + 8, cut.begin());
  PutU64(cut.data() + 8, kept - 24);
  PutU32(cut.data() + 16, 0x12345678);
  WriteJournalFile(cut);
  TJournaledFiles files(*this, TTableJournal::kKeptJournalBytes);
  EXPECT_TRUE(files.Journal.LeftBehind());
  files.RollBack();
  EXPECT_EQ(Bytes(), after_earlier);
  EXPECT_FALSE(files.Journal.LeftBehind());
}

// Of the bytes a change writes, only those it alters are journaled and
// written in place; the files come out as the writes left them in order,
// and a failure at any write of the change leaves them as they were. Runs
// handed over as buffers are kept without a copy, and written past the old
// end side by side as one write, without a before-image.
TEST_F(JournalFileTest, OnlyTheBytesAChangeAltersAreJournaledAndWritten) {
  struct TStep {
    int File;  // -1: a spill
    std::int64_t Offset;
    std::vector<std::uint8_t> Bytes;
    bool Handed = false;  // through WriteBufferAt
  };
  const auto run_of = [](std::uint8_t fill) {
    return std::vector<std::uint8_t>(5 * kPage, fill);
  };
  constexpr std::int64_t kEnd = std::int64_t{kPages} * kPage;
  // Page `number` filled as given; as it is with one byte altered.
  const auto page = [](std::uint8_t fill) { return std::vector<std::uint8_t>(kPage, fill); };
  const auto one_byte = [&](std::uint8_t number) {
    std::vector<std::uint8_t> bytes = page(number);
    bytes[100] = 0xEE;
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    std::size_t MostJournal;  // the journal file's length after the change
  };
  const TCase cases[] = {
      {"a page written whole with one byte altered", {{0, 1 * kPage, one_byte(1)}}, 24 + 13 + 12 + 64},
      {"a page written as it is", {{1, 2 * kPage, page(2)}}, 24 + 13},
      {"a later write puts back part of what an earlier one altered",
       {{0, 3 * kPage, page(0x77)}, {0, 3 * kPage, std::vector<std::uint8_t>(kPage / 2, 3)}},
       24 + 13 + 12 + kPage / 2},
      {"a write past the end", {{2, kPages * kPage + 10, std::vector<std::uint8_t>(300, 0x99)}},
       24 + 13},
      {"a byte altered before a spill and put back after it",
       {{0, 4 * kPage, one_byte(4)}, {-1, 0, {}}, {0, 4 * kPage + 96, std::vector<std::uint8_t>(16, 4)},
        {1, 5 * kPage, page(0x55)}},
       24 + 3 * 13 + 2 * 12 + 64 + kPage},
      {"runs handed over side by side past the end, and a byte altered in place",
       {{0, kEnd, run_of(0x61), true}, {0, kEnd + 5 * kPage, run_of(0x62), true},
        {0, 1 * kPage, one_byte(1)}},
       24 + 13 + 12 + 64},
      {"runs handed over, spilled, and more after the spill",
       {{0, kEnd, run_of(0x61), true}, {0, kEnd + 5 * kPage, run_of(0x62), true},
        {-1, 0, {}}, {0, kEnd + 10 * kPage, run_of(0x63), true}, {0, 1 * kPage, one_byte(1)},
        {1, kEnd, run_of(0x64), true}},
       24 + 13 + 2 * 13 + 12 + 64},
      {"a run handed over and partly written again",
       {{0, kEnd, run_of(0x64), true}, {0, kEnd + kPage, std::vector<std::uint8_t>(kPage / 2, 0x65)}},
       24 + 13},
      {"a run handed over across the old end",
       {{0, kEnd - 2 * kPage, run_of(0x66), true}, {0, kEnd + 3 * kPage, run_of(0x67), true}},
       24 + 13 + 12 + 2 * kPage},
  };
  testing::TFileFaults faults;
  testing::TFaultyFileList list(faults);
  testing::TDefaultFileListScope use(list);
  const TTableBytes before = Bytes();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableBytes expected = before;
    for (const TStep& step : c.Steps) {
      if (step.File < 0) continue;
      std::vector<std::uint8_t>& bytes = expected[step.File];
      if (bytes.size() < step.Offset + step.Bytes.size()) bytes.resize(step.Offset + step.Bytes.size());
      std::copy(step.Bytes.begin(), step.Bytes.end(), bytes.begin() + step.Offset);
    }
    const auto run = [&](int fail_at) {
      RestoreBytes(before);
      for (int i = 0; i < 3; ++i) std::filesystem::resize_file(File(kNames[i]), before[i].size());
      std::filesystem::remove(JournalPath());
      TJournaledFiles files(*this, TTableJournal::kKeptJournalBytes);
      faults.Clear();
      if (fail_at > 0) faults.FailWrite(fail_at);
      bool failed = false;
      files.Journal.Begin();
      try {
        for (const TStep& step : c.Steps) {
          if (step.File < 0) {
            files.Journal.Spill(false);
          } else if (step.Handed) {
            std::vector<std::uint8_t> buffer = step.Bytes;
            files.Files[step.File].WriteBufferAt(step.Offset, buffer,
                                                 static_cast<std::int32_t>(step.Bytes.size()));
          } else {
            files.Files[step.File].WriteAt(step.Offset, step.Bytes.data(),
                                           static_cast<std::int32_t>(step.Bytes.size()));
          }
        }
        files.Journal.Finish(false);
      } catch (const EKuraEngineError&) {
        failed = true;
      }
      const int writes = faults.Writes();
      faults.Clear();
      if (fail_at == 0) {
        EXPECT_FALSE(failed);
        EXPECT_LE(JournalBytes().size(), c.MostJournal);
      }
      EXPECT_EQ(Bytes(), failed ? before : expected) << "failing write " << fail_at;
      EXPECT_FALSE(files.Journal.LeftBehind());
      return writes;
    };
    const int writes = run(0);
    for (int k = 1; k <= writes; ++k) run(k);
  }
}

}  // namespace
}  // namespace kura
