// The journal and the caches of a table that several programs share: a
// program that only reads never removes the journal another one commits
// through nor stops its making, two programs commit side by side without a
// failure, and a reader's walk over an index survives a commit of another
// program that drops its cached pages part-way.
//
// KURA_SHARING_SECONDS sets how long the two programs of the commit tests
// run side by side (1 second with the suite for a writer beside a reader, 2
// for two writers).

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/testing/hooked_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "engine/storage/testing/other_program.h"
#include "engine/storage/testing/shared_table_fixture.h"
#include "platform/os/file_handle.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::LedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TLedger;
using testing::TLedgerOp;
using testing::TOtherProgram;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The engine's files, the program waiting for the other one to do
// something first when it makes its n-th journal file object after Arm (a
// commit that finds no journal makes one to create it, then one to open
// it).
class TJournalOpenPause : public TFileList {
 public:
  TJournalOpenPause(int in, int out) : in_(in), out_(out) {}
  void Arm(int n) { left_ = n; }

 protected:
  std::unique_ptr<TAbstractFile> NewFile(std::string_view name, TFileKind kind) override {
    if (left_ > 0 && EndsWith(name, ".JNL") && --left_ == 0) {
      char signal = 1;
      if (write(out_, &signal, 1) != 1 || read(in_, &signal, 1) != 1) _exit(4);
    }
    return TFileList::NewFile(name, kind);
  }

 private:
  int in_;
  int out_;
  int left_ = 0;
};

class JournalSharingTest : public testing::LedgerTableTest {
 protected:
  // The ledger after `count` transactions, committed here.
  void CommitFirst(std::uint64_t count) {
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    for (next_ = 1; next_ <= count; ++next_) CommitLedger(*cursor, next_, ledger_, next_code_);
  }
  // A cursor of another program (its own session) on the ledger.
  struct TOtherCursor {
    TDataSession Session{false};
    TDataDirectory* Directory = nullptr;
    std::unique_ptr<TDataCursor> Cursor;
    explicit TOtherCursor(const std::string& folder) {
      Directory = Session.OpenDataDirectory("other", folder);
      Cursor = std::make_unique<TDataCursor>(Directory);
      Cursor->SetTableName("ledger");
      Cursor->Open();
    }
  };

  // Another program's commit of `ops`, which signals and waits for a byte
  // at its `open`-th opening of a journal file; it ends with 1 when the
  // commit fails.
  std::function<int(int, int)> CommitPausingAtJournalOpen(const std::vector<TLedgerOp>& ops, int open) {
    return [this, &ops, open](int in, int out) {
      TJournalOpenPause files(in, out);
      SetDefaultFileList(&files);
      TOtherCursor other(Folder());
      other.Directory->StartTransaction();
      RunLedgerOps(*other.Cursor, ops);
      files.Arm(open);
      try {
        other.Directory->Commit();
      } catch (const EKuraEngineError& e) {
        std::cerr << "commit failed: " << e.what() << "\n";
        return 1;
      }
      return 0;
    };
  }

  TLedger ledger_;
  std::int32_t next_code_ = 1;
  std::uint64_t next_ = 1;
};

// A commit creates the journal, closes it and opens it again; in between a
// reader opens the table and finds the journal blank. Its open reads the
// headers under a read lock, which waits for the commit to end; then it
// closes the table again. The journal stays while the commit needs it, and
// the commit goes through.
TEST_F(JournalSharingTest, AReaderNeverRemovesTheJournalACommitMade) {
  CommitFirst(3);
  TLedger expected = ledger_;
  std::int32_t code = next_code_;
  const std::vector<TLedgerOp> ops = LedgerPlan(next_, expected, code);
  ApplyLedgerPlan(ops, expected);
  TOtherProgram writer(CommitPausingAtJournalOpen(ops, 2));
  ASSERT_GT(writer.Pid, 0);
  char signal = 0;
  const bool paused = read(writer.FromChild, &signal, 1) == 1;
  EXPECT_TRUE(paused) << "the commit made no journal";
  if (paused) {
    // The commit holds its writer regions: once the reader's open waits for
    // them, the commit goes on.
    testing::THookedFileList files(".IDX");
    testing::TDefaultFileListScope use(files);
    bool released = false;
    const auto release = [&] {
      if (!released) {
        EXPECT_EQ(write(writer.ToChild, &signal, 1), 1);
      }
      released = true;
    };
    files.Hooks.LockRefused = release;
    testing::TProgram reader(Folder());
    reader.Close(reader.Open("ledger"));
    release();
    files.Hooks = {};
  }
  EXPECT_EQ(writer.Wait(), 0) << "the commit failed";
  EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), expected);
  EXPECT_TRUE(VerifiesClean());
}

