/*
 * Exercises the chart consolidation end to end: SQL statements set amounts, flags and notes in the
 * data folder ("AAA"), a merge is run, and the work folder ("WWW") is read back through separately
 * opened tables. The merge takes its input from the data folder when it runs, so a test has to
 * make its changes before merging. Most of the merge tests look at single cells; one rebuilds the
 * expected content of whole work tables from the departments' rows. The final test needs no folder
 * and checks only how breakdown column names are spelled.
 */
#include "app/totals/consolidation_charts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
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
  // The table is walked from its first row and the walk ends at the first match, so where two fund
  // lines share a key only the earlier one is seen. An empty field gives an empty Cell, which
  // keeps "no value" apart from an amount of 0.
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(table_name);
  table.Open();
  Cell cell;
  bool found = false;
  // Both conditions are needed: a table with `FlgC` is still keyed by `code` alone unless its name
  // contains a '2', as `kamoku2` and `Bumonbetu2` do.
  const bool fund_lines = table.FindField("FlgC") != nullptr && std::string(table_name).find('2') != std::string::npos;
  for (table.First(); !table.Eof() && !found; table.Next()) {
    std::string row_key = table.FieldByName("code")->AsString().ToUtf8();
    if (fund_lines) row_key = table.FieldByName("FlgC")->AsString().ToUtf8() + "/" + row_key;
    if (row_key != key) continue;
    found = true;
    const platform::TField* field = table.FieldByName(platform::Cp932String::FromUtf8(column).bytes());
    // Amounts are held scaled, so dividing by the scale gives the yen figures the tests write as
    // plain literals.
    if (!field->IsNull()) cell = field->AsCurrency() / platform::kCurrencyScale;
  }
  table.Close();
  // A missing row would otherwise look like an empty cell and satisfy every expectation of
  // nullopt. The failure is not fatal, so the test goes on with an empty Cell.
  if (!found) ADD_FAILURE() << "no row " << key << " in " << table_name;
  return cell;
}

// Fixture that pairs a written book with a merge over chosen departments. A test sets values,
// calls Merge, then reads the work tables.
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
    // The chart tables hold all departments' rows together, so the `B_ID` condition keeps the
    // change to one department. Every row of it that also meets `where` gets the amount, given in
    // yen.
    RunSql("AAA", std::string("UPDATE ") + table + " SET " + column + " = " + std::to_string(amount) +
                      " WHERE B_ID = " + std::to_string(dept) + " AND " + where);
  }
  // Maps department number to column kind: 1 is an ordinary column, 2 a subtotal column. The map
  // iterates in ascending department order, so {1, 1}, {2, 2} hands over department 1 first. The
  // default product code leaves the second carried balance off, as only "vesT8K3" turns it on.
  void Merge(const std::map<int, int>& kinds, const char* product = "vesQ7K3") {
    std::vector<TConsolidationDept> depts;
    for (const auto& [dept, kind] : kinds) depts.push_back({dept, platform::Cp932String("x"), kind, {}});
    columns_ = BuildConsolidationColumns(depts).Columns;
    THeigou2(DM(), columns_, platform::Cp932String(product)).MergeCharts();
  }
  // THeigou2 keeps a reference to the columns rather than a copy, so they must outlive it. Each
  // Merge replaces them.
  TDeptColumns columns_;
};

TEST_F(ConsolidationChartsTest, OrdinaryColumnsAreSummedAndKeptPerColumn) {
  SetValue("Mkamoku", 1, "code = '10110'", "期首繰越", 1000);
  SetValue("Mkamoku", 2, "code = '10110'", "期首繰越", 2500);
  SetValue("Mkamoku", 1, "code = '50100'", "予算", 800);
  SetValue("Mkamoku", 1, "code = '50100'", "次年度予算", 900);
  // Department 3 is an ordinary column for which the test sets no amount, and an empty value adds
  // nothing: the opening balance of 10110 is 1000 + 2500 = 3500.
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
  // This opening balance must not appear in the accounts: department 2 is a subtotal column, and
  // account rows are read for ordinary columns only.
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
  // Fund lines have no balance-sheet case, so their 残高 cell is the next-year budget, here 50.
  EXPECT_EQ(ConsWorkCell("Bumonbetu2", "1/#1020", "残高２"), 50);
  // Sub-accounts are summed over both column kinds: 30 from department 1 plus 70 from department
  // 2.
  EXPECT_EQ(testing::ReadWorkSubAccounts().at("10120/001")["期首繰越"], 100);
}

