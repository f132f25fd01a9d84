// The carry-forward screen without widgets, on a fresh data folder.

#include "app/masters/carry_forward/carry_forward_screen_model.h"

#include <gtest/gtest.h>

#include "app/masters/carry_forward/sub_account_opening_model.h"
#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Members are built before the constructor body runs, so model_ exists before the book is written.
// That works because the model's constructor only keeps references and sets a hook; tables are
// first read in FormActivate.
class CarryForwardScreenTest : public testing::OpeningFolderTest {
 protected:
  CarryForwardScreenTest() {
    WriteOpeningBook();
    screens_.Answer("Theigou", platform::mrOk);
    screens_.Answer("TkurikoshiPForm", platform::mrOk);
    // The braces set every kind to 0, so departments other than 1 to 3 stay at 0.
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    for (const auto& shown : screens_.shown()) names.push_back(shown.Name);
    return names;
  }

  // Moves the grid to the row of `code`.
  void GoTo(const std::string& code) {
    kura::TKuraTable& grid = model_.GridView();
    for (grid.First(); !grid.Eof(); grid.Next())
      if (grid.FieldByName("code")->AsString().bytes() == code) return;
    // FAIL returns from this helper only; the calling test goes on with the grid past its last
    // row.
    FAIL() << code;
  }

  // Leaves the edit pending on purpose, so that a test can show which handler stores it.
  void Type(std::int64_t amount) {
    model_.GridView().Edit();
    model_.GridView().FieldByName(Cp932Name("期首繰越"))->SetAsFloat(static_cast<double>(amount));
  }

  platform::testing::ScriptedModalScreens screens_;
  TCarryForwardRequest request_;
  CarryForwardScreenModel model_{Program(), request_};
};

// Only the posting row 10100 gets a balance beforehand. The 400 in row 10000 can therefore come
// only from the Calc that runs on activation.
TEST_F(CarryForwardScreenTest, OpeningWithoutADepartmentShowsDepartmentOne) {
  SetOpening(1, "10100", 400);
  model_.FormActivate();
  EXPECT_EQ(Program().Department().DeptIndex, 1);
  EXPECT_EQ(model_.ShownDepartment(), 1);
  EXPECT_EQ(model_.DebitSum().bytes(), "400");
  EXPECT_EQ(model_.CreditSum().bytes(), "0");
  EXPECT_EQ(Opening(1, "10000"), 400) << "the opening recalculates";
}

// The login text equals the F2 of department 2 alone. Opening is refused for department 1 with one
// message, choosing 1 adds a second, and choosing 2 succeeds.
TEST_F(CarryForwardScreenTest, DepartmentPasswordsGuardTheFirstAndEveryLaterChoice) {
  testing::RunSql("AAA", "UPDATE BUMON SET F2 = 1111 WHERE code = 1");
  testing::RunSql("AAA", "UPDATE BUMON SET F2 = 2222 WHERE code = 2");
  Program().SetDeptPasswordMode(1);
  Program().RecordLogin(Cp932String("2222"), 0);
  model_.FormActivate();
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"権限がないので、選択できません。"}));
  EXPECT_EQ(Program().Department().DeptIndex, -1);
  EXPECT_FALSE(model_.GridView().Active()) << "no department, no grid";
  model_.ComboBox1Change(1);
  EXPECT_EQ(boxes_.texts().size(), 2u);
  EXPECT_EQ(Program().Department().DeptIndex, -1);
  model_.ComboBox1Change(2);
  EXPECT_EQ(model_.ShownDepartment(), 2);
  EXPECT_EQ(Program().Department().DeptIdText.bytes(), "2");
}

// Department 7 has kind 0, so it is not refused as a subtotal. The sums read "0" rather than empty
// because a department is shown and ShowSums has run.
TEST_F(CarryForwardScreenTest, AnUnnamedDepartmentShowsNoRowsAndZeroSums) {
  model_.FormActivate();
  model_.ComboBox1Change(7);
  EXPECT_TRUE(model_.GridView().IsEmpty());
  EXPECT_EQ(model_.DebitSum().bytes(), "0");
  EXPECT_EQ(model_.CreditSum().bytes(), "0");
}

