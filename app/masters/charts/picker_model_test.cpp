/*
 * Checks the selection rules on bare flags, then drives the picker models against a chart book
 * written to the test folders, without any screen. The fixture writes the book and loads
 * department 1's chart, and each test positions a picker, sends keys and reads back the row the
 * cursor stands on. Several tests change a row by SQL first, to separate one rule from another.
 */
#include "app/masters/charts/picker_model.h"

#include <gtest/gtest.h>

#include <string>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::RunSql;

TFlagsAJ Flags(TFlag FlgA, TFlag FlgB, TFlag FlgG, TFlag FlgH, TFlag FlgD = {}) {
  TFlagsAJ flags{};
  flags[0] = FlgA;
  flags[1] = FlgB;
  flags[3] = FlgD;
  flags[6] = FlgG;
  flags[7] = FlgH;
  return flags;
}

TEST(AccountSelectableTest, OnlyPostingAccountsWithoutBlockingCodes) {
  // The numbers come in pairs around each limit: 900 and 901, 919 and 920, 49 and 50. The last row
  // has a `FlgH` inside the sibling range but on the balance sheet, which shows that the statement
  // matters too.
  const struct {
    const char* what;
    TFlagsAJ flags;
    const char* product;
    bool selectable;
  } cases[] = {
      {"posting income account", Flags(0, 2, {}, {}), "", true},
      {"middle total", Flags(1, 2, {}, {}), "", false},
      {"empty level", Flags({}, 2, {}, {}), "", false},
      {"FlgG 110", Flags(0, 2, 110, {}), "", false},
      {"FlgG 112", Flags(0, 2, 112, {}), "", false},
      {"FlgG 119", Flags(0, 2, 119, {}), "", false},
      {"FlgG 120", Flags(0, 2, 120, {}), "", false},
      {"FlgG 1 fund account", Flags(0, 1, 1, 10), "", true},
      {"FlgH 130", Flags(0, 2, {}, 130), "", false},
      {"balance sheet 900", Flags(0, 1, 900, {}), "", true},
      {"balance sheet 901", Flags(0, 1, 901, {}), "", false},
      {"balance sheet 905", Flags(0, 1, 905, {}), "", false},
      {"balance sheet 910", Flags(0, 1, 910, {}), "", false},
      {"balance sheet 919", Flags(0, 1, 919, {}), "", false},
      {"balance sheet 920", Flags(0, 1, 920, {}), "", true},
      {"FlgH 21 here", Flags(0, 2, {}, 21), "", true},
      {"FlgH 21 vesN8K3", Flags(0, 2, {}, 21), "vesN8K3", false},
      {"FlgH 49 vesM7K2", Flags(0, 2, {}, 49), "vesM7K2", false},
      {"FlgH 50 vesM7K2", Flags(0, 2, {}, 50), "vesM7K2", true},
      {"FlgH 30 balance sheet vesN8K3", Flags(0, 1, {}, 30), "vesN8K3", true},
  };
  for (const auto& c : cases) {
    // Names the case in a failure, as all of them share one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccountSelectable(c.flags, Cp932String(c.product)), c.selectable);
  }
}

// The last line shows that a code with a sign is no obstacle in itself; only the two listed codes
// are refused.
TEST(FundLineSelectableTest, PostingLinesButNotTheComputedBalances) {
  EXPECT_TRUE(FundLineSelectable(0, Cp932String("40100")));
  EXPECT_FALSE(FundLineSelectable(1, Cp932String("40100")));
  EXPECT_FALSE(FundLineSelectable({}, Cp932String("40100")));
  EXPECT_FALSE(FundLineSelectable(0, Cp932String("#0020")));
  EXPECT_FALSE(FundLineSelectable(0, Cp932String("#1020")));
  EXPECT_TRUE(FundLineSelectable(0, Cp932String("-0011")));
}

// The jump buffers outlive each picker, so they are emptied before and after every test; digits
// left by one would change what Enter does in the next. The book must be written before department
// 1's chart is loaded, as the account picker reads the work chart.
class PickerTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    PickerModel::ClearJumpBuffers();
    Write(testing::ChartBook());
    DM().LoadDeptChart(1);
  }
  void TearDown() override { PickerModel::ClearJumpBuffers(); }
  static std::string Code(PickerModel& model) { return model.Picked().code.ToUtf8(); }
};

TEST_F(PickerTest, TypedDigitsJumpAndStayBufferedBetweenShowings) {
  TPicker picker(Program(), TPickerKind::Accounts);
  picker.Position(Cp932String("10000"));
  PickerModel& model = picker.Model();
  model.FormActivate();
  EXPECT_EQ(model.KeyPress('4'), TPickerKey::Stay);
  EXPECT_EQ(model.KeyPress('1'), TPickerKey::Stay);
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  EXPECT_EQ(Code(model), "48000");  // the first code from "41" up
  EXPECT_EQ(model.JumpBuffer(), "");
  // A total and a 119 row refuse Enter and move on; a posting account closes.
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  // Enter on 48000 did not close but stepped one row down, as the buffer was empty and the row is
  // a total.
  EXPECT_EQ(Code(model), "48500");
  EXPECT_EQ(model.CurrentColour(), TRowColour::Blue);
  EXPECT_EQ(model.DoubleClick(), TPickerKey::Stay);
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  // With no digits waiting, a letter steps down just as a refused Enter does. Three such steps
  // lead from 48500 to 50100.
  EXPECT_EQ(model.KeyPress('x'), TPickerKey::Stay);
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  EXPECT_EQ(Code(model), "50100");
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Close);
  // Digits left in one showing are there in the next picker of the kind.
  EXPECT_EQ(model.KeyPress('1'), TPickerKey::Stay);
  // The first picker still exists here with "1" waiting. The new one has not been opened or
  // activated, yet it sees the digit, while the fund-line picker has a buffer of its own.
  TPicker next(Program(), TPickerKind::Accounts);
  EXPECT_EQ(next.Model().JumpBuffer(), "1");
  TPicker funds(Program(), TPickerKind::FundLines);
  EXPECT_EQ(funds.Model().JumpBuffer(), "");
}