// Department 1's 40 is skipped because of the line's code. Department 0's 99 goes because its key
// still has an entry of empty sums, and storing empty sums clears the fields.
TEST_F(ConsolidationChartsTest, TheStarredFundLineIsNeverSummed) {
  SetValue("Mkamoku2", 1, "code = '*****'", "予算", 40);
  SetValue("Mkamoku2", 0, "code = '*****'", "予算", 99);  // department 0's own value is cleared
  Merge({{1, 1}});
  EXPECT_EQ(ConsWorkCell("kamoku2", "1/*****", "予算"), std::nullopt);
  EXPECT_EQ(ConsWorkCell("Bumonbetu2", "1/*****", "予算１"), std::nullopt);
}

TEST_F(ConsolidationChartsTest, CarriedLinesTakeTheLastDifferenceLineBeforeThem) {
  // The flags go into the master chart `kamoku`, since the merge takes `FlgG` from there and not
  // from the departments' rows.
  RunSql("AAA", "UPDATE kamoku SET FlgG = 110 WHERE code = '32010'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 119 WHERE code = '48500'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 112 WHERE code = '58500'");
  SetValue("Mkamoku", 1, "code = '32010'", "期首繰越", 700);
  SetValue("Mkamoku", 1, "code = '48500'", "期首繰越", 5);
  SetValue("Mkamoku", 2, "code = '32010'", "期首繰越", 300);
  Merge({{1, 1}, {2, 1}});
  // Rows are handled column by column in code order. In column 1, 32010 (flag 110) is met first
  // and remembers 700, which then replaces the 5 of 48500 and the empty opening of 58500. In
  // column 2 the 110 line sets the remembered balance to 300 before the later lines use it.
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "48500", "部門１"), 700);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "58500", "部門１"), 700);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "48500", "部門２"), 300);
  EXPECT_EQ(ConsWorkCell("kamoku", "48500", "期首繰越"), 5);  // the chart itself sums as usual
}

TEST_F(ConsolidationChartsTest, TheSiblingProductCarriesASecondBalance) {
  RunSql("AAA", "UPDATE kamoku SET FlgG = 130 WHERE code = '32010'");
  RunSql("AAA", "UPDATE kamoku SET FlgG = 132 WHERE code = '58500'");
  SetValue("Mkamoku", 1, "code = '32010'", "期首繰越", 700);
  // Both runs share one data folder, which the merge leaves unchanged, so only the product code
  // differs. With "vesT8K3" the 130 line's 700 is put into both the 部門 and the 残高 cell of the 132
  // line; otherwise both cells keep that line's own empty values.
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
  // With no columns no department is summed, yet department 0's rows are still loaded. Finding no
  // sums for a row stores empty values over the 1234 and the 5 set above.
  Merge({});
  for (const auto& [code, row] : testing::ReadWorkAccounts())
    for (const auto& [column, cell] : row.amounts) EXPECT_EQ(cell, std::nullopt) << code << " " << column;
  EXPECT_EQ(testing::ReadWorkSubAccounts().at("10120/001")["期首繰越"], std::nullopt);
  EXPECT_EQ(ConsWorkCell("Bumonbetu", "10110", "部門１"), std::nullopt);
}

