/*
 * Exercises the account totals against real work tables: a test writes a small book, runs TCalc1
 * over a period, reads the work tables back and compares cells to the yen. Expected figures are
 * worked out by hand, except in two tests on a generated book, where a department's run is
 * compared with a department 0 run over the same chart and journal. The run's side results are
 * covered too: the totals by description, the sums per pair of accounts, the tidying for display,
 * and the state after a failed run. Results live in shared work tables that the next run
 * overwrites, so whatever is compared across runs must be read out in between.
 */
#include "app/totals/calc1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/data_module.h"
#include "app/tables/make_table.h"
#include "engine/components/kura_table.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "app/testing/books.h"
#include "app/totals/calc2.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"

namespace app {
namespace {

using testing::Cell;
using testing::ReadDescriptions;
using testing::ReadWorkAccounts;
using testing::ReadWorkFundLines;
using testing::ReadWorkSubAccounts;
using testing::TBook;
using testing::TBookLine;
using testing::TDescriptionRow;
using testing::TWorkRow;
using testing::Yen;

// A cell without a value, which is not the same as 0: an account total whose members cancel out is
// expected empty, while a sub-account without lines shows a movement of 0.
constexpr Cell kEmpty = std::nullopt;

// One TCalc1 serves all the runs of a test, so a test that runs several times also shows that
// nothing of an earlier run, even a failed one, leaks into the next.
class Calc1Test : public testing::TotalsFolderTest {
 protected:
  // Counting starts on 2024-04-01 unless a test says otherwise. Lines from there up to the day
  // before `from` belong to the balance before the period, not to its debit and credit columns.
  void Run(const std::string& from, const std::string& to, int dept = 1, TVoucherModes modes = {},
           const std::string& counting_start = "2024-04-01") {
    calc_.CalcA(Date(counting_start), Date(from), Date(to), dept, modes);
  }