TEST_F(CarryForwardScreenTest, TypedBalancesRollUpAndDepartmentZeroConsolidatesThem) {
  model_.FormActivate();
  const std::pair<int, std::int64_t> typed[] = {{1, 1000}, {2, 500}};
  for (const auto& [dept, amount] : typed) {
    // GridEnter moves one row down, hence a GoTo before each entry. The same amount goes to both
    // sides: 1000 in department 1, then 500 in department 2, which gives 1500 each in department
    // 0.
    model_.ComboBox1Change(dept);
    GoTo("10100");
    Type(amount);
    model_.GridEnter();
    GoTo("20100");
    Type(amount);
    model_.GridEnter();
    model_.Button1Click();
    EXPECT_EQ(Opening(dept, "19000"), amount);
    EXPECT_EQ(model_.DebitSum().bytes(), std::to_string(amount));
  }
  model_.ComboBox1Change(0);
  model_.Button1Click();
  // Button1Click also ran in departments 1 and 2, yet the list screen was shown once, since only
  // department 0 opens it.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Theigou"}));
  EXPECT_EQ(Opening(0, "10100"), 1500);
  EXPECT_EQ(Opening(0, "19000"), 1500);
  EXPECT_EQ(Opening(0, "29900"), 1500);
  EXPECT_EQ(model_.CreditSum().bytes(), "1500");
}

TEST_F(CarryForwardScreenTest, WhatAKeyMayType) {
  model_.FormActivate();
  struct Case {
    const char* code;
    bool writable, sub_button;
  };
  // 10000 and 29000 take no typing and have no sub-accounts, while 10200 is closed to typing
  // because its balance comes from sub-accounts.
  const Case cases[] = {
      {"10000", false, false}, {"10100", true, false},  {"10200", false, true},
      {"20200", true, false},  {"29000", false, false},
  };
  for (const Case& c : cases) {
    GoTo(c.code);
    EXPECT_EQ(model_.GridWritable(), c.writable) << c.code;
    EXPECT_EQ(model_.SubAccountButtonVisible(), c.sub_button) << c.code;
  }
  testing::RunSql("AAA", "UPDATE Mkamoku SET FlgD = 0 WHERE code = '10100'");
  // The SQL went past the grid, so the rows are read again and the row is looked up anew before
  // the flags are tested.
  model_.GridView().Refresh();
  GoTo("10100");
  EXPECT_TRUE(model_.GridWritable()) << "a sub-account flag of 0 means no sub-accounts";
  EXPECT_FALSE(model_.SubAccountButtonVisible());
  testing::RunSql("AAA", "UPDATE Mkamoku SET FlgE = 10 WHERE code = '10100'");
  model_.GridView().Refresh();
  GoTo("10100");
  EXPECT_FALSE(model_.GridWritable()) << "the balance-sheet difference line";
  EXPECT_THROW(model_.GridView().Append(), platform::EAbort) << "the grid adds no rows";
}

// Account 10200 has three sub-accounts: 001 is typed as 100, one stays empty and 003 holds 250,
// giving 350. The 7 belongs to department 2 and must not be counted.
TEST_F(CarryForwardScreenTest, SubAccountsAddUpIntoTheAccount) {
  SetSubOpening(1, "10200", "003", 250);
  SetSubOpening(2, "10200", "001", 7);  // another department's
  model_.FormActivate();
  // Stands in for the modal window: a second model works on the same request_ while Button3Click
  // waits for it to return.
  screens_.OnShow("Tkurikoshi2", [this] {
    SubAccountOpeningModel window(request_);
    window.FormActivate();
    EXPECT_EQ(window.GridView().RecordCount(), 3);
    window.GridView().Edit();
    window.GridView().FieldByName(Cp932Name("期首繰越"))->SetAsFloat(100);  // typed into 001
    window.GridEnter();
    window.FormClose();
    return platform::mrOk;
  });
  GoTo("10100");
  model_.FixDBGrid1DblClick();
  EXPECT_TRUE(screens_.shown().empty()) << "a row without sub-accounts opens nothing";
  GoTo("10200");
  model_.FixDBGrid1DblClick();
  EXPECT_EQ(request_.AccountCode.bytes(), "10200");
  // Button3Click refreshes the side sums but not the total rows, so row 10000 needs this full
  // recalculation.
  model_.Calc();
  EXPECT_EQ(Opening(1, "10200"), 350) << "100 + empty + 250";
  EXPECT_EQ(SubOpening(1, "10200", "001"), 100) << "the window stored the typed balance";
  EXPECT_EQ(Opening(1, "10000"), 350);
  EXPECT_EQ(SubOpening(2, "10200", "001"), 7);
}

TEST_F(CarryForwardScreenTest, EnterShowsTheSideSumsAndTheSubAccountWindowStillAddsUp) {
  model_.FormActivate();
  screens_.OnShow("Tkurikoshi2", [this] {
    SubAccountOpeningModel window(request_);
    window.FormActivate();
    window.GridView().Edit();
    window.GridView().FieldByName(Cp932Name("期首繰越"))->SetAsFloat(300);
    // No GridEnter comes before this, so it is FormClose that has to store the pending 300.
    window.FormClose();
    return platform::mrOk;
  });
  GoTo("10100");
  Type(5);
  model_.GridEnter();
  EXPECT_EQ(model_.DebitSum().bytes(), "5") << "the typed balance counts at once";
  GoTo("10200");
  model_.Button3Click();
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Opening(1, "10200"), 300) << "the window's sum is stored";
  // 5 typed into 10100 plus 300 from the window.
  EXPECT_EQ(model_.DebitSum().bytes(), "305") << "and counts at once";
}