// A table read whole in its primary order: each row's values by column
// name (UTF-8), amounts as whole yen, empty values as nullopt.
using TRowImage = std::map<std::string, std::optional<std::string>>;
std::vector<TRowImage> ReadImage(const char* database, const char* table_name) {
  kura::TKuraTable table;
  table.SetSessionName("BBB");
  table.SetDatabaseName(database);
  table.SetTableName(table_name);
  table.Open();
  std::vector<TRowImage> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    TRowImage& row = rows.emplace_back();
    for (int i = 0; i < table.FieldCount(); ++i) {
      const platform::TField& field = *table.Fields()[i];
      // Indexing creates the entry before the null check, so an empty column is present as
      // nullopt. Later at() calls and whole-row comparisons depend on every column having an
      // entry.
      std::optional<std::string>& value = row[platform::Cp932String(field.FieldName()).ToUtf8()];
      if (field.IsNull()) continue;
      value = field.DataType() == platform::ftCurrency ? std::to_string(field.AsCurrency() / platform::kCurrencyScale)
                                                      : field.AsString().ToUtf8();
    }
  }
  return rows;
}

// Mirrors the merge's adding rule: an empty addend changes nothing, and an empty total counts as 0
// once a value arrives. Adding only empties therefore stays empty instead of becoming "0".
std::optional<std::string> Sum(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!b) return a;
  return std::to_string((a ? std::stoll(*a) : 0) + std::stoll(*b));
}

