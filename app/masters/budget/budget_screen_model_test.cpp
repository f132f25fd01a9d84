// The budget screen without widgets: department choice, side choice, what
// may be typed, Enter, the footers and the buttons.

#include "app/masters/budget/budget_screen_model.h"

#include <gtest/gtest.h>

#include "app/masters/budget/testing/budget_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"

namespace app {
namespace {

// Each test gets a freshly written budget book and a model that is not yet activated, so a test
// can prepare amounts before `FormActivate` reads them.
class BudgetScreenModelTest : public testing::BudgetFolderTest {
 protected:
  BudgetScreenModelTest() {
    WriteBudgetBook();
    // Starts with no department, so that the choice made on opening is visible in the tests.
    Program().ChooseDepartment(-1, Cp932String());
  }

  std::string Footer(int tab, int box) const { return model_.Footer(tab)[box].ToUtf8(); }
  // The codes (or line numbers) the grid shows.
  std::vector<std::string> GridKeys() {
    std::vector<std::string> keys;
    kura::TKuraTable& grid = model_.GridView();
    // Only one of the charts has an `SNo` column, so its presence tells which key to read. The
    // walk leaves the grid past its last row; call `GoToCode` before acting on a row again.
    const char* key = grid.FindField("SNo") ? "SNo" : "code";
    for (grid.First(); !grid.Eof(); grid.Next()) keys.push_back(grid.FieldByName(key)->AsString().ToUtf8());
    return keys;
  }
  // Leaves the grid on the row found. `FAIL` returns from this helper only, so the calling test
  // goes on after a missing code.
  void GoToCode(const std::string& code) {
    kura::TKuraTable& grid = model_.GridView();
    for (grid.First(); !grid.Eof(); grid.Next())
      if (grid.FieldByName("code")->AsString().ToUtf8() == code) return;
    FAIL() << code;
  }
  // Leaves the row in edit state without posting, as a cell being typed in would; the test then
  // commits it with `GridEnter` or `GridCommitted`.
  void Type(const std::string& column, std::int64_t amount) {
    kura::TKuraTable& grid = model_.GridView();
    grid.Edit();
    grid.FieldByName(Cp932Name(column.c_str()))->SetAsFloat(static_cast<double>(amount));
  }

  platform::testing::ScriptedModalScreens screens_;
  TBudgetPrintRequest request_;
  // Declared after `request_`, to which it keeps a reference, so it is built later and destroyed
  // earlier.
  BudgetScreenModel model_{Program(), request_};
};

TEST_F(BudgetScreenModelTest, OpeningSelectsDepartmentOneAndSwitchesOnEveryCorrection) {
  SetActivity(1, "10100", "当初予算", 1000);
  SetActivity(1, "10100", "補正額２", 50);
  model_.FormActivate();
  EXPECT_EQ(Program().Department().DeptIndex, 1);
  EXPECT_EQ(Program().Department().DeptName.ToUtf8(), "本部");
  EXPECT_EQ(model_.ShownDepartment(), 1);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(model_.Switch(k)) << k;
  // The initial 1000 plus correction 2 of 50. Code 10100 is an income row, so the sum appears in
  // box 1, the credit side.
  EXPECT_EQ(Activity(1, "10100", "予算"), 1050);
  EXPECT_EQ(Footer(0, 1), "1050");
  EXPECT_EQ(Footer(0, 0), "") << "the expenditure side's total is 0";
  EXPECT_NE(model_.Caption().ToUtf8().find("データパス名【"), std::string::npos);

  // Setting the switch alone changes no amount; the recalculation after it drops the 50 and brings
  // the budget back to 1000.
  model_.SetSwitch(2, false);
  model_.Button3Click();
  EXPECT_EQ(Activity(1, "10100", "予算"), 1000) << "correction 2 switched off";
  model_.FormClose();
  EXPECT_EQ(Value("AAA", "SELECT chk2 FROM Head"), "False") << "the switch is stored on closing";
}

// Separates the two ways of computing: Enter updates the row and the footer, while the total row
// 40000 stays at 0 until the recalculation makes it 300.
TEST_F(BudgetScreenModelTest, EnterRecomputesTheRowAndShowsPostingSumsWithZero) {
  model_.FormActivate();
  GoToCode("40100");
  Type("当初予算", 300);
  model_.GridEnter();
  EXPECT_EQ(Activity(1, "40100", "予算"), 300);
  EXPECT_EQ(Activity(1, "40000", "予算"), 0) << "totals wait for the next recalculation";
  EXPECT_EQ(Footer(0, 0), "300");
  EXPECT_EQ(Footer(0, 1), "0") << "after Enter a side of 0 shows 0";
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().ToUtf8(), "40200") << "one row down";
  model_.Button3Click();
  EXPECT_EQ(Activity(1, "40000", "予算"), 300);
  EXPECT_EQ(Footer(0, 1), "") << "after a recalculation a side of 0 is empty";
}

TEST_F(BudgetScreenModelTest, ACommitWithoutEnterRecomputesTheRowAndTheFooterInPlace) {
  model_.FormActivate();
  struct Case {
    int tab;
    const char* code;
    const char* column;
    std::int64_t typed;
    const char* computed;
    std::int64_t expected;
    const char* debit;
  };
  // The cases build on each other. The first leaves a budget of 70 on row 40100, and tab 2 shows
  // the same chart, so next year's 500 gives a difference of 500 - 70 = 430.
  const Case cases[] = {
      {0, "40100", "補正額３", 70, "予算", 70, "70"},
      {2, "40100", "次年度予算", 500, "予算増減額２", 430, "500"},
  };
  for (const Case& c : cases) {
    model_.PageControl1Change(c.tab);
    GoToCode(c.code);
    Type(c.column, c.typed);
    model_.GridCommitted();
    EXPECT_EQ(Activity(1, c.code, c.column), c.typed) << c.tab;
    EXPECT_EQ(Activity(1, c.code, c.computed), c.expected) << c.tab;
    EXPECT_EQ(Footer(c.tab, 0), c.debit) << c.tab;
    EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().ToUtf8(), c.code) << "the row stays";
  }
}

