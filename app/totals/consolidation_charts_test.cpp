#include "app/totals/consolidation_charts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using testing::Cell;
using testing::RunSql;

// A work-folder table's amount by its key (`code`, or "FlgC/code" for the
// fund lines) and column (UTF-8).
Cell ConsWorkCell(const char* table_name, const std::string& key, const char* column) {
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(table_name);
  table.Open();
  Cell cell;
  bool found = false;
  const bool fund_lines = table.FindField("FlgC") != nullptr && std::string(table_name).find('2') != std::string::npos;
  for (table.First(); !table.Eof() && !found; table.Next()) {
    std::string row_key = table.FieldByName("code")->AsString().ToUtf8();
    if (fund_lines) row_key = table.FieldByName("FlgC")->AsString().ToUtf8() + "/" + row_key;
    if (row_key != key) continue;
    found = true;
    const platform::TField* field = table.FieldByName(platform::Cp932String::FromUtf8(column).bytes());
    if (!field->IsNull()) cell = field->AsCurrency() / platform::kCurrencyScale;
  }
  table.Close();
  if (!found) ADD_FAILURE() << "no row " << key << " in " << table_name;
  return cell;
}

class ConsolidationChartsTest : public testing::TotalsFolderTest {
 protected:
  void SetUp() override {
    testing::TBook book = testing::BookD();
    book.fund_lines = {{1, "#1020", "前年度繰越", 0, 0, 1, {}}, {2, "*****", "小計", 0, 0, 1, {}}};
    Write(book);
  }
  // Sets a department's value of a chart column.
  static void SetValue(const char* table, int dept, const std::string& where, const char* column,
                       testing::Yen amount) {
    RunSql("AAA", std::string("UPDATE ") + table + " SET " + column + " = " + std::to_string(amount) +
                      " WHERE B_ID = " + std::to_string(dept) + " AND " + where);
  }
  void Merge(const std::map<int, int>& kinds, const char* product = "vesQ7K3") {
    std::vector<TConsolidationDept> depts;
    for (const auto& [dept, kind] : kinds) depts.push_back({dept, platform::Cp932String("x"), kind, {}});
    columns_ = BuildConsolidationColumns(depts).Columns;
    THeigou2(DM(), columns_, platform::Cp932String(product)).MergeCharts();
  }
  TDeptColumns columns_;
};

TEST_F(ConsolidationChartsTest, OrdinaryColumnsAreSummedAndKeptPerColumn) {
  SetValue("Mkamoku", 1, "code = '10110'", "期首繰越", 1000);
  SetValue("Mkamoku", 2, "code = '10110'", "期首繰越", 2500);
  SetValue("Mkamoku", 1, "code = '50100'", "予算", 800);
  SetValue("Mkamoku", 1, "code = '50100'", "次年度予算", 900);
  Merge({{1, 1}, {2, 1}, {3, 1}});
  EXPECT_EQ(ConsWorkCell("kamoku", "10110", "期首繰越"), 3500);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "部門１"), 1000);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "部門２"), 2500);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "残高１"), 1000);  // a balance-sheet account
  // Only department 1 has a budget: the others leave the sum alone.
  EXPECT_EQ(ConsWorkCell("kamoku", "50100", "予算"), 800);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "50100", "予算１"), 800);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "50100", "残高１"), 900);  // the next-year budget
  // No department has a value: the work value stays empty, as do the totals.
  EXPECT_EQ(ConsWorkCell("kamoku", "40100", "予算"), std::nullopt);
  EXPECT_EQ(ConsWorkCell("kamoku", "10110", "借方"), std::nullopt);
}