// Every column of every work table after a merge of departments that differ
// in every summed column, compared with what the departments' rows give by
// the rules of the merge, one column kind at a time; a fund line whose key
// two lines of a department share takes the later line's cells and the
// first line's note.
TEST_F(ConsolidationChartsTest, EveryWorkTableReadsBackWholeAsTheDepartmentsGiveIt) {
  // A second line with the key 1/#1020 goes into the master chart, from which the breakdown rows
  // come, and below into each department, so duplicate keys are covered in both work tables.
  RunSql("AAA", "INSERT INTO kamoku2 (SNo, code, FlgC) VALUES (3, '#1020', 1)");
  const char* summed[] = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",
                          "前年度予算", "予算増減額", "次年度予算", "予算増減額２", "期首繰越", "前残高"};
  // Department 0 gets amounts too, though it is not a column, so that any of its own values left
  // in a sum would show.
  for (int dept = 0; dept <= 3; ++dept) {
    RunSql("AAA", "INSERT INTO Mkamoku2 (B_ID, SNo, code, FlgC) VALUES (" + std::to_string(dept) + ", 3, '#1020', 1)");
    const std::string where = " WHERE B_ID = " + std::to_string(dept);
    for (int i = 0; i < 13; ++i) {
      // Department 2 leaves every other column empty.
      if (dept == 2 && i % 2 == 1) continue;
      // The value differs for each department and column, so a mixed-up source shows: 予算 (i = 6)
      // of department 3 is 3061.
      const std::string value = std::to_string(1000 * dept + 10 * i + 1);
      for (const char* table : {"Mkamoku", "Mkamoku2"})
        RunSql("AAA", std::string("UPDATE ") + table + " SET " + summed[i] + " = " + value + where);
    }
    RunSql("AAA", "UPDATE Mkamoku2 SET 注記 = 'n" + std::to_string(dept) + "'" + where);
    RunSql("AAA", "UPDATE Mkamoku2 SET 次年度予算 = 7, 注記 = 'late' WHERE SNo = 3 AND B_ID = " + std::to_string(dept));
    RunSql("AAA", "UPDATE Mkamoku SET 借方 = 5, 残高 = 6" + where);
    RunSql("AAA", "UPDATE Mhojokamoku SET 予算 = " + std::to_string(dept + 1) + ", 前残高 = 9, 借方 = 4" + where);
  }
  // An empty value among filled ones: the summed opening balance of 10110 is department 1's 1111
  // alone, as department 2 is a subtotal column.
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = NULL WHERE B_ID = 3 AND code = '10110'");
  Merge({{1, 1}, {2, 2}, {3, 1}});
  const std::vector<int> depts{1, 2, 3};
  auto ordinary = [](int dept) { return dept != 2; };

  // Reading the departments' tables after the merge still gives its input, because the merge does
  // not write to the data folder.
  const std::vector<TRowImage> m_accounts = ReadImage("AAA", "Mkamoku");
  const std::vector<TRowImage> m_lines = ReadImage("AAA", "Mkamoku2");
  const std::vector<TRowImage> m_subs = ReadImage("AAA", "Mhojokamoku");
  auto dept_rows = [](const std::vector<TRowImage>& rows, int dept) {
    std::vector<TRowImage> of_dept;
    for (const TRowImage& row : rows)
      if (row.at("B_ID") == std::to_string(dept)) of_dept.push_back(row);
    return of_dept;
  };
  const std::set<std::string> totalled{"借方", "貸方", "残高", "残高合計", "差異", "比"};
  const std::set<std::string> summed_set(std::begin(summed), std::end(summed));

  // Work accounts: department 0's rows, the summed columns over the
  // ordinary departments, the totalled columns empty.
  const std::vector<TRowImage> work_accounts = ReadImage("WWW", "kamoku");
  const std::vector<TRowImage> own_accounts = dept_rows(m_accounts, 0);
  // Rows are compared by position from here on, so a differing row count has to stop the test
  // before the indexing.
  ASSERT_EQ(work_accounts.size(), own_accounts.size());
  for (std::size_t r = 0; r < work_accounts.size(); ++r) {
    for (const auto& [column, value] : work_accounts[r]) {
      std::optional<std::string> expected = own_accounts[r].count(column) ? own_accounts[r].at(column) : std::nullopt;
      if (totalled.count(column)) expected.reset();
      if (summed_set.count(column)) {
        expected.reset();
        for (int dept : depts)
          if (ordinary(dept))
            for (const TRowImage& row : dept_rows(m_accounts, dept))
              if (row.at("code") == own_accounts[r].at("code")) expected = Sum(expected, row.at(column));
      }
      EXPECT_EQ(value, expected) << "kamoku " << *own_accounts[r].at("code") << " " << column;
    }
  }

  // Work fund lines: every department; "*****" never summed; the notes
  // department 0's.
  const std::vector<TRowImage> work_lines = ReadImage("WWW", "kamoku2");
  const std::vector<TRowImage> own_lines = dept_rows(m_lines, 0);
  ASSERT_EQ(work_lines.size(), own_lines.size());
  for (std::size_t r = 0; r < work_lines.size(); ++r) {
    const std::optional<std::string> code = own_lines[r].at("code");
    for (const auto& [column, value] : work_lines[r]) {
      std::optional<std::string> expected = own_lines[r].count(column) ? own_lines[r].at(column) : std::nullopt;
      if (totalled.count(column)) expected.reset();
      if (column == "注記") expected = "n0";
      if (summed_set.count(column)) {
        expected.reset();
        if (code && *code != "*****")
          for (int dept : depts)
            for (const TRowImage& row : dept_rows(m_lines, dept))
              if (row.at("code") == code && row.at("FlgC") == own_lines[r].at("FlgC"))
                expected = Sum(expected, row.at(column));
      }
      EXPECT_EQ(value, expected) << "kamoku2 " << *own_lines[r].at("SNo") << " " << column;
    }
  }

  // Work sub-accounts: 予算, 期首繰越 and 前残高 summed over every
  // department, the rest department 0's.
  const std::vector<TRowImage> work_subs = ReadImage("WWW", "hojokamoku");
  const std::vector<TRowImage> own_subs = dept_rows(m_subs, 0);
  ASSERT_EQ(work_subs.size(), own_subs.size());
  for (std::size_t r = 0; r < work_subs.size(); ++r) {
    for (const auto& [column, value] : work_subs[r]) {
      std::optional<std::string> expected = own_subs[r].count(column) ? own_subs[r].at(column) : std::nullopt;
      // Only these three columns are replaced in the sub-accounts. The 借方 of 4 set above stays,
      // unlike in the other two charts, where it is emptied.
      if (column == "予算" || column == "期首繰越" || column == "前残高") {
        expected.reset();
        for (int dept : depts)
          for (const TRowImage& row : dept_rows(m_subs, dept))
            if (row.at("kamoku_CD") == own_subs[r].at("kamoku_CD") && row.at("hojo_CD") == own_subs[r].at("hojo_CD"))
              expected = Sum(expected, row.at(column));
      }
      EXPECT_EQ(value, expected) << "hojokamoku " << *own_subs[r].at("hojo_CD") << " " << column;
    }
  }

  // The breakdown tables: the master chart's key, name and flags; per
  // column its department's amounts (ordinary ones in Bumonbetu, every
  // one in Bumonbetu2), the rest empty.
  auto column_name = [](const char* kind, int k) { return platform::Cp932String(BreakdownColumnName(kind, k)).ToUtf8(); };
  const std::vector<TRowImage> chart = ReadImage("AAA", "kamoku");
  const std::vector<TRowImage> breakdown = ReadImage("WWW", "Bumonbetu");
  ASSERT_EQ(breakdown.size(), chart.size());
  const std::set<std::string> copied{"code", "SNo", "科目名", "FlgA", "FlgB", "FlgC", "FlgD", "FlgE",
                                     "FlgF", "FlgG", "FlgH", "FlgI"};
  for (std::size_t r = 0; r < breakdown.size(); ++r) {
    TRowImage expected;
    for (const auto& [column, value] : breakdown[r])
      expected[column] = copied.count(column) && chart[r].count(column) ? chart[r].at(column) : std::nullopt;
    for (int k = 1; k <= 3; ++k) {
      // Column 2 is a subtotal, so its cells keep the empty expectation set above.
      if (!ordinary(depts[k - 1])) continue;
      for (const TRowImage& row : dept_rows(m_accounts, depts[k - 1])) {
        if (row.at("code") != chart[r].at("code")) continue;
        expected[column_name("部門", k)] = row.at("期首繰越");
        expected[column_name("予算", k)] = row.at("予算");
        expected[column_name("残高", k)] = chart[r].at("FlgB") == "1" ? row.at("期首繰越") : row.at("次年度予算");
      }
    }
    // Lines flagged 112 and 119 show a remembered opening balance, which this expectation does not
    // work out; the 110 lines are left out with them. The carried-line test covers those flags.
    if (chart[r].at("FlgG") == "110" || chart[r].at("FlgG") == "112" || chart[r].at("FlgG") == "119") continue;
    EXPECT_EQ(breakdown[r], expected) << "Bumonbetu " << *chart[r].at("code");
  }
  const std::vector<TRowImage> fund_chart = ReadImage("AAA", "kamoku2");
  const std::vector<TRowImage> fund_breakdown = ReadImage("WWW", "Bumonbetu2");
  ASSERT_EQ(fund_breakdown.size(), fund_chart.size());
  for (std::size_t r = 0; r < fund_breakdown.size(); ++r) {
    TRowImage expected;
    for (const auto& [column, value] : fund_breakdown[r])
      expected[column] = copied.count(column) && fund_chart[r].count(column) ? fund_chart[r].at(column) : std::nullopt;
    expected["code"] = fund_chart[r].at("code");
    const std::optional<std::string> code = fund_chart[r].at("code");
    for (int k = 1; k <= 3; ++k) {
      if (!code || *code == "*****") continue;
      // The later of two lines with one key gives the cells.
      for (const TRowImage& row : dept_rows(m_lines, depts[k - 1])) {
        if (row.at("code") != code || row.at("FlgC") != fund_chart[r].at("FlgC")) continue;
        expected[column_name("予算", k)] = row.at("予算");
        expected[column_name("残高", k)] = row.at("次年度予算");
      }
    }
    EXPECT_EQ(fund_breakdown[r], expected) << "Bumonbetu2 " << *fund_chart[r].at("SNo");
  }
}

// Covers one digit without a leading zero, the first two-digit column and the last column, 20. The
// comparison is on CP932 bytes, the form in which the engine names its fields.
TEST(ConsolidationChartNamesTest, BreakdownColumnsHaveFullWidthDigits) {
  EXPECT_EQ(BreakdownColumnName("部門", 1), platform::Cp932String::FromUtf8("部門１").bytes());
  EXPECT_EQ(BreakdownColumnName("予算", 10), platform::Cp932String::FromUtf8("予算１０").bytes());
  EXPECT_EQ(BreakdownColumnName("残高", 20), platform::Cp932String::FromUtf8("残高２０").bytes());
}

}  // namespace
}  // namespace app
