/*
 * Checks the chart routines by calling them through the data module and reading the tables back.
 * Each test writes the same book, then edits rows by SQL in the data folder ("AAA") or the work
 * folder ("WWW") so that the two differ. A value read afterwards thus shows which folder and which
 * department it came from, and whether the routine wrote it or left it alone.
 */
#include "app/totals/work_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::DataRowCount;
using testing::ReadWorkAccounts;
using testing::ReadWorkSubAccounts;
using testing::RunSql;
using testing::TBook;
using testing::WorkRowCount;

class WorkChartTest : public testing::TotalsFolderTest {
 protected:
  // Book A with two fund lines and a second department whose rows differ.
  void WriteBook() {
    TBook book = testing::BookA();
    book.departments[2] = "中学校";
    book.fund_lines = {{1, "40100", "授業料収入", 0, 2, 1, {}}, {2, "50100", "人件費支出", 0, 2, 0, {}}};
    Write(book);
    // Has to follow Write, which makes the rows. Cash opens at 7 in department 2 and at 500000 in
    // department 1, so loading the wrong department's rows shows at once.
    RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 7, 注記 = 'dept 2' WHERE B_ID = 2 AND code = '10110'");
  }

  // The texts of one column of a table, row by row.
  static std::vector<std::string> Column(const char* database, const char* table, const char* column) {
    // A component of its own, so the read does not depend on the state of the data module's
    // tables. Values come in the table's walking order, which is why the tests can pick the cash
    // account 10110 as row [2]; an empty value reads as "".
    kura::TKuraTable component;
    component.SetSessionName("BBB");
    component.SetDatabaseName(database);
    component.SetTableName(table);
    component.Open();
    std::vector<std::string> values;
    for (component.First(); !component.Eof(); component.Next())
      values.push_back(component.FieldByName(Cp932String::FromUtf8(column).bytes())->AsString().ToUtf8());
    component.Close();
    return values;
  }
};

TEST_F(WorkChartTest, LoadingADepartmentReplacesTheWorkChartsWithItsRows) {
  WriteBook();
  const int accounts = static_cast<int>(testing::SharedChart().size());
  const struct {
    int dept;
    int accounts, fund_lines, subs;
    testing::Cell cash_opening;
  } cases[] = {
      {1, accounts, 2, 2, 500000},
      {2, accounts, 2, 2, 7},
      {0, accounts, 2, 2, 500000},
      {5, 0, 0, 0, std::nullopt},  // a department without rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dept);
    DM().LoadDeptChart(c.dept);
    EXPECT_EQ(WorkRowCount("kamoku"), c.accounts);
    EXPECT_EQ(WorkRowCount("kamoku2"), c.fund_lines);
    EXPECT_EQ(WorkRowCount("hojokamoku"), c.subs);
    if (c.accounts == 0) continue;
    const auto rows = ReadWorkAccounts();
    EXPECT_EQ(rows.at("10110")["期首繰越"], c.cash_opening);
    // Column by column: empty stays empty, flags come as stored.
    EXPECT_EQ(rows.at("10110")["予算"], std::nullopt);
    EXPECT_EQ(rows.at("32010").FlgE, 10);
    EXPECT_EQ(rows.at("32010").FlgG, std::nullopt);
    EXPECT_EQ(ReadWorkSubAccounts().at("10120/001")["期首繰越"], 2000000);
  }
  // Loaded again because the last case left the charts empty.
  DM().LoadDeptChart(2);
  EXPECT_EQ(Column("WWW", "kamoku", "注記")[2], "dept 2");
  EXPECT_EQ(Column("WWW", "kamoku2", "code"), (std::vector<std::string>{"40100", "50100"}));
  EXPECT_EQ(Column("WWW", "hojokamoku", "補助科目名"), (std::vector<std::string>{"Ａ銀行", "Ｂ銀行"}));
}