TEST_F(ConsolidationChartsTest, ASubtotalColumnAddsFundLinesAndSubAccountsOnly) {
  SetValue("Mkamoku", 2, "code = '10110'", "期首繰越", 2500);
  SetValue("Mkamoku2", 2, "code = '#1020'", "予算", 40);
  SetValue("Mkamoku2", 2, "code = '#1020'", "次年度予算", 50);
  SetValue("Mhojokamoku", 2, "hojo_CD = '001'", "期首繰越", 70);
  SetValue("Mhojokamoku", 1, "hojo_CD = '001'", "期首繰越", 30);
  Merge({{1, 1}, {2, 2}});
  EXPECT_EQ(ConsWorkCell("kamoku", "10110", "期首繰越"), std::nullopt);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "部門２"), std::nullopt);
  EXPECT_EQ(ConsWorkCell("kamoku2", "1/#1020", "予算"), 40);
  EXPECT_EQ(ConsWorkCell("Bumonbetu2", "1/#1020", "予算２"), 40);
  EXPECT_EQ(ConsWorkCell("Bumonbetu2", "1/#1020", "残高２"), 50);
  EXPECT_EQ(testing::ReadWorkSubAccounts().at("10120/001")["期首繰越"], 100);
}

TEST_F(ConsolidationChartsTest, TheStarredFundLineIsNeverSummed) {
  SetValue("Mkamoku2", 1, "code = '*****'", "予算", 40);
  SetValue("Mkamoku2", 0, "code = '*****'", "予算", 99);  // department 0's own value is cleared
  Merge({{1, 1}});
  EXPECT_EQ(ConsWorkCell("kamoku2", "1/*****", "予算"), std::nullopt);
  EXPECT_EQ(ConsWorkCell("Bumonbetu2", "1/*****", "予算１"), std::nullopt);
}

TEST_F(ConsolidationChartsTest, CarriedLinesTakeTheLastDifferenceLineBeforeThem) {
  RunSql("AAA", "UPDATE kamoku SET FlgG = 110 WHERE code = '32010'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 119 WHERE code = '48500'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 112 WHERE code = '58500'");
  SetValue("Mkamoku", 1, "code = '32010'", "期首繰越", 700);
  SetValue("Mkamoku", 1, "code = '48500'", "期首繰越", 5);
  SetValue("Mkamoku", 2, "code = '32010'", "期首繰越", 300);
  Merge({{1, 1}, {2, 1}});
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "48500", "部門１"), 700);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "58500", "部門１"), 700);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "48500", "部門２"), 300);
  EXPECT_EQ(ConsWorkCell("kamoku", "48500", "期首繰越"), 5);  // the chart itself sums as usual
}

TEST_F(ConsolidationChartsTest, TheSiblingProductCarriesASecondBalance) {
  RunSql("AAA", "UPDATE kamoku SET FlgG = 130 WHERE code = '32010'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 132 WHERE code = '58500'");
  SetValue("Mkamoku", 1, "code = '32010'", "期首繰越", 700);
  for (const char* product : {"vesQ7K3", "vesT8K3"}) {
    SCOPED_TRACE(product);
    Merge({{1, 1}}, product);
    const bool sibling = std::string(product) == "vesT8K3";
    EXPECT_EQ(ConsWorkCell("Bumonbetu", "58500", "部門１"), sibling ? Cell(700) : Cell());
    EXPECT_EQ(ConsWorkCell("Bumonbetu", "58500", "残高１"), sibling ? Cell(700) : Cell());
  }
}

TEST_F(ConsolidationChartsTest, NoColumnsLeaveEverythingCleared) {
  // Department 0's own rows carry Book D's openings until the run clears them.
  SetValue("Mkamoku", 0, "code = '10110'", "期首繰越", 1234);
  SetValue("Mhojokamoku", 0, "hojo_CD = '001'", "期首繰越", 5);
  Merge({});
  for (const auto& [code, row] : testing::ReadWorkAccounts())
    for (const auto& [column, cell] : row.amounts) EXPECT_EQ(cell, std::nullopt) << code << " " << column;
  EXPECT_EQ(testing::ReadWorkSubAccounts().at("10120/001")["期首繰越"], std::nullopt);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "部門１"), std::nullopt);
}

TEST(ConsolidationChartNamesTest, BreakdownColumnsHaveFullWidthDigits) {
  EXPECT_EQ(BreakdownColumnName("部門", 1), platform::Cp932String::FromUtf8("部門１").bytes());
  EXPECT_EQ(BreakdownColumnName("予算", 10), platform::Cp932String::FromUtf8("予算１０").bytes());
  EXPECT_EQ(BreakdownColumnName("残高", 20), platform::Cp932String::FromUtf8("残高２０").bytes());
}

}  // namespace
}  // namespace app