TEST_F(CarryForwardScreenTest, TypedTextsAreReadAsAmountsOrRefused) {
  SetOpening(1, "10100", 900);
  model_.FormActivate();
  struct Case {
    const char* code;
    const char* typed;
    bool stored;
    testing::OpeningCell balance;
    const char* debit;
  };
  // The cases run in order on the same data, each starting from what the last one left. "12a" is
  // refused, so the 12 before it stays. Row 10000 still holds the 900 from activation, while the
  // debit sum is "0" because 10100 has just been emptied.
  const Case cases[] = {
      {"10100", "1,500", true, 1500, "1500"},
      {"10100", "△300", true, -300, "-300"},
      {"10100", "１２", true, 12, "12"},
      {"10100", "12a", false, 12, "12"},
      {"10100", "", true, std::nullopt, "0"},
      {"10000", "77", true, 900, "0"},  // a total row keeps the total of the last recalculation
  };
  for (const Case& c : cases) {
    GoTo(c.code);
    const std::size_t told = boxes_.texts().size();
    EXPECT_EQ(model_.GridTyped(c.typed), c.stored) << c.typed;
    EXPECT_EQ(Opening(1, c.code), c.balance) << c.typed;
    EXPECT_EQ(model_.DebitSum().bytes(), c.debit) << c.typed;
    // A stored text adds no message and a refused one adds exactly one.
    EXPECT_EQ(boxes_.texts().size(), told + (c.stored ? 0 : 1)) << c.typed;
  }
  EXPECT_EQ(boxes_.texts().back(), "金額は数字で入力してください。");
}

TEST_F(CarryForwardScreenTest, ACommitWithoutEnterStoresAndShowsTheSumInPlace) {
  model_.FormActivate();
  GoTo("20100");
  Type(-40);
  model_.GridCommitted();
  EXPECT_EQ(Opening(1, "20100"), -40);
  EXPECT_EQ(model_.CreditSum().bytes(), "-40");
  // The sums run over the second table, so the grid's cursor must not have moved.
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().bytes(), "20100") << "the row stays";
}

TEST_F(CarryForwardScreenTest, SubtotalDepartmentIsRefusedWithNothingChanged) {
  std::array<int, kDeptCount> kinds{};
  kinds[1] = kinds[3] = 1;
  // Kind 2 marks department 2 as a subtotal, which is refused before the program's selection
  // changes.
  kinds[2] = 2;
  Program().ReloadDepartments(kinds, {});
  SetOpening(1, "10100", 60);
  model_.FormActivate();
  model_.ComboBox1Change(2);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"ここは[小計]であるので、選択できません。"}));
  EXPECT_EQ(Program().Department().DeptIndex, 1);
  EXPECT_EQ(model_.ShownDepartment(), 1);
  EXPECT_EQ(model_.DebitSum().bytes(), "60");
}

TEST_F(CarryForwardScreenTest, EnterMovesDownAndStaysOnTheLastRow) {
  model_.FormActivate();
  kura::TKuraTable& grid = model_.GridView();
  grid.First();
  model_.GridEnter();
  EXPECT_EQ(grid.FieldByName("code")->AsString().bytes(), "10100");
  // On the last row Next finds nothing further, so the cursor must still be on 29900 afterwards.
  grid.Last();
  model_.GridEnter();
  EXPECT_EQ(grid.FieldByName("code")->AsString().bytes(), "29900");
}

TEST_F(CarryForwardScreenTest, PrintConsolidatesDepartmentZeroWithoutTheSelection) {
  SetOpening(1, "20100", 80);
  SetOpening(2, "20100", 20);
  model_.FormActivate();
  model_.ComboBox1Change(0);
  model_.Button2Click();
  // The list screen is missing here although department 0 is consolidated: printing goes straight
  // to Calc_Data0. The credit balances 80 and 20 then total 100 in row 29900.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"TkurikoshiPForm"}));
  EXPECT_EQ(Opening(0, "29900"), 100);
}

TEST_F(CarryForwardScreenTest, ClosingStoresThePendingEditAndRecalculates) {
  model_.FormActivate();
  GoTo("20100");
  Type(42);
  model_.FormClose();
  EXPECT_EQ(Opening(1, "20100"), 42);
  // The total row shows 42 only if the edit was posted before FormClose recalculated.
  EXPECT_EQ(Opening(1, "29900"), 42);
}

}  // namespace
}  // namespace app
