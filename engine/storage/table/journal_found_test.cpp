// What the next program does with a journal left beside the table that it
// cannot trust: one damaged after its change began to be written in place,
// one made for other files (a backup restored beside a crash's journal,
// an older journal of the table, another table's), a forged one and one of
// the earlier format. None is rolled back nor dropped: each is kept aside
// as "<table>.JNL.BAD", the files stay as they are, the open that finds it
// says so, and verify and repair tell of it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "engine/storage/testing/raw_file.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::LedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TLedger;
using testing::TLedgerOp;

using TBytes = std::vector<std::uint8_t>;

class JournalFoundTest : public testing::LedgerTableTest {
 protected:
  std::string Path(const std::string& table, const char* extension) const {
    return Folder() + "/" + table + extension;
  }
  TBytes ReadFile(const std::string& path) const { return testing::ReadRawFile(path); }
  void WriteFile(const std::string& path, const TBytes& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::array<TBytes, 3> Files(const std::string& table) const {
    return {ReadFile(Path(table, ".DAT")), ReadFile(Path(table, ".IDX")),
            ReadFile(Path(table, ".BLB"))};
  }
  void PutFiles(const std::string& table, const std::array<TBytes, 3>& files) const {
    WriteFile(Path(table, ".DAT"), files[0]);
    WriteFile(Path(table, ".IDX"), files[1]);
    WriteFile(Path(table, ".BLB"), files[2]);
  }

  // Transactions first..last committed on `table`, whose content `ledger`
  // follows.
  void Commit(const std::string& table, std::uint64_t first, std::uint64_t last, TLedger& ledger,
              std::int32_t& next_code) {
    auto cursor = OpenCursor(table);
    for (std::uint64_t t = first; t <= last; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }

  // A program commits transaction t on `table` (with forced flushes when
  // `forced`) and is killed before the commit's last write, which blanks
  // the journal: every change is written in place and the journal is left
  // in use. The journal's bytes.
  TBytes KillBeforeTheJournalIsBlanked(const std::string& table, std::uint64_t t,
                                       const TLedger& ledger, std::int32_t next_code,
                                       bool forced = false) {
    const std::array<TBytes, 3> before = Files(table);
    std::int32_t code = next_code;
    const std::vector<TLedgerOp> ops = LedgerPlan(t, ledger, code);
    int writes = 0;
    {
      auto cursor = OpenCursor(table);
      Directory().SetForceBufferFlush(forced);
      Directory().StartTransaction();
      RunLedgerOps(*cursor, ops);
      faults_.Clear();
      Directory().Commit();
      writes = faults_.Writes();
      Directory().SetForceBufferFlush(false);
    }
    PutFiles(table, before);
    const int result = platform::testing::RunInChildProcess([&] {
      testing::TFileFaults faults;
      testing::TFaultyFileList own(faults);
      SetDefaultFileList(&own);
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("kill", Folder());
      directory->SetForceBufferFlush(forced);
      TDataCursor cursor(directory);
      cursor.SetTableName(table);
      cursor.Open();
      directory->StartTransaction();
      RunLedgerOps(cursor, ops);
      faults.KillAtWrite(writes);
      directory->Commit();
      return 0;
    });
    EXPECT_EQ(result, -1) << "the child was not killed";
    return ReadFile(Path(table, ".JNL"));
  }

  // The open of "ledger" fails with `code`, naming the journal kept aside,
  // whose bytes are `journal`, and saying `why`; the files are as they
  // were; the next open goes through.
  void ExpectKeptAside(std::uint16_t code, const TBytes& journal, const std::string& why) {
    const std::array<TBytes, 3> files = Files("ledger");
    bool raised = false;
    try {
      OpenCursor("ledger");
    } catch (const EKuraEngineError& e) {
      raised = true;
      EXPECT_EQ(e.ErrorCode, code) << e.what();
      EXPECT_TRUE(e.Table.ends_with("/ledger.JNL.BAD")) << e.Table;
      EXPECT_NE(e.Message.find(why), std::string::npos) << e.Message;
    }
    EXPECT_TRUE(raised) << "the open did not tell of the journal";
    EXPECT_EQ(ReadFile(Path("ledger", ".JNL.BAD")), journal);
    const TBytes left = ReadFile(Path("ledger", ".JNL"));
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](std::uint8_t b) { return b == 0; }))
        << "a journal in use stayed";
    EXPECT_TRUE(Files("ledger") == files) << "the files changed";
    EXPECT_NO_THROW(OpenCursor("ledger"));
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList list_{faults_};
  testing::TDefaultFileListScope use_{list_};
};

