// The budget popup without widgets on a small book of department 1 with a
// budget on its staff costs and an opening balance on cash.

#include "app/journal/entry/budget_popup_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using testing::RunSql;

testing::TBookLine PopupLine(int sno, int dept, const char* debit, const char* credit, testing::Yen amount) {
  testing::TBookLine line;
  line.SNo = sno;
  line.date = "2024-05-01";
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

class BudgetPopupTest : public testing::MastersFolderTest {
 protected:
  BudgetPopupTest() {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本　部"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    book.fund_lines = {{1, "50100", "人件費支出", 0, 2, 0, {}}, {2, "40100", "授業料収入", 0, 2, 1, {}}};
    book.openings = {{"10110", 500000}};
    book.budgets = {{"50100", 5}};  // the account's own row, read by two products only
    // For department 1, account 50100 has 300,000 debited less 20,000 credited, so 280,000 is
    // booked; cash moves by 20,000 + 130,000 - 30,000 = 120,000.
    book.lines = {PopupLine(1, 1, "50100", "10200", 300000), PopupLine(2, 1, "10110", "50100", 20000),
                  PopupLine(3, 1, "10110", "40100", 130000), PopupLine(4, 1, "50210", "10110", 30000),
                  // Another department's and an apportioned line count nowhere here.
                  PopupLine(5, 3, "50100", "10110", 7777), PopupLine(6, 0, "50100", "10110", 9999)};
    Write(book);
    // Must follow Write, because an Update changes only rows that exist. 1,000,000 here against 5
    // in book.budgets tells which of the two budgets a case has read.
    RunSql("AAA", "Update Mkamoku2 Set 予算=1000000 Where code='50100'");
    RunSql("AAA", "Update Mkamoku2 Set 予算=400000 Where code='40100'");
  }

  // Declared before popup_, which keeps a reference to it and shows the captions stored in it.
  TBudgetPopupTarget target_;
  // Built before the constructor body writes the book, so the figures can come only from a later
  // FormActivate.
  BudgetPopupModel popup_{Program(), target_};
};

// The cases share one popup and one target, so their order matters: the last one expects the
// captions left by the case before it.
TEST_F(BudgetPopupTest, ShowsBudgetBookedAndDifferenceOrOpeningMovementAndBalance) {
  struct Case {
    const char* code;
    int dept;
    const char* product;
    std::string account;
    std::string dept_text;
    std::array<std::string, 3> captions;
    // The third value is budget less booked, but opening plus movement for cash: 500,000 + 120,000
    // = 620,000. Booking past the budget turns it negative: 5 - 280,000 = -279,995.
    std::array<std::string, 3> values;
  } cases[] = {
      {"50100", 1, "", "50100 人件費支出", "  1 本部", {"予　　　算", "執　行　額", "差　　　異"},
       {"1,000,000", "280,000", "720,000"}},
      {"10110", 1, "", "10110 現金", "  1 本部", {"期首繰越", "増 減 額", "残高合計"},
       {"500,000", "120,000", "620,000"}},
      {"40100", 1, "", "40100 授業料収入", "  1 本部", {"予　　　算", "執　行　額", "差　　　異"},
       {"400,000", "130,000", "270,000"}},
      {"50100", 1, "vesM7K2", "50100 人件費", "  1 本部", {"予　　　算", "執　行　額", "差　　　異"},
       {"5", "280,000", "-279,995"}},
      {"50100", 3, "", "50100 人件費支出", "  3 高校", {"予　　　算", "執　行　額", "差　　　異"},
       {"1,000,000", "7,777", "992,223"}},
      // Not in the chart: the code, no name, zeros, the captions as they were.
      {"59990", 1, "", "59990 ", "  1 本部", {"予　　　算", "執　行　額", "差　　　異"}, {"0", "0", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.product);
    // Set in every case, empty or not, so that the product code of one case does not carry over
    // into the next.
    Program().SetProductCode(Cp932String(c.product));
    target_.TargetCode = Cp932String(c.code);
    target_.TargetDept = c.dept;
    popup_.FormActivate();
    EXPECT_EQ(popup_.kamokuLBL().ToUtf8(), c.account);
    EXPECT_EQ(popup_.BumonLBL().ToUtf8(), c.dept_text);
    EXPECT_EQ(popup_.Captions(), c.captions);
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((std::array<std::string, 3>{popup_.yosanLBL(), popup_.ruikeiLBL(), popup_.saiLBL()}), c.values);
  }
}

// Needs a fixture of its own: the target is new here, so no earlier account has replaced the
// captions it starts with.
TEST_F(BudgetPopupTest, AnAccountMissingFirstKeepsTheDesignCaptions) {
  target_.TargetCode = Cp932String("59990");
  target_.TargetDept = 1;
  popup_.FormActivate();
  EXPECT_EQ(popup_.Captions(), (std::array<std::string, 3>{"予　　　算", "累　計　額", "予 算 差 異"}));
  EXPECT_EQ(popup_.Booked(), 0);
}

}  // namespace
}  // namespace app