// A commit that finds no journal makes one; a reader that looks for a
// journal left behind may open the new file before the commit has settled
// its sharing. The commit goes through beside the reader's handle (it once
// failed with "Access denied" on the journal).
TEST_F(JournalSharingTest, ACommitMakesItsJournalBesideAReaderThatOpenedIt) {
  CommitFirst(3);
  ASSERT_EQ(FolderFiles(), (std::vector<std::string>{"ledger.BLB", "ledger.DAT", "ledger.IDX"}));
  TLedger expected = ledger_;
  std::int32_t code = next_code_;
  const std::vector<TLedgerOp> ops = LedgerPlan(next_, expected, code);
  ApplyLedgerPlan(ops, expected);
  TOtherProgram writer(CommitPausingAtJournalOpen(ops, 1));
  ASSERT_GT(writer.Pid, 0);
  char signal = 0;
  const bool paused = read(writer.FromChild, &signal, 1) == 1;
  EXPECT_TRUE(paused) << "the commit made no journal";
  if (paused) {
    // The new journal, open in this program as the reader's look opens it.
    std::ofstream(File("ledger.JNL")).close();
    TFileHandler reader;
    reader.FileName = File("ledger.JNL");
    reader.OpenFile();
    EXPECT_EQ(write(writer.ToChild, &signal, 1), 1);
    EXPECT_EQ(writer.Wait(), 0) << "the commit failed";
    reader.CloseFile();
  } else {
    writer.Wait();
  }
  EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), expected);
  EXPECT_TRUE(VerifiesClean());
}

// A commit that finds no journal makes one, and while it makes it the file
// refuses writers (not readers). A table opened just then, whose look for a
// journal left behind had found the old one, opens the new file for
// reading only and keeps it open. That table's next commit writes its
// journal all the same (it once failed with 9218 on the journal, 4 times in
// 472,122 commits of two programs).
TEST_F(JournalSharingTest, ACommitWritesTheJournalALookOpenedForReadingOnly) {
  CommitFirst(3);
  // A blank journal, as a commit empties it.
  std::ofstream(File("ledger.JNL"), std::ios::binary) << std::string(24, '\0');
  // The making's handle, as the look finds it: others may read, not write.
  const platform::FileHandle making =
      platform::OpenFile(File("ledger.JNL"), platform::kAccessRead, platform::kShareRead, false);
  ASSERT_NE(making, platform::kInvalidFileHandle);
  auto cursor = OpenCursor("ledger");
  platform::CloseFile(making);
  TLedger expected = ledger_;
  std::int32_t code = next_code_;
  const std::vector<TLedgerOp> ops = LedgerPlan(next_, expected, code);
  ApplyLedgerPlan(ops, expected);
  Directory().StartTransaction();
  RunLedgerOps(*cursor, ops);
  EXPECT_NO_THROW(Directory().Commit());
  if (Directory().InTransaction()) Directory().Rollback();
  EXPECT_EQ(ReadLedger(*cursor), expected);
  cursor.reset();
  EXPECT_TRUE(VerifiesClean());
}

