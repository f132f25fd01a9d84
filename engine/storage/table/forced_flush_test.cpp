// Forced flushes, asked by the session or by the table's database alone:
// a commit pushes its journal, its folder entry and the table's files to the
// disk in an order that a power cut at any point leaves the table as before
// the commit or with all of it, and a flush that fails fails the commit.
// The flushes go through the file list, so that the fault tests count and
// fail them whatever the build inlines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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

using testing::TFileCall;
using testing::TLedger;

const char* const kExtensions[] = {".DAT", ".IDX", ".BLB", ".JNL"};

// The table file a recorded call names, by its extension.
std::string ExtensionOf(const std::string& name) {
  std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return tail;
}

// The bytes of the table's files by extension; a missing file has none.
using TDisk = std::map<std::string, std::optional<std::string>>;

class ForcedFlushTest : public testing::LedgerTableTest {
 protected:
  void SetUp() override {
    LedgerTableTest::SetUp();
    MakeLedger();
    auto cursor = OpenCursor("ledger");
    for (std::uint64_t t = 1; t <= 3; ++t) CommitLedger(*cursor, t, ledger_, next_code_);
  }

  TDisk ReadDisk() const {
    TDisk disk;
    for (const char* extension : kExtensions) {
      const std::string path = TablePath(extension);
      if (!std::filesystem::exists(path)) {
        disk[extension] = std::nullopt;
        continue;
      }
      std::ifstream in(path, std::ios::binary);
      disk[extension] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return disk;
  }

  void WriteDisk(const TDisk& disk) const {
    for (const auto& [extension, bytes] : disk) {
      const std::string path = TablePath(extension.c_str());
      if (!bytes) {
        std::filesystem::remove(path);
        continue;
      }
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    }
  }

  // Commits transaction t on a fresh cursor (the table's files, the journal
  // among them, as the last close left them) with the database's forced
  // flushes; the ledger it leaves.
  TLedger CommitWithForcedFlushes(std::uint64_t t, bool database, bool session) {
    Directory().SetForceBufferFlush(database);
    Session().SetForceBufferFlush(session);
    TLedger after = ledger_;
    std::int32_t code = next_code_;
    {
      auto cursor = OpenCursor("ledger");
      const std::vector<testing::TLedgerOp> ops = testing::LedgerPlan(t, after, code);
      testing::ApplyLedgerPlan(ops, after);
      Directory().StartTransaction();
      testing::RunLedgerOps(*cursor, ops);
      armed_();
      try {
        Directory().Commit();
      } catch (...) {
        Directory().SetForceBufferFlush(false);
        Session().SetForceBufferFlush(false);
        throw;
      }
      faults_.RecordCalls(false);
    }
    Directory().SetForceBufferFlush(false);
    Session().SetForceBufferFlush(false);
    return after;
  }

  // The table opened on `disk` holds the ledger before the commit or after
  // it, and verifies clean.
  void ExpectWholeOrAbsent(const TDisk& disk, const TLedger& after, bool whole) {
    WriteDisk(disk);
    std::unique_ptr<TDataCursor> cursor;
    ASSERT_NO_THROW(cursor = OpenCursor("ledger"));
    const TLedger found = testing::ReadLedger(*cursor);
    cursor.reset();
    EXPECT_TRUE(found == ledger_ || found == after)
        << "the table holds neither the state before the commit nor after it";
    if (whole) {
      EXPECT_EQ(found, after);
    }
    EXPECT_TRUE(VerifiesClean());
  }

  // Replays `calls` (a commit from `before` to `after`) cut after each one,
  // the disk holding: every write made (as after a killed program); what
  // each file's last flush covered; or, for a file, that and one of the
  // writes made since its last flush (a journal's header without its body,
  // a table file's page without the rest), the other files holding what
  // their flushes covered or every write made.
  void ExpectEveryPowerCutLeavesItWholeOrAbsent(const TDisk& before, const TLedger& after,
                                                const std::vector<TFileCall>& calls) {
    for (std::size_t cut = 0; cut <= calls.size(); ++cut) {
      SCOPED_TRACE("after call " + std::to_string(cut));
      // Each file's bytes as written, and as its last flush left them, and
      // the calls made on each since its last flush.
      TDisk written = before;
      TDisk durable = before;
      std::map<std::string, std::vector<std::size_t>> pending;
      bool folder_flushed = false;
      for (std::size_t i = 0; i < cut; ++i) {
        const TFileCall& call = calls[i];
        if (call.Kind == TFileCall::TKind::FolderFlush) {
          folder_flushed = true;
          for (const char* extension : kExtensions) {
            if (!durable[extension] && written[extension]) durable[extension] = std::string();
          }
          continue;
        }
        const std::string extension = ExtensionOf(call.Name);
        std::optional<std::string>& bytes = written[extension];
        if (!bytes) bytes = std::string();
        if (call.Kind == TFileCall::TKind::Write || call.Kind == TFileCall::TKind::Size) {
          Replay(call, *bytes);
          pending[extension].push_back(i);
        } else if (before.at(extension) || folder_flushed) {
          // A new file's bytes count only once its folder entry is there.
          durable[extension] = bytes;
          pending[extension].clear();
        }
      }
      {
        SCOPED_TRACE("written bytes");
        ExpectWholeOrAbsent(written, after, cut == calls.size());
      }
      {
        SCOPED_TRACE("flushed bytes");
        ExpectWholeOrAbsent(durable, after, cut == calls.size());
      }
      for (const auto& [extension, indexes] : pending) {
        if (!durable.at(extension)) continue;
        for (const std::size_t i : indexes) {
          SCOPED_TRACE("flushed bytes and call " + std::to_string(i) + " on " + extension);
          TDisk disk = durable;
          Replay(calls[i], *disk[extension]);
          ExpectWholeOrAbsent(disk, after, false);
          // The other files' writes taken first, all of them.
          TDisk others = written;
          others[extension] = disk[extension];
          ExpectWholeOrAbsent(others, after, false);
        }
      }
    }
  }

  // A recorded write or change of size made on `bytes`.
  static void Replay(const TFileCall& call, std::string& bytes) {
    if (call.Kind == TFileCall::TKind::Size) {
      bytes.resize(static_cast<std::size_t>(call.Offset));
      return;
    }
    const auto end = static_cast<std::size_t>(call.Offset) + call.Bytes.size();
    if (bytes.size() < end) bytes.resize(end);
    bytes.replace(static_cast<std::size_t>(call.Offset), call.Bytes.size(), call.Bytes);
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList list_{faults_};
  testing::TDefaultFileListScope use_{list_};
  // Called just before the commit, to arm a fault or start counting.
  std::function<void()> armed_ = [this] { faults_.Clear(); };
  TLedger ledger_;
  std::int32_t next_code_ = 1;
};

TEST_F(ForcedFlushTest, TheDatabaseOrTheSessionForcesTheFlushesOfACommit) {
  struct TCase {
    const char* Name;
    bool Database;
    bool Session;
    bool Forced;
  };
  const TCase cases[] = {
      {"the database asks", true, false, true},
      {"the session asks", false, true, true},
      {"neither asks", false, false, false},
  };
  std::uint64_t t = 10;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The blank journal a forced case's close kept goes: the commit makes it.
    std::filesystem::remove(TablePath(".JNL"));
    int flushes = 0;
    int folder_flushes = 0;
    armed_ = [&] { faults_.Clear(); };
    Directory().SetForceBufferFlush(c.Database);
    Session().SetForceBufferFlush(c.Session);
    {
      auto cursor = OpenCursor("ledger");
      faults_.Clear();
      CommitLedger(*cursor, t++, ledger_, next_code_);
      flushes = faults_.Flushes();
      folder_flushes = faults_.FolderFlushes();
    }
    Directory().SetForceBufferFlush(false);
    Session().SetForceBufferFlush(false);
    if (c.Forced) {
      // The journal before the files are written, the files before it is
      // emptied, and the journal emptied.
      EXPECT_GE(flushes, 3);
      EXPECT_EQ(folder_flushes, 1);
    } else {
      EXPECT_EQ(flushes, 0);
      EXPECT_EQ(folder_flushes, 0);
    }
  }
  EXPECT_EQ(testing::ReadLedger(*OpenCursor("ledger")), ledger_);
}

// Each flush of a commit is a wait for the disk, and each one the protocol
// has is needed against a power cut: the journal, its body and header in
// one, before any byte is written in place, every table file the commit
// wrote (and only those) before the journal is emptied, and the emptied
// journal before the commit returns. The folder is forced only for a
// journal just made; a commit that writes nothing forces nothing.
TEST_F(ForcedFlushTest, ACommitForcesOnlyWhatThePowerCutProtocolNeedsInItsOrder) {
  enum class TChange { Plan, AppendWithoutMemo, Nothing };
  struct TCase {
    const char* Name;
    bool JournalKept;  // an earlier forced commit's close left it, blank
    TChange Change;
  };
  const TCase cases[] = {
      {"the commit makes the journal", false, TChange::Plan},
      {"the commit reuses the journal a close kept", true, TChange::Plan},
      {"the BLOB file is not written", true, TChange::AppendWithoutMemo},
      {"the transaction changes nothing", true, TChange::Nothing},
  };
  std::uint64_t t = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.JournalKept) {
      ledger_ = CommitWithForcedFlushes(t++, true, false);
      if (!ledger_.empty()) next_code_ = std::max(next_code_, ledger_.rbegin()->first + 1);
      ASSERT_TRUE(ReadDisk().at(".JNL"));
    } else {
      std::filesystem::remove(TablePath(".JNL"));
    }
    std::vector<TFileCall> calls;
    Directory().SetForceBufferFlush(true);
    {
      auto cursor = OpenCursor("ledger");
      std::vector<testing::TLedgerOp> ops;
      if (c.Change == TChange::Plan) ops = testing::LedgerPlan(t++, ledger_, next_code_);
      if (c.Change == TChange::AppendWithoutMemo) {
        ops.push_back({testing::TLedgerOpKind::Append, next_code_++, {"plain", 5, ""}});
      }
      faults_.Clear();
      faults_.RecordCalls(true);
      Directory().StartTransaction();
      testing::RunLedgerOps(*cursor, ops);
      Directory().Commit();
      calls = faults_.RecordedCalls();
      faults_.RecordCalls(false);
      testing::ApplyLedgerPlan(ops, ledger_);
    }
    Directory().SetForceBufferFlush(false);
    // The table files the commit wrote, in the order the flushes take them.
    std::vector<std::string> written;
    int folder_flushes = 0;
    std::vector<std::string> flushes;
    for (const TFileCall& call : calls) {
      const std::string extension = ExtensionOf(call.Name);
      if (call.Kind == TFileCall::TKind::FolderFlush) {
        ++folder_flushes;
        EXPECT_TRUE(flushes.empty()) << "the folder is forced after the journal";
      } else if (call.Kind == TFileCall::TKind::Flush) {
        flushes.push_back(extension);
      } else if (extension != ".JNL" &&
                 std::find(written.begin(), written.end(), extension) == written.end()) {
        written.push_back(extension);
      }
    }
    std::vector<std::string> expected;
    if (c.Change != TChange::Nothing) {
      expected = {".JNL"};
      for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
        if (std::find(written.begin(), written.end(), extension) != written.end()) {
          expected.push_back(extension);
        }
      }
      expected.push_back(".JNL");
    } else {
      EXPECT_TRUE(written.empty());
    }
    if (c.Change == TChange::AppendWithoutMemo) {
      EXPECT_EQ(std::count(written.begin(), written.end(), ".BLB"), 0);
    }
    EXPECT_EQ(flushes, expected);
    EXPECT_EQ(folder_flushes, c.Change != TChange::Nothing && !c.JournalKept ? 1 : 0);
  }
  EXPECT_EQ(testing::ReadLedger(*OpenCursor("ledger")), ledger_);
  EXPECT_TRUE(VerifiesClean());
}