TEST_F(BudgetScreenModelTest, TypedTextsAreReadAsAmountsOrNotesOrRefused) {
  SetActivity(1, "40100", "当初予算", 900);
  model_.FormActivate();
  struct Case {
    const char* code;
    const char* field;
    const char* typed;
    // The expected result of `GridTyped`, which is also true for a cell that ignores typing.
    bool stored;
    std::int64_t budget;  // 予算 of "40100" as stored
    // Read from the row named by `code`, whereas the budget is always that of 40100.
    const char* note;
    const char* message;
  };
  // Run in order on one book: 1500 is typed, ▲200 counts as -200 and gives 1300, "2x" is refused
  // and keeps 1300, and an empty text clears the correction, giving 1500 again. The emoji has no
  // CP932 form, so the earlier note stays.
  const Case cases[] = {
      {"40100", "当初予算", "1,500", true, 1500, "", nullptr},
      {"40100", "補正額１", "▲200", true, 1300, "", nullptr},
      {"40100", "補正額１", "2x", false, 1300, "", "金額は数字で入力してください。"},
      {"40100", "補正額１", "", true, 1500, "", nullptr},
      {"40100", "注記", "説明", true, 1500, "説明", nullptr},
      {"40100", "注記", "\xF0\x9F\x98\x80", false, 1500, "説明", "注記に使えない文字があります。"},
      {"40000", "当初予算", "5", true, 1500, "", nullptr},  // a total row takes no amount
  };
  for (const Case& c : cases) {
    GoToCode(c.code);
    // Counting the messages before each case shows whether this case added one, as the list keeps
    // growing.
    const std::size_t told = boxes_.texts().size();
    EXPECT_EQ(model_.GridTyped(c.field, c.typed), c.stored) << c.field << " " << c.typed;
    EXPECT_EQ(Activity(1, "40100", "予算"), c.budget) << c.field << " " << c.typed;
    EXPECT_EQ(ActivityText(1, c.code, "注記"), c.note) << c.field << " " << c.typed;
    if (c.message) {
      ASSERT_EQ(boxes_.texts().size(), told + 1);
      EXPECT_EQ(boxes_.texts().back(), c.message);
    } else {
      EXPECT_EQ(boxes_.texts().size(), told) << c.field << " " << c.typed;
    }
  }
  EXPECT_EQ(Footer(0, 0), "1500") << "the footer follows each stored amount";
}