TEST_F(WorkChartTest, SavingWritesBackExistingRowsOnly) {
  WriteBook();
  // Counted before the save, so that a row added to the department tables would show.
  const int mkamoku = DataRowCount("Mkamoku");
  const int mhojokamoku = DataRowCount("Mhojokamoku");
  DM().LoadDeptChart(1);
  // Changes one existing row in each of the three charts and adds an account and a sub-account
  // whose keys department 1 lacks. The added rows must not reach the data folder.
  RunSql("WWW",
         "UPDATE kamoku SET 借方 = 123, 注記 = 'saved' WHERE code = '10110';"
         "INSERT INTO kamoku (code, 科目名) VALUES ('77777', 'new');"
         "UPDATE kamoku2 SET 予算 = 456 WHERE SNo = 2;"
         "UPDATE hojokamoku SET 補助科目名 = '新名' WHERE hojo_CD = '002';"
         "INSERT INTO hojokamoku (kamoku_CD, hojo_CD) VALUES ('10120', '003')");
  DM().SaveDeptChart(1);

  EXPECT_EQ(DataRowCount("Mkamoku"), mkamoku);
  EXPECT_EQ(DataRowCount("Mhojokamoku"), mhojokamoku);
  // The reload replaces the work charts, so what is read next has been through the department
  // tables. Without it the test would only see its own SQL edits.
  DM().LoadDeptChart(1);
  const auto rows = ReadWorkAccounts();
  EXPECT_EQ(rows.at("10110")["借方"], 123);
  // A column that the edit left alone survives the round trip.
  EXPECT_EQ(rows.at("10110")["期首繰越"], 500000);
  EXPECT_EQ(rows.count("77777"), 0u);
  EXPECT_EQ(Column("WWW", "kamoku2", "予算"), (std::vector<std::string>{"", "456"}));
  EXPECT_EQ(Column("WWW", "hojokamoku", "補助科目名"), (std::vector<std::string>{"Ａ銀行", "新名"}));
  // Other departments keep theirs.
  DM().LoadDeptChart(2);
  // The same account code exists in department 2; its empty value shows that the save matched rows
  // by department as well as by code.
  EXPECT_EQ(ReadWorkAccounts().at("10110")["借方"], std::nullopt);
  EXPECT_EQ(Column("WWW", "hojokamoku", "補助科目名"), (std::vector<std::string>{"Ａ銀行", "Ｂ銀行"}));
}

TEST_F(WorkChartTest, SubAccountNamesComeFromTheDepartment) {
  WriteBook();
  DM().LoadDeptChart(1);
  // Three changes with different outcomes: the new name in department 1 must arrive, the one in
  // department 2 must not, and sub-account 10110/001 has no work row and must be passed over.
  RunSql("AAA",
         "UPDATE Mhojokamoku SET 補助科目名 = '新名' WHERE B_ID = 1 AND hojo_CD = '001';"
         "UPDATE Mhojokamoku SET 補助科目名 = '他部門' WHERE B_ID = 2 AND hojo_CD = '002';"
         "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD, 補助科目名) VALUES (1, '10110', '001', 'x')");
  // Sets the work row apart from the department's opening of 2000000. The 5 must still be there
  // afterwards, since only the name may be written.
  RunSql("WWW", "UPDATE hojokamoku SET 期首繰越 = 5 WHERE hojo_CD = '001'");
  DM().LoadDeptSubAccountNames(1);
  // Two names, not three: no work row was made for 10110/001.
  EXPECT_EQ(Column("WWW", "hojokamoku", "補助科目名"), (std::vector<std::string>{"新名", "Ｂ銀行"}));
  EXPECT_EQ(ReadWorkSubAccounts().at("10120/001")["期首繰越"], 5);
}

TEST_F(WorkChartTest, MonthlyAndBreakdownTablesTakeKeysNamesAndFlags) {
  WriteBook();
  // Only department 1's chart gets this name; the master chart keeps "現金". The two names tell the
  // sources of the two tables apart below.
  RunSql("AAA", "UPDATE Mkamoku SET 科目名 = '部門の名' WHERE B_ID = 1 AND code = '10110'");
  // Leftover rows that the refill must remove; the row counts below would be one too high if they
  // stayed.
  RunSql("WWW", "INSERT INTO tukibetu (code, M1) VALUES ('old', 1); INSERT INTO Bumonbetu (code) VALUES ('old')");
  DM().LoadMonthlyWorkTables(1);
  DM().RebuildBreakdownTables();

  const int accounts = static_cast<int>(testing::SharedChart().size());
  EXPECT_EQ(WorkRowCount("tukibetu"), accounts);
  EXPECT_EQ(WorkRowCount("Bumonbetu"), accounts);
  // The monthly table is filled from the department's chart, the breakdown table from the master
  // chart.
  EXPECT_EQ(Column("WWW", "tukibetu", "科目名")[2], "部門の名");
  EXPECT_EQ(Column("WWW", "Bumonbetu", "科目名")[2], "現金");
  for (const char* table : {"tukibetu", "Bumonbetu"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Column("WWW", table, "FlgE")[2], "1");
    EXPECT_EQ(Column("WWW", table, "FlgH")[2], "10");
    // The copy ends with the flags, so amount columns stay empty even where the chart has them.
    EXPECT_EQ(Column("WWW", table, "前残高")[2], "");
  }
  EXPECT_EQ(Column("WWW", "tukibetu", "FlgL")[2], "");
  EXPECT_EQ(Column("WWW", "tukibetu", "M1")[2], "");
  for (const char* table : {"tukibetu2", "Bumonbetu2"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Column("WWW", table, "SNo"), (std::vector<std::string>{"1", "2"}));
    // For fund lines `code` is copied by name, apart from the leading columns that go by position,
    // so it is checked beside `SNo` and `FlgC`.
    EXPECT_EQ(Column("WWW", table, "code"), (std::vector<std::string>{"40100", "50100"}));
    EXPECT_EQ(Column("WWW", table, "FlgC"), (std::vector<std::string>{"1", "0"}));
  }
}

}  // namespace
}  // namespace app
