// Typing budgets into the budget screen as a person does: a click on the
// cell, the keys, then Enter, Tab, a click on another cell or closing the
// screen. The stored row is read back from `Mkamoku` or `Mkamoku2`, and the
// row's computed column and the tab's footer on show are read right after
// the commit. With KURA_SCREENSHOT_DIR set it leaves budget_typed.png and
// budget_fund_typed.png there.

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/budget/budget_view.h"
#include "app/masters/budget/testing/budget_fixture.h"
#include "app/masters/testing/qt_grid_entry.h"
#include "app/program/program.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::TCommit;


class BudgetEntryViewTest : public testing::BudgetFolderTest {
 protected:
  BudgetEntryViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteBudgetBook();
    Program().ChooseDepartment(-1, Cp932String());
  }

  // Department 1's budget before each case: expenditure 10,100,000 (the 119
  // row lowers it), income 13,750,000; no next year's budget, no fund
  // budget.
  static void GiveBudget() {
    testing::RunSql("AAA", "UPDATE Mkamoku SET 当初予算 = NULL, 補正額１ = NULL, 補正額２ = NULL, 前年度予算 = NULL, "
                           "次年度予算 = NULL WHERE B_ID = 1");
    testing::RunSql("AAA", "UPDATE Mkamoku2 SET 当初予算 = NULL WHERE B_ID = 1");
    const std::pair<const char*, std::int64_t> amounts[] = {
        {"10100", 12000000}, {"10200", 1500000}, {"40100", 8000000}, {"40200", 2400000}, {"48500", 300000}};
    for (const auto& [code, amount] : amounts) SetActivity(1, code, "当初予算", amount);
    SetActivity(1, "10100", "補正額１", 250000);
    SetActivity(1, "40100", "前年度予算", 7800000);
  }

  static std::string FooterBox(Tyosan& screen, int tab, int box) {
    return screen.findChild<QLineEdit*>(QString("EditEx%1_%2").arg(tab + 1).arg(box + 1))->text().toStdString();
  }

  // The stored amount of department 1's row `key` (code, or line number on
  // the fund tabs).
  static testing::BudgetCell Stored(int tab, const std::string& key, const std::string& column) {
    return tab == 1 || tab == 3 ? Fund(1, std::stoi(key), column) : Activity(1, key, column);
  }

  TBudgetPrintRequest request_;
};

TEST_F(BudgetEntryViewTest, TypedBudgetsAreStoredOnceAndTheRowAndTheFooterFollow) {
  struct Case {
    const char* what;
    int tab;
    const char* code;  // the code column of the row typed into
    const char* key;   // its key in the table: code, or line number
    int column;
    const char* field;
    const char* typed;
    testing::BudgetCell stored;
    int computed_column;  // the row's computed column on show
    const char* computed_field;
    testing::BudgetCell computed;
    const char* computed_text;
    const char* debit;
    const char* credit;
  };
  const Case cases[] = {
      {"a new correction", 0, "40100", "40100", 4, "補正額２", "500000", 500000, 7, "予算", 8500000, "8,500,000",
       "10,600,000", "13,750,000"},
      {"a changed initial budget", 0, "40100", "40100", 2, "当初予算", "9000000", 9000000, 9, "予算増減額", 1200000,
       "1,200,000", "11,100,000", "13,750,000"},
      {"a negative correction", 0, "40200", "40200", 3, "補正額１", "-400000", -400000, 7, "予算", 2000000,
       "2,000,000", "9,700,000", "13,750,000"},
      {"a fund line's initial budget", 1, "40100", "200", 2, "当初予算", "700", 700, 7, "予算", 700, "700", "700",
       "0"},
      {"next year's budget", 2, "40100", "40100", 2, "次年度予算", "8800000", 8800000, 4, "予算増減額２", 800000,
       "800,000", "8,800,000", "0"},
  };
  for (const TCommit commit : testing::kEveryCommit) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", committed by " + testing::CommitName(commit));
      GiveBudget();
      testing::TErrorsShownInBoxes errors;
      Tyosan screen(Program(), request_);
      screen.resize(1024, 768);
      testing::TInputDriver input(screen);
      if (c.tab != 0) {
        screen.PageControl1()->setCurrentIndex(c.tab);
        platform::testing::SettleEvents();
      }
      TLibXGrid& grid = *screen.Grid(c.tab);
      const int row = testing::GridRowOf(grid, c.code);
      input.ClickCell(grid, row, c.column);
      input.Type(c.typed);
      testing::Commit(commit, input, grid, 0, 2);
      EXPECT_EQ(Stored(c.tab, c.key, c.field), c.stored);
      EXPECT_EQ(Stored(c.tab, c.key, c.computed_field), c.computed);
      if (commit == TCommit::Close) {
        EXPECT_FALSE(screen.isVisible());
      } else {
        EXPECT_EQ(testing::CellText(grid, row, c.computed_column), c.computed_text);
        EXPECT_EQ(FooterBox(screen, c.tab, 0), c.debit);
        EXPECT_EQ(FooterBox(screen, c.tab, 1), c.credit);
        if (commit == TCommit::Enter && c.tab <= 1)
          platform::testing::SaveScreenshot(screen, c.tab == 0 ? "budget_typed.png" : "budget_fund_typed.png");
        EXPECT_TRUE(input.Close());
      }
      EXPECT_EQ(Stored(c.tab, c.key, c.field), c.stored) << "stored once: closing changes nothing more";
      EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
    }
  }
}

TEST_F(BudgetEntryViewTest, TextThatIsNoAmountIsRefusedAndTheBudgetStays) {
  for (const TCommit commit : testing::kEveryCommit) {
    SCOPED_TRACE(testing::CommitName(commit));
    GiveBudget();
    const std::size_t told = boxes_.texts().size();
    testing::TErrorsShownInBoxes errors;
    Tyosan screen(Program(), request_);
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    TLibXGrid& grid = *screen.Grid(0);
    input.ClickCell(grid, testing::GridRowOf(grid, "40100"), 2);
    input.Type("12a");
    testing::Commit(commit, input, grid, 0, 2);
    ASSERT_EQ(boxes_.texts().size(), told + 1) << "one message";
    EXPECT_EQ(boxes_.texts().back(), testing::kNotAnAmount);
    EXPECT_EQ(Activity(1, "40100", "当初予算"), 8000000) << "nothing stored, nothing emptied";
    EXPECT_TRUE(screen.isVisible()) << "the text stays to be put right";
    EXPECT_EQ(FooterBox(screen, 0, 0), "10,100,000");
    input.Escape();  // drops the text
    EXPECT_TRUE(input.Close());
    EXPECT_EQ(Activity(1, "40100", "当初予算"), 8000000);
    EXPECT_EQ(boxes_.texts().size(), told + 1) << "told once";
  }
}

TEST_F(BudgetEntryViewTest, ATotalRowTakesNoAmountButANote) {
  GiveBudget();
  testing::TErrorsShownInBoxes errors;
  Tyosan screen(Program(), request_);
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  TLibXGrid& grid = *screen.Grid(0);
  input.ClickCell(grid, testing::GridRowOf(grid, "40000"), 2);
  input.Type("5");
  input.Enter();
  EXPECT_EQ(Activity(1, "40000", "当初予算"), 10100000) << "a total row keeps its recalculated total";
  input.ClickCell(grid, testing::GridRowOf(grid, "40000"), 10);
  input.Type("memo");
  input.Enter();
  EXPECT_EQ(ActivityText(1, "40000", "注記"), "memo") << "a note may be typed on any row";
  EXPECT_TRUE(input.Close());
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
}

}  // namespace
}  // namespace app
