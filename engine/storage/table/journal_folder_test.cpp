// With forced flushes the journal's folder entry reaches the disk before the
// change that made the journal is written in place: a power loss just after
// a session's first commit must not take the journal with it. The folder is
// flushed once, when the journal is made, not at every commit: a table
// written with forced flushes keeps its blank journal when it is closed, so
// that a program opening the table for each change does not make it again.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"

namespace kura {
namespace {

class JournalFolderTest : public testing::LedgerTableTest {
 protected:
  testing::TFileFaults faults_;
  testing::TFaultyFileList list_{faults_};
  testing::TDefaultFileListScope use_{list_};
};

TEST_F(JournalFolderTest, TheFolderIsFlushedOnceWhenTheJournalIsMadeWithForcedFlushes) {
  struct TCase {
    const char* Name;
    bool Forced;
    int First;  // folder flushes of the commit that makes the journal
  };
  const TCase cases[] = {
      {"forced flushes", true, 1},
      {"without forced flushes", false, 0},
  };
  MakeLedger();
  testing::TLedger ledger;
  std::int32_t next_code = 1;
  std::uint64_t t = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Session().SetForceBufferFlush(c.Forced);
    // A blank journal an earlier case kept goes: the first commit makes it.
    std::filesystem::remove(TablePath(".JNL"));
    {
      auto cursor = OpenCursor("ledger");
      faults_.Clear();
      CommitLedger(*cursor, t++, ledger, next_code);
      EXPECT_TRUE(std::filesystem::exists(TablePath(".JNL")));
      EXPECT_EQ(faults_.FolderFlushes(), c.First);
      faults_.Clear();
      CommitLedger(*cursor, t++, ledger, next_code);
      EXPECT_EQ(faults_.FolderFlushes(), 0) << "the journal was there already";
    }
    EXPECT_EQ(std::filesystem::exists(TablePath(".JNL")), c.Forced)
        << "only a table written with forced flushes keeps its blank journal at its close";
    // Opened again for one more change: a kept journal is written over, with
    // no flush of the folder; a removed one is made again, with none either.
    auto cursor = OpenCursor("ledger");
    faults_.Clear();
    CommitLedger(*cursor, t++, ledger, next_code);
    EXPECT_EQ(faults_.FolderFlushes(), 0);
    EXPECT_EQ(testing::ReadLedger(*cursor), ledger);
  }
  Session().SetForceBufferFlush(false);
}

}  // namespace
}  // namespace kura
