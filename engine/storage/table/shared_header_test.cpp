// The headers a program holds of a table that another program changes are
// always one commit's whole: a table opened while another program's commit
// is writing the index header, and two programs adding and deleting records
// side by side, leave the count of the header, the records walked in every
// index order and those an SQL statement selects in agreement.
//
// KURA_SHARING_SECONDS sets how long the two programs of the loop run side
// by side on each flush setting (2 seconds with the suite); KURA_SHARING_FORCED
// (0 or 1) runs only the setting without or with forced flushes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/testing/hooked_files.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "engine/storage/testing/other_program.h"

namespace kura {
namespace {

using testing::RunLedgerOps;
using testing::THookedFileList;
using testing::TLedgerOp;
using testing::TLedgerOpKind;
using testing::TOtherProgram;

// One byte each way between the test and the other program.
bool Signal(int to) {
  const char byte = 1;
  return write(to, &byte, 1) == 1;
}
bool AwaitSignal(int from) {
  char byte = 0;
  return read(from, &byte, 1) == 1;
}

// The records of the ledger as each reader finds them: the count its index
// header keeps, a walk along each index and in record order, and the SQL
// COUNT(*) and plain SELECT.
struct TRecordCounts {
  std::uint32_t Header = 0;
  std::vector<std::uint32_t> Walks;
  std::uint32_t SqlCount = 0;
  std::uint32_t SqlRows = 0;

  bool Agree(std::uint32_t expected) const {
    if (Header != expected || SqlCount != expected || SqlRows != expected) return false;
    for (const std::uint32_t walked : Walks) {
      if (walked != expected) return false;
    }
    return true;
  }
  std::string Text() const {
    std::string text = "header " + std::to_string(Header) + ", walks";
    for (const std::uint32_t walked : Walks) text += " " + std::to_string(walked);
    return text + ", SQL COUNT(*) " + std::to_string(SqlCount) + ", SQL rows " +
           std::to_string(SqlRows);
  }
};

std::uint32_t SqlCountRows(TDataDirectory& directory) {
  TQueryStatement statement(&directory);
  statement.Prepare("SELECT COUNT(*) FROM ledger");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  std::vector<std::uint8_t> record(result->GetRecordBufferSize());
  result->SetToBegin();
  if (result->GetNextRecord(record.data()) != 0) return 0;
  bool is_null = false;
  std::uint8_t value[8] = {};
  result->GetField(1, record.data(), is_null, value);
  return is_null ? 0 : GetU32(value);
}

std::uint32_t SqlSelectedRows(TDataDirectory& directory) {
  TQueryStatement statement(&directory);
  statement.Prepare("SELECT Code, Name FROM ledger");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  std::vector<std::uint8_t> record(result->GetRecordBufferSize());
  std::uint32_t rows = 0;
  result->SetToBegin();
  while (result->GetNextRecord(record.data()) == 0) ++rows;
  return rows;
}

TRecordCounts CountRecords(TDataDirectory& directory, TDataCursor& cursor) {
  TRecordCounts counts;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  constexpr std::uint8_t kOrders[] = {kPrimaryIndexSlot, 1, 2, kRecordOrderIndex};
  for (const std::uint8_t order : kOrders) {
    cursor.SwitchToIndex(order);
    cursor.SetToBegin();
    std::uint32_t walked = 0;
    while (cursor.GetNextRecord(record.data()) == 0) ++walked;
    counts.Walks.push_back(walked);
  }
  cursor.SwitchToIndex(kPrimaryIndexSlot);
  // As the table holds it after the walks' looks for changes.
  counts.Header = cursor.Table()->GetActiveRecordCount();
  counts.SqlCount = SqlCountRows(directory);
  counts.SqlRows = SqlSelectedRows(directory);
  return counts;
}

TLedgerOp Append(std::int32_t code, std::uint64_t t = 0) {
  return {TLedgerOpKind::Append, code,
          {"n" + std::to_string(code % 1000), static_cast<std::int32_t>(t % 997),
           std::string(t % 150, 'm')}};
}

class SharedHeaderTest : public testing::LedgerTableTest {
 protected:
  // A new ledger of `count` records, codes 1 to count.
  void MakeLedgerOf(std::int32_t count) {
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    std::vector<TLedgerOp> ops;
    for (std::int32_t code = 1; code <= count; ++code) ops.push_back(Append(code));
    Directory().StartTransaction();
    RunLedgerOps(*cursor, ops);
    Directory().Commit();
  }

