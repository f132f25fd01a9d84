// A commit that grows the table's files by megabytes, in a program whose
// files may grow only so far (as on a disk
// that fills part-way through the growth): the commit fails whole, the
// files are as before it, and the next program finds every earlier commit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/ledger_table_fixture.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using testing::TLedger;
using testing::TLedgerOp;

class FullDiskGrowthTest : public testing::LedgerTableTest {};

TEST_F(FullDiskGrowthTest, ALargeAppendStoppedByAFullDiskLeavesEveryEarlierCommit) {
  MakeLedger();
  TLedger ledger;
  std::int32_t next_code = 1;
  {
    auto cursor = OpenCursor("ledger");
    for (std::uint64_t t = 1; t <= 4; ++t) CommitLedger(*cursor, t, ledger, next_code);
  }
  const std::array<std::string, 3> before = TableBytes();
  std::uintmax_t largest = 0;
  for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
    const std::string path = TablePath(extension);
    if (std::filesystem::exists(path)) largest = std::max(largest, std::filesystem::file_size(path));
  }
  // 12,000 appends: the data and BLOB files grow by well over 1 MiB.
  std::vector<TLedgerOp> appends;
  TLedger grown = ledger;
  for (std::int32_t code = next_code; code < next_code + 12000; ++code) {
    const testing::TLedgerRow row{"g" + std::to_string(code), code % 977,
                                  std::string(40 + code % 30, static_cast<char>('a' + code % 26))};
    appends.push_back({testing::TLedgerOpKind::Append, code, row});
    grown[code] = row;
  }
  struct TCase {
    const char* Name;
    std::uintmax_t Room;  // bytes any file may grow past the largest; 0: no limit
    int Result;           // the child's: 0 committed, 1 refused
  };
  const TCase cases[] = {
      {"room for a few bytes", 100, 1},
      {"room for a few write calls", 600000, 1},
      {"room for many write calls", 1100000, 1},
      {"room enough", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RestoreTableBytes(before);
    const int result = platform::testing::RunInChildProcess([&] {
      signal(SIGXFSZ, SIG_IGN);
      if (c.Room > 0) {
        const auto most = static_cast<rlim_t>(largest + c.Room);
        const rlimit limit{most, most};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
      }
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("full", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      directory->StartTransaction();
      testing::RunLedgerOps(cursor, appends);
      try {
        directory->Commit();
      } catch (const EKuraEngineError&) {
        return directory->InTransaction() ? 91 : 1;
      }
      return 0;
    });
    EXPECT_EQ(result, c.Result);
    auto cursor = OpenCursor("ledger");
    EXPECT_TRUE(testing::ReadLedger(*cursor) == (c.Result == 0 ? grown : ledger));
    cursor.reset();
    if (c.Result != 0) {
      EXPECT_TRUE(TableBytes() == before) << "the files changed";
    }
    EXPECT_TRUE(VerifiesClean());
  }
}

}  // namespace
}  // namespace kura