// Each flush of the commit in turn fails, and the folder's flush: the
// commit fails and the table is as before it, or it went through whole.
TEST_F(ForcedFlushTest, AFailedFlushOfACommitLeavesTheTableAsBeforeIt) {
  const TDisk before = ReadDisk();
  CommitWithForcedFlushes(20, true, false);
  const int flushes = faults_.Flushes();
  ASSERT_GT(flushes, 0);
  struct TFault {
    testing::TFaultKind Kind;
    int At;
  };
  std::vector<TFault> faults = {{testing::TFaultKind::FailFolderFlush, 1}};
  for (int k = 1; k <= flushes; ++k) faults.push_back({testing::TFaultKind::FailFlush, k});
  for (const TFault& fault : faults) {
    SCOPED_TRACE(std::string(fault.Kind == testing::TFaultKind::FailFlush ? "file" : "folder") +
                 " flush " + std::to_string(fault.At));
    WriteDisk(before);
    armed_ = [&] { faults_.Arm(fault.Kind, fault.At); };
    bool failed = false;
    try {
      CommitWithForcedFlushes(20, true, false);
    } catch (const EKuraEngineError&) {
      failed = true;
    }
    EXPECT_TRUE(faults_.Fired());
    faults_.Clear();
    EXPECT_TRUE(failed) << "a failed flush went unreported";
    EXPECT_EQ(testing::ReadLedger(*OpenCursor("ledger")), ledger_);
    EXPECT_TRUE(VerifiesClean());
  }
  armed_ = [this] { faults_.Clear(); };
}

