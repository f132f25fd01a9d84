#include "app/ledgers/monthly/monthly_totals_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::TBookName;
using Cell = std::optional<std::int64_t>;

// A row of `tukibetu` or `tukibetu2`: every amount column by its name
// (UTF-8), in whole yen, empty as nullopt.
using TMonthlyRow = std::map<std::string, Cell>;

// The rows of `tukibetu` by code, of `tukibetu2` by "side/code".
std::map<std::string, TMonthlyRow> ReadMonthly(const char* table_name) {
  const bool fund = std::string(table_name) == "tukibetu2";
  kura::TKuraTable table;
  PointTable(table, "WWW", table_name);
  table.Open();
  std::vector<std::string> columns = {"予算", "前残高", "月合計", "予算差異"};
  for (int n = 1; n <= 15; ++n) columns.push_back("M" + std::to_string(n));
  std::map<std::string, TMonthlyRow> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::string key = table.FieldByName("code")->AsString().ToUtf8();
    if (fund) key = table.FieldByName("FlgC")->AsString().ToUtf8() + "/" + key;
    TMonthlyRow row;
    for (const std::string& column : columns) {
      const platform::TField* field = table.FieldByName(Cp932String::FromUtf8(column).bytes());
      row[column] = field->IsNull() ? Cell() : Cell(field->AsCurrency() / platform::kCurrencyScale);
    }
    rows.emplace(key, row);
  }
  table.Close();
  return rows;
}

std::vector<Cell> Months(const TMonthlyRow& row) {
  std::vector<Cell> months;
  for (int n = 1; n <= 12; ++n) months.push_back(row.at("M" + std::to_string(n)));
  return months;
}

// The work head's period end moved to `date`, the fiscal start kept.
void SetPeriodEnd(TDM& dm, const std::string& date) {
  kura::TKuraTable& head = *dm.head;
  head.Open();
  head.First();
  const platform::TDateTime start = head.FieldByName(Cp932String::FromUtf8("自期日").bytes())->AsDateTime();
  platform::TDateTime end = 0;
  ASSERT_TRUE(platform::TryEncodeDate(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)),
                                      std::stoi(date.substr(8, 2)), end));
  StoreWorkPeriod(head, start, end);
  head.Close();
}

class MonthlyTotalsRowsTest : public platform::testing::TempFolderTest {
 protected:
  explicit MonthlyTotalsRowsTest(const testing::TBook& book = testing::MakeBook(TBookName::A))
      : books_(Folder(), book) {}

