/*
 * Exercises the trial balance on Book A, extended by closing total lines so that each statement
 * ends in its debit and credit totals. A test runs the period totals, activates the model and then
 * compares amounts, row order, filters, totals and side-screen requests. Modal screens, message
 * boxes and the busy cursor are scripted, so nothing waits for a user. Amounts are looked up by
 * moving the model's own query, which also sets the row that the side buttons act on.
 */
#include "app/ledgers/trial_balance/trial_balance_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/controls/lib_x_grid_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::TBookName;
using testing::TBookPeriod;

// Field names are looked up by their CP932 bytes.
std::string Name(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

class TrialBalanceModelTest : public platform::testing::TempFolderTest {
 protected:
  // Book A on a chart whose statements end with their total lines.
  explicit TrialBalanceModelTest(
      const testing::TBook& book = testing::WithClosingTotalLines(testing::MakeBook(TBookName::A)))
      : books_(Folder(), book) {}

  // A failed ASSERT returns from this helper only; the calling test goes on.
  void Run(const TBookPeriod& period) { ASSERT_TRUE(books_.RunPeriod(period)); }

  // Moves the tab's query to the row of `code`; false when it is not shown.
  bool GoTo(int tab, const std::string& code) {
    // On success the cursor stays on the found row, which the button tests rely on; on failure it
    // stands at the end. Rows hidden by the zero-account filter count as not found.
    kura::TKuraQuery& query = model_.Query(tab);
    for (query.First(); !query.Eof(); query.Next())
      if (query.FieldByName("code")->AsString().bytes() == code) return true;
    return false;
  }

  // Gives whole currency units. A hidden row and a null field both give nullopt, so a comparison
  // with a number fails for either.
  std::optional<std::int64_t> Amount(int tab, const std::string& code, const char* column) {
    if (!GoTo(tab, code)) return std::nullopt;
    const platform::TField* field = model_.Query(tab).FieldByName(Name(column));
    if (field->IsNull()) return std::nullopt;
    return field->AsCurrency() / platform::kCurrencyScale;
  }

  // The scripted services are declared before the books and the model, so they are ready first and
  // are destroyed last.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TrialBalanceModel model_{books_.Program()};
};

// The adjusting vouchers amount to 5000: 1735000 without them, -5000 from them alone and 1730000
// together. Under "adjusting vouchers only" the total is still 4230000, because the other
// vouchers' effect is in the balance brought forward.
TEST_F(TrialBalanceModelTest, BookAUnderEachVoucherModeBalancesTheBalanceSheet) {
  const struct {
    const char* name;
    int adjust;
    std::int64_t difference_credit;  // the difference line's 貸方
    std::int64_t cash;               // 現金 残高合計
    const char* total;               // 借方合計 = 貸方合計
  } cases[] = {
      {"all vouchers", 0, 1730000, 530000, "4230000"},
      {"without adjusting vouchers", 1, 1735000, 535000, "4235000"},
      {"adjusting vouchers only", 2, -5000, 530000, "4230000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fourth value selects the vouchers; the dates stay the same, so the period texts are
    // equal in each case.
    Run({1, "2024-04-01", "2024-06-30", c.adjust, 0});
    model_.FormActivate();
    model_.PageControl1Change(0);
    EXPECT_EQ(model_.DebitTotalText().bytes(), c.total);
    EXPECT_EQ(model_.CreditTotalText().bytes(), c.total);
    EXPECT_EQ(Amount(0, "32010", "貸方"), c.difference_credit);
    EXPECT_EQ(Amount(0, "10110", "残高合計"), c.cash);
    EXPECT_EQ(model_.PeriodFrom(), "2024/04/01");
    EXPECT_EQ(model_.PeriodTo(), "2024/06/30");
    // FormActivate keeps a query that is already open, so the next case needs the grids closed to
    // see its own run.
    model_.FormClose();
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

// A level-4 line sums the posting rows after the previous level-4 line in
// (FlgC, FlgB, code) order; as in a real chart a level-4 line closes each
// section that another follows (58990 after the line carried to the next
// year, 32900 after the difference line), so that 31000 holds 30100 alone
// and the income total 48000 the income alone. The level-5 line sums since
// the previous level-5 line.
TEST_F(TrialBalanceModelTest, BookALevelLinesSumTheirMembersInRollUpOrder) {
  Run({});
  model_.FormActivate();
  const struct {
    int tab;
    const char* code;
    const char* column;
    std::int64_t amount;
  } cases[] = {
      {1, "58500", "借方", 1730000},       // the activity side's balance
      {1, "58990", "借方", 1730000},       // 58500's, closing the expense side
      {0, "31000", "借方", 0},             // 30100 moved nothing
      {0, "31000", "前残高", 2500000},     // 30100's
      {0, "31000", "残高合計", 2500000},
      {0, "32010", "貸方", 1730000},       // the difference line
      {0, "32900", "残高合計", 1730000},   // 32010's
      {0, "39999", "貸方", 1730000},       // 30100 and 32010, not 58500
      {0, "39999", "残高合計", 4230000},
      {0, "19000", "残高合計", 4230000},
      {1, "48000", "貸方", 3000000},       // 40100 alone
      {1, "59998", "残高合計", 3000000},   // the expenses and 58500: the statement's debit total
  };
  // The figures tie up across the statements: 2500000 + 1730000 = 4230000 for 39999, and the
  // 1730000 of 58500 plus expenses of 1270000 gives the 3000000 of 59998.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.column);
    EXPECT_EQ(Amount(c.tab, c.code, c.column), c.amount);
  }
}

TEST_F(TrialBalanceModelTest, GridsFollowTheirStatementsOrder) {
  Run({});
  model_.FormActivate();
  // Tab 0: debit side first, by code; tabs 1 and 2: credit side first.
  const struct {
    int tab;
    std::vector<std::string> first_codes;
  } cases[] = {
      {0, {"10000", "10100", "10110"}},
      {1, {"40000", "40100", "40200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    kura::TKuraQuery& query = model_.Query(c.tab);
    // Only the leading rows are compared, enough to show which side comes first and that codes
    // ascend within it.
    query.First();
    for (const std::string& code : c.first_codes) {
      EXPECT_EQ(query.FieldByName("code")->AsString().bytes(), code);
      query.Next();
    }
  }
  // The fund statement is checked by its SNo, not by an account code.
  model_.Query(2).First();
  EXPECT_EQ(model_.Query(2).FieldByName("SNo")->AsInteger(), 1);
}

TEST_F(TrialBalanceModelTest, TabsShowTheirOwnTotalsAndButtons) {
  Run({});
  model_.FormActivate();
  EXPECT_EQ(model_.Caption(), "データパス名【" + books_.Program().Folders().DataPath + "】本部");
  // Visits each tab in turn, so the shown totals have to change with the tab and not stay at those
  // of the first.
  for (int tab = 0; tab < TrialBalanceModel::kTabCount; ++tab) {
    SCOPED_TRACE(tab);
    model_.PageControl1Change(tab);
    EXPECT_EQ(model_.ActivePage(), tab);
    EXPECT_EQ(model_.DebitTotalText(), model_.Totals(tab).Debit);
    EXPECT_EQ(model_.CreditTotalText(), model_.Totals(tab).Credit);
    // Two empty texts would also be equal, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(model_.DebitTotalText().bytes().empty());
    EXPECT_EQ(model_.SideButtonsVisible(), tab != TrialBalanceModel::kFundTab);
  }
}

// The last two rows are read as the totals, so two is the smallest count that yields any. With one
// row both texts must be empty, not just one of them.
TEST_F(TrialBalanceModelTest, AStatementWithFewerThanTwoRowsShowsEmptyTotals) {
  Run({});
  const struct {
    const char* name;
    const char* keep;  // the fund statement rows left
    bool totals;
  } cases[] = {
      {"two rows: the closing lines", "SNo IN (13, 14)", true},
      {"one row", "SNo = 14", false},
      {"no row", "SNo = 999", false},
  };
  // The order of the cases matters, as each DELETE works on what the one before left: rows 13 and
  // 14, then 14 alone, then none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RunSql("WWW", std::string("DELETE FROM kamoku2 WHERE NOT (") + c.keep + ")");
    model_.FormActivate();
    model_.PageControl1Change(TrialBalanceModel::kFundTab);
    EXPECT_EQ(model_.DebitTotalText().bytes().empty(), !c.totals);
    EXPECT_EQ(model_.CreditTotalText().bytes().empty(), !c.totals);
    // The other statements keep theirs.
    EXPECT_EQ(model_.Totals(0).Debit.bytes(), "4230000");
    // Closes the grids before the next case deletes rows and activates again.
    model_.FormClose();
  }
}

// Book A with a budget on an income account that saw no voucher.
testing::TBook BookWithIdleBudget() {
  // Account 40200 has a budget of 50000 but no movement, which separates "no balance" from
  // "neither balance nor budget".
  testing::TBook book = testing::WithClosingTotalLines(testing::MakeBook(TBookName::A));
  book.budgets = {{"40200", 50000}};
  return book;
}

// Hands the base fixture a different book; the period run is still left to the test.
class TrialBalanceZeroTest : public TrialBalanceModelTest {
 protected:
  TrialBalanceZeroTest() : TrialBalanceModelTest(BookWithIdleBudget()) {}
};

// An account is hidden only if both its balance and its budget are zero. So 40200 stays for its
// budget, and 30100 for its carried-in balance without any voucher.
TEST_F(TrialBalanceZeroTest, ZeroAccountsHideOnlyWithoutBalanceAndBudget) {
  Run({});
  model_.FormActivate();
  const struct {
    int tab;
    const char* code;
    bool shown_without_zero;  // under "しない"
  } cases[] = {
      {0, "10110", true},   // a balance
      {0, "30100", true},   // a balance carried in, no voucher
      {0, "10200", false},  // nothing at all
      {1, "40100", true},   // a balance
      {1, "40200", true},   // a budget and no voucher
      {1, "50220", false},  // nothing at all
  };
  // Hiding comes first and showing second, which proves that the hidden rows return when the
  // filter is switched off.
  for (int choice : {1, 0}) {
    model_.RadioGroup1Click(choice);
    EXPECT_EQ(model_.ZeroAccountsIndex(), choice);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(choice) + " " + c.code);
      // With choice 0 each listed code must be found; with choice 1 only those flagged in the
      // table.
      EXPECT_EQ(GoTo(c.tab, c.code), choice == 0 || c.shown_without_zero);
    }
  }
}

// The cases build on each other. The confirmed run leaves 1735000, and the cancel after it must
// still show 1735000, not the 1730000 of the first run.
TEST_F(TrialBalanceModelTest, ThePeriodRerunKeepsTheZeroFilterAndACancelRefreshes) {
  Run({});
  model_.FormActivate();
  model_.RadioGroup1Click(1);
  // Confirms that the filter works before the re-run; otherwise the later check would prove
  // nothing about keeping it.
  ASSERT_FALSE(GoTo(0, "10200"));
  const struct {
    const char* name;
    bool confirm;
    std::int64_t difference_credit;
  } cases[] = {
      {"confirmed without adjusting vouchers", true, 1735000},
      {"cancelled: the views as they stand", false, 1735000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripted dialog does the totals run itself when it confirms, at the moment the model has
    // its queries closed.
    screens_.OnShow("Tkikan1B", [&] {
      if (!c.confirm) return platform::mrCancel;
      EXPECT_TRUE(books_.RunPeriod({1, "2024-04-01", "2024-06-30", 1, 0}));
      return platform::mrOk;
    });
    model_.Button1Click();
    EXPECT_EQ(Amount(0, "32010", "貸方"), c.difference_credit);
    EXPECT_FALSE(GoTo(0, "10200"));
    // The total includes the balance brought forward: 2500000 + 1735000 = 4235000.
    EXPECT_EQ(model_.Totals(0).Credit.bytes(), "4235000");
    EXPECT_EQ(model_.PeriodTo(), "2024/06/30");
  }
}

// Goes through the side buttons with the cursor on a chosen row and checks which screen opens and
// what request it finds. Cancel is a sufficient answer, because the model does not use the result.
TEST_F(TrialBalanceModelTest, SideScreensOpenOnTheCurrentRow) {
  Run({});
  model_.FormActivate();
  for (const char* name : {kSubAccountTotalsScreen, kDescriptionTotalsScreen, kCheckListScreen,
                           kTrialBalancePrintScreen})
    screens_.Answer(name, platform::mrCancel);
  const struct {
    const char* name;
    int tab;
    const char* code;
    int button;
    const char* screen;  // nullptr: nothing opens
    const char* request_code;
    const char* request_name;
    bool red;
  } cases[] = {
      {"sub-accounts of an account that has them", 0, "10120", 4, kSubAccountTotalsScreen, "10120", "", true},
      {"sub-accounts of an account without: all", 0, "10110", 4, kSubAccountTotalsScreen, "00000", "", false},
      {"descriptions of a posting account", 1, "40100", 5, kDescriptionTotalsScreen, "40100", "授業料", false},
      {"descriptions on a heading row: nothing", 0, "10000", 5, nullptr, "", "", false},
      {"the fund tab hides both", 2, "", 4, nullptr, "", "", false},
      {"the fund tab hides both", 2, "", 5, nullptr, "", "", false},
      {"check list", 1, "40100", 8, kCheckListScreen, "", "", false},
      {"print options on the active statement", 1, "40100", 2, kTrialBalancePrintScreen, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model_.PageControl1Change(c.tab);
    // The fund cases have no code: their buttons must do nothing whatever the current row is.
    if (*c.code) {
      ASSERT_TRUE(GoTo(c.tab, c.code));
    }
    EXPECT_EQ(model_.CurrentRowRed(c.tab), c.red);
    // The count is taken before the click because the list of shown screens grows over all the
    // cases.
    const std::size_t shown = screens_.shown().size();
    if (c.button == 2) model_.Button2Click();
    if (c.button == 4) model_.Button4Click();
    if (c.button == 5) model_.Button5Click();
    if (c.button == 8) model_.Button8Click();
    if (c.screen == nullptr) {
      EXPECT_EQ(screens_.shown().size(), shown);
      // The request is not compared here, as a refused click leaves the one from the previous case
      // in place.
      continue;
    }
    ASSERT_EQ(screens_.shown().size(), shown + 1);
    EXPECT_EQ(screens_.shown().back().Name, c.screen);
    // The check list writes no request, so there is nothing of its own to compare.
    if (c.button == 8) continue;
    EXPECT_EQ(model_.Request().Statement, c.tab);
    EXPECT_EQ(model_.Request().Code.bytes(), c.request_code);
    // The name is filled for the description totals alone; the other buttons reset it to empty.
    EXPECT_EQ(model_.Request().Name.ToUtf8(), c.request_name);
  }
}

// The exported sheet must follow the zero-account filter. The line count is compared both with the
// query's records and with the grid's rows, plus one for the title line.
TEST_F(TrialBalanceModelTest, TheExcelSheetHoldsTheRowsOnShow) {
  platform::testing::RecordingDesktopLauncher launcher;
  platform::testing::ScriptedProgressGauge gauge;
  Run({});
  model_.FormActivate();
  TLibXGridModel grid;
  grid.CsvFileName = Folder() + "TMP$$$.CSV";
  grid.Rows().SetDataSource(&model_.Source(0));
  grid.Rows().SetColumns({{"code", Cp932String("code"), 56}, {Name("残高合計"), Cp932String::FromUtf8("当 残 高"), 100}});
  for (int choice : {0, 1}) {
    SCOPED_TRACE(choice);
    model_.RadioGroup1Click(choice);
    // The grid was bound before the filter changed, so it reloads to take in the rows now on show.
    grid.Rows().Reload();
    ASSERT_TRUE(grid.CopyExcel()) << (boxes_.texts().empty() ? "" : boxes_.texts().back());
    // A title line and one line per row on show.
    EXPECT_EQ(grid.LastLineCount, model_.Query(0).RecordCount() + 1);
    EXPECT_EQ(grid.LastLineCount, grid.Rows().RowCount() + 1);
  }
  // One launch for each of the two copies.
  EXPECT_EQ(launcher.opened().size(), 2u);
  // The grid is local while the source belongs to the fixture's model, so the grid lets go of it
  // before it is destroyed.
  grid.Rows().SetDataSource(nullptr);
}

}  // namespace
}  // namespace app