TEST_F(BudgetScreenModelTest, WhatAKeyMayChange) {
  model_.FormActivate();
  struct Case {
    int dept;
    const char* code;
    const char* field;
    bool writable;
  };
  // Department 0 comes last because the label checked after the loop is the one its selection
  // leaves behind. The notes stay writable in every combination listed.
  const Case cases[] = {
      {1, "40100", "当初予算", true},  {1, "40000", "当初予算", false}, {1, "40000", "注記", true},
      {0, "40100", "当初予算", false}, {0, "40100", "注記", true},      {0, "40000", "注記", true},
  };
  for (const Case& c : cases) {
    model_.ComboBox1Change(c.dept);
    GoToCode(c.code);
    EXPECT_EQ(model_.GridWritable(c.field), c.writable) << c.dept << " " << c.code << " " << c.field;
  }
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "統括には入力できません。") << "department 0 last";
  model_.ComboBox1Change(1);
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "");
}

// The grid holds one side's rows at a time, yet the footer shows 300 and 1000 together, since the
// sums come from a view without a side.
TEST_F(BudgetScreenModelTest, TheSideChoiceLimitsTheGridButNotTheFooter) {
  SetActivity(1, "10100", "当初予算", 1000);
  SetActivity(1, "40100", "当初予算", 300);
  model_.FormActivate();
  model_.RadioGroup4Click(2);  // 支　出
  EXPECT_EQ(GridKeys(), (std::vector<std::string>{"40000", "40100", "40200", "48500", "49000", "49900"}));
  model_.Calc();
  EXPECT_EQ(Footer(0, 0), "300");
  EXPECT_EQ(Footer(0, 1), "1000");
  model_.RadioGroup4Click(1);  // 収　入
  EXPECT_EQ(GridKeys(), (std::vector<std::string>{"10000", "10100", "10200", "19000"}));
}

TEST_F(BudgetScreenModelTest, ARefusedDepartmentChangesNothing) {
  Program().SetDeptPasswordMode(1);
  // The login 7 matches the value set for department 1 but not the 9 of department 2, so opening
  // succeeds and only the later change is refused.
  Program().RecordLogin(Cp932String("7"), 0);
  testing::RunSql("AAA", "UPDATE BUMON SET F2 = 7 WHERE code = 1");
  testing::RunSql("AAA", "UPDATE BUMON SET F2 = 9 WHERE code = 2");
  model_.FormActivate();
  ASSERT_EQ(Program().Department().DeptIndex, 1);
  model_.ComboBox1Change(2);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"権限がないので、選択できません。"}));
  EXPECT_EQ(Program().Department().DeptIndex, 1);
  EXPECT_EQ(model_.ShownDepartment(), 1);
  // The heading still names department 1: the refusal returns before the new name is written.
  EXPECT_EQ(Value("WWW", "SELECT 施設名 FROM head"), "本部");
}

// Opening tries department 1, is refused and tells so. The index stays -1, and `FormActivate`
// therefore leaves the grid closed.
TEST_F(BudgetScreenModelTest, OpeningWithoutDepartmentOnesPasswordSelectsNothing) {
  Program().SetDeptPasswordMode(1);
  Program().RecordLogin(Cp932String("3"), 0);
  model_.FormActivate();
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"権限がないので、選択できません。"}));
  EXPECT_EQ(Program().Department().DeptIndex, -1);
  EXPECT_FALSE(model_.GridView().Active());
}

// `FormClose` writes to the same heading row as the department choice but sets only the period
// dates, so the new name survives it.
TEST_F(BudgetScreenModelTest, AnotherDepartmentBecomesTheProgramsAndTheHeadingsName) {
  model_.FormActivate();
  model_.ComboBox1Change(3);
  model_.FormClose();
  EXPECT_EQ(Program().Department().DeptIndex, 3);
  EXPECT_EQ(Program().Department().DeptIdText.ToUtf8(), "3");
  EXPECT_EQ(Value("WWW", "SELECT 施設名 FROM head"), "別科");
}