  void Run(int mode, const testing::TBookPeriod& period = {}) {
    ASSERT_TRUE(books_.RunPeriod(period));
    totals_.Calc(mode);
    totals_.Calc2(mode);
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
  MonthlyTotals totals_{books_.Program()};
};

const Cell _;  // an empty amount

TEST(MonthlyTotalsMonthsTest, MonthNumbersEndOffsetsAndCaptions) {
  const struct {
    int start_year, start_month, year, month, n;
  } numbers[] = {
      {2024, 4, 2024, 4, 1},  {2024, 4, 2025, 3, 12}, {2024, 4, 2024, 3, 0},
      {2024, 4, 2025, 4, 13}, {2024, 1, 2024, 12, 12}, {2024, 10, 2025, 2, 5},
  };
  for (const auto& c : numbers)
    EXPECT_EQ(MonthNumber(c.start_year, c.start_month, c.year, c.month), c.n) << c.year << "-" << c.month;
  EXPECT_EQ(EndOffset(4, 4), 0);
  EXPECT_EQ(EndOffset(4, 6), 2);
  EXPECT_EQ(EndOffset(4, 3), 11);
  EXPECT_EQ(EndOffset(4, 9), 5);
  EXPECT_EQ(MonthCaption(2024, 4, 1).ToUtf8(), " 24年04月");
  EXPECT_EQ(MonthCaption(2024, 4, 9).ToUtf8(), " 24年12月");
  EXPECT_EQ(MonthCaption(2024, 4, 10).ToUtf8(), " 25年01月");
  EXPECT_EQ(MonthCaption(2024, 4, 12).ToUtf8(), " 25年03月");
  EXPECT_EQ(MonthCaption(1999, 12, 2).ToUtf8(), " 00年01月");
}

TEST_F(MonthlyTotalsRowsTest, BookAMonthlyMovementsAndFundLines) {
  Run(kMonthlyMovements);
  const auto rows = ReadMonthly("tukibetu");
  EXPECT_EQ(Months(rows.at("10110")), (std::vector<Cell>{_, 35000, -5000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(Months(rows.at("10120")), (std::vector<Cell>{1800000, -100000, _, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(rows.at("10110").at("月合計"), 30000);
  EXPECT_EQ(rows.at("10110").at("M15"), 30000);
  EXPECT_EQ(rows.at("10110").at("前残高"), 500000);
  EXPECT_EQ(rows.at("40100").at("M1"), 3000000);
  EXPECT_EQ(rows.at("50210").at("M2"), 65000);
  EXPECT_EQ(rows.at("50210").at("M3"), 5000);
  // The July voucher lies after the period end.
  EXPECT_EQ(rows.at("50100").at("M4"), _);
  EXPECT_EQ(rows.at("50100").at("M15"), 1200000);

  const auto lines = ReadMonthly("tukibetu2");
  EXPECT_EQ(lines.at("1/40100").at("M1"), 3000000);
  EXPECT_EQ(lines.at("0/50100").at("M1"), 1200000);
  EXPECT_EQ(Months(lines.at("0/50210")), (std::vector<Cell>{_, 65000, 5000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(lines.at("0/50210").at("M15"), 70000);
  EXPECT_EQ(lines.at("1/#1020").at("前残高"), 2500000);
  EXPECT_EQ(lines.at("1/#1020").at("M1"), _);
  // The carried-funds line follows the fund accounts' movements.
  EXPECT_EQ(Months(lines.at("0/#0020")), (std::vector<Cell>{1800000, -65000, -5000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(lines.at("0/#0020").at("月合計"), 1730000);
  EXPECT_EQ(lines.at("0/#0020").at("予算差異"), 0);
  // The receipts' block total and the payments' (whose sum is shown plain).
  EXPECT_EQ(lines.at("1/").at("M1"), 3000000);
  EXPECT_EQ(lines.at("0/").at("M1"), 1200000 + 1800000);
  EXPECT_EQ(totals_.MonthCaptions()[0].ToUtf8(), " 24年04月");
  EXPECT_EQ(totals_.MonthCaptions()[11].ToUtf8(), " 25年03月");
}

TEST_F(MonthlyTotalsRowsTest, BookACumulativeBalancesStopAtThePeriodEnd) {
  Run(kMonthlyBalances);
  const auto rows = ReadMonthly("tukibetu");
  EXPECT_EQ(Months(rows.at("10110")), (std::vector<Cell>{500000, 535000, 530000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(Months(rows.at("10120")), (std::vector<Cell>{3800000, 3700000, 3700000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(rows.at("10110").at("月合計"), _);
  EXPECT_EQ(rows.at("30100").at("M3"), 2500000);

  const auto lines = ReadMonthly("tukibetu2");
  EXPECT_EQ(Months(lines.at("1/#1020")), (std::vector<Cell>{2500000, 2500000, 2500000, _, _, _, _, _, _, _, _, _}));
  EXPECT_EQ(lines.at("0/#0020").at("M3"), 4230000);
  EXPECT_EQ(lines.at("0/#0020").at("M4"), _);
  EXPECT_EQ(Months(lines.at("0/50210")), (std::vector<Cell>{_, 65000, 70000, _, _, _, _, _, _, _, _, _}));
}

TEST_F(MonthlyTotalsRowsTest, SwitchingModesBackGivesTheSameMonths) {
  Run(kMonthlyMovements);
  const auto first = ReadMonthly("tukibetu");
  const auto first_lines = ReadMonthly("tukibetu2");
  totals_.Calc(kMonthlyBalances);
  totals_.Calc2(kMonthlyBalances);
  EXPECT_NE(ReadMonthly("tukibetu"), first);
  totals_.Calc(kMonthlyMovements);
  totals_.Calc2(kMonthlyMovements);
  EXPECT_EQ(ReadMonthly("tukibetu"), first);
  EXPECT_EQ(ReadMonthly("tukibetu2"), first_lines);
}

TEST_F(MonthlyTotalsRowsTest, VoucherTreatmentsChooseTheLines) {
  const struct {
    const char* name;
    int adjust, unsettled;
    Cell cash_june, staff_july, supplies_may;
  } cases[] = {
      {"all", 0, 0, -5000, 300000, 65000},
      {"without adjusting vouchers", 1, 0, _, 300000, 65000},
      {"adjusting vouchers only", 2, 0, -5000, _, _},
      {"without unsettled vouchers", 0, 1, -5000, _, 65000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(kMonthlyMovements, {1, "2024-04-01", "2024-07-31", c.adjust, c.unsettled});
    const auto rows = ReadMonthly("tukibetu");
    EXPECT_EQ(rows.at("10110").at("M3"), c.cash_june);
    EXPECT_EQ(rows.at("50100").at("M4"), c.staff_july);
    EXPECT_EQ(rows.at("50210").at("M2"), c.supplies_may);
    const auto lines = ReadMonthly("tukibetu2");
    EXPECT_EQ(lines.at("0/50100").at("M4"), c.staff_july);
  }
}

// Lines before the fiscal start, after the period end and more than twelve
// months after the fiscal start's month count in no month.
TEST_F(MonthlyTotalsRowsTest, LinesOutsideTheMonthsAreLeftOut) {
  testing::WriteJournal({
      {20, 1, "2024-03-31", "50210", "10110", "", "", 7, 7, "前年度", 1},
      {21, 1, "2025-03-31", "50210", "10110", "", "", 11, 11, "十二月目", 1},
      {22, 1, "2025-04-01", "50210", "10110", "", "", 13, 13, "十三月目", 1},
  });
  const struct {
    const char* end;
    Cell march, total;
  } cases[] = {
      {"2025-03-31", 11, 70011},
      {"2025-04-30", 11, 70011},
      {"2025-03-30", _, 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    ASSERT_TRUE(books_.RunPeriod({1, "2024-04-01", "2025-03-31"}));
    SetPeriodEnd(books_.DM(), c.end);
    totals_.Calc(kMonthlyMovements);
    const auto rows = ReadMonthly("tukibetu");
    EXPECT_EQ(rows.at("50210").at("M12"), c.march);
    EXPECT_EQ(rows.at("50210").at("M15"), c.total);
    EXPECT_EQ(rows.at("50210").at("M13"), _);
  }
}

// Book A with a +100 / −100 pair on 光熱水費 against 未収入金, and an
// opening balance on the balance-sheet difference line.
testing::TBook RollUpBook() {
  testing::TBook book = testing::MakeBook(TBookName::A);
  book.lines.push_back({30, 1, "2024-04-05", "50220", "10200", "", "", 100, 100, "電気", 1});
  book.lines.push_back({31, 1, "2024-05-05", "10200", "50220", "", "", 100, 100, "電気／返金", 1});
  book.openings["32010"] = 300000;
  return book;
}

class MonthlyRollUpTest : public MonthlyTotalsRowsTest {
 protected:
  MonthlyRollUpTest() : MonthlyTotalsRowsTest(RollUpBook()) {}
};

TEST_F(MonthlyRollUpTest, LevelTotalsInBothModes) {
  const struct {
    int mode;
    const char* code;
    const char* column;
    Cell expected;
  } cases[] = {
      // Posting rows with +100 and −100 keep both months, their M15 empty.
      {kMonthlyMovements, "50220", "M1", 100},
      {kMonthlyMovements, "50220", "M2", -100},
      {kMonthlyMovements, "50220", "M15", _},
      {kMonthlyMovements, "10200", "M15", _},
      // The balancing lines.
      {kMonthlyMovements, "32010", "M1", 1799900},
      {kMonthlyMovements, "32010", "M2", -64900},
      {kMonthlyMovements, "58500", "M1", 1799900},
      {kMonthlyMovements, "58500", "M3", -5000},
      // Level 1 sums its small items only (10110, 10120), level 3 all.
      {kMonthlyMovements, "10100", "M1", 1800000},
      {kMonthlyMovements, "10000", "M1", 1799900},
      {kMonthlyMovements, "50200", "M2", 64900},
      {kMonthlyMovements, "50000", "M1", 1200100},
      // A level-2 total over rows without amounts is empty, not 0.
      {kMonthlyMovements, "30000", "M1", _},
      {kMonthlyMovements, "30000", "M15", _},
      // Block and side totals sum forward.
      {kMonthlyMovements, "19000", "M1", 1799900},
      {kMonthlyMovements, "58000", "M1", 1200100},
      {kMonthlyMovements, "59999", "M1", 3000000},
      {kMonthlyMovements, "59999", "M2", _},
      {kMonthlyMovements, "40000", "月合計", 3000000},
      {kMonthlyMovements, "48500", "M1", _},
      {kMonthlyMovements, "59000", "M1", _},
      // Cumulative: the line carried from the previous year starts from the
      // difference line's opening balance and counts negated in the totals.
      {kMonthlyBalances, "48500", "M1", 300000},
      {kMonthlyBalances, "48500", "M3", 300000},
      {kMonthlyBalances, "48500", "M4", _},
      {kMonthlyBalances, "49999", "M1", 2700000},
      {kMonthlyBalances, "58500", "M1", 2099900},
      {kMonthlyBalances, "58500", "M3", 2030000},
      {kMonthlyBalances, "32010", "M1", 2099900},
      {kMonthlyBalances, "50000", "月合計", _},
  };
  std::optional<int> mode;
  std::map<std::string, TMonthlyRow> rows;
  for (const auto& c : cases) {
    if (mode != c.mode) {
      mode = c.mode;
      Run(c.mode);
      rows = ReadMonthly("tukibetu");
    }
    EXPECT_EQ(rows.at(c.code).at(c.column), c.expected) << "mode " << c.mode << " " << c.code << " " << c.column;
  }
}

// The invariants that tie the months to the trial balance over the same
// period from the fiscal start: the months add up to the period's movement,
// the running balance ends on the closing balance, and the fund lines'
// months add up to their period totals.
// `stale_dept` (above 0): the work journal holds that department's lines
// when the monthly totals run.
void CheckAgainstTrialBalance(testing::TFixtureBooks& books, MonthlyTotals& totals, const testing::TBookPeriod& period,
                              int end_month, int stale_dept = 0) {
  ASSERT_TRUE(books.RunPeriod(period));
  const auto accounts = testing::ReadWorkAccounts();
  const auto funds = testing::ReadWorkFundLines();
  if (stale_dept > 0) books.DM().BuildWorkJournal(stale_dept);
  totals.Calc(kMonthlyMovements);
  totals.Calc2(kMonthlyMovements);
  const auto monthly = ReadMonthly("tukibetu");
  const auto lines = ReadMonthly("tukibetu2");
  totals.Calc(kMonthlyBalances);
  totals.Calc2(kMonthlyBalances);
  const auto cumulative = ReadMonthly("tukibetu");
  int checked = 0;
  for (const auto& [code, account] : accounts) {
    if (account.FlgA != 0 || account.FlgG.value_or(0) >= 110) continue;
    SCOPED_TRACE(code);
    const std::int64_t movement = account["残高合計"].value_or(0) - account["前残高"].value_or(0);
    EXPECT_EQ(monthly.at(code).at("M15").value_or(0), movement);
    EXPECT_EQ(cumulative.at(code).at("M" + std::to_string(end_month)).value_or(0), account["残高合計"].value_or(0));
    ++checked;
  }
  EXPECT_GT(checked, 0);
  for (const auto& [key, line] : funds) {
    if (line.FlgA != 0 || key.empty() || lines.count(key) == 0) continue;
    SCOPED_TRACE(key);
    const bool receipts = key[0] == '1';
    const std::int64_t debit = line["借方"].value_or(0), credit = line["貸方"].value_or(0);
    EXPECT_EQ(lines.at(key).at("M15").value_or(0), receipts ? credit - debit : debit - credit);
  }
}

class MonthlyBeyondTheLimitTest : public MonthlyTotalsRowsTest {
 protected:
  MonthlyBeyondTheLimitTest() : MonthlyTotalsRowsTest(testing::BeyondTheLimitBook(0, 0)) {}
};

// Two vouchers of 10,000,000,000,000 on 42200, each within what an amount
// holds: a month's sum, the running balance and the months' total refuse
// rather than show 20,000,000,000,000; the chart has no total line that
// would refuse on their behalf.
TEST_F(MonthlyBeyondTheLimitTest, SumsBeyondWhatAnAmountHoldsAreRefused) {
  constexpr testing::Yen kTen = 10000000000000;
  const struct {
    const char* name;
    const char* second_date;
    int mode;
  } cases[] = {
      {"one month's sum", "2024-04-11", kMonthlyMovements},
      {"the months' total", "2024-05-10", kMonthlyMovements},
      {"the running balance", "2024-05-10", kMonthlyBalances},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The period's totals run on an empty journal; the vouchers come after.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    ASSERT_TRUE(books_.RunPeriod({1, "2024-04-01", "2025-03-31"}));
    std::vector<testing::TBookLine> lines = testing::BeyondTheLimitBook(2, kTen).lines;
    lines[1].date = c.second_date;
    testing::WriteJournal(lines);
    try {
      totals_.Calc(c.mode);
      totals_.Calc2(c.mode);
      ADD_FAILURE() << "the monthly totals went through";
    } catch (const EAmountTooLarge& error) {
      EXPECT_EQ(Cp932String(error.what()).ToUtf8(),
                "金額の合計が扱える金額（14,411,518,807,585円）を超えますので、計算できません。"
                "伝票の金額を確かめてください。");
    }
  }
}

TEST_F(MonthlyTotalsRowsTest, BookAAgreesWithTheTrialBalance) {
  CheckAgainstTrialBalance(books_, totals_, {1, "2024-04-01", "2024-06-30"}, 3);
}

testing::TBook SmallGeneratedYear() {
  testing::TBookSizes sizes;
  sizes.lines = 3000;
  sizes.departments = 1;
  sizes.accounts = 80;
  sizes.fund_lines = 30;
  sizes.sub_accounts = 20;
  testing::TBook book = testing::GenerateBook(7, sizes);
  for (testing::TBookAccount& account : book.accounts)
    if (account.FlgA == 0 && account.code[0] == '1') account.FlgG = 1;
  return book;
}

class MonthlyGeneratedYearTest : public MonthlyTotalsRowsTest {
 protected:
  MonthlyGeneratedYearTest() : MonthlyTotalsRowsTest(SmallGeneratedYear()) {}
};

TEST_F(MonthlyGeneratedYearTest, AGeneratedYearAgreesWithTheTrialBalance) {
  CheckAgainstTrialBalance(books_, totals_, {1, "2024-04-01", "2025-03-31"}, 12);
}

testing::TBook SeveralDepartmentsBook() {
  testing::TBook book = testing::GenerateBook(11, testing::SeveralDepartmentsYear());
  for (testing::TBookAccount& account : book.accounts)
    if (account.FlgA == 0 && account.code[0] == '1') account.FlgG = 1;
  return book;
}

class MonthlySeveralDepartmentsTest : public MonthlyTotalsRowsTest {
 protected:
  MonthlySeveralDepartmentsTest() : MonthlyTotalsRowsTest(SeveralDepartmentsBook()) {}
};

// Each department's lines and its shares of the common lines come from the
// data folder's journal, under the voucher treatments, whatever another
// department left in the work journal; the trial balance counts the same
// lines through the work journal it builds.
TEST_F(MonthlySeveralDepartmentsTest, EachDepartmentAgreesWithItsTrialBalance) {
  const struct {
    int dept, adjust, unsettled, stale_dept;
  } cases[] = {{1, 0, 0, 2}, {2, 1, 0, 1}, {3, 1, 1, 4}, {4, 0, 1, 3}, {2, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "department " << c.dept << " modes " << c.adjust << "," << c.unsettled);
    CheckAgainstTrialBalance(books_, totals_, {c.dept, "2024-04-01", "2025-03-31", c.adjust, c.unsettled}, 12,
                             c.stale_dept);
  }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Book A with the sibling product's lines: signed totals of levels 6 and 7
// and the line of the previous year's excess (chart FlgE 12, FlgG 112).
testing::TBook SiblingBook() {
  testing::TBook book = testing::MakeBook(TBookName::A);
  auto account = [](const char* code, const char* name, int level, int side, std::optional<int> special = {}) {
    testing::TBookAccount a;
    a.code = code;
    a.name = name;
    a.FlgA = level;
    a.FlgB = 2;
    a.FlgC = side;
    a.FlgE = special;
    return a;
  };
  book.accounts.push_back(account("45000", "収入差引", 6, 1));
  book.accounts.push_back(account("48400", "前年度繰越収支差額", 0, 1, 12));
  book.accounts.push_back(account("59500", "支出差引", 6, 0));
  book.accounts.push_back(account("59800", "当年度差引", 7, 0));
  book.openings["32010"] = 300000;
  return book;
}

class MonthlySiblingTest : public MonthlyTotalsRowsTest {
 protected:
  MonthlySiblingTest() : MonthlyTotalsRowsTest(SiblingBook()) {
    books_.Program().SetProductCode(Cp932String("vesW8K3"));
  }
};

TEST_F(MonthlySiblingTest, SiblingProductTotals) {
  const struct {
    int mode;
    const char* code;
    const char* column;
    Cell expected;
  } cases[] = {
      // No line carried to the next year is filled; the difference line is.
      {kMonthlyMovements, "58500", "M1", _},
      {kMonthlyMovements, "32010", "M1", 1800000},
      // The side totals run on and sum the credit side only.
      {kMonthlyMovements, "19999", "M1", _},
      {kMonthlyMovements, "59999", "M1", _},
      {kMonthlyMovements, "39999", "M1", 1800000},
      {kMonthlyMovements, "49999", "M1", 4800000},
      {kMonthlyMovements, "49999", "M2", -65000},
      // Signed totals: level 6 since the previous level-6 row, level 7 from
      // the top.
      {kMonthlyMovements, "45000", "M1", 3000000},
      {kMonthlyMovements, "59500", "M1", -1200000},
      {kMonthlyMovements, "59500", "M2", -65000},
      {kMonthlyMovements, "59800", "M1", 1800000},
      {kMonthlyMovements, "59800", "M3", -5000},
      // The previous year's excess starts on the 112 line.
      {kMonthlyBalances, "48400", "M1", 300000},
      {kMonthlyBalances, "48400", "M3", 300000},
      {kMonthlyBalances, "48500", "M1", _},
  };
  std::optional<int> mode;
  std::map<std::string, TMonthlyRow> rows;
  for (const auto& c : cases) {
    if (mode != c.mode) {
      mode = c.mode;
      Run(c.mode);
      rows = ReadMonthly("tukibetu");
    }
    EXPECT_EQ(rows.at(c.code).at(c.column), c.expected) << "mode " << c.mode << " " << c.code << " " << c.column;
  }
}

}  // namespace
}  // namespace app
