// The fund ledger's print options and the rule that leaves lines out of a
// range or all print.

#include "app/ledgers/fund_ledger/fund_ledger_print_model.h"

#include <gtest/gtest.h>

#include <optional>

namespace app {
namespace {

// Fixes the limit between idle and moving lines: 4 rows with balance 0 stay, 3 rows with balance 0
// go. Heading and total lines are dropped even with 6 rows, so the flag outranks the row count.
TEST(FundLedgerPrintModelTest, RangeAndAllPrintsDropHeadingTotalAndIdleLines) {
  struct Case {
    const char* what;
    std::optional<int> FlgA;
    int rows;
    TCurrency closing;
    int lines_option;  // 0 印刷する, 1 印刷しない
    bool kept;
  };
  const Case cases[] = {
      {"movements, 印刷する", 0, 5, 1000, 0, true},
      {"movements, 印刷しない", 0, 5, 0, 1, true},
      {"movements, balance 0", std::nullopt, 4, 0, 0, true},
      {"none, balance, 印刷する", 0, 3, 500, 0, true},
      {"none, balance 0, 印刷する", 0, 3, 0, 0, false},
      {"none, balance, 印刷しない", 0, 3, 500, 1, false},
      {"none, negative balance, 印刷する", 0, 3, -1, 0, true},
      {"heading line with movements", 1, 6, 1000, 0, false},
      {"total line", 9, 3, 1000, 0, false},
      {"total line, 印刷しない", 2, 6, 1000, 1, false},
  };
  for (const Case& c : cases) {
    // A fresh summary per case, so no value carries over from the case before.
    TFundLedgerSummary line;
    line.FlgA = c.FlgA;
    line.Rows = c.rows;
    line.Closing = c.closing;
    // The case's text names the failing row of the table.
    EXPECT_EQ(FundLedgerPrintKeeps(c.lines_option, line), c.kept) << c.what;
  }
}

TEST(FundLedgerPrintModelTest, TitleAndCodeLine) {
  THeadingNames names;
  // The middle heading and the small item stay empty, which gives the double slash and the slash
  // before the closing bracket.
  names.LargeHeadingName = Cp932String::FromUtf8("学生生徒等納付金収入");
  names.AccountHeadingName = Cp932String::FromUtf8("授業料収入");
  EXPECT_EQ(FundLedgerPrintTitle(names).ToUtf8(), "資金収支元帳　【学生生徒等納付金収入//授業料収入/】");
  EXPECT_EQ(FundLedgerPrintCodeLine(Cp932String("7")).ToUtf8(), "科目コード　7");
}

}  // namespace
}  // namespace app