TEST_F(BudgetScreenModelTest, ThePeriodRememberedAtFirstShowingSurvivesAPrint) {
  model_.FormActivate();
  // Stands in for a print that alters the period and then gives the focus back. The second
  // `FormActivate` must return at once, or closing would write 2025-04-01 back in place of the
  // remembered date.
  screens_.OnShow(kBudgetStatementScreen, [this] {
    testing::RunSql("WWW", "UPDATE head SET 自期日 = '2025-04-01'");
    model_.FormActivate();  // the focus comes back: no second set-up
    return platform::mrCancel;
  });
  model_.PageControl1Change(2);
  model_.Button1Click();
  EXPECT_EQ(request_.StatementKind, 2) << "the kind follows the tab";
  model_.FormClose();
  // The first ten characters are the date, without any time part.
  EXPECT_EQ(Value("WWW", "SELECT 自期日 FROM head").substr(0, 10), "2024/04/01");
}

TEST_F(BudgetScreenModelTest, DepartmentZeroConsolidatesTheOrdinaryDepartmentsOnRecalculation) {
  testing::RunSql("AAA", "UPDATE BUMON SET F1 = 2 WHERE code = 2");
  const std::pair<int, std::int64_t> given[] = {{1, 1000}, {2, 500}, {3, 250}};
  for (const auto& [dept, amount] : given) SetFund(dept, 200, "当初予算", amount);
  model_.FormActivate();
  model_.ComboBox1Change(0);
  model_.PageControl1Change(1);
  // The kinds are set while the list is open, which proves that the consolidation uses those in
  // force after it closes.
  screens_.OnShow("Theigou", [this] {
    std::array<int, kDeptCount> kinds;
    kinds.fill(-1);
    kinds[1] = kinds[3] = 1;
    kinds[2] = 2;
    Program().ReloadDepartments(kinds, Program().Department().DeptPasswords);
    return platform::mrOk;
  });
  model_.Button3Click();
  // Departments 1 and 3 are of kind 1, so 1000 + 250 = 1250; the 500 of department 2, of kind 2,
  // is left out.
  EXPECT_EQ(Fund(0, 200, "当初予算"), 1250);
  EXPECT_EQ(Fund(0, 290, "予算"), 1250) << "recalculated after the sums";
  EXPECT_EQ(Footer(1, 0), "1250");
}

TEST_F(BudgetScreenModelTest, TheCopyAsksFirstAndRecalculates) {
  SetActivity(1, "10100", "当初予算", 1000);
  model_.FormActivate();
  model_.PageControl1Change(1);
  EXPECT_TRUE(model_.CopyVisible());
  boxes_.Answer(platform::mrNo);
  model_.Button4Click();
  EXPECT_EQ(Fund(1, 210, "当初予算"), 0) << "No changes nothing";
  boxes_.Answer(platform::mrYes);
  model_.Button4Click();
  EXPECT_EQ(boxes_.texts().back(), "消費収支の予算を資金収支に複写します。");
  EXPECT_EQ(Fund(1, 210, "当初予算"), 1000);
  EXPECT_EQ(Fund(1, 210, "予算"), 1000);
  EXPECT_EQ(Fund(1, 100, "当初予算"), 0);
}

TEST_F(BudgetScreenModelTest, TheRevisedPrintIsOfferedOnTheCurrentYearTabsAndDisabledWhileOpen) {
  model_.FormActivate();
  bool enabled_while_open = true;
  screens_.OnShow(kRevisedBudgetScreen, [&] {
    // Sampled inside the modal screen, the only moment when the button is off; it starts as true
    // so that a callback that never ran would fail the test.
    enabled_while_open = model_.RevisedPrintEnabled();
    return platform::mrCancel;
  });
  model_.PageControl1Change(1);
  model_.Button7Click();
  EXPECT_FALSE(enabled_while_open);
  EXPECT_TRUE(model_.RevisedPrintEnabled());
  EXPECT_EQ(request_.RevisedStatement, 1);
  const bool visible[] = {true, true, false, false};
  for (int tab = 0; tab < 4; ++tab) {
    model_.PageControl1Change(tab);
    EXPECT_EQ(model_.RevisedPrintVisible(), visible[tab]) << tab;
  }
}

}  // namespace
}  // namespace app