// A journal whose change was written in place, then damaged: kept aside,
// and the open, verify and repair say the table may be half-written; the
// repair marks it seen, after which the table verifies clean.
TEST_F(JournalFoundTest, ADamagedJournalIsKeptAsideAndTheTableReportedAsMaybeHalfWritten) {
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
  };
  const TCase cases[] = {
      {"a byte of its body changed", [](TBytes& journal) { journal[40] ^= 0x40; }},
      {"cut short", [](TBytes& journal) { journal.resize(journal.size() - 10); }},
      {"its magic damaged", [](TBytes& journal) { journal[2] ^= 0x01; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::filesystem::exists(Path("ledger", ".DAT"))) Directory().DeleteTable("ledger", false);
    for (const char* stale : {".JNL.BAD", ".JNL.BAD.1"}) std::filesystem::remove(Path("ledger", stale));
    MakeLedger();
    TLedger ledger;
    std::int32_t next_code = 1;
    Commit("ledger", 1, 3, ledger, next_code);
    TBytes journal = KillBeforeTheJournalIsBlanked("ledger", 4, ledger, next_code);
    ASSERT_GT(journal.size(), 60u);
    c.Damage(journal);
    WriteFile(Path("ledger", ".JNL"), journal);
    ExpectKeptAside(KURA_HEADERCORRUPT, journal, "half-written");

    std::vector<std::string> findings;
    EXPECT_FALSE(VerifiesClean(&findings));
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const std::string& line) {
      return line.find("/ledger.JNL.BAD ") != std::string::npos &&
             line.find("half-written") != std::string::npos;
    })) << "verify did not tell of the journal";
    RepairLedger();
    EXPECT_TRUE(std::filesystem::exists(Path("ledger", ".JNL.BAD.1")));
    EXPECT_FALSE(std::filesystem::exists(Path("ledger", ".JNL.BAD")));
    EXPECT_TRUE(VerifiesClean());
  }
}

