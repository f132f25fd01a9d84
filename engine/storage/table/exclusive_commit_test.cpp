// A table opened exclusively keeps its cached records from one commit to the
// next, so each commit writes only the records changed since the last one.
// Changes rolled back in between must neither be written nor hide a record
// a later commit changed: after a run of commits and roll-backs the files
// hold exactly what was committed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/testing/ledger_table_fixture.h"

namespace kura {
namespace {

using testing::ApplyLedgerPlan;
using testing::LedgerPlan;
using testing::ReadLedger;
using testing::RunLedgerOps;
using testing::TLedger;
using testing::TLedgerOp;

class ExclusiveCommitTest : public testing::LedgerTableTest {};

TEST_F(ExclusiveCommitTest, CommitsBetweenRollBacksWriteExactlyWhatWasCommitted) {
  MakeLedger();
  TLedger committed;
  std::int32_t next_code = 1;
  {
    auto cursor = OpenCursor("ledger", true);
    // Rows enough that the cache holds many records no commit changes.
    for (std::uint64_t t = 1; t <= 60; ++t) CommitLedger(*cursor, t, committed, next_code);
    for (std::uint64_t t = 61; t <= 120; ++t) {
      SCOPED_TRACE(t);
      TLedger changed = committed;
      std::int32_t code = next_code;
      const std::vector<TLedgerOp> ops = LedgerPlan(t, changed, code);
      ApplyLedgerPlan(ops, changed);
      Directory().StartTransaction();
      RunLedgerOps(*cursor, ops);
      // Every third transaction is rolled back: the next commit must write
      // neither its records nor leave out its own.
      if (t % 3 == 0) {
        Directory().Rollback();
        EXPECT_EQ(ReadLedger(*cursor), committed);
        continue;
      }
      Directory().Commit();
      committed = changed;
      next_code = code;
      EXPECT_EQ(ReadLedger(*cursor), committed);
    }
  }
  // What the files hold, read afresh by a shared cursor.
  auto reader = OpenCursor("ledger");
  EXPECT_EQ(ReadLedger(*reader), committed);
  reader.reset();
  EXPECT_TRUE(VerifiesClean());
}

}  // namespace
}  // namespace kura
