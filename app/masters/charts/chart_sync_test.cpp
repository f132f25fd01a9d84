/*
 * Runs the per-department chart sync against a small set of books written for the test and checks
 * what it leaves in the tables. A test changes the masters or the department rows in "AAA" by SQL,
 * runs the sync, and reads the tables back, also by SQL; the reload of the work charts is read
 * from "WWW". Message boxes and the gauge are taken from the fixture, so a test can also tell
 * whether the user would have seen anything. Tables of cases mostly build on the rows the previous
 * case left, so the order of the cases matters. A second fixture repeats the main checks on a
 * large generated chart.
 */
#include "app/masters/charts/chart_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"

namespace app {
namespace {

using testing::RunSql;

// The tests rely on departments 0 to 3 being the named ones in these books. Departments 5 and 6
// serve as departments without a name.
class ChartSyncTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    Write(testing::ChartBook());
    // Department 2 is a subtotal; it is named, so it is synced all the same.
    RunSql("AAA", "UPDATE BUMON SET F1 = 2 WHERE code = 2");
  }

  // Makes a new ChartSync for every call, so nothing carries over from one close to the next but
  // the tables themselves. Tests that look at the counts build their own object, because this one
  // is gone on return.
  TChartSyncResult Sync(bool dept_names_on = true) {
    ChartSync sync(Program());
    return sync.Run({dept_names_on, false});
  }

  // Per department: code → name of `Mkamoku`.
  std::map<int, std::map<std::string, std::string>> DeptAccounts() {
    std::map<int, std::map<std::string, std::string>> out;
    for (const auto& row : Rows("AAA", "SELECT B_ID, code, 科目名 FROM Mkamoku"))
      out[std::stoi(row[0])][row[1]] = row[2];
    return out;
  }
  std::map<std::string, std::string> MasterAccounts() {
    std::map<std::string, std::string> out;
    for (const auto& row : Rows("AAA", "SELECT code, 科目名 FROM kamoku")) out[row[0]] = row[1];
    return out;
  }
  // Compares whole code-to-name maps, so a missing account, a leftover account and an old name all
  // fail the same check.
  void ExpectNamedDepartmentsMatchMasters() {
    const auto master = MasterAccounts();
    const auto depts = DeptAccounts();
    for (const int dept : {0, 1, 2, 3}) {
      SCOPED_TRACE(dept);
      // Must come before the at() below, which throws for a department that has no rows.
      ASSERT_TRUE(depts.count(dept));
      EXPECT_EQ(depts.at(dept), master);
    }
  }
};

// The cases pile up on the same books: 50230 stays added while 50210 is removed and 50100 renamed.
// The amounts are put on 50100, the account that gets renamed, so the test also proves that a
// rename edits the department's row and does not delete and append it again.
TEST_F(ChartSyncTest, MasterChangesReachEveryNamedDepartmentAndKeepTheirAmounts) {
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 123, 予算 = 9 WHERE B_ID = 3 AND code = '50100'");
  const struct {
    const char* what;
    const char* sql;
    const char* code;
    const char* name;  // "" when the account is gone
  } cases[] = {
      {"account added", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC) VALUES ('50230', '通信費', 0, 2, 0)",
       "50230", "通信費"},
      {"account removed", "DELETE FROM kamoku WHERE code = '50210'", "50210", ""},
      {"account renamed", "UPDATE kamoku SET 科目名 = '人件費支出' WHERE code = '50100'", "50100", "人件費支出"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSql("AAA", c.sql);
    EXPECT_EQ(Sync(), TChartSyncResult::Done);
    ExpectNamedDepartmentsMatchMasters();
    const auto depts = DeptAccounts();
    // A map holds a code at most once, so the count is 0 for the removed account and 1 for the
    // added and the renamed one.
    for (const int dept : {0, 1, 2, 3}) EXPECT_EQ(depts.at(dept).count(c.code), std::string(c.name).empty() ? 0u : 1u);
  }
  // Amounts of existing rows stay; new rows start empty.
  EXPECT_EQ(Value("AAA", "SELECT 期首繰越 FROM Mkamoku WHERE B_ID = 3 AND code = '50100'"), "123");
  EXPECT_EQ(Value("AAA", "SELECT 予算 FROM Mkamoku WHERE B_ID = 3 AND code = '50100'"), "9");
  // The rows of 50230 were appended by the first case. Their amounts read back as empty text, not
  // as "0", since the sync gives a new row no amounts.
  EXPECT_EQ(Value("AAA", "SELECT 期首繰越 FROM Mkamoku WHERE B_ID = 1 AND code = '50230'"), "");
  EXPECT_EQ(Value("AAA", "SELECT 予算 FROM Mkamoku WHERE B_ID = 0 AND code = '50230'"), "");
  // The gauge went over the departments in each pass and was put away.
  EXPECT_FALSE(gauge_.visible());
  EXPECT_TRUE(boxes_.boxes().empty());
}