  TCalc1 calc_{DM()};
};

TBookLine Line(int sno, const char* date, const char* debit, const char* credit, Yen amount,
               const char* description = "") {
  return testing::BalancedLine(sno, date, debit, credit, amount, description);
}

// One expected cell: account, column, value.
struct TCell {
  const char* code;
  const char* column;
  Cell value;
};

// Compares only the cells listed; other rows and columns may hold anything. The assertion on a
// missing account returns from this helper alone, so the remaining cells are skipped but the
// calling test goes on.
void ExpectCells(const std::map<std::string, TWorkRow>& rows, const std::vector<TCell>& cells) {
  for (const TCell& cell : cells) {
    SCOPED_TRACE(std::string(cell.code) + " " + cell.column);
    // Must come before `at`, which would throw for an unknown code and end the whole test instead
    // of naming the missing account.
    ASSERT_TRUE(rows.count(cell.code));
    EXPECT_EQ(rows.at(cell.code)[cell.column], cell.value);
  }
}

// The figures hang together, which helps when one has to change. With all vouchers 32010 is
// credited with income less expenses, 3,000,000 - 1,200,000 - 70,000 = 1,730,000, and 19999 adds
// cash and bank, 530,000 + 3,700,000 = 4,230,000, the same as 39999. The adjusting voucher is
// worth 5,000: without it supplies fall to 65,000 and cash rises to 535,000. With adjusting
// vouchers only, cash before the period is 500,000 + 100,000 - 65,000 = 535,000.
TEST_F(Calc1Test, BookATotalsUnderEachVoucherMode) {
  Write(testing::BookA());
  const struct {
    const char* name;
    TVoucherModes modes;
    const char* to;
    std::vector<TCell> cells;
  } cases[] = {
      {"all vouchers",
       {0, 0, 0},
       "2024-06-30",
       {{"10110", "前残高", 500000},     {"10110", "借方", 100000},       {"10110", "貸方", 70000},
        {"10110", "残高", 30000},        {"10110", "残高合計", 530000},   {"10110", "差異", 30000},
        {"10120", "前残高", 2000000},    {"10120", "借方", 3000000},      {"10120", "貸方", 1300000},
        {"10120", "残高合計", 3700000},  {"40100", "貸方", 3000000},      {"40100", "残高合計", 3000000},
        {"50100", "残高合計", 1200000},  {"50210", "残高合計", 70000},    {"32010", "貸方", 1730000},
        {"32010", "前残高", 0},          {"32010", "残高合計", 1730000},  {"19999", "残高合計", 4230000},
        {"39999", "残高合計", 4230000}}},
      {"without adjusting vouchers",
       {1, 0, 0},
       "2024-06-30",
       {{"10110", "貸方", 65000},
        {"10110", "残高合計", 535000},
        {"50210", "残高合計", 65000},
        {"32010", "貸方", 1735000}}},
      {"adjusting vouchers only: everything else before the period",
       {2, 0, 0},
       "2024-06-30",
       {{"10110", "前残高", 535000},
        {"10110", "借方", kEmpty},
        {"10110", "貸方", 5000},
        {"10110", "残高合計", 530000},
        {"10120", "前残高", 3700000},
        {"10120", "貸方", kEmpty},
        {"50210", "前残高", 65000},
        {"50210", "借方", 5000},
        {"50210", "残高合計", 70000},
        {"32010", "貸方", -5000},
        {"32010", "前残高", 1735000},
        {"32010", "残高合計", 1730000}}},
      {"into July: the unsettled voucher counts", {0, 0, 0}, "2024-07-31", {{"50100", "残高合計", 1500000}}},
      {"into July without unsettled vouchers", {0, 1, 0}, "2024-07-31", {{"50100", "残高合計", 1200000}}},
  };
  // The book is written once and every case runs department 1 again, which reloads the work chart;
  // the cases therefore do not add up on each other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run("2024-04-01", c.to, 1, c.modes);
    ExpectCells(ReadWorkAccounts(), c.cells);
  }
}

// The period starts in May, so April's lines move into the balance before it: 2,000,000 +
// 3,000,000 - 1,200,000 = 3,800,000. The difference of a balance-sheet row is measured from that
// balance, 3,700,000 - 3,800,000 = -100,000, not from the opening. Sub-account 002 has no lines:
// its balance before the period stays empty while movement and balance become 0.
TEST_F(Calc1Test, SubAccountsFollowTheirAccountsSide) {
  Write(testing::BookA());
  Run("2024-05-01", "2024-06-30");
  const std::map<std::string, TWorkRow> subs = ReadWorkSubAccounts();
  const struct {
    const char* key;
    const char* column;
    Cell value;
  } cases[] = {
      {"10120/001", "期首繰越", 2000000}, {"10120/001", "前残高", 3800000}, {"10120/001", "借方", kEmpty},
      {"10120/001", "貸方", 100000},      {"10120/001", "残高", -100000},   {"10120/001", "残高合計", 3700000},
      {"10120/001", "差異", -100000},     {"10120/002", "前残高", kEmpty},  {"10120/002", "残高", 0},
      {"10120/002", "残高合計", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.column);
    EXPECT_EQ(subs.at(c.key)[c.column], c.value);
  }
}

// Sets the two meanings of the difference column side by side. For the expense it is the budget
// left, 100,000 - 50,000 = 50,000, and the ratio is 50,000 / 100,000 = 50 %. For cash it is the
// change since the period began, 506,000 - 510,000 = -4,000.
TEST_F(Calc1Test, ExpenseAndCashExamples) {
  TBook book = testing::BookA();
  book.budgets = {{"50100", 100000}};
  book.lines = {
      Line(1, "2024-04-15", "50100", "10120", 30000),  // expense before the period
      Line(2, "2024-05-10", "50100", "10120", 20000),  // and in it
      Line(3, "2024-04-20", "10110", "10200", 10000),  // cash debited before the period
      Line(4, "2024-05-12", "50210", "10110", 4000),   // and credited in it
  };
  Write(book);
  Run("2024-05-01", "2024-05-31");
  const std::map<std::string, TWorkRow> rows = ReadWorkAccounts();
  ExpectCells(rows, {{"50100", "前残高", 30000},
                     {"50100", "借方", 20000},
                     {"50100", "残高", 20000},
                     {"50100", "残高合計", 50000},
                     {"50100", "差異", 50000},
                     {"10110", "前残高", 510000},
                     {"10110", "貸方", 4000},
                     {"10110", "残高", -4000},
                     {"10110", "残高合計", 506000},
                     {"10110", "差異", -4000}});
  // Compared as doubles with exact equality, which works because 50 has an exact binary form.
  EXPECT_EQ(rows.at("50100").ratio, 50.0);
  EXPECT_EQ(rows.at("10110").ratio, std::nullopt);  // a balance-sheet account has none
}

// The limit works upwards only and the boundary itself is kept: 1,000,000 / 100,000 gives exactly
// 1,000 %, and 2,001,000 / 200,000 gives 1,000.5 % and is dropped. Crediting an expense makes its
// balance negative, so 50100 shows -5,000 %, far from zero but still below the limit.
TEST_F(Calc1Test, TheRatioAboveOneThousandIsEmpty) {
  TBook book = testing::BookA();
  // 10110 gets a budget as well, so its empty ratio comes from being a balance-sheet account and
  // not from a missing budget.
  book.budgets = {{"40100", 100000}, {"40200", 200000}, {"50100", 100000}, {"10110", 100000}};
  book.lines = {
      Line(1, "2024-05-10", "10120", "40100", 1000000),  // 1,000 % stays
      Line(2, "2024-05-10", "10120", "40200", 2001000),  // 1,000.5 % is empty
      Line(3, "2024-05-10", "10120", "50100", 5000000),  // -5,000 % stays
  };
  Write(book);
  Run("2024-04-01", "2024-05-31");
  const std::map<std::string, TWorkRow> rows = ReadWorkAccounts();
  EXPECT_EQ(rows.at("40100").ratio, 1000.0);
  EXPECT_EQ(rows.at("40200").ratio, std::nullopt);
  EXPECT_EQ(rows.at("50100").ratio, -5000.0);
  EXPECT_EQ(rows.at("10110").ratio, std::nullopt);
  // A total line gets the ratio of its own sums (3,001,000 / 300,000 is
  // above 1,000 %), the debit and credit totals (level 5) none.
  EXPECT_EQ(rows.at("40000")["予算"], 300000);
  EXPECT_EQ(rows.at("40000").ratio, std::nullopt);
  EXPECT_EQ(rows.at("50000")["予算"], 100000);
  EXPECT_EQ(rows.at("50000").ratio, -5000.0);
  EXPECT_EQ(rows.at("59999")["予算"], 100000);
  EXPECT_EQ(rows.at("59999").ratio, std::nullopt);
}

// Both ends of the range are inclusive. The amounts use different digits, so a wrong sum shows
// which line slipped in: 500,020 is the opening plus only the line of 1 April, and 320 is the
// lines of 1 April and 31 May.
TEST_F(Calc1Test, LinesOutsideTheCountingRangeCountNowhere) {
  TBook book = testing::BookA();
  book.lines = {
      Line(1, "2024-03-31", "10110", "40100", 1000, "前年度"),
      Line(2, "2024-04-01", "10110", "40100", 20, "初日"),
      Line(3, "2024-05-31", "10110", "40100", 300, "末日"),
      Line(4, "2024-06-01", "10110", "40100", 4000, "翌月"),
  };
  Write(book);
  Run("2024-05-01", "2024-05-31");
  ExpectCells(ReadWorkAccounts(), {{"10110", "前残高", 500020},
                                   {"10110", "借方", 300},
                                   {"40100", "前残高", 20},
                                   {"40100", "貸方", 300},
                                   {"40100", "残高合計", 320}});
  std::vector<std::string> descriptions;
  for (const TDescriptionRow& row : ReadDescriptions()) descriptions.push_back(row.description);
  std::sort(descriptions.begin(), descriptions.end());
  // Each counted line appears twice, once for its debit account and once for its credit account.
  // The list is sorted first because only the descriptions are compared here, not the order of the
  // rows.
  EXPECT_EQ(descriptions, (std::vector<std::string>{"初日", "初日", "末日", "末日"}));
}

// Each line of the book aims at one rule of the roll-up. 10200 lies outside 10100 but inside
// 10000, so the two differ by 1,000: 2,500,000 against 2,501,000. Supplies and utilities move by
// 5,000 in opposite directions, so 50200 has debit and credit amounts but a balance of 0, which is
// left empty.
TEST_F(Calc1Test, LevelTotalsRollUpAndTidyUp) {
  TBook book = testing::BookA();
  book.openings["32010"] = 300000;  // carried into the line from the previous year
  book.openings["59000"] = 999;     // a computed line takes no part
  book.lines = {
      Line(1, "2024-04-10", "10200", "40100", 1000),   // not a member of the level-1 total
      Line(2, "2024-04-10", "50210", "10110", 5000),   // supplies up 5,000
      Line(3, "2024-04-10", "10110", "50220", 5000),   // utilities down 5,000: their total is 0
  };
  Write(book);
  Run("2024-04-01", "2024-06-30");
  const std::map<std::string, TWorkRow> rows = ReadWorkAccounts();
  ExpectCells(rows, {
                        // Level 1 above its FlgE-1 members, level 3 above all.
                        {"10100", "残高合計", 2500000},
                        {"10000", "残高合計", 2501000},
                        {"10000", "期首繰越", 2500000},
                        // Levels 4 and 5 below their members.
                        {"19000", "残高合計", 2501000},
                        {"19999", "残高合計", 2501000},
                        // The line carried from the previous year starts from
                        // the difference line's opening and counts negated.
                        {"48500", "前残高", 300000},
                        {"48000", "前残高", kEmpty},
                        {"49999", "前残高", -300000},
                        {"49999", "残高合計", 1000 - 300000},
                        {"40000", "残高合計", 1000},
                        // Members summing to exactly 0 leave the total empty.
                        {"50200", "残高合計", kEmpty},
                        {"50200", "借方", 5000},
                        {"50200", "貸方", 5000},
                        // The computed line keeps its own figures.
                        {"59000", "前残高", 999},
                        {"59000", "残高合計", 999},
                        // The line carried to the next year takes the
                        // activity side's balance, 300,000 before the period.
                        {"58500", "前残高", 300000},
                        {"59999", "前残高", 300000},
                    });
  EXPECT_EQ(rows.at("48500").FlgG, 119);
  EXPECT_EQ(rows.at("48500").FlgE, std::nullopt);
  EXPECT_EQ(rows.at("32010").FlgG, 110);
  EXPECT_EQ(rows.at("58500").FlgG, 120);

  // Works on the chart as the run above left it, so it must come after the totals. Empty amounts
  // turn into 0 on ordinary rows, while 59000 loses its 999 altogether.
  calc_.CalcC();
  const std::map<std::string, TWorkRow> tidy = ReadWorkAccounts();
  ExpectCells(tidy, {{"50200", "残高合計", 0},
                     {"48000", "前残高", 0},
                     {"10110", "当初予算", 0},
                     {"59000", "前残高", kEmpty},
                     {"59000", "残高合計", kEmpty}});
  // The ratio is not among the sixteen amount columns, so it stays empty where the amounts beside
  // it become 0.
  EXPECT_EQ(tidy.at("50200").ratio, std::nullopt);
}

// The opening of a difference line reaches only a line that sorts after it. Renamed to 00500, the
// line comes before 32010 and gets 0 instead of the 300,000 it receives as 48500.
TEST_F(Calc1Test, TheLineFromThePreviousYearTakesTheLastDifferenceLineBeforeIt) {
  TBook book = testing::BookA();
  // The line carried from the previous year sorts before the difference
  // line: nothing is carried into it.
  for (testing::TBookAccount& account : book.accounts) {
    // Only the code changes. The row is still marked 119 below, so the mark does not hang on the
    // code 48500.
    if (account.code == "48500") account.code = "00500";
  }
  book.openings["32010"] = 300000;
  // Without vouchers, the opening of 32010 is the one amount that could reach the line, so the
  // expected 0 speaks for the order of the rows alone.
  book.lines.clear();
  Write(book);
  Run("2024-04-01", "2024-06-30");
  const std::map<std::string, TWorkRow> rows = ReadWorkAccounts();
  EXPECT_EQ(rows.at("00500").FlgG, 119);
  EXPECT_EQ(rows.at("00500")["前残高"], 0);
}

// Before May the balance is 3,000,000 - 1,200,000 = 1,800,000. In the period there are only
// expenses, and the loss of 70,000 is shown as a negative debit, not as a credit.
TEST_F(Calc1Test, TheLineCarriedToTheNextYearTakesTheActivityBalance) {
  Write(testing::BookA());
  Run("2024-05-01", "2024-06-30");
  const std::map<std::string, TWorkRow> rows = ReadWorkAccounts();
  // Before May: tuition 3,000,000 in, salaries 1,200,000 out; in the
  // period supplies 70,000.
  ExpectCells(rows, {{"58500", "前残高", 1800000}, {"58500", "借方", -70000}, {"58500", "残高", -70000}});
}

// Lines are grouped by the text before the full-width slash, so the April and May fees share one
// row with a count of 2; a line without a description goes under その他. In the expected rows the
// three amounts after the description are before, debit and credit, followed by the balance, the
// movement and the number of lines. 40200 grows with its credits: 12,000 + 12,000 = 24,000.
TEST_F(Calc1Test, TotalsByDescription) {
  TBook book = testing::BookA();
  book.lines = {
      Line(1, "2024-04-10", "10120", "40200", 12000, "会費／4月分"),
      Line(2, "2024-05-10", "10120", "40200", 12000, "会費／5月分"),
      Line(3, "2024-05-12", "10110", "40200", 500),
      Line(4, "2024-05-20", "50210", "10110", 300, "会費"),
      Line(5, "2024-05-21", "50210", "99999", 300, "会費"),  // no such credit account
  };
  // Marks the fourth line, supplies paid in cash, as an adjusting voucher. Leaving it out removes
  // the cash row for 会費 and halves the supplies row to 300 with a count of 1. The fifth line still
  // counts for its debit account, and the unknown 99999 gets no row.
  book.lines[3].FlgU = 1;
  Write(book);
  const struct {
    const char* name;
    TVoucherModes modes;
    std::vector<TDescriptionRow> rows;
  } cases[] = {
      {"all vouchers",
       {0, 0, 0},
       {{"10110", 0, "その他", 0, 500, 0, 500, 500, 1},
        {"10110", 0, "会費", 0, 0, 300, -300, -300, 1},
        {"10120", 0, "会費", 12000, 12000, 0, 24000, 12000, 2},
        {"40200", 1, "その他", 0, 0, 500, 500, 500, 1},
        {"40200", 1, "会費", 12000, 0, 12000, 24000, 12000, 2},
        {"50210", 0, "会費", 0, 600, 0, 600, 600, 2}}},
      {"without adjusting vouchers",
       {1, 0, 0},
       {{"10110", 0, "その他", 0, 500, 0, 500, 500, 1},
        {"10120", 0, "会費", 12000, 12000, 0, 24000, 12000, 2},
        {"40200", 1, "その他", 0, 0, 500, 500, 500, 1},
        {"40200", 1, "会費", 12000, 0, 12000, 24000, 12000, 2},
        {"50210", 0, "会費", 0, 300, 0, 300, 300, 1}}},
      {"adjusting only: still placed by date",
       {2, 0, 0},
       {{"10110", 0, "その他", 0, 500, 0, 500, 500, 1},
        {"10110", 0, "会費", 0, 0, 300, -300, -300, 1},
        {"10120", 0, "会費", 12000, 12000, 0, 24000, 12000, 2},
        {"40200", 1, "その他", 0, 0, 500, 500, 500, 1},
        {"40200", 1, "会費", 12000, 0, 12000, 24000, 12000, 2},
        {"50210", 0, "会費", 0, 600, 0, 600, 600, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run("2024-05-01", "2024-05-31", 1, c.modes);
    std::vector<TDescriptionRow> rows = ReadDescriptions();
    // Compares the full list in order, so an extra, missing or misplaced row fails as well as a
    // wrong amount.
    EXPECT_EQ(rows, c.rows);
  }
}

// Department 0 loads nothing, so the chart and the journal must be prepared by the caller, both
// for the same department. The later runs for departments 1 and 3 show that a department's own run
// replaces what department 2 left in the work tables.
TEST_F(Calc1Test, DepartmentZeroTotalsTheWorkChartAsItIs) {
  Write(testing::BookD());
  DM().LoadDeptChart(2);
  DM().BuildWorkJournal(2);
  Run("2024-04-01", "2024-06-30", 0);
  ExpectCells(ReadWorkAccounts(), {{"50220", "残高合計", 40000}, {"40100", "残高合計", 500000}});
  // A department of its own is loaded first.
  Run("2024-04-01", "2024-06-30", 1);
  ExpectCells(ReadWorkAccounts(), {{"50220", "残高合計", 60001}, {"40100", "残高合計", 1000000}});
  Run("2024-04-01", "2024-06-30", 3);
  ExpectCells(ReadWorkAccounts(), {{"50220", "残高合計", 0}, {"40100", "残高合計", 250000}});
}

// With the tables held open elsewhere the run cannot have them exclusively and must share them.
// The run uses department 0, which takes the chart and journal as they are instead of loading them
// under the open tables.
TEST_F(Calc1Test, TheTotalsRunWhileAnotherComponentHasTheWorkChartOpen) {
  Write(testing::BookD());
  DM().LoadDeptChart(1);
  DM().BuildWorkJournal(1);
  DM().WkamokuTB->Open();
  DM().WhojokamokuTB->Open();
  DM().Wden1TB->Open();
  Run("2024-04-01", "2024-06-30", 0);
  calc_.CalcC();
  DM().WkamokuTB->Close();
  DM().WhojokamokuTB->Close();
  DM().Wden1TB->Close();
  ExpectCells(ReadWorkAccounts(), {{"50220", "残高合計", 60001}, {"40100", "残高合計", 1000000}});
  // Afterwards the run's own tables open shared or exclusive as before.
  Run("2024-04-01", "2024-06-30", 2);
  ExpectCells(ReadWorkAccounts(), {{"50220", "残高合計", 40000}});
}

// A table left open by a failed run would stand in the way of later exclusive opens, so the check
// covers the data module's tables as well as the run's own.
TEST_F(Calc1Test, AFailedRunLeavesNoTableOpen) {
  Write(testing::BookA());
  // The work journal is gone: the run stops at it with the engine's error.
  testing::RunSql("WWW", "DROP TABLE denpyou1");
  EXPECT_THROW(Run("2024-04-01", "2024-06-30", 1), platform::EDatabaseError);
  for (kura::TKuraTable* table : {DM().WkamokuTB, DM().Wkamoku2TB, DM().WhojokamokuTB, DM().MkamokuTB, DM().Wden1TB,
                                  DM().den1TB, DM().AnbunTB, calc_.KamokuTB, calc_.Denpyou1TB, calc_.WTBL7TB}) {
    EXPECT_FALSE(table->Active());
  }
  // The work charts are the department's; with the journal back the next
  // run completes.
  EXPECT_EQ(ReadWorkAccounts().at("10110")["期首繰越"], 500000);
  // Brings back the dropped journal table. The same calculator then gives the usual 530,000, so
  // the failure left nothing behind in it.
  TMakeTable(books_.Program()).MakeWorkTables();
  Run("2024-04-01", "2024-06-30", 1);
  ExpectCells(ReadWorkAccounts(), {{"10110", "残高合計", 530000}});
}

// The limit is 14,411,518,807,585 yen and two lines of 8,000,000,000,000 make 16,000,000,000,000.
// The cases go over it in different places: in one debit column, in a balance whose two parts each
// fit because the first line falls before 10 April, and in a level total whose member accounts
// each fit.
TEST_F(Calc1Test, SumsBeyondWhatAnAmountHoldsAreRefusedNotWrapped) {
  // Each line fits an amount field; their sums do not, and once wrapped they
  // printed a negative debit total with a fraction of a yen.
  TBook book = testing::BookA();
  // Openings are removed so that the sums come from the two vouchers alone.
  book.openings.clear();
  book.lines = {Line(101, "2024-05-01", "10120", "40100", 1), Line(102, "2024-05-02", "10120", "40100", 1)};
  Write(book);
  // Rewrites a voucher that already exists in the data folder, so both must have been written
  // beforehand under these numbers. Debit and credit get the same amount, which keeps the line
  // balanced.
  auto set_line = [](int sno, const char* date, const char* debit, const char* credit, Yen amount) {
    const std::string yen = std::to_string(amount);
    testing::RunSql("AAA", std::string("UPDATE denpyou1 SET hizuke = '") + date + "', Lcode = '" + debit +
                               "', Rcode = '" + credit + "', Lkingaku = " + yen + ", Rkingaku = " + yen +
                               " WHERE SNo = " + std::to_string(sno));
  };
  constexpr Yen kHalf = 8000000000000;
  const struct {
    const char* name;
    const char* first_date;
    const char* second_debit;
    const char* second_credit;
  } cases[] = {
      {"one account's debits", "2024-05-01", "10120", "40100"},
      {"one account's balance before the period", "2024-04-02", "10120", "40100"},
      {"two accounts' level total", "2024-05-01", "10110", "40200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_line(101, c.first_date, "10120", "40100", kHalf);
    set_line(102, "2024-05-02", c.second_debit, c.second_credit, kHalf);
    try {
      Run("2024-04-10", "2024-06-30");
      // Reached only when no exception came. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "the run went through";
    } catch (const EAmountTooLarge& error) {
      EXPECT_EQ(platform::Cp932String(error.what()).ToUtf8(),
                "金額の合計が扱える金額（14,411,518,807,585円）を超えますので、計算できません。"
                "伝票の金額を確かめてください。");
    }
  }
  // Within what an amount holds the sums are exact to the yen.
  set_line(101, "2024-05-01", "10120", "40100", 7000000000000);
  set_line(102, "2024-05-02", "10120", "40100", 1);
  Run("2024-04-01", "2024-06-30");
  ExpectCells(ReadWorkAccounts(), {{"10120", "借方", 7000000000001}, {"40100", "残高合計", 7000000000001}});
}

// Twice 7,205,759,403,793 is 14,411,518,807,586, one yen above the limit. A run that added debit
// and credit together anywhere, even in a sum that is never shown, would refuse this book.
TEST_F(Calc1Test, SumsThatNoTotalLineReceivesRefuseNothing) {
  // One voucher of one yen over half of what an amount holds: its debit and
  // credit fit, and on a chart without total lines nothing adds them up
  // where anything is shown.
  constexpr Yen kOverHalf = 7205759403793;
  TBook book = testing::BookA();
  // Takes out the rows with a level of their own, in the accounts and in the fund lines alike;
  // otherwise a total line would rightly receive the sum.
  std::erase_if(book.accounts, [](const testing::TBookAccount& a) { return a.FlgA != 0; });
  std::erase_if(book.fund_lines, [](const testing::TBookFundLine& f) { return f.FlgA != 0; });
  book.lines = {Line(1, "2024-05-15", "50210", "10110", kOverHalf)};
  Write(book);
  Run("2024-04-01", "2024-06-30");
  ExpectCells(ReadWorkAccounts(), {{"50210", "借方", kOverHalf},
                                   {"50210", "差異", -kOverHalf},
                                   {"10110", "貸方", kOverHalf},
                                   {"10110", "差異", -kOverHalf},
                                   {"32010", "貸方", -kOverHalf}});
  // The fund totals read the accounts' columns from the work chart, so they must follow the run
  // above. Dates and modes are the same as in that run, because the pairs are taken only if they
  // were counted for the same range; otherwise the journal is read again.
  TCalc2 calc2(DM());
  calc2.CalcA(Date("2024-04-01"), Date("2024-04-01"), Date("2024-06-30"), {}, calc_.FundPairs());
  const std::map<std::string, TWorkRow> funds = ReadWorkFundLines();
  EXPECT_EQ(funds.at("0/50210")["借方"], kOverHalf);
  // This line takes its credit from the fund accounts' own columns, here the payment out of 10110.
  EXPECT_EQ(funds.at("0/#0020")["貸方"], kOverHalf);
}

// Book D has nothing for department 7. The run must still go through and clear what the work
// tables held, without an error.
TEST_F(Calc1Test, ADepartmentWithoutRowsGetsEmptyWorkCharts) {
  Write(testing::BookD());
  Run("2024-04-01", "2024-06-30", 7);
  EXPECT_TRUE(ReadWorkAccounts().empty());
  EXPECT_TRUE(ReadWorkSubAccounts().empty());
  EXPECT_TRUE(ReadDescriptions().empty());
}

// The voucher modes the comparisons of a department's totals run under.
struct TModeCase {
  const char* name;
  TVoucherModes modes;
};
// The fields not given keep their defaults, so each case changes one mode at most.
const TModeCase kModeCases[] = {
    {"every voucher", {}},
    {"without adjustments", {1, 0}},
    {"adjustments only", {2, 0}},
    {"without unsettled vouchers", {0, 1}},
};

// A department's run counts its work journal while building it; the same
// totals must come from the built work journal read back, as department 0
// counts it, on a generated year with common lines over several
// departments, under each voucher mode.
TEST_F(Calc1Test, ADepartmentsTotalsEqualTheTotalsOfItsWorkJournalReadBack) {
  Write(testing::GenerateBook(20240401, testing::SeveralDepartmentsYear()));
  for (const TModeCase& c : kModeCases) {
    for (int dept = 1; dept <= 4; ++dept) {
      SCOPED_TRACE(std::string(c.name) + ", department " + std::to_string(dept));
      Run("2024-07-01", "2024-12-31", dept, c.modes);
      // Read out now, because the second run writes its results into the same work tables.
      const auto accounts = ReadWorkAccounts();
      const auto subs = ReadWorkSubAccounts();
      const auto descriptions = ReadDescriptions();
      // Two empty results would compare equal and prove nothing.
      ASSERT_FALSE(descriptions.empty());

      // Department 0 does not load the chart itself; without this step the second run would start
      // from rows that already carry totals.
      DM().LoadDeptChart(dept);
      DM().BuildWorkJournal(dept);
      Run("2024-07-01", "2024-12-31", 0, c.modes);
      EXPECT_EQ(ReadWorkAccounts(), accounts);
      EXPECT_EQ(ReadWorkSubAccounts(), subs);
      EXPECT_EQ(ReadDescriptions(), descriptions);
    }
  }
}

// The sums per pair of accounts that the fund totals take: department 0,
// which reads the records' bytes, hands over the same pairs with the same
// sums as the department's own totals, which read the work journal's
// fields as each line is written; before the period and in it.
TEST_F(Calc1Test, DepartmentZeroHandsOverThePairsTheFieldsGive) {
  Write(testing::GenerateBook(20240401, testing::SeveralDepartmentsYear()));
  for (const TModeCase& c : kModeCases) {
    for (int dept = 1; dept <= 2; ++dept) {
      SCOPED_TRACE(std::string(c.name) + ", department " + std::to_string(dept));
      Run("2024-07-01", "2024-12-31", dept, c.modes);
      // A copy, since the next run replaces the sums inside the calculator. The second result can
      // stay a reference because no run follows before it is compared.
      const TAccountPairSums::TSums pairs = calc_.FundPairs().Sums();
      ASSERT_FALSE(pairs.empty());

      DM().LoadDeptChart(dept);
      DM().BuildWorkJournal(dept);
      Run("2024-07-01", "2024-12-31", 0, c.modes);
      const TAccountPairSums::TSums& read = calc_.FundPairs().Sums();
      // Together with the lookup of every expected pair below, equal sizes rule out extra pairs in
      // the second result.
      EXPECT_EQ(read.size(), pairs.size());
      for (const auto& [pair, sums] : pairs) {
        SCOPED_TRACE(pair.debit + " " + pair.credit + " " + std::to_string(pair.bucket) + " " +
                     std::to_string(pair.unequal));
        const auto found = read.find(pair);
        ASSERT_NE(found, read.end());
        EXPECT_EQ(found->second.debit, sums.debit);
        EXPECT_EQ(found->second.credit, sums.credit);
      }
    }
  }
}

// The three rows differ in `FlgA`: 0 is an ordinary row, 9 and empty are rows that lose their
// amounts. Unlike the tidying of the account chart, this one includes the ratio: the empty one on
// row A becomes 0, and the 12.5 on B and C is cleared.
TEST_F(Calc1Test, StatementRowsAreTidiedForDisplay) {
  testing::RunSql("WWW",
                  "CREATE TABLE WTBL (code CHARACTER(5), 科目名 CHARACTER(40), FlgA SMALLINT, FlgB SMALLINT, "
                  "FlgC SMALLINT, FlgD SMALLINT, FlgE SMALLINT, FlgF SMALLINT, FlgG SMALLINT, FlgH SMALLINT, "
                  "期首繰越 MONEY, 前残高 MONEY, 借方 MONEY, 貸方 MONEY, 残高 MONEY, 残高合計 MONEY, 差異 MONEY, "
                  "比 FLOAT, tekiyou CHARACTER(40), ruikeikubun SMALLINT, PRIMARY KEY (code))");
  testing::RunSql("WWW",
                  "INSERT INTO WTBL (code, FlgA, 借方, 比) VALUES ('A', 0, 5, NULL);"
                  "INSERT INTO WTBL (code, FlgA, 借方, 比) VALUES ('B', 9, 5, 12.5);"
                  "INSERT INTO WTBL (code, FlgA, 借方, 比) VALUES ('C', NULL, 5, 12.5)");
  calc_.CalcC2();
  kura::TKuraTable wtbl;
  wtbl.SetSessionName("BBB");
  wtbl.SetDatabaseName("WWW");
  wtbl.SetTableName("WTBL");
  wtbl.Open();
  const char* columns[] = {"期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"};
  for (wtbl.First(); !wtbl.Eof(); wtbl.Next()) {
    const std::string code = wtbl.FieldByName("code")->AsString().bytes();
    for (const char* column : columns) {
      SCOPED_TRACE(code + " " + column);
      const platform::TField& field = *wtbl.FieldByName(platform::Cp932String::FromUtf8(column).bytes());
      if (code == "A") {
        // Tested before the value is read, since the difference between an empty field and 0 is
        // the point here.
        ASSERT_FALSE(field.IsNull());
        EXPECT_EQ(field.AsFloat(), std::string(column) == "借方" ? 5 : 0);
      } else {
        EXPECT_TRUE(field.IsNull());
      }
    }
  }
  wtbl.Close();
}

}  // namespace
}  // namespace app