// The power goes after any call of the commit: the disk holds what each
// file's last flush covered (a file made since, only once its folder was
// flushed), that and any one write made since, or, as after a killed
// program, every write made. The next open finds the table as before the
// commit or with all of it.
TEST_F(ForcedFlushTest, APowerCutAnywhereInACommitLeavesItWholeOrAbsent) {
  struct TCase {
    const char* Name;
    bool JournalKept;  // an earlier forced commit's close left it, blank
  };
  const TCase cases[] = {
      {"the commit makes the journal", false},
      {"the commit reuses the journal a close kept", true},
  };
  const TDisk start = ReadDisk();
  const TLedger start_ledger = ledger_;
  const std::int32_t start_code = next_code_;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteDisk(start);
    ledger_ = start_ledger;
    next_code_ = start_code;
    if (c.JournalKept) {
      ledger_ = CommitWithForcedFlushes(29, true, false);
      if (!ledger_.empty()) next_code_ = std::max(next_code_, ledger_.rbegin()->first + 1);
      // Blank, with the earlier change's before-images behind its header.
      ASSERT_TRUE(ReadDisk().at(".JNL"));
    }
    const TDisk before = ReadDisk();
    armed_ = [this] {
      faults_.Clear();
      faults_.RecordCalls(true);
    };
    const TLedger after = CommitWithForcedFlushes(30, true, false);
    const std::vector<TFileCall> calls = faults_.RecordedCalls();
    armed_ = [this] { faults_.Clear(); };
    ASSERT_FALSE(calls.empty());
    ExpectEveryPowerCutLeavesItWholeOrAbsent(before, after, calls);
  }
}