// FlgJ is 7 in the master and 1 in the department, and the 1 must survive because the copied flags
// end at FlgI. The empty FlgG shows that a flag without a value arrives as one without a value,
// and the 119 of account 48500 shows that a filled one is carried over.
TEST_F(ChartSyncTest, FlagsAreCopiedAndTheDisplayMarkIsLeftAlone) {
  RunSql("AAA", "UPDATE kamoku SET FlgF = 3, FlgI = 12, FlgJ = 7 WHERE code = '40100'");
  RunSql("AAA", "UPDATE Mkamoku SET FlgJ = 1 WHERE B_ID = 1 AND code = '40100'");
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  EXPECT_EQ(Rows("AAA", "SELECT FlgF, FlgI, FlgJ, FlgG FROM Mkamoku WHERE B_ID = 1 AND code = '40100'"),
            (std::vector<std::vector<std::string>>{{"3", "12", "1", ""}}));
  EXPECT_EQ(Value("AAA", "SELECT FlgG FROM Mkamoku WHERE B_ID = 2 AND code = '48500'"), "119");
}

// The row of department 5 has a master, 40100, so it is not deleted as an orphan; without a name
// the department gets neither the new account name nor any rows appended.
TEST_F(ChartSyncTest, AnUnnamedDepartmentIsLeftAsItIs) {
  RunSql("AAA", "INSERT INTO Mkamoku (B_ID, code, 科目名) VALUES (5, '40100', '古い名前')");
  RunSql("AAA", "UPDATE kamoku SET 科目名 = '授業料収入' WHERE code = '40100'");
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  EXPECT_EQ(Rows("AAA", "SELECT code, 科目名 FROM Mkamoku WHERE B_ID = 5"),
            (std::vector<std::vector<std::string>>{{"40100", "古い名前"}}));
  EXPECT_EQ(Value("AAA", "SELECT Count(*) FROM Mhojokamoku WHERE B_ID = 5"), "0");
}