  // The ledger's counts through a cursor of this program.
  TRecordCounts Counts() {
    auto cursor = OpenCursor("ledger");
    return CountRecords(Directory(), *cursor);
  }
};

// The record-ID index's root before and after the other program's commit.
struct TRoots {
  std::uint32_t Before = 0;
  std::uint32_t After = 0;
};

// The other program of the two-pause tests: it waits for a byte, then
// commits `ops`; after the first write of the index header (its update
// counter among the bytes) it tells the test and waits for another byte
// before it writes the rest. It hands back the record-ID index's roots.
int CommitPausingInTheIndexHeader(const std::string& folder, const std::vector<TLedgerOp>& ops,
                                  int in, int out) {
  if (!AwaitSignal(in)) return 4;
  THookedFileList files(".IDX");
  SetDefaultFileList(&files);
  TDataSession session(false);
  TDataDirectory* directory = session.OpenDataDirectory("other", folder);
  TDataCursor cursor(directory);
  cursor.SetTableName("ledger");
  cursor.Open();
  TRoots roots;
  roots.Before = cursor.Table()->GetIndexDescriptor(kRecordIdIndexSlot).RootPage;
  directory->StartTransaction();
  RunLedgerOps(cursor, ops);
  bool paused = false;
  files.Hooks.AfterWrite = [&](std::int64_t offset) {
    if (paused || offset != 0) return;
    paused = true;
    if (!Signal(out) || !AwaitSignal(in)) _exit(4);
  };
  try {
    directory->Commit();
  } catch (const EKuraEngineError& e) {
    std::cerr << "the other program's commit failed: " << e.what() << "\n";
    return 1;
  }
  files.Hooks = {};
  roots.After = cursor.Table()->GetIndexDescriptor(kRecordIdIndexSlot).RootPage;
  cursor.Close();
  if (write(out, &roots, sizeof roots) != sizeof roots) return 4;
  return paused ? 0 : 5;
}

// This program opens the table and its open reads the index header; just
// then another program commits one record and pauses after the first piece
// of its index header write (the update counter among it). This program's
// read goes on, its lock waits for the other commit to end, and it then
// commits a change of its own. The table holds both changes, every count
// agrees and the table verifies clean: once, an open kept the new counter
// with the old rest (the count of active records, the record-ID index's
// root), and its commit wrote that back: one record short of the count, or,
// when the other commit had moved the record-ID index's root, half the
// records missing from record-order reads and SQL after a delete.
TEST_F(SharedHeaderTest, AnOpenWhileAnotherProgramWritesTheIndexHeaderKeepsAWholeHeader) {
  const struct {
    const char* what;
    std::int32_t records;
    TLedgerOp own;
    bool moves_root;
  } cases[] = {
      {"an append on 3 records", 3, Append(2001), false},
      // The 454th record splits the record-ID index's root page.
      {"a delete after the record-ID index's root moved", 453, {TLedgerOpKind::Delete, 1, {}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (Directory().TableExists("ledger", false)) Directory().DeleteTable("ledger", false);
    MakeLedgerOf(c.records);
    const std::vector<TLedgerOp> theirs = {Append(1001)};
    TOtherProgram other([&](int in, int out) {
      return CommitPausingInTheIndexHeader(Folder(), theirs, in, out);
    });
    ASSERT_GT(other.Pid, 0);
    {
      THookedFileList files(".IDX");
      testing::TDefaultFileListScope use(files);
      bool paused = false;
      bool released = false;
      files.Hooks.BeforeRead = [&](std::int64_t offset, std::int32_t count) {
        if (paused || offset != 0 || count != static_cast<std::int32_t>(kIndexHeaderSize)) return;
        paused = true;
        // The other program commits up to the first piece of its header.
        EXPECT_TRUE(Signal(other.ToChild) && AwaitSignal(other.FromChild));
      };
      files.Hooks.LockRefused = [&] {
        if (!paused || released) return;
        // This program waits for the other one's regions: it may finish.
        released = true;
        EXPECT_TRUE(Signal(other.ToChild));
      };
      auto cursor = OpenCursor("ledger");
      Directory().StartTransaction();
      RunLedgerOps(*cursor, {c.own});
      Directory().Commit();
      cursor.reset();
      files.Hooks = {};
      EXPECT_TRUE(paused);
      if (!released) Signal(other.ToChild);
    }
    TRoots roots;
    EXPECT_EQ(read(other.FromChild, &roots, sizeof roots), static_cast<ssize_t>(sizeof roots));
    ASSERT_EQ(other.Wait(), 0) << "the other program's commit did not go as planned";
    if (c.moves_root) {
      EXPECT_NE(roots.Before, roots.After) << "the other commit kept the root";
    }
    // Theirs added one; ours added or deleted one.
    const auto expected =
        static_cast<std::uint32_t>(c.own.Kind == TLedgerOpKind::Append ? c.records + 2 : c.records);
    const TRecordCounts counts = Counts();
    EXPECT_TRUE(counts.Agree(expected)) << counts.Text() << ", expected " << expected;
    EXPECT_TRUE(VerifiesClean());
  }
}

// One program's share of the append-and-delete loop: transactions that add
// one to three records with codes of its own and, once it has more than 40,
// delete its oldest one or two, the table opened for each and closed after
// it; under the lock of every eighth transaction (nobody else changes the
// table) it counts the records every way first. Until `end`.
struct TLoopCounts {
  std::uint64_t Commits = 0;
  std::uint64_t Failed = 0;
  std::uint64_t Disagreed = 0;
  std::uint64_t Alive = 0;
};

TLoopCounts AppendAndDeleteUntil(const std::string& folder, bool forced, std::int32_t first_code,
                                 std::chrono::steady_clock::time_point end) {
  TLoopCounts counts;
  TDataSession session(false);
  session.SetForceBufferFlush(forced);
  TDataDirectory* directory = session.OpenDataDirectory("loop", folder);
  std::deque<std::int32_t> own;
  std::int32_t code = first_code;
  for (std::uint64_t t = 0; std::chrono::steady_clock::now() < end; ++t) {
    TDataCursor cursor(directory);
    cursor.SetTableName("ledger");
    cursor.Open();
    std::vector<TLedgerOp> ops;
    for (std::uint64_t i = 0; i <= t % 3; ++i) ops.push_back(Append(code++, t));
    std::size_t deleted = 0;
    for (; own.size() > 40 && deleted <= t % 2 && deleted < own.size(); ++deleted) {
      ops.push_back({TLedgerOpKind::Delete, own[deleted], {}});
    }
    try {
      directory->StartTransaction();
      // Every eighth: counting each time would leave the commits far
      // apart. A wrong count that a commit wrote stays wrong.
      const TRecordCounts before = t % 8 == 0 ? CountRecords(*directory, cursor) : TRecordCounts{};
      if (!before.Agree(before.Header)) {
        ++counts.Disagreed;
        std::cerr << "transaction " << t << " of the program from " << first_code
                  << " counted " << before.Text() << "\n";
      }
      RunLedgerOps(cursor, ops);
      directory->Commit();
      ++counts.Commits;
      own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(deleted));
      for (const TLedgerOp& op : ops) {
        if (op.Kind == TLedgerOpKind::Append) own.push_back(op.Code);
      }
    } catch (const EKuraEngineError& e) {
      std::cerr << "transaction " << t << " of the program from " << first_code
                << " failed: " << e.what() << "\n";
      ++counts.Failed;
      if (directory->InTransaction()) directory->Rollback();
    }
    cursor.Close();
  }
  counts.Alive = own.size();
  return counts;
}

// Two programs add and delete records side by side, each opening the table
// for every transaction, without and with forced flushes. No commit fails,
// every count agrees, and the table ends with each
// program's records and verifies clean.
TEST_F(SharedHeaderTest, TwoProgramsAddingAndDeletingAlwaysCountEveryRecord) {
  const auto seconds = static_cast<int>(testing::LedgerEnvNumber("KURA_SHARING_SECONDS", 2));
  const char* only = std::getenv("KURA_SHARING_FORCED");
  for (const bool forced : {false, true}) {
    if (only != nullptr && *only != '\0' && (*only == '1') != forced) continue;
    SCOPED_TRACE(forced ? "forced flushes" : "no forced flushes");
    if (Directory().TableExists("ledger", false)) Directory().DeleteTable("ledger", false);
    MakeLedger();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    constexpr std::int32_t kOtherCodes = 1000000;
    const auto [own, theirs, ok] = testing::RunInBothPrograms<TLoopCounts>(
        1, kOtherCodes, [&](std::int32_t first) { return AppendAndDeleteUntil(Folder(), forced, first, end); });
    ASSERT_TRUE(ok) << "the second program did not end well";
    std::cout << (forced ? "forced flushes" : "no forced flushes") << ": commits " << own.Commits
              << " + " << theirs.Commits << ", failed " << own.Failed << " + " << theirs.Failed
              << ", counts that disagreed " << own.Disagreed << " + " << theirs.Disagreed << "\n";
    EXPECT_GT(own.Commits, 0u);
    EXPECT_GT(theirs.Commits, 0u);
    EXPECT_EQ(own.Failed + theirs.Failed, 0u) << "commits failed";
    EXPECT_EQ(own.Disagreed + theirs.Disagreed, 0u) << "counts disagreed";
    const auto expected = static_cast<std::uint32_t>(own.Alive + theirs.Alive);
    const TRecordCounts counts = Counts();
    EXPECT_TRUE(counts.Agree(expected)) << counts.Text() << ", expected " << expected;
    EXPECT_TRUE(VerifiesClean());
  }
}

}  // namespace
}  // namespace kura
