#include "app/totals/work_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/program/data_module.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

class BatchedWritesTest : public testing::TotalsFolderTest {
 protected:
  // Appends work-journal lines 1 to `lines`, one step each, in batches of
  // three; throws after line `fail_after` when it is not 0.
  void AppendLines(int lines, int fail_after) {
    kura::TKuraTable& work = *DM().Wden1TB;
    work.Open();
    TClosingTables closing{&work};
    TBatchedWrites batch(*DM().KuraDatabase2, 3);
    for (int sno = 1; sno <= lines; ++sno) {
      batch.Step();
      work.Append();
      work.FieldByName("SNo")->SetAsInteger(sno);
      work.FieldByName("Sub_No")->SetAsInteger(1);
      work.Post();
      if (sno == fail_after) throw std::runtime_error("stopped");
    }
    batch.Finish();
  }

  int StoredLines() {
    kura::TKuraTable& work = *DM().Wden1TB;
    work.Open();
    const int count = work.RecordCount();
    work.Close();
    return count;
  }
};

// Every batch that was finished stays; a failure takes back only the batch
// it interrupted; inside a transaction of the caller's the caller decides.
TEST_F(BatchedWritesTest, FinishedBatchesStayAndTheCallersTransactionDecides) {
  const struct {
    const char* name;
    int lines, fail_after;
    bool caller_transaction, caller_commits;
    int stored;
  } cases[] = {
      {"more lines than one batch", 7, 0, false, false, 7},
      {"a failure in the third batch", 8, 8, false, false, 6},
      {"a failure in the first batch", 8, 2, false, false, 0},
      {"the caller commits", 7, 0, true, true, 7},
      {"the caller rolls back", 7, 0, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraDatabase& database = *DM().KuraDatabase2;
    { TRefilledTable emptied(*DM().Wden1TB); }
    if (c.caller_transaction) database.StartTransaction();
    try {
      AppendLines(c.lines, c.fail_after);
    } catch (const std::runtime_error&) {
      // The failure the case asked for.
    }
    if (c.caller_transaction) {
      EXPECT_TRUE(database.InTransaction());
      if (c.caller_commits) database.Commit();
      else database.Rollback();
    }
    EXPECT_FALSE(database.InTransaction());
    EXPECT_EQ(StoredLines(), c.stored);
  }
}

}  // namespace
}  // namespace app
