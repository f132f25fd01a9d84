// The department change: under one sequence only the old department's lines
// in the range move; under per-department numbering the range alone
// selects; closing reports the change, and the tools window then renumbers
// the moved vouchers into their new range.

#include "app/journal/transfer/dept_change_model.h"

#include <gtest/gtest.h>

#include "app/journal/tools/voucher_tools_window_model.h"
#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TransferLine;
using Table = std::vector<std::vector<std::string>>;

class DeptChangeTest : public testing::TransferFolderTest {};

TEST_F(DeptChangeTest, OneSequenceMovesOnlyTheOldDepartmentsLinesInTheRange) {
  WriteJournal({TransferLine(1, 1, "2024-04-01", 1, "50210", "10110", 1), TransferLine(2, 1, "2024-04-02", 2, "50210", "10110", 2),
                TransferLine(2, 2, "2024-04-02", 2, "50210", "10110", 3), TransferLine(3, 1, "2024-04-03", 2, "50210", "10110", 4),
                TransferLine(4, 1, "2024-04-04", 2, "50210", "10110", 5)});
  DeptChangeModel model(Program());
  model.FormShow();
  ASSERT_EQ(model.DeptItems().size(), 22u);
  EXPECT_EQ(model.DeptItems()[0].ToUtf8(), "クリックして選択");
  EXPECT_EQ(model.DeptItems()[3].ToUtf8(), "中学");
  EXPECT_TRUE(model.ShowsOldDept());
  boxes_.Answer(platform::mrYes);
  EXPECT_EQ(model.Button7Click(3, Cp932String("1"), Cp932String("3"), 6), 3);
  EXPECT_EQ(Rows("AAA", "SELECT SNo, Sub_No, FlgT FROM denpyou1 ORDER BY SNo, Sub_No"),
            (Table{{"1", "1", "1"}, {"2", "1", "5"}, {"2", "2", "5"}, {"3", "1", "5"}, {"4", "1", "2"}}));
  EXPECT_TRUE(model.DepartmentsChanged());

  // Entries missing or not numbers: nothing changes.
  for (auto [old_item, from, to, new_item] :
       {std::tuple(0, "1", "3", 2), std::tuple(3, "", "3", 2), std::tuple(3, "1", "x", 2), std::tuple(3, "1", "3", 0)}) {
    const Table before = Brief();
    boxes_.Answer(platform::mrYes);
    EXPECT_EQ(model.Button7Click(old_item, Cp932String(from), Cp932String(to), new_item), 0);
    EXPECT_EQ(boxes_.texts().back(), "設定項目が不備ですので、中断します。");
    EXPECT_EQ(Brief(), before);
  }
}

// A change that would bring a voucher against the books' rules changes
// nothing and names the line; one that keeps them moves the vouchers.
TEST_F(DeptChangeTest, RefusesAChangeThatBringsAVoucherAgainstTheBooksRules) {
  struct Case {
    const char* name;
    int old_item;
    const char* from;
    const char* to;
    int new_item;
    const char* said;  // nothing: the change goes through
  } cases[] = {
      {"into department 0 on accounts not apportioned", 3, "1", "1", 1,
       "伝票番号 1 の 1 行目の部門「0」：部門 0（自動按分）の仕訳は"},
      {"into department 0 a single entry on an apportionable account", 3, "2", "2", 1, nullptr},
  };
  for (const Case& c : cases) {
    WriteJournal({TransferLine(1, 1, "2024-04-01", 2, "50210", "10110", 1), TransferLine(2, 1, "2024-04-02", 2, "50220", "10110", 2)});
    const Table before = Brief();
    DeptChangeModel model(Program());
    model.FormShow();
    boxes_.Answer(platform::mrYes);
    const int moved = model.Button7Click(c.old_item, Cp932String(c.from), Cp932String(c.to), c.new_item);
    if (c.said) {
      EXPECT_EQ(moved, 0) << c.name;
      EXPECT_EQ(Brief(), before) << c.name;
      EXPECT_NE(boxes_.texts().back().find(c.said), std::string::npos) << c.name << ": " << boxes_.texts().back();
    } else {
      EXPECT_EQ(moved, 1) << c.name;
      EXPECT_EQ(Value("AAA", "SELECT FlgT FROM denpyou1 WHERE SNo = 2"), "0") << c.name;
    }
  }
}

TEST_F(DeptChangeTest, PerDepartmentMovesTheRangeAndClosingRenumbersIntoTheNewRange) {
  WriteJournal({TransferLine(30004, 1, "2024-04-01", 3, "50210", "10110", 1, "stay"),
                TransferLine(30005, 1, "2024-04-02", 3, "50210", "10110", 2, "move"),
                TransferLine(50001, 1, "2024-04-03", 5, "50210", "10110", 3, "five")},
               1);
  // The tools window shows the department change, which moves voucher 30005.
  platform::testing::ScriptedModalScreens screens;
  screens.OnShow(kDepartmentChangeScreen, [this] {
    DeptChangeModel model(Program());
    model.FormShow();
    EXPECT_FALSE(model.ShowsOldDept());
    EXPECT_EQ(model.FormClose(platform::mrCancel), platform::mrCancel) << "nothing changed yet";
    boxes_.Answer(platform::mrYes);
    EXPECT_EQ(model.Button7Click(0, Cp932String("30005"), Cp932String("30005"), 6), 1);
    return model.FormClose(platform::mrCancel);
  });
  VoucherToolsWindowModel window(Program());
  window.FormShow();
  EXPECT_TRUE(window.Button12Click());
  window.FormClose();
  EXPECT_EQ(Rows("AAA", "SELECT SNo, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo"),
            (Table{{"30001", "stay", "3"}, {"50001", "move", "5"}, {"50002", "five", "5"}}));
}

}  // namespace
}  // namespace app
