#include "app/totals/breakdown_totals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/consolidation_journal.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app {
namespace {

using testing::Cell;
using testing::TBook;
using testing::TBookAccount;
using testing::TBookFundLine;
using testing::TBookLine;
using testing::TWorkRow;
using testing::Yen;

TBookAccount BreakdownAccount(const char* code, const char* name, int level, int statement, int side,
                      std::optional<int> link = {}) {
  TBookAccount account;
  account.code = code;
  account.name = name;
  account.FlgA = level;
  account.FlgB = statement;
  account.FlgC = side;
  account.FlgH = link;
  return account;
}

TBookFundLine BreakdownFundLine(int sno, const char* code, const char* name, int level, int side,
                      std::optional<int> link = {}) {
  return {sno, code, name, level, 2, side, link};
}

TBookLine BreakdownLine(int sno, int dept, const char* debit, const char* credit, Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.date = "2024-04-10";
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.FlgT = dept;
  return line;
}

// Five departments on the shared chart with the special lines marked as
// the breakdown reads them (`FlgG` 110, 119, 120), an account of each
// unlisted kind (`FlgH` 999 and 990) and a receipts line of each.
TBook BreakdownBook() {
  TBook book;
  book.fiscal_start = "2024-04-01";
  for (int dept = 1; dept <= 5; ++dept) book.departments[dept] = "部門" + std::to_string(dept);
  book.accounts = testing::SharedChart();
  for (TBookAccount& account : book.accounts) {
    const std::map<std::string, int> special = {{"32010", 110}, {"48500", 119}, {"58500", 120}};
    if (const auto found = special.find(account.code); found != special.end()) {
      account.FlgE.reset();
      account.FlgG = found->second;
    }
  }
  book.accounts.push_back(BreakdownAccount("40300", "寄付金", 0, 2, 1, 999));
  book.accounts.push_back(BreakdownAccount("50300", "雑費", 0, 2, 0, 990));
  book.fund_lines = {BreakdownFundLine(1, "40100", "授業料収入", 0, 1),      BreakdownFundLine(2, "40200", "会費収入", 0, 1),
                     BreakdownFundLine(3, "40300", "寄付金収入", 0, 1, 999), BreakdownFundLine(4, "#1020", "前年度繰越支払資金", 0, 1),
                     BreakdownFundLine(5, "", "収入の部合計", 4, 1),         BreakdownFundLine(11, "50100", "人件費支出", 0, 0),
                     BreakdownFundLine(12, "50210", "消耗品費支出", 0, 0),   BreakdownFundLine(13, "#0020", "翌年度繰越支払資金", 0, 0),
                     BreakdownFundLine(14, "", "支出の部合計", 4, 0)};
  book.openings = {{"10200", 1000}, {"10110", 50}};
  book.budgets = {{"40100", 1000}};
  book.lines = {BreakdownLine(1, 1, "10200", "40200", 300), BreakdownLine(2, 1, "10110", "10200", 100),
                BreakdownLine(3, 2, "10110", "40100", 500), BreakdownLine(4, 1, "50210", "10110", 70),
                BreakdownLine(5, 1, "50100", "10110", 40),  BreakdownLine(6, 1, "10110", "40300", 200),
                BreakdownLine(7, 1, "50300", "10110", 30),  BreakdownLine(8, 3, "10200", "40200", 30),
                BreakdownLine(9, 4, "10200", "40200", 7),   BreakdownLine(10, 5, "10200", "40200", 5)};
  book.lines[3].FlgU = 1;  // adjusting
  book.lines[4].FlgV = 1;  // unsettled
  return book;
}

// A cell of the breakdown: "Bumonbetu" by code, "Bumonbetu2" by
// "side/code".
struct TBreakdownCell {
  const char* table;
  const char* key;
  const char* column;
  Cell value;
};

struct TBreakdownCase {
  const char* name;
  std::map<int, int> kinds;  // department -> `F1`
  TBreakdownChoices choices;
  std::vector<std::string> changes;  // SQL on the data folder before the run
  std::vector<TBookLine> lines;      // more journal lines
  std::vector<TBreakdownCell> cells;
  std::vector<std::string> absent;   // rows the run deletes ("table:key")
  std::vector<TUnroutedAmount> unrouted;
};

// Department 1's cash moved against accounts without a fund line: a
// receivable collected (line 2) and a sundry expense paid (line 7). They
// are booked nowhere and listed; an account the run leaves out of the
// chart is not.
const TUnroutedAmount kReceivableCollected{2, 1, true, "10200", "10200", 0, 100 * platform::kCurrencyScale};
const TUnroutedAmount kSundryPaid{7, 1, false, "50300", "50300", 0, 30 * platform::kCurrencyScale};
const std::vector<TUnroutedAmount> kUnlinedCash = {kReceivableCollected, kSundryPaid};

const std::map<int, int> kThreeColumns = {{1, 1}, {2, 1}, {3, 1}};
const TBreakdownChoices kEverything{};

std::string BreakdownBytes(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

const TBreakdownCase kCases[] = {
    {"OpeningPlusTheMovementAndTheSpecialLines",
     kThreeColumns,
     kEverything,
     {"UPDATE Mkamoku2 SET 予算 = 1000 WHERE code = '40100'"},
     {},
     {// Opening 1,000, debits 300, credits 100 in column 1; the opening alone elsewhere.
      {"Bumonbetu", "10200", "部門１", 1200},
      {"Bumonbetu", "10200", "部門３", 1030},
      {"Bumonbetu", "10200", "残高１", 1000},
      {"Bumonbetu", "10200", "部門合計", 3230},
      {"Bumonbetu", "10200", "前残高", 3000},
      // Income of 500 in column 2 lands on its account and on the line carried forward.
      {"Bumonbetu", "40100", "部門２", 500},
      {"Bumonbetu", "58500", "部門２", 500},
      {"Bumonbetu", "40100", "予算２", 1000},
      {"Bumonbetu", "40100", "予算", 3000},
      // The balance sheet's excess of debits on the difference line: both sides balance.
      {"Bumonbetu", "32010", "部門２", 1550},
      {"Bumonbetu", "19999", "部門２", 1550},
      {"Bumonbetu", "39999", "部門２", 1550},
      // A level-1 total with nothing under it: emptied by the totals, 0 after the tidying.
      {"Bumonbetu", "50200", "部門３", 0},
      {"Bumonbetu", "50210", "部門１", 70},
      {"Bumonbetu", "50100", "部門１", 40},
      {"Bumonbetu", "40000", "部門１", 500},
      {"Bumonbetu", "49999", "部門１", 500},
      {"Bumonbetu", "58000", "部門１", 140},
      {"Bumonbetu2", "1/40100", "部門２", 500},
      {"Bumonbetu2", "0/50210", "部門１", 70},
      {"Bumonbetu2", "0/50100", "部門１", 40},
      {"Bumonbetu2", "1/40300", "部門１", 200},
      {"Bumonbetu2", "1/", "部門１", 200 + 50},
      {"Bumonbetu2", "1/40100", "部門合計", 500},
      {"Bumonbetu2", "1/40100", "予算", 3000},
      {"Bumonbetu2", "1/40100", "予算２", 1000},
      // The fund accounts' columns: their balance into "#1020", their amount into "#0020".
      {"Bumonbetu2", "1/#1020", "部門２", 50},
      {"Bumonbetu2", "0/#0020", "部門２", 550},
      {"Bumonbetu2", "0/#0020", "予算差異", 0}},
     {},
     kUnlinedCash},
    {"AdjustingVouchersLeftOut",
     kThreeColumns,
     {{1, 0, 0, 0}, false},
     {},
     {},
     {{"Bumonbetu", "50210", "部門１", 0},
      {"Bumonbetu2", "0/50210", "部門１", 0},
      {"Bumonbetu", "50100", "部門１", 40},
      {"Bumonbetu2", "0/50100", "部門１", 40}},
     {},
     kUnlinedCash},
    {"UnsettledVouchersLeftOut",
     kThreeColumns,
     {{0, 1, 0, 0}, false},
     {},
     {},
     {{"Bumonbetu", "50100", "部門１", 0},
      {"Bumonbetu2", "0/50100", "部門１", 0},
      {"Bumonbetu", "50210", "部門１", 70},
      {"Bumonbetu2", "0/50210", "部門１", 70}},
     {},
     kUnlinedCash},
    {"SubtotalColumnsSumTheOrdinaryColumnsToTheirRight",
     {{1, 2}, {2, 1}, {3, 1}, {4, 3}, {5, 1}},
     kEverything,
     {},
     {},
     {{"Bumonbetu", "10200", "部門１", 1000 + 1030 + 1005},
      {"Bumonbetu", "10200", "部門４", 1005},
      {"Bumonbetu", "10200", "残高１", 3000},
      {"Bumonbetu", "10200", "残高４", 1000},
      {"Bumonbetu", "40100", "予算１", 3000},
      {"Bumonbetu", "40100", "予算４", 1000},
      // The total column leaves the subtotal columns out.
      {"Bumonbetu", "10200", "部門合計", 1000 + 1030 + 1005},
      {"Bumonbetu", "10200", "前残高", 3000},
      {"Bumonbetu", "40100", "予算", 3000},
      {"Bumonbetu2", "1/40200", "部門１", 0},
      {"Bumonbetu2", "1/#1020", "部門１", 150},
      {"Bumonbetu2", "1/#1020", "部門４", 50}},
     {},
     kUnlinedCash},
    {"UnlistedRowsAreDeletedBeforeTheTotals",
     kThreeColumns,
     {{0, 0, 0, 0}, true},
     {},
     {},
     {{"Bumonbetu", "40000", "部門１", 300},
      {"Bumonbetu", "49999", "部門１", 300},
      {"Bumonbetu", "58000", "部門１", 110},
      {"Bumonbetu2", "1/", "部門１", 50},
      // They still count in the difference and carried lines.
      {"Bumonbetu", "58500", "部門１", 300 + 200 - 70 - 40 - 30}},
     {"Bumonbetu:40300", "Bumonbetu:50300", "Bumonbetu2:1/40300"},
     {kReceivableCollected}},
    {"ACreditLinkedToAMissingFundLineBooksNowhere",
     kThreeColumns,
     kEverything,
     {"UPDATE kamoku SET FlgH = 25 WHERE code = '40200'"},
     {BreakdownLine(50, 1, "10110", "40200", 800)},
     {{"Bumonbetu", "40200", "部門１", 1100},
      {"Bumonbetu2", "1/40200", "部門１", 0},
      {"Bumonbetu2", "1/40300", "部門１", 200},
      {"Bumonbetu2", "1/", "部門１", 200 + 50}},
     {},
     {kReceivableCollected, kSundryPaid, {50, 1, true, BreakdownBytes("40200"), "", 25, 800 * platform::kCurrencyScale}}},
    {"ACreditLinkedToAFundLineBooksThere",
     kThreeColumns,
     kEverything,
     {"UPDATE kamoku SET FlgH = 25 WHERE code = '40200'", "UPDATE kamoku2 SET FlgH = 25 WHERE code = '40100'"},
     {BreakdownLine(50, 1, "10110", "40200", 800)},
     {{"Bumonbetu2", "1/40100", "部門１", 800}, {"Bumonbetu2", "1/40200", "部門１", 0}},
     {},
     kUnlinedCash},
};

class BreakdownTotalsTest : public testing::TotalsFolderTest, public ::testing::WithParamInterface<TBreakdownCase> {
 protected:
  // The consolidation with the case's columns, then the four steps.
  void Run(const TBreakdownCase& c) {
    TBook book = BreakdownBook();
    book.lines.insert(book.lines.end(), c.lines.begin(), c.lines.end());
    Write(book);
    for (const std::string& sql : c.changes) testing::RunSql("AAA", sql);
    std::vector<TConsolidationDept> depts;
    for (const auto& [dept, kind] : c.kinds) depts.push_back({dept, platform::Cp932String("x"), kind, {}});
    columns_ = BuildConsolidationColumns(depts).Columns;
    THeigou2(DM(), columns_, platform::Cp932String("vesQ7K3")).MergeCharts();
    THeigou3(DM(), columns_).MergeVouchers();
    totals_.CalcA(Date("2024-04-01"), Date("2025-03-31"), columns_, c.choices);
    totals_.CalcB(Date("2024-04-01"), Date("2025-03-31"), columns_, c.choices);
    totals_.CalcG(columns_);
    totals_.CalcE(columns_);
  }

  TDeptColumns columns_;
  TBreakdownTotals totals_;
};

TEST_P(BreakdownTotalsTest, FillsBothTables) {
  const TBreakdownCase& c = GetParam();
  Run(c);
  const std::map<std::string, std::map<std::string, TWorkRow>> tables = {
      {"Bumonbetu", testing::ReadBreakdownAccounts()}, {"Bumonbetu2", testing::ReadBreakdownLines()}};
  for (const TBreakdownCell& cell : c.cells) {
    SCOPED_TRACE(std::string(cell.table) + " " + cell.key + " " + cell.column);
    const auto& rows = tables.at(cell.table);
    ASSERT_TRUE(rows.count(cell.key));
    EXPECT_EQ(rows.at(cell.key)[cell.column], cell.value);
  }
  for (const std::string& row : c.absent) {
    const std::size_t colon = row.find(':');
    EXPECT_FALSE(tables.at(row.substr(0, colon)).count(row.substr(colon + 1))) << row;
  }
  EXPECT_EQ(totals_.Unrouted(), c.unrouted);

  // Used columns hold numbers on posting and total lines; the columns
  // above the count are empty everywhere.
  const int count = columns_.DeptColumnCount;
  for (const auto& [table, rows] : tables) {
    for (const auto& [key, row] : rows) {
      for (int k = 1; k <= 20; ++k) {
        for (const char* kind : {"部門", "予算", "残高"}) {
          const std::string column = platform::Cp932String(BreakdownColumnName(kind, k)).ToUtf8();
          if (k > count) {
            EXPECT_EQ(row[column], std::nullopt) << table << " " << key << " " << column;
          } else if (row.FlgA && *row.FlgA <= 5) {
            EXPECT_TRUE(row[column]) << table << " " << key << " " << column;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BreakdownTotalsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TBreakdownCase>& info) { return info.param.name; });

class BreakdownFolderTest : public testing::TotalsFolderTest {};

// The level totals leave a sum of 0 empty; only the tidying makes it 0.
TEST_F(BreakdownFolderTest, AZeroTotalIsEmptiedThenSetToZero) {
  Write(BreakdownBook());
  std::vector<TConsolidationDept> depts = {{1, platform::Cp932String("x"), 1, {}}};
  const TDeptColumns columns = BuildConsolidationColumns(depts).Columns;
  THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
  THeigou3(DM(), columns).MergeVouchers();
  TBreakdownTotals totals;
  totals.CalcA(Date("2024-04-01"), Date("2024-04-01"), columns, {});
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("50200")["部門１"], std::nullopt);
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("50200")["部門合計"], std::nullopt);
  totals.CalcE(columns);
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("50200")["部門１"], 0);
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("50200")["部門合計"], 0);
}

// The books whose breakdown sums go beyond what an amount holds while each
// voucher fits: a column's account (two vouchers of 10,000,000,000,000 in
// one department, once printed as 部門合計 20,000,000,000,000), the total
// column over two departments, 66 vouchers of 14,000,000,000,000 (once
// printed as −920,674,407,370,955.1), a fund line that two accounts reach by
// their link number, and the departments' opening balances summed for the
// corporation.
struct TBeyondTheLimitCase {
  const char* name;
  TBook (*book)();
};

constexpr Yen kTenTrillion = 10000000000000;

const TBeyondTheLimitCase kBeyondTheLimit[] = {
    {"OneColumnsAccount", [] { return testing::BeyondTheLimitBook(2, kTenTrillion); }},
    {"TheTotalColumn", [] { return testing::BeyondTheLimitBook(2, kTenTrillion, 2); }},
    {"SixtySixVouchers", [] { return testing::BeyondTheLimitBook(66, 14000000000000); }},
    {"AFundLineByLinkNumber",
     [] {
       TBook book = testing::BeyondTheLimitBook(0, 0);
       // `FlgG` 0: an account that moves funds by its link number alone.
       for (const char* code : {"42300", "42400"}) {
         book.accounts.push_back(BreakdownAccount(code, code, 0, 2, 1, 21));
         book.accounts.back().FlgG = 0;
       }
       book.fund_lines.push_back(BreakdownFundLine(3, "K0021", "有価証券売却収入", 0, 1, 21));
       book.lines = {BreakdownLine(1, 1, "12120", "42300", kTenTrillion),
                     BreakdownLine(2, 1, "12130", "42400", kTenTrillion)};
       return book;
     }},
    {"TheDepartmentsOpeningBalances",
     [] {
       TBook book = testing::BeyondTheLimitBook(0, 0, 2);
       book.openings["12120"] = kTenTrillion;
       return book;
     }},
};

class BreakdownBeyondTheLimitTest : public BreakdownFolderTest, public ::testing::WithParamInterface<TBeyondTheLimitCase> {};

// The breakdown's sums refuse as the department totals do, with their
// message, instead of printing a wrapped figure.
TEST_P(BreakdownBeyondTheLimitTest, SumsAreRefusedNotWrapped) {
  Write(GetParam().book());
  try {
    const TDeptColumns columns = ReadConsolidationColumns().Columns;
    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    THeigou3(DM(), columns).MergeVouchers();
    TBreakdownTotals totals;
    totals.CalcA(Date("2024-04-01"), Date("2025-03-31"), columns, {});
    totals.CalcB(Date("2024-04-01"), Date("2025-03-31"), columns, {});
    totals.CalcG(columns);
    totals.CalcE(columns);
    ADD_FAILURE() << "the breakdown went through; 部門合計 of 42200: "
                  << testing::ReadBreakdownAccounts().at("42200")["部門合計"].value_or(0);
  } catch (const EAmountTooLarge& error) {
    EXPECT_EQ(platform::Cp932String(error.what()).ToUtf8(),
              "金額の合計が扱える金額（14,411,518,807,585円）を超えますので、計算できません。"
              "伝票の金額を確かめてください。");
  }
}

INSTANTIATE_TEST_SUITE_P(Books, BreakdownBeyondTheLimitTest, ::testing::ValuesIn(kBeyondTheLimit),
                         [](const ::testing::TestParamInfo<TBeyondTheLimitCase>& info) { return info.param.name; });

// Over a generated year from the fiscal start, each ordinary column of a
// posting account holds what that department's own totals give as its
// balance at the end, apart from the lines the breakdown computes itself.
TEST_F(BreakdownFolderTest, EachColumnAgreesWithItsDepartmentsOwnTotals) {
  testing::TBookSizes sizes;
  sizes.accounts = 60;
  sizes.fund_lines = 10;
  sizes.sub_accounts = 20;
  sizes.departments = 4;
  sizes.lines = 1500;
  Write(testing::GenerateBook(7, sizes));
  const TDeptColumns columns = ReadConsolidationColumns().Columns;
  ASSERT_EQ(columns.DeptColumnCount, 4);
  THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
  THeigou3(DM(), columns).MergeVouchers();
  TBreakdownTotals totals;
  const platform::TDateTime start = Date("2024-04-01"), end = Date("2025-03-31");
  totals.CalcA(start, end, columns, {});
  totals.CalcE(columns);
  const std::map<std::string, TWorkRow> breakdown = testing::ReadBreakdownAccounts();

  TCalc1 calc(DM());
  int compared = 0;
  for (int k = 1; k <= columns.DeptColumnCount; ++k) {
    const std::optional<int> dept = ColumnDept(columns, k);
    ASSERT_TRUE(dept);
    calc.CalcA(start, start, end, *dept, {});
    const std::string column = platform::Cp932String(BreakdownColumnName("部門", k)).ToUtf8();
    for (const auto& [code, row] : testing::ReadWorkAccounts()) {
      if (!row.FlgA || *row.FlgA != 0) continue;
      if (row.FlgG && (*row.FlgG == 110 || *row.FlgG == 119 || *row.FlgG == 120)) continue;
      ASSERT_TRUE(breakdown.count(code)) << code;
      EXPECT_EQ(breakdown.at(code)[column].value_or(0), row["残高合計"].value_or(0)) << code << " " << column;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

// CalcB routes the lines CalcA counted, pair by pair; a CalcB that reads
// the consolidated journal itself, line by line, must give the same fund
// lines, on a generated year with common lines over several departments,
// under each choice.
TEST_F(BreakdownFolderTest, RoutingCalcAsPairsEqualsRoutingTheJournal) {
  Write(testing::GenerateBook(20240401, testing::SeveralDepartmentsYear()));
  const TDeptColumns columns = ReadConsolidationColumns().Columns;
  THeigou3(DM(), columns).MergeVouchers();
  const struct {
    const char* name;
    const char* from;
    TBreakdownChoices choices;
  } cases[] = {
      {"the year", "2024-04-01", {}},
      {"half a year without adjustments", "2024-10-01", {{1, 0}, false}},
      {"adjustments only", "2024-04-01", {{2, 0}, false}},
      {"without unsettled vouchers, unlisted rows left out", "2024-07-01", {{0, 1}, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TDateTime from = Date(c.from), to = Date("2025-03-31");
    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    TBreakdownTotals totals;
    totals.CalcA(from, to, columns, c.choices);
    int journal_reads = 0;
    totals.Denpyou1TB->AfterScroll = [&journal_reads](platform::TDataSet&) { ++journal_reads; };
    totals.CalcB(from, to, columns, c.choices);
    if (totals.Unrouted().empty()) {
      EXPECT_EQ(journal_reads, 0);
    }
    const auto accounts = testing::ReadBreakdownAccounts();
    const auto lines = testing::ReadBreakdownLines();
    const auto unrouted = totals.Unrouted();

    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    totals.CalcA(from, to, columns, c.choices);
    TBreakdownTotals reading;
    reading.CalcB(from, to, columns, c.choices);
    EXPECT_EQ(testing::ReadBreakdownAccounts(), accounts);
    EXPECT_EQ(testing::ReadBreakdownLines(), lines);
    EXPECT_EQ(reading.Unrouted(), unrouted);
  }
}

// The lines the consolidation hands over as it writes them give the
// tables that reading the consolidated journal gives, on a generated year
// with common lines over several departments, under each choice; lines
// counted for another period or other modes, or by a consolidation that
// stopped, are not taken, and the journal is read instead.
TEST_F(BreakdownFolderTest, HandedOverLinesGiveTheTablesOfTheJournalRead) {
  Write(testing::GenerateBook(20240401, testing::SeveralDepartmentsYear()));
  const TDeptColumns columns = ReadConsolidationColumns().Columns;
  const struct {
    const char* name;
    const char* counted_from;
    TVoucherModes counted_modes;
    bool stopped;
    const char* from;
    TBreakdownChoices choices;
    bool taken;
  } cases[] = {
      {"the year", "2024-04-01", {}, false, "2024-04-01", {}, true},
      {"half a year without adjustments", "2024-10-01", {1, 0}, false, "2024-10-01", {{1, 0}, false}, true},
      {"adjustments only, unlisted rows left out", "2024-04-01", {2, 0}, false, "2024-04-01", {{2, 0}, true}, true},
      {"without unsettled vouchers", "2024-07-01", {0, 1}, false, "2024-07-01", {{0, 1}, false}, true},
      {"counted for another period", "2024-04-01", {}, false, "2024-10-01", {}, false},
      {"counted under other modes", "2024-04-01", {}, false, "2024-04-01", {{1, 1}, false}, false},
      {"a stopped consolidation", "2024-04-01", {}, true, "2024-04-01", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TDateTime from = Date(c.from), to = Date("2025-03-31");
    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    TBreakdownLines written(Date(c.counted_from), to, c.counted_modes);
    const TProgressStep stop_half_way = [](int done, int all) { return done < all / 2; };
    EXPECT_EQ(THeigou3(DM(), columns).MergeVouchers(c.stopped ? stop_half_way : TProgressStep(), &written),
              !c.stopped);
    TBreakdownTotals handed;
    int journal_opened = 0;
    handed.Denpyou1TB->AfterOpen = [&journal_opened](platform::TDataSet&) { ++journal_opened; };
    handed.CalcA(from, to, columns, c.choices, written);
    EXPECT_EQ(journal_opened == 0, c.taken);
    handed.CalcB(from, to, columns, c.choices);
    handed.CalcG(columns);
    handed.CalcE(columns);
    const auto accounts = testing::ReadBreakdownAccounts();
    const auto lines = testing::ReadBreakdownLines();

    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    TBreakdownTotals reading;
    reading.CalcA(from, to, columns, c.choices);
    reading.CalcB(from, to, columns, c.choices);
    reading.CalcG(columns);
    reading.CalcE(columns);
    EXPECT_EQ(testing::ReadBreakdownAccounts(), accounts);
    EXPECT_EQ(testing::ReadBreakdownLines(), lines);
    EXPECT_EQ(reading.Unrouted(), handed.Unrouted());
  }
}

// A journal as users leave it in its file gives the consolidation and the
// breakdown of the same lines written in key order: vouchers typed day by
// day and numbered per department (d × 10000 + n, common ones 990000 + n),
// some written again later as the voucher screen writes a voucher (its
// lines deleted and inserted anew), one of them given a further line.
TEST_F(BreakdownFolderTest, AJournalOutOfKeyOrderGivesTheBreakdownOfTheOneInKeyOrder) {
  TBook book = testing::GenerateBook(20240401, testing::SeveralDepartmentsYear());
  std::stable_sort(book.lines.begin(), book.lines.end(),
                   [](const TBookLine& a, const TBookLine& b) { return a.date < b.date; });
  std::map<int, int> typed_of_dept;
  for (TBookLine& line : book.lines) line.SNo = (line.FlgT == 0 ? 990000 : line.FlgT * 10000) + ++typed_of_dept[line.FlgT];
  const std::vector<TBookLine> typed = book.lines;
  // The first voucher in key order gets the last line of its department as
  // its second line.
  std::vector<TBookLine> by_number = typed;
  std::sort(by_number.begin(), by_number.end(),
            [](const TBookLine& a, const TBookLine& b) { return std::tie(a.SNo, a.Sub_No) < std::tie(b.SNo, b.Sub_No); });
  const int first = by_number.front().SNo;
  const auto last_of_dept = std::find_if(by_number.rbegin(), by_number.rend(), [&](const TBookLine& line) {
    return line.FlgT == by_number.front().FlgT;
  });
  TBookLine added = *last_of_dept;
  const int moved_from = added.SNo;
  by_number.erase(std::next(last_of_dept).base());
  added.SNo = first;
  added.Sub_No = 2;
  added.date = by_number.front().date;
  by_number.insert(by_number.begin() + 1, added);

  TDeptColumns columns;
  struct TBreakdown {
    std::map<std::string, TWorkRow> accounts, lines;
    std::vector<TUnroutedAmount> unrouted;
  };
  const auto breakdown = [&] {
    const platform::TDateTime from = Date("2024-04-01"), to = Date("2025-03-31");
    THeigou2(DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    TBreakdownLines written(from, to, {});
    EXPECT_TRUE(THeigou3(DM(), columns).MergeVouchers({}, &written));
    TBreakdownTotals totals;
    totals.CalcA(from, to, columns, {}, written);
    totals.CalcB(from, to, columns, {});
    totals.CalcG(columns);
    totals.CalcE(columns);
    return TBreakdown{testing::ReadBreakdownAccounts(), testing::ReadBreakdownLines(), totals.Unrouted()};
  };

  book.lines = by_number;
  Write(book);
  columns = ReadConsolidationColumns().Columns;
  const TBreakdown in_key_order = breakdown();
  ASSERT_GT(in_key_order.accounts.size(), 10u);

  testing::RunSql("AAA", "Delete From denpyou1");
  testing::WriteJournal(typed);
  for (const int sno : {first, moved_from, by_number[100].SNo, by_number[300].SNo}) {
    testing::RunSql("AAA", "Delete From denpyou1 where SNo=" + std::to_string(sno));
    std::vector<TBookLine> voucher;
    for (const TBookLine& line : by_number)
      if (line.SNo == sno) voucher.push_back(line);
    testing::WriteJournal(voucher);
  }
  // The file really is out of key order.
  kura::TKuraTable journal;
  journal.SetSessionName("BBB");
  journal.SetDatabaseName("AAA");
  journal.SetTableName("denpyou1");
  journal.Open();
  std::vector<std::pair<int, int>> file_order;
  journal.ScanRecords([&] {
    file_order.emplace_back(journal.FieldByName("SNo")->AsInteger(), journal.FieldByName("Sub_No")->AsInteger());
  });
  journal.Close();
  ASSERT_EQ(file_order.size(), by_number.size());
  EXPECT_FALSE(std::is_sorted(file_order.begin(), file_order.end()));

  const TBreakdown as_users_leave_it = breakdown();
  EXPECT_EQ(as_users_leave_it.accounts, in_key_order.accounts);
  EXPECT_EQ(as_users_leave_it.lines, in_key_order.lines);
  EXPECT_EQ(as_users_leave_it.unrouted, in_key_order.unrouted);
}

}  // namespace
}  // namespace app