// The journal file's bytes for `body` with a valid check: `magic` and the
// stamp given.
TBytes JournalOf(const char* magic, const TBytes& body, std::uint32_t stamp) {
  TBytes journal(24 + body.size());
  std::copy(magic, magic + 8, journal.begin());
  PutU64(journal.data() + 8, body.size());
  PutU32(journal.data() + 16,
         static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  PutU32(journal.data() + 20, stamp);
  std::copy(body.begin(), body.end(), journal.begin() + 24);
  return journal;
}

// A journal made for other files than the table's, or naming none: kept
// aside without being rolled back, and the table reads as it was.
TEST_F(JournalFoundTest, AJournalMadeForOtherFilesIsKeptAsideAndTheFilesLeftAlone) {
  struct TCase {
    const char* Name;
    std::uint16_t Code;
    const char* Why;
    // Leaves "ledger" holding `ledger`, and gives a journal to put beside it.
    std::function<TBytes(TLedger& ledger)> Make;
  };
  const auto fresh = [&](TLedger& ledger, std::int32_t& next_code, std::uint64_t commits) {
    MakeLedger();
    ledger.clear();
    next_code = 1;
    Commit("ledger", 1, commits, ledger, next_code);
  };
  // Data file of 0 bytes, nothing to put back.
  TBytes cut_to_nothing(13, 0);
  const TCase cases[] = {
      {"a backup restored beside a crash's journal", KURA_HEADERCORRUPT, "other files",
       [&](TLedger& ledger) {
         std::int32_t next_code = 0;
         fresh(ledger, next_code, 3);
         const std::array<TBytes, 3> backup = Files("ledger");
         const TLedger backed_up = ledger;
         Commit("ledger", 4, 6, ledger, next_code);
         TBytes journal = KillBeforeTheJournalIsBlanked("ledger", 7, ledger, next_code);
         PutFiles("ledger", backup);
         ledger = backed_up;
         return journal;
       }},
      {"an older journal of the table", KURA_HEADERCORRUPT, "other files",
       [&](TLedger& ledger) {
         std::int32_t next_code = 0;
         fresh(ledger, next_code, 3);
         const TBytes journal = KillBeforeTheJournalIsBlanked("ledger", 4, ledger, next_code);
         // The next open rolls it back; more commits follow.
         Commit("ledger", 4, 7, ledger, next_code);
         return journal;
       }},
      {"another table's journal", KURA_HEADERCORRUPT, "other files",
       [&](TLedger& ledger) {
         std::int32_t next_code = 0;
         fresh(ledger, next_code, 2);
         PutFiles("other", Files("ledger"));
         TLedger other = ledger;
         std::int32_t other_code = next_code;
         Commit("other", 50, 56, other, other_code);
         Commit("ledger", 3, 4, ledger, next_code);
         return KillBeforeTheJournalIsBlanked("other", 57, other, other_code);
       }},
      {"a forged journal that cuts the data file to nothing", KURA_HEADERCORRUPT, "half-written",
       [&](TLedger& ledger) {
         std::int32_t next_code = 0;
         fresh(ledger, next_code, 3);
         return JournalOf("KURAJNL2", cut_to_nothing, 0);
       }},
      {"a journal of the earlier format", KURA_OLDVERSION, "earlier format",
       [&](TLedger& ledger) {
         std::int32_t next_code = 0;
         fresh(ledger, next_code, 3);
         return JournalOf("KURAJNL1", cut_to_nothing, 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* table : {"ledger", "other"}) {
      if (std::filesystem::exists(Path(table, ".DAT"))) Directory().DeleteTable(table, false);
    }
    std::filesystem::remove(Path("ledger", ".JNL.BAD"));
    TLedger ledger;
    const TBytes journal = c.Make(ledger);
    WriteFile(Path("ledger", ".JNL"), journal);
    ExpectKeptAside(c.Code, journal, c.Why);
    EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), ledger);
  }
}

// A journal left in use by a forced commit: its header went to the disk
// together with its body, before any byte of the change was written in
// place. Whole, it rolls back like the journal of a commit without forced
// flushes, whose body went before its header. Not whole, the power went
// before the journal reached the disk, so that the table was not yet
// touched: it is dropped, without a word, and the table is as before the
// commit.
TEST_F(JournalFoundTest, AJournalForcedWithItsBodyRollsBackWholeAndIsDroppedTorn) {
  struct TCase {
    const char* Name;
    bool Forced;
    // Whole: the change is in place; else the files are put back as before
    // it (nothing of it was written in place) and the journal damaged.
    std::function<void(TBytes&)> Damage;
  };
  const TCase cases[] = {
      {"without forced flushes", false, nullptr},
      {"forced", true, nullptr},
      {"forced, its body left from an earlier change",
       true, [](TBytes& journal) { journal[40] ^= 0x40; }},
      {"forced, its body cut short", true, [](TBytes& journal) { journal.resize(30); }},
      {"forced, its header alone on the disk", true, [](TBytes& journal) { journal.resize(24); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::filesystem::exists(Path("ledger", ".DAT"))) Directory().DeleteTable("ledger", false);
    std::filesystem::remove(Path("ledger", ".JNL.BAD"));
    MakeLedger();
    TLedger ledger;
    std::int32_t next_code = 1;
    Commit("ledger", 1, 3, ledger, next_code);
    const std::array<TBytes, 3> before = Files("ledger");
    TBytes journal = KillBeforeTheJournalIsBlanked("ledger", 4, ledger, next_code, c.Forced);
    ASSERT_GT(journal.size(), 60u);
    EXPECT_EQ(std::string(journal.begin(), journal.begin() + 8), c.Forced ? "KURAJNL3" : "KURAJNL2");
    if (c.Damage) {
      PutFiles("ledger", before);
      c.Damage(journal);
      WriteFile(Path("ledger", ".JNL"), journal);
    } else {
      EXPECT_FALSE(Files("ledger") == before) << "the change is not in place";
    }
    EXPECT_EQ(ReadLedger(*OpenCursor("ledger")), ledger);
    EXPECT_TRUE(Files("ledger") == before) << "the files are not as before the commit";
    EXPECT_FALSE(std::filesystem::exists(Path("ledger", ".JNL.BAD")));
    EXPECT_TRUE(VerifiesClean());
  }
}

}  // namespace
}  // namespace kura
