// The transaction every transfer writes in: lines appended before a failure
// are gone afterwards, and the lines read back whole.

#include "app/journal/transfer/journal_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"

namespace app {
namespace {

class JournalRowsTest : public testing::TransferFolderTest {};

// Two further lines are posted before the failure, so the rollback has to undo finished records
// and not just a pending one.
TEST_F(JournalRowsTest, AFailureHalfWayLeavesTheJournalAsItWas) {
  WriteJournal({testing::TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1, "first")});
  const auto before = Journal();
  std::vector<VoucherLine> lines = ReadJournalLines("AAA", "SELECT * FROM denpyou1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].tekiyou1.ToUtf8(), "first");
  EXPECT_EQ(lines[0].Lkingaku, Yen{1});
  // A null flag must come back as no value, not as 0.
  EXPECT_FALSE(lines[0].LflgS.has_value());
  EXPECT_THROW(InJournalTransaction(*Program().DM().KuraDatabase1,
                             [&] {
                               kura::TKuraTable journal;
                               PointTable(journal, "AAA", "denpyou1");
                               journal.Open();
                               // The fields are looked up after Open and used for both appended
                               // records.
                               const TVoucherLineFields fields(journal);
                               for (int n = 2; n <= 3; ++n) {
                                 // Copies of the line read above that differ in SNo alone, giving
                                 // vouchers 2 and 3.
                                 VoucherLine v = lines[0];
                                 v.SNo = n;
                                 journal.Append();
                                 fields.Write(v);
                                 journal.Post();
                               }
                               // Thrown after both posts and before the commit. The expected type
                               // also shows that the exception is passed on unchanged.
                               throw std::runtime_error("interrupted");
                             }),
               std::runtime_error);
  EXPECT_EQ(Journal(), before);
  // Would be 3 if the appended lines had stayed.
  EXPECT_EQ(HighestVoucherNo("AAA", std::nullopt), 1);
  // The remaining line belongs to department 1, so department 2 has no maximum and gives 0.
  EXPECT_EQ(HighestVoucherNo("AAA", 2), 0);
}

}  // namespace
}  // namespace app