// A change larger than its caches (a table open exclusively, written at its
// close) writes part of it in place before its end. The journal's first
// part goes to the disk in one flush with its header, before that part is
// written in place; each later part's body before the header that takes it
// in, since parts are in place already. The power goes after any call from
// the open on: the table is as before the change or with all of it.
TEST_F(ForcedFlushTest, APowerCutAnywhereInAChangeWrittenInPartsLeavesItWholeOrAbsent) {
  // Four records, two index pages a slot, four BLOB blocks.
  Session().SetBufferLimits(512, 4, 16384, 256, 4);
  const TDisk before = ReadDisk();
  TLedger after = ledger_;
  std::int32_t code = next_code_;
  std::vector<testing::TLedgerOp> ops;
  for (std::uint64_t t = 100; t < 103; ++t) {
    const std::vector<testing::TLedgerOp> more = testing::LedgerPlan(t, after, code);
    testing::ApplyLedgerPlan(more, after);
    ops.insert(ops.end(), more.begin(), more.end());
  }
  Directory().SetForceBufferFlush(true);
  {
    auto cursor = OpenCursor("ledger", true);
    faults_.Clear();
    faults_.RecordCalls(true);
    testing::RunLedgerOps(*cursor, ops);
    cursor->Close();
    faults_.RecordCalls(false);
  }
  Directory().SetForceBufferFlush(false);
  const std::vector<TFileCall> calls = faults_.RecordedCalls();
  // Each part's header (a write at 0 after its body): its format, and
  // whether the journal was flushed between its body and it.
  int journal_flushes = 0;
  int parts = 0;
  bool flushed_since_write = false;
  bool body_written = false;
  for (const TFileCall& call : calls) {
    if (ExtensionOf(call.Name) != ".JNL") continue;
    if (call.Kind == TFileCall::TKind::Flush) {
      ++journal_flushes;
      flushed_since_write = true;
    } else if (call.Kind == TFileCall::TKind::Write) {
      const bool header = call.Offset == 0;
      if (header && body_written) {
        ++parts;
        EXPECT_EQ(call.Bytes.substr(0, 8), parts == 1 ? "KURAJNL3" : "KURAJNL2") << "part " << parts;
        EXPECT_EQ(flushed_since_write, parts > 1) << "part " << parts;
      }
      body_written = !header;
      flushed_since_write = false;
    }
  }
  ASSERT_GE(parts, 2) << "the caches held the whole change";
  // One for the first part, two for each later one, and the emptied header.
  EXPECT_EQ(journal_flushes, 1 + 2 * (parts - 1) + 1);
  ExpectEveryPowerCutLeavesItWholeOrAbsent(before, after, calls);
}

}  // namespace
}  // namespace kura