// Two programs side by side: one commits small transactions, opening the
// table for each, the other opens the table, reads and closes it, over and
// over. No commit fails.
TEST_F(JournalSharingTest, CommitsBesideAReaderOpeningAndClosingTheTableNeverFail) {
  const auto seconds = static_cast<int>(testing::LedgerEnvNumber("KURA_SHARING_SECONDS", 1));
  CommitFirst(3);
  const TLedger start = ledger_;
  const std::int32_t start_code = next_code_;
  const std::uint64_t first = next_;
  TOtherProgram writer([&](int, int out) {
    TLedger ledger = start;
    std::int32_t code = start_code;
    TDataSession session(false);
    TDataDirectory* directory = session.OpenDataDirectory("writer", Folder());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t counts[2] = {0, 0};  // commits, failed ones
    for (std::uint64_t t = first; std::chrono::steady_clock::now() < end; ++t) {
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      const std::vector<TLedgerOp> ops = LedgerPlan(t, ledger, code);
      directory->StartTransaction();
      try {
        RunLedgerOps(cursor, ops);
        directory->Commit();
        ApplyLedgerPlan(ops, ledger);
        ++counts[0];
      } catch (const EKuraEngineError& e) {
        std::cerr << "transaction " << t << " failed: " << e.what() << "\n";
        ++counts[1];
        if (directory->InTransaction()) directory->Rollback();
        // The plan's codes are not used again.
      }
      cursor.Close();
    }
    return write(out, counts, sizeof counts) == sizeof counts ? 0 : 4;
  });
  ASSERT_GT(writer.Pid, 0);
  std::uint64_t counts[2] = {0, 0};
  std::uint64_t reads = 0;
  TDataSession session(false);
  TDataDirectory* directory = session.OpenDataDirectory("reader", Folder());
  for (;;) {
    TDataCursor cursor(directory);
    cursor.SetTableName("ledger");
    cursor.Open();
    cursor.SetToBegin();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.GetNextRecord(record.data());
    cursor.Close();
    ++reads;
    // The writer reports when it is done.
    pollfd done{writer.FromChild, POLLIN, 0};
    if (poll(&done, 1, 0) > 0) break;
  }
  EXPECT_EQ(read(writer.FromChild, counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  EXPECT_EQ(writer.Wait(), 0);
  std::cout << "commits " << counts[0] << ", failed " << counts[1] << ", reads " << reads << "\n";
  EXPECT_GT(counts[0], 0u);
  EXPECT_EQ(counts[1], 0u) << "commits failed";
  EXPECT_TRUE(VerifiesClean());
}

// One program's share of the two-writer test: transactions of one to three
// new records with codes of its own, the table opened for each and closed
// after it (which removes an emptied journal when no one else is in the
// table), until `end`. Counts the commits, the failed ones and the records
// the commits added.
struct TWriterCounts {
  std::uint64_t Commits = 0;
  std::uint64_t Failed = 0;
  std::uint64_t Added = 0;
};

TWriterCounts CommitNewRecordsUntil(const std::string& folder, bool forced, std::int32_t first_code,
                                    std::chrono::steady_clock::time_point end) {
  TWriterCounts counts;
  TDataSession session(false);
  session.SetForceBufferFlush(forced);
  TDataDirectory* directory = session.OpenDataDirectory("writer", folder);
  std::int32_t code = first_code;
  for (std::uint64_t t = 0; std::chrono::steady_clock::now() < end; ++t) {
    TDataCursor cursor(directory);
    cursor.SetTableName("ledger");
    cursor.Open();
    std::vector<TLedgerOp> ops;
    for (std::uint64_t i = 0; i <= t % 3; ++i) {
      ops.push_back({testing::TLedgerOpKind::Append, code++,
                     {"w" + std::to_string(first_code), static_cast<std::int32_t>(t % 997),
                      std::string(t % 150, 'm')}});
    }
    directory->StartTransaction();
    try {
      RunLedgerOps(cursor, ops);
      directory->Commit();
      ++counts.Commits;
      counts.Added += ops.size();
    } catch (const EKuraEngineError& e) {
      std::cerr << "transaction " << t << " of the writer from " << first_code
                << " failed: " << e.what() << "\n";
      ++counts.Failed;
      if (directory->InTransaction()) directory->Rollback();
    }
    cursor.Close();
  }
  return counts;
}

// Two programs commit to one table side by side, each opening the table for
// every transaction, with and without forced flushes. No commit fails (one
// program removing the emptied journal while the other opened it once made a
// commit fail with "Access denied"), and the table holds exactly what the
// commits added. KURA_SHARING_SECONDS sets how long each setting runs (2
// seconds with the suite).
TEST_F(JournalSharingTest, TwoProgramsCommittingToOneTableNeverFail) {
  const auto seconds = static_cast<int>(testing::LedgerEnvNumber("KURA_SHARING_SECONDS", 2));
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced flushes" : "no forced flushes");
    if (Directory().TableExists("ledger", false)) Directory().DeleteTable("ledger", false);
    MakeLedger();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    constexpr std::int32_t kOtherCodes = 1000000;
    const auto [own, theirs, ok] = testing::RunInBothPrograms<TWriterCounts>(
        1, kOtherCodes, [&](std::int32_t first) { return CommitNewRecordsUntil(Folder(), forced, first, end); });
    ASSERT_TRUE(ok) << "the second program did not end well";
    std::cout << "commits " << own.Commits << " + " << theirs.Commits << ", failed "
              << own.Failed << " + " << theirs.Failed << "\n";
    EXPECT_GT(own.Commits, 0u);
    EXPECT_GT(theirs.Commits, 0u);
    EXPECT_EQ(own.Failed + theirs.Failed, 0u) << "commits failed";
    std::uint64_t own_rows = 0;
    std::uint64_t their_rows = 0;
    for (const auto& [code, row] : ReadLedger(*OpenCursor("ledger"))) {
      ++(code >= kOtherCodes ? their_rows : own_rows);
    }
    EXPECT_EQ(own_rows, own.Added);
    EXPECT_EQ(their_rows, theirs.Added);
    EXPECT_TRUE(VerifiesClean());
  }
}

// Readers of another program walk each of the three indexes page by page
// while this program commits between their steps: the commit makes the
// reader drop its cached pages in the middle of a step.
TEST_F(JournalSharingTest, AReaderWalkingTheIndexesWhileAnotherProgramCommitsGoesOn) {
  CommitFirst(4);
  {
    // Enough records for many leaf pages in each index.
    auto cursor = OpenCursor("ledger");
    Directory().StartTransaction();
    std::vector<TLedgerOp> ops;
    for (int i = 0; i < 1500; ++i) {
      ops.push_back({testing::TLedgerOpKind::Append, next_code_++,
                     {"name " + std::to_string(i * 7919 % 1500), i * 31 % 977, {}}});
    }
    RunLedgerOps(*cursor, ops);
    Directory().Commit();
    ApplyLedgerPlan(ops, ledger_);
  }
  const int result = [&] {
    TOtherProgram reader([&](int in, int out) {
      TOtherCursor other(Folder());
      TDataCursor& cursor = *other.Cursor;
      std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
      for (std::uint16_t slot = 0; slot <= 2; ++slot) {
        cursor.ClearPosition();
        cursor.SetActiveIndexNumber(slot);
        cursor.ResetRange();
        cursor.SetToBegin();
        std::uint32_t seen = 0;
        for (;;) {
          // Every 40 records the other program commits.
          if (seen % 40 == 0) {
            char signal = 1;
            if (write(out, &signal, 1) != 1 || read(in, &signal, 1) != 1) return 4;
          }
          const std::uint16_t code = cursor.GetNextRecord(record.data());
          if (code == KURA_EOF) break;
          if (code != 0) return 5;
          ++seen;
        }
        if (seen < 1500) return 6;
      }
      return 0;
    });
    // Opened after the fork: the child keeps no part of this program's
    // open files.
    auto writer = OpenCursor("ledger");
    char signal = 0;
    std::uint64_t t = next_;
    while (read(reader.FromChild, &signal, 1) == 1) {
      CommitLedger(*writer, t++, ledger_, next_code_);
      if (write(reader.ToChild, &signal, 1) != 1) break;
    }
    return reader.Wait();
  }();
  EXPECT_EQ(result, 0) << "the reader did not get through";
}

}  // namespace
}  // namespace kura