TEST_F(PickerTest, ThePickedRowCarriesCodeNameAndFlags) {
  TPicker picker(Program(), TPickerKind::Accounts);
  // "101" is not a full code: the cursor lands on 10100, the first from there up. `Position` opens
  // the table itself, so no activation is needed before `Picked`.
  picker.Position(Cp932String("101"));
  const TPickedRow row = picker.Model().Picked();
  EXPECT_EQ(row.code.ToUtf8(), "10100");
  EXPECT_EQ(row.name.ToUtf8(), "現金預金");
  EXPECT_EQ(row.flags[0], 1);
  picker.Position(Cp932String("10120"));
  EXPECT_EQ(picker.Model().Picked().flags[3], 1);  // FlgD: has sub-accounts
  EXPECT_EQ(picker.Model().CurrentColour(), TRowColour::Red);
  picker.Position(Cp932String("10110"));
  EXPECT_EQ(picker.Model().Picked().flags[6], 1);  // FlgG: fund account
  EXPECT_EQ(picker.Model().CurrentColour(), TRowColour::Normal);
}

TEST_F(PickerTest, TheComputedFundLinesRefuseEnterAndDoubleClick) {
  RunSql("AAA", "UPDATE kamoku2 SET FlgA = 0 WHERE SNo = 300");
  TPicker picker(Program(), TPickerKind::FundLines);
  PickerModel& model = picker.Model();
  model.FormActivate();
  EXPECT_EQ(model.LineNumberText().ToUtf8(), "100");
  // No line has the number 250, so the jump goes on to the next one, 300.
  model.JumpToLineNumber(Cp932String("250"));
  EXPECT_EQ(Code(model), "#0020");
  EXPECT_EQ(model.CurrentColour(), TRowColour::Blue);
  EXPECT_EQ(model.DoubleClick(), TPickerKey::Stay);
  // Line numbers jump by number: "15" reaches line 100, "150" line 200.
  model.KeyPress('1');
  // As text, "15" would sort after "100" and miss that line; reaching it proves the search is
  // numeric.
  model.KeyPress('5');
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  EXPECT_EQ(Code(model), "40100");
  for (const char key : {'1', '5', '0'}) model.KeyPress(key);
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Stay);
  EXPECT_EQ(Code(model), "50100");
  EXPECT_EQ(model.KeyPress('\r'), TPickerKey::Close);
}

TEST_F(PickerTest, SelectedAccountsOnlyHidesUnmarkedPostingAccountsAndIsRemembered) {
  // Marks a single posting account. Under the filter 40100 shows by its mark, 40200 goes, and
  // 48000 stays because a total has a `FlgA` other than 0.
  RunSql("WWW", "UPDATE kamoku SET FlgJ = 1 WHERE code = '40100'");
  TPicker picker(Program(), TPickerKind::Accounts);
  picker.Position(Cp932String("40100"));
  PickerModel& model = picker.Model();
  model.FormActivate();
  EXPECT_EQ(model.DisplayIndex(), 0);
  model.ChooseDisplay(1);
  EXPECT_EQ(Code(model), "40100");
  EXPECT_FALSE(picker.Table().FindKey({platform::TVariant(Cp932String("40200"))}));
  EXPECT_TRUE(picker.Table().FindKey({platform::TVariant(Cp932String("48000"))}));
  // The searches above moved the cursor, so it is put back on 40100 before testing that the wider
  // display keeps its place.
  picker.Table().FindKey({platform::TVariant(Cp932String("40100"))});
  model.ChooseDisplay(0);
  EXPECT_EQ(Code(model), "40100");
  EXPECT_TRUE(picker.Table().FindKey({platform::TVariant(Cp932String("40200"))}));
  model.ChooseDisplay(1);
  // Only closing stores the choice; the second picker then reads it from the `Regist` row on
  // activation.
  model.FormClose();
  TPicker again(Program(), TPickerKind::Accounts);
  again.Model().FormActivate();
  EXPECT_EQ(again.Model().DisplayIndex(), 1);
}

TEST_F(PickerTest, TheSubAccountPickerShowsOneAccountAndClosesOnAnyRow) {
  TPicker picker(Program(), TPickerKind::SubAccounts);
  picker.Position(Cp932String("10120"));
  // The range set by `Position` leaves just the two sub-accounts of 10120, with the cursor on the
  // first.
  EXPECT_EQ(picker.Table().RecordCount(), 2);
  EXPECT_EQ(picker.Model().Picked().code.ToUtf8(), "001");
  EXPECT_EQ(picker.Model().Picked().name.ToUtf8(), "Ａ銀行");
  // This picker has no jump buffer, so the digit is dropped and the Enter after it closes at once.
  EXPECT_EQ(picker.Model().KeyPress('5'), TPickerKey::Stay);
  EXPECT_EQ(picker.Model().JumpBuffer(), "");
  EXPECT_EQ(picker.Model().KeyPress('\r'), TPickerKey::Close);
  EXPECT_EQ(picker.Model().DoubleClick(), TPickerKey::Close);
}

}  // namespace
}  // namespace app
