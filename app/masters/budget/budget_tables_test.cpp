// The budget computations on the per-department charts of a data folder.

#include "app/masters/budget/budget_tables.h"

#include <gtest/gtest.h>

#include "app/masters/budget/testing/budget_fixture.h"
#include "app/program/data_module.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"

namespace app {
namespace {


// Writes the budget book before each test. The two tables start out unpointed: a test points view_
// itself, or the function under test points the tables it is given.
class BudgetTablesTest : public testing::BudgetFolderTest {
 protected:
  BudgetTablesTest() { WriteBudgetBook(); }

  kura::TKuraTable view_;
  kura::TKuraTable other_;
};

TEST_F(BudgetTablesTest, RecalculationStoresTotalsAndTheZeroFill) {
  // The expected 1500 is 1000 + 500 on 10100 and 10200. The 400 is 300 + 200 less the 100 on
  // 48500. The 77 typed on 49900 counts in neither and is gone after the recalculation.
  SetActivity(1, "10100", "当初予算", 1000);
  SetActivity(1, "10200", "当初予算", 500);
  SetActivity(1, "40100", "当初予算", 300);
  SetActivity(1, "40200", "当初予算", 200);
  SetActivity(1, "48500", "当初予算", 100);
  SetActivity(1, "49900", "当初予算", 77);
  SetActivity(1, "10100", "補正額２", 40);
  PointBudgetView(view_, TBudgetChart::Activity, 1);
  // The second switch is off, so the 40 in 補正額２ stays out of the budget (1500, not 1540), though
  // the total row 10000 still shows 40 in that column.
  const TLevelFiveTotals footer = CalcBudgetView(view_, {true, false, true, true});
  EXPECT_EQ(footer.budget, (TSideSums{400, 1500})) << "chk2 off: the correction does not count";
  // Has to be read between the two calls, because the zero fill below turns this same cell into 0.
  EXPECT_EQ(Activity(1, "10000", "補正額１"), std::nullopt) << "a total of 0 is stored empty";
  ZeroSetBudgetView(view_);
  // The rows go in together; what is stored must not wait in an open
  // transaction for a commit that never comes.
  EXPECT_FALSE(DM().KuraDatabase1->InTransaction());
  struct Expected {
    const char* code;
    const char* column;
    testing::BudgetCell value;
  };
  const Expected expected[] = {
      {"10000", "予算", 1500},         {"10000", "補正額２", 40},  {"19000", "予算", 1500},
      {"40000", "予算", 400},          {"49000", "予算", 400},     {"10100", "予算増減額", 1000},
      {"10000", "補正額１", 0},        {"49900", "当初予算", {}},  {"49900", "予算", {}},
      {"40100", "期首繰越", 0},
  };
  for (const Expected& e : expected) EXPECT_EQ(Activity(1, e.code, e.column), e.value) << e.code << " " << e.column;
  EXPECT_EQ(Activity(2, "10000", "予算"), std::nullopt) << "other departments stay as they were";
  // Summed afresh from the stored rows, this has to agree with the footer the recalculation
  // returned.
  EXPECT_EQ(SumBudgetView(view_).budget, (TSideSums{400, 1500}));
}

TEST_F(BudgetTablesTest, DepartmentZeroSumsTheOrdinaryDepartmentsOnly) {
  testing::RunSql("AAA", "UPDATE BUMON SET F1 = 2 WHERE code = 2");
  std::array<int, 21> kinds;
  // Only kind 1 is summed, so -1 keeps the departments not named below out of the total.
  kinds.fill(-1);
  kinds[1] = 1;
  kinds[2] = 2;
  kinds[3] = 1;
  // Old amounts in department 0 show that its rows are emptied first: 10100 must become 1000 + 250
  // = 1250 and not 2249, and 10200, which no department fills, must end up empty.
  SetActivity(0, "10100", "当初予算", 999);
  SetActivity(0, "10200", "補正額１", 999);
  const std::pair<int, testing::BudgetCell> given[] = {{1, 1000}, {2, 500}, {3, 250}};
  for (const auto& [dept, amount] : given) {
    SetActivity(dept, "10100", "当初予算", amount);
    SetFund(dept, 100, "当初予算", amount);
  }
  SetActivity(1, "10100", "補正額５", 5);
  testing::RunSql("AAA", "UPDATE Mkamoku SET 注記 = 'メモ' WHERE code = '10100' AND B_ID = 1");

  ConsolidateBudget(view_, TBudgetChart::Activity, kinds);
  ConsolidateBudget(other_, TBudgetChart::Fund, kinds);
  EXPECT_EQ(Activity(0, "10100", "当初予算"), 1250) << "departments 1 and 3; department 2 is a subtotal";
  EXPECT_EQ(Fund(0, 100, "当初予算"), 1250);
  EXPECT_EQ(Activity(0, "10100", "補正額５"), 5) << "correction 5 is consolidated";
  EXPECT_EQ(Activity(0, "10200", "補正額１"), std::nullopt) << "emptied first, nobody gave one";
  EXPECT_EQ(ActivityText(0, "10100", "注記"), "") << "notes are not summed";
  EXPECT_EQ(gauge_.maximum(), 20);
  // The gauge is hidden again once the consolidation has returned.
  EXPECT_FALSE(gauge_.visible());
}

TEST_F(BudgetTablesTest, TheCopyFillsOnlyTheExpenditureLineOfACodeOnBothSides) {
  SetActivity(1, "10100", "当初予算", 1000);
  SetActivity(1, "10100", "補正額３", 30);
  SetActivity(1, "10100", "次年度予算", 2000);
  testing::RunSql("AAA", "UPDATE Mkamoku SET 注記 = 'メモ', 注記２ = '翌年' WHERE code = '10100' AND B_ID = 1");
  // A 7 already in the fund line, with nothing in the activity account's 補正額１, shows that an empty
  // source clears the target.
  SetFund(1, 210, "補正額１", 7);
  struct Case {
    bool next_year, notes;
    const char* column;
    testing::BudgetCell line210;
    const char* note_column;
    const char* note;
  };
  const Case cases[] = {
      {false, false, "当初予算", 1000, "注記", ""},
      {false, false, "補正額１", {}, "注記", ""},  // empty stays empty
      {false, true, "補正額３", 30, "注記", "メモ"},
      {true, true, "次年度予算", 2000, "注記２", "翌年"},
  };
  // The cases share one stored book, so their order matters: the two without notes expect an empty
  // 注記 and must run before the third copies メモ into it.
  for (const Case& c : cases) {
    CopyActivityBudgetToFund(view_, other_, 1, c.next_year, c.notes);
    EXPECT_EQ(Fund(1, 210, c.column), c.line210) << c.column;
    EXPECT_EQ(Fund(1, 100, c.column), std::nullopt) << "the income line of the same code stays";
    EXPECT_EQ(Value("AAA", std::string("SELECT [") + c.note_column + "] FROM Mkamoku2 WHERE B_ID = 1 AND SNo = 210"),
              c.note);
  }
}

}  // namespace
}  // namespace app