// The rows sit in departments 5 and 6, which are not among the named ones, because the delete
// covers every department while the copying does not. Each case also puts in a row whose master
// exists, to show that a department without a name loses just its orphans.
TEST_F(ChartSyncTest, DepartmentRowsWithoutTheirMasterGoInEveryDepartment) {
  const struct {
    const char* table;
    const char* orphan;     // a row whose master is missing, in the unnamed department 5
    const char* empty_key;  // a row with an empty key, which no master has
    const char* kept;       // a row of department 5 whose master exists
    const char* count_orphans;
    const char* count_kept;
  } cases[] = {
      {"Mkamoku", "INSERT INTO Mkamoku (B_ID, code) VALUES (5, '77777')", "INSERT INTO Mkamoku (B_ID) VALUES (6)",
       "INSERT INTO Mkamoku (B_ID, code) VALUES (5, '40100')",
       "SELECT Count(*) FROM Mkamoku WHERE code = '77777' OR code IS NULL",
       "SELECT Count(*) FROM Mkamoku WHERE B_ID = 5 AND code = '40100'"},
      {"Mkamoku2", "INSERT INTO Mkamoku2 (B_ID, SNo) VALUES (5, 777)", "INSERT INTO Mkamoku2 (B_ID) VALUES (6)",
       "INSERT INTO Mkamoku2 (B_ID, SNo) VALUES (5, 100)",
       "SELECT Count(*) FROM Mkamoku2 WHERE SNo = 777 OR SNo IS NULL",
       "SELECT Count(*) FROM Mkamoku2 WHERE B_ID = 5 AND SNo = 100"},
      {"Mhojokamoku", "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD) VALUES (5, '10120', '777')",
       "INSERT INTO Mhojokamoku (B_ID, kamoku_CD) VALUES (6, '10120')",
       "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD) VALUES (5, '10120', '001')",
       "SELECT Count(*) FROM Mhojokamoku WHERE hojo_CD = '777' OR hojo_CD IS NULL",
       "SELECT Count(*) FROM Mhojokamoku WHERE B_ID = 5 AND hojo_CD = '001'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    RunSql("AAA", c.orphan);
    RunSql("AAA", c.empty_key);
    RunSql("AAA", c.kept);
    // One row with an unknown key and one with no key make 2. Checking this before the sync shows
    // that the 0 expected afterwards comes from the deletes and not from inserts that failed.
    ASSERT_EQ(Value("AAA", c.count_orphans), "2");
    ASSERT_EQ(Sync(), TChartSyncResult::Done);
    EXPECT_EQ(Value("AAA", c.count_orphans), "0");
    EXPECT_EQ(Value("AAA", c.count_kept), "1");
  }
}

// The first sync brings the departments level with the masters, so the counts after it hold just
// the change of the case. One changed master row gives one post in each of the departments 0 to 3,
// which makes 4, and an update that sets a name to itself gives 0.
TEST_F(ChartSyncTest, ACloseWritesOnlyTheRowsThatChange) {
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  const struct {
    const char* what;
    const char* sql;
    long long posts;  // one per named department (0 to 3)
  } cases[] = {
      {"nothing changed", "UPDATE kamoku SET 科目名 = 科目名 WHERE code = '40100'", 0},
      {"one name", "UPDATE kamoku SET 科目名 = '授業料収入' WHERE code = '40100'", 4},
      {"one flag", "UPDATE kamoku2 SET FlgF = 1 WHERE SNo = 100", 4},
      {"one sub-account name", "UPDATE hojokamoku SET 補助科目名 = '新しい名前' WHERE hojo_CD = '001'", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSql("AAA", c.sql);
    ChartSync sync(Program());
    // The department names are turned off here because sub-account 001 is below "900": with them
    // on, the departments would keep their own name for it and the last case would post nothing.
    ASSERT_EQ(sync.Run({false, false}), TChartSyncResult::Done);
    EXPECT_EQ(sync.Counts().Posts, c.posts);
    ExpectNamedDepartmentsMatchMasters();
  }
}

// SNo is the key that ties a department's fund line to its master. When 100 becomes 1100, the
// department's row 100 has no master any more and is deleted, and row 1100 is appended without a
// budget, so the 500 is lost and not moved along.
TEST_F(ChartSyncTest, RenumberedFundLinesLoseTheirBudgets) {
  RunSql("AAA", "UPDATE Mkamoku2 SET 予算 = 500 WHERE SNo = 100");
  RunSql("AAA", "UPDATE kamoku2 SET SNo = SNo + 1000");
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  for (const int dept : {0, 1, 2, 3}) {
    SCOPED_TRACE(dept);
    EXPECT_EQ(Rows("AAA", "SELECT SNo, code, 予算 FROM Mkamoku2 WHERE B_ID = " + std::to_string(dept) + " ORDER BY SNo"),
              (std::vector<std::vector<std::string>>{{"1100", "40100", ""}, {"1200", "50100", ""}, {"1300", "#0020", ""}}));
  }
}

// A department's own name survives when three things hold together: the option is on, the
// sub-account code is below "900", and the name is not empty. The eight cases are all the
// combinations, with 050 and 900 standing on the two sides of the limit.
TEST_F(ChartSyncTest, DepartmentSubAccountNamesFollowTheNameRule) {
  RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES ('10120', '050', 'マスタ')");
  RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES ('10120', '900', 'マスタ')");
  const struct {
    bool names_on;
    const char* sub;
    const char* dept_name;  // "" for an empty name
    const char* expected;
  } cases[] = {
      {true, "050", "部門名", "部門名"},  {true, "050", "", "マスタ"},
      {true, "900", "部門名", "マスタ"},  {true, "900", "", "マスタ"},
      {false, "050", "部門名", "マスタ"}, {false, "050", "", "マスタ"},
      {false, "900", "部門名", "マスタ"}, {false, "900", "", "マスタ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.names_on ? "する " : "しない ") + c.sub + " '" + c.dept_name + "'");
    // The previous case's sync left a row for this sub-account in department 1, so it is removed
    // before the row with the case's name goes in.
    RunSql("AAA", "DELETE FROM Mhojokamoku WHERE B_ID = 1 AND hojo_CD = '" + std::string(c.sub) + "'");
    // An empty name is made by leaving the column out of the insert, so the row holds no value
    // there.
    if (*c.dept_name)
      RunSql("AAA", "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD, 補助科目名) VALUES (1, '10120', '" +
                        std::string(c.sub) + "', '" + c.dept_name + "')");
    else
      RunSql("AAA", "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD) VALUES (1, '10120', '" + std::string(c.sub) + "')");
    ASSERT_EQ(Sync(c.names_on), TChartSyncResult::Done);
    EXPECT_EQ(Value("AAA", "SELECT 補助科目名 FROM Mhojokamoku WHERE B_ID = 1 AND hojo_CD = '" + std::string(c.sub) + "'"),
              c.expected);
  }
}

// The four rows of department 1 show one rule each: 001 has its own name and keeps it, 002 has
// none and takes the master's, 777 has no master and still stays, and 900 was missing and is
// appended.
TEST_F(ChartSyncTest, TheGentleRefreshAddsAndFillsButNeverDeletesOrOverwrites) {
  RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES ('10120', '900', 'マスタ')");
  RunSql("AAA", "INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD, 補助科目名) VALUES (1, '10120', '777', '孤児')");
  RunSql("AAA", "UPDATE Mhojokamoku SET 補助科目名 = '部門名' WHERE B_ID = 1 AND hojo_CD = '001'");
  RunSql("AAA", "UPDATE Mhojokamoku SET 補助科目名 = NULL WHERE B_ID = 1 AND hojo_CD = '002'");
  ChartSync sync(Program());
  ASSERT_EQ(sync.GentleRefresh(), TChartSyncResult::Done);
  EXPECT_EQ(Rows("AAA", "SELECT hojo_CD, 補助科目名 FROM Mhojokamoku WHERE B_ID = 1 ORDER BY hojo_CD"),
            (std::vector<std::vector<std::string>>{
                {"001", "部門名"}, {"002", "Ｂ銀行"}, {"777", "孤児"}, {"900", "マスタ"}}));
  // The append reaches all the named departments, 0 to 3, which makes 4 rows.
  EXPECT_EQ(Value("AAA", "SELECT Count(*) FROM Mhojokamoku WHERE hojo_CD = '900'"), "4");
}

// Account 10120 loses its mark while the books already hold uses of its sub-accounts. Two
// sub-accounts in the master and the same two in each of four departments give the 2 and the 8
// expected after both closes.
TEST_F(ChartSyncTest, SubAccountsOfAnUnmarkedAccountStayWhileTheBooksUseThem) {
  RunSql("AAA", "UPDATE kamoku SET FlgD = 0 WHERE code = '10120'");
  auto master_subs = [] { return Value("AAA", "SELECT Count(*) FROM hojokamoku"); };
  auto dept_subs = [] { return Value("AAA", "SELECT Count(*) FROM Mhojokamoku"); };
  // Kept, in the master and in the departments, at every close, with the
  // uses named.
  for (int close = 1; close <= 2; ++close) {
    ASSERT_EQ(Sync(), TChartSyncResult::Done);
    ASSERT_EQ(boxes_.texts().size(), static_cast<std::size_t>(close));
    // Just the first line is compared, up to the line break. The lines that follow list the uses
    // and depend on the contents of the books.
    EXPECT_EQ(boxes_.texts().back().substr(0, boxes_.texts().back().find("\r\n")),
              "「普通預金」の補助科目は次の部門で使われていますので、削除しませんでした。");
    EXPECT_EQ(master_subs(), "2");
    EXPECT_EQ(dept_subs(), "8");
  }
  // Once nothing uses them they go: from the master at this close, from the
  // departments at the next.
  RunSql("AAA", "UPDATE Mhojokamoku SET 期首繰越 = NULL");
  // Both kinds of use have to go, the opening balances above and the sub-account codes of the
  // voucher lines here, since either one alone keeps the sub-accounts.
  RunSql("AAA", "UPDATE denpyou1 SET LHcode = NULL, RHcode = NULL");
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  EXPECT_EQ(master_subs(), "0");
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  EXPECT_EQ(dept_subs(), "0");
  // The two boxes are those of the first two closes. The closes that do delete say nothing.
  EXPECT_EQ(boxes_.texts().size(), 2u);
}

// Every case starts from the same state, an opening balance of 5 on sub-account 001 in department
// 2, and its SQL then changes what guards the account. The first case has no SQL, so the balance
// alone is what guards there. A balance of 0 counts as no use.
TEST_F(ChartSyncTest, WhatGuardsASubAccountOfAnUnmarkedAccount) {
  const struct {
    const char* what;
    const char* sql;
    bool kept;
  } cases[] = {
      {"opening balance", "", true},
      {"no balance, no voucher", "UPDATE Mhojokamoku SET 期首繰越 = NULL", false},
      {"zero balance", "UPDATE Mhojokamoku SET 期首繰越 = 0", false},
      {"a voucher line", "UPDATE denpyou1 SET Rcode = '10120', RHcode = '002' WHERE SNo = 1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSql("AAA", "DELETE FROM hojokamoku");
    RunSql("AAA", "DELETE FROM Mhojokamoku");
    // Empties the sub-account codes that the voucher lines of the books carry, so that no use is
    // left but those the case makes.
    RunSql("AAA", "UPDATE denpyou1 SET LHcode = '', RHcode = ''");
    RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES ('10120', '001', 'Ａ銀行')");
    RunSql("AAA", "INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES ('10120', '002', 'Ｂ銀行')");
    // The mark has to be on for the sync that follows, which appends the department rows that the
    // opening balance is then written to. It is taken off again just before the sync under test.
    RunSql("AAA", "UPDATE kamoku SET FlgD = 1 WHERE code = '10120'");
    ASSERT_EQ(Sync(), TChartSyncResult::Done);
    RunSql("AAA", "UPDATE Mhojokamoku SET 期首繰越 = 5 WHERE B_ID = 2 AND hojo_CD = '001'");
    if (*c.sql) RunSql("AAA", c.sql);
    RunSql("AAA", "UPDATE kamoku SET FlgD = 0 WHERE code = '10120'");
    // The boxes add up over the cases, so the number before the sync is subtracted.
    const std::size_t before = boxes_.boxes().size();
    ASSERT_EQ(Sync(), TChartSyncResult::Done);
    EXPECT_EQ(boxes_.boxes().size() - before, c.kept ? 1u : 0u);
    // The guard covers the account as a whole: a balance on 001 alone keeps 002 too, so the count
    // is 2 or 0 and not 1.
    EXPECT_EQ(Value("AAA", "SELECT Count(*) FROM hojokamoku"), c.kept ? "2" : "0");
  }
}

// The amount 33 is put on the row of department 3 alone, so finding it in the work chart shows
// which department was loaded. The last check shows that the sync leaves the program's own choice
// as it was.
TEST_F(ChartSyncTest, TheWorkChartsHoldTheSelectedDepartment) {
  RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 33 WHERE B_ID = 3 AND code = '10110'");
  ASSERT_TRUE(Program().ChooseDepartment(3, platform::Cp932String::FromUtf8("幼稚園")));
  ASSERT_EQ(Sync(), TChartSyncResult::Done);
  EXPECT_EQ(Value("WWW", "SELECT 期首繰越 FROM kamoku WHERE code = '10110'"), "33");
  EXPECT_EQ(Program().Department().DeptIndex, 3);
}

// A generated chart whose every row changes at a close, thousands of rows
// over three tables in transactions of their own: after each change of the
// masters, every named department's rows hold the masters' values, and the
// amounts of the rows that stay are kept.
class ChartSyncLargeChartTest : public testing::MastersFolderTest {
 protected:
  // These sizes ask for 300 + 60 + 400 master rows, which over the four named departments (0 to 3)
  // comes to about 3,040 department rows, well above the 1,000 changes the test wants to see.
  void SetUp() override {
    testing::TBookSizes sizes;
    sizes.accounts = 300;
    sizes.fund_lines = 60;
    sizes.sub_accounts = 400;
    sizes.departments = 3;
    sizes.lines = 20;
    Write(testing::GenerateBook(20240401, sizes));
  }

  using TTable = std::vector<std::vector<std::string>>;

  // The master's rows and each department's rows of `columns`, sorted.
  static TTable Master(const std::string& table, const std::string& columns) {
    // The query asks for no order, so both sides are sorted here before they are compared.
    TTable rows = Rows("AAA", "SELECT " + columns + " FROM " + table);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Takes B_ID off the front of each row, so that what remains has the same columns as the
  // master's row. Sorted lists are used, not maps by key, so a row that stands twice in a
  // department fails the comparison.
  static std::map<std::string, TTable> ByDepartment(const std::string& table, const std::string& columns) {
    std::map<std::string, TTable> out;
    for (auto row : Rows("AAA", "SELECT B_ID, " + columns + " FROM " + table)) {
      const std::string dept = row.front();
      row.erase(row.begin());
      out[dept].push_back(std::move(row));
    }
    for (auto& [dept, rows] : out) std::sort(rows.begin(), rows.end());
    return out;
  }
  static void ExpectEveryDepartmentHolds(const std::string& master, const std::string& dept_table,
                                         const std::string& columns) {
    SCOPED_TRACE(dept_table);
    const TTable expected = Master(master, columns);
    // An empty master would match departments that had lost everything, so the comparison has to
    // start from some rows. A failed ASSERT leaves this helper alone, and the test goes on with
    // the next table.
    ASSERT_FALSE(expected.empty());
    const auto depts = ByDepartment(dept_table, columns);
    for (const char* dept : {"0", "1", "2", "3"}) {
      SCOPED_TRACE(dept);
      ASSERT_TRUE(depts.count(dept));
      EXPECT_EQ(depts.at(dept), expected);
    }
  }
};

// The names go to one value and then to another, so that the second case again changes every row.
// The last case works through deletes instead of posts, which is why the two counts are added up.
TEST_F(ChartSyncLargeChartTest, EveryDepartmentHoldsTheMastersAfterLargeChanges) {
  const std::string flags = "FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, FlgG, FlgH, FlgI";
  const struct {
    const char* what;
    std::vector<std::string> sql;
  } cases[] = {
      {"every name",
       {"UPDATE kamoku SET 科目名 = '甲'", "UPDATE kamoku2 SET 科目名 = '甲'", "UPDATE hojokamoku SET 補助科目名 = '甲'"}},
      {"every name again and every fund line's flag",
       {"UPDATE kamoku SET 科目名 = '乙'", "UPDATE kamoku2 SET 科目名 = '乙', FlgF = 4",
        "UPDATE hojokamoku SET 補助科目名 = '乙'"}},
      {"rows removed",
       {"DELETE FROM kamoku WHERE FlgA = 1", "DELETE FROM kamoku2 WHERE SNo > 30",
        "DELETE FROM hojokamoku WHERE hojo_CD > '003'"}},
  };
  // Levels the departments first. The department names are off here and below, because otherwise
  // sub-accounts under "900" would keep their names and differ from the master.
  ASSERT_EQ(ChartSync(Program()).Run({false, false}), TChartSyncResult::Done);
  // Limited to accounts the master still has, so that the rows the sync is meant to delete do not
  // count as lost amounts.
  const std::string amounts = "SELECT B_ID, code, 期首繰越, 予算 FROM Mkamoku WHERE code IN (SELECT code FROM kamoku)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& sql : c.sql) RunSql("AAA", sql);
    // Read after the master's change and before the sync, so both readings cover the same
    // accounts.
    const auto amounts_before = Rows("AAA", amounts);
    ChartSync sync(Program());
    ASSERT_EQ(sync.Run({false, false}), TChartSyncResult::Done);
    // The change reached thousands of department rows.
    EXPECT_GT(sync.Counts().Posts + sync.Counts().Deletes, 1000);
    ExpectEveryDepartmentHolds("kamoku", "Mkamoku", "code, 科目名, " + flags);
    ExpectEveryDepartmentHolds("kamoku2", "Mkamoku2", "SNo, code, 科目名, " + flags);
    ExpectEveryDepartmentHolds("hojokamoku", "Mhojokamoku", "kamoku_CD, hojo_CD, 補助科目名");
    EXPECT_EQ(Rows("AAA", amounts), amounts_before);
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

// The data folder's files as bytes, by name.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Binary mode keeps the bytes as they are on disk, without any change of line ends.
    std::ifstream in(entry.path(), std::ios::binary);
    out[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// The masters are changed first, so a sync that did run would have a name to write and a fund line
// to delete. The files are compared byte by byte, which also shows changes that a query on the
// charts would miss.
TEST_F(ChartSyncTest, NothingRunsOnATemplateChart) {
  RunSql("AAA", "UPDATE kamoku SET 科目名 = '授業料収入' WHERE code = '40100'");
  RunSql("AAA", "DELETE FROM kamoku2 WHERE SNo = 100");
  const auto before = FolderBytes(books_.DataDir());
  ChartSync sync(Program());
  EXPECT_EQ(sync.Run({true, true}), TChartSyncResult::Skipped);
  EXPECT_EQ(FolderBytes(books_.DataDir()), before);
}

// Taking Mkamoku2 away makes the second of the three charts fail. Mkamoku comes before it, so the
// new name set in the master must already be in the departments when the sync stops.
TEST_F(ChartSyncTest, AnEngineErrorStopsTheSyncNamingTheTable) {
  RunSql("AAA", "UPDATE kamoku SET 科目名 = '授業料収入' WHERE code = '40100'");
  kura::TKuraTable fund_lines;
  fund_lines.SetSessionName("BBB");
  fund_lines.SetDatabaseName("AAA");
  fund_lines.SetTableName("Mkamoku2");
  fund_lines.DeleteTable();
  EXPECT_EQ(Sync(), TChartSyncResult::Failed);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  const std::string text = boxes_.texts()[0];
  // Finding the text at position 0 with rfind means that the message starts with it.
  EXPECT_EQ(text.rfind("部門別科目の更新を中断しました。次回の終了時にやり直します。\nテーブル「Mkamoku2」", 0), 0u) << text;
  // The engine's English stays behind 詳細, with the table it worked on.
  EXPECT_EQ(text.find("Kura Engine Error"), std::string::npos) << text;
  const std::string details = boxes_.boxes()[0].Details.ToUtf8();
  EXPECT_EQ(details.rfind("Mkamoku2: Kura Engine Error", 0), 0u) << details;
  // What was written before stays written.
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM Mkamoku WHERE B_ID = 2 AND code = '40100'"), "授業料収入");
  // The gauge has to be put away on the failing path as well, or it would stay over the screen
  // after the message.
  EXPECT_FALSE(gauge_.visible());
}

}  // namespace
}  // namespace app
