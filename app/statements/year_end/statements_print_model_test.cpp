// The statements' print form without widgets: defaults and the settings
// store's row 201 from one opening to the next, which buttons and options a
// statement shows, the row height and titles, the bad whole numbers, and the
// work folder prepared when the form shows (split once, reserve read).

#include "app/statements/year_end/statements_print_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program/program.h"
#include "app/statements/year_end/statements_model.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Each test gets its own temporary folder with a copy of Book A, so options stored or accounts
// inserted by one test do not reach the next.
class StatementsPrintModelTest : public platform::testing::TempFolderTest {
 protected:
  StatementsPrintModelTest() : books_(Folder(), testing::TBookName::A) { EXPECT_TRUE(books_.RunPeriod({})); }

  // The message boxes and the cursor are declared before books_, so they exist when the books are
  // opened and outlive them.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

// The first model lives in its own block and is gone before the second opens, so the values can
// reach the second one through the store alone.
TEST_F(StatementsPrintModelTest, DefaultsAndTheStoredOptionsRoundTrip) {
  {
    StatementsPrintModel model(books_.Program(), kStatementActivity);
    model.FormShow();
    const TStatementsPrintOptions& o = model.Options();
    EXPECT_EQ(o.ZeroAccounts, 1);
    EXPECT_EQ(o.ZeroLargeAccounts, 1);
    EXPECT_EQ(o.Range, 1);
    EXPECT_EQ(o.Shading, 0);
    EXPECT_EQ(o.DeptNameShown, 0);
    EXPECT_EQ(o.PageBreak, 1);
    EXPECT_EQ(o.PageNumbers, 1);
    EXPECT_EQ(o.Parentheses, 0);
    EXPECT_EQ(o.AssetMethod, 0);
    EXPECT_EQ(o.RowSpacing.bytes(), "5");
    EXPECT_EQ(o.FontSize.bytes(), "9");
    EXPECT_EQ(o.StartPage.bytes(), "1");
    EXPECT_EQ(o.LeftMargin.bytes(), "20");
    TStatementsPrintOptions& set = model.Options();
    // The values go by position in the order the struct declares its members, not by P number; a
    // member added in the middle would shift them. Each kept option differs from its default, so
    // one that is not stored or not loaded shows up below.
    set = {kStatementActivity, 0, 0, 3, 1, 1, 0, 0, 1, 1, Cp932String(std::string("5")),
           Cp932String(std::string("7")), Cp932String(std::string("11")), Cp932String(std::string("30"))};
    model.FormClose();
  }
  // Opened on the fund statement because the balance sheet would force PageBreak to 1 and hide the
  // stored 0.
  StatementsPrintModel again(books_.Program(), kStatementFund);
  again.FormShow();
  const TStatementsPrintOptions& o = again.Options();
  EXPECT_EQ(o.Statement, kStatementFund);  // the screen's tab, not stored
  EXPECT_EQ(o.ZeroAccounts, 0);
  EXPECT_EQ(o.ZeroLargeAccounts, 0);
  EXPECT_EQ(o.Range, 3);
  EXPECT_EQ(o.Shading, 1);
  EXPECT_EQ(o.DeptNameShown, 1);
  EXPECT_EQ(o.PageBreak, 0);
  EXPECT_EQ(o.PageNumbers, 0);
  EXPECT_EQ(o.Parentheses, 1);
  EXPECT_EQ(o.AssetMethod, 1);
  EXPECT_EQ(o.StartPage.bytes(), "5");
  EXPECT_EQ(o.RowSpacing.bytes(), "7");
  EXPECT_EQ(o.FontSize.bytes(), "11");
  EXPECT_EQ(o.LeftMargin.bytes(), "20");  // the margin is not kept
}

// One model goes through the four statements in turn, so controls left over from the statement
// before would fail the next case.
TEST_F(StatementsPrintModelTest, StatementChoiceShowsItsOptions) {
  const struct {
    int statement;
    bool b, c, labels, page_break, asset_method;
  } cases[] = {{kStatementBalanceSheet, true, true, true, false, true},
               {kStatementActivity, true, true, true, true, false},
               {kStatementFund, false, false, false, true, false},
               {kStatementPersonnel, false, false, false, false, false}};
  StatementsPrintModel model(books_.Program(), kStatementActivity);
  model.FormShow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    // Set back to 0 in each round, so a 1 found afterwards comes from the click.
    model.Options().PageBreak = 0;
    model.RadioGroup3Click(c.statement);
    const TStatementsPrintControls& shown = model.Controls();
    EXPECT_TRUE(shown.PrintA);
    EXPECT_EQ(shown.PrintB, c.b);
    EXPECT_EQ(shown.PrintC, c.c);
    EXPECT_EQ(shown.Labels, c.labels);
    EXPECT_EQ(shown.PageBreak, c.page_break);
    EXPECT_EQ(shown.AssetMethod, c.asset_method);
    // The balance sheet runs its sections on.
    EXPECT_EQ(model.Options().PageBreak, c.statement == kStatementBalanceSheet ? 1 : 0);
  }
  // The two visibility answers follow the options directly, without another click.
  model.Options().ZeroAccounts = 0;
  EXPECT_FALSE(model.ZeroLargeVisible());
  model.Options().ZeroAccounts = 1;
  EXPECT_TRUE(model.ZeroLargeVisible());
  model.Options().PageNumbers = 0;
  EXPECT_TRUE(model.StartPageVisible());
}

// The option texts are taken as they are and read when a number is asked for. Spacing and size
// raise on bad text, while margin and start page fall back.
TEST_F(StatementsPrintModelTest, NumbersTheFormTakes) {
  StatementsPrintModel model(books_.Program(), kStatementBalanceSheet);
  model.FormShow();
  EXPECT_EQ(model.RowHeightUnits(), 18);  // 5 mm
  model.Options().RowSpacing = Cp932String(std::string("10"));
  // 10 × 3.7795 is 37.795, cut to 37; rounding would give 38.
  EXPECT_EQ(model.RowHeightUnits(), 37);
  model.Options().RowSpacing = Cp932String(std::string("x"));
  EXPECT_THROW(model.RowHeightUnits(), std::runtime_error);
  model.Options().FontSize = Cp932String(std::string(""));
  EXPECT_THROW(model.FontSizePoints(), std::runtime_error);
  model.Options().LeftMargin = Cp932String(std::string("ab"));
  EXPECT_EQ(model.LeftMarginMillimetres(), 20);
  model.Options().StartPage = Cp932String(std::string("?"));
  EXPECT_EQ(model.StartPageNumber(), 1);
}

// The four titles cover the three prints and the adjust modes 0, 1 and 2, of which 0 adds no mark.
TEST_F(StatementsPrintModelTest, Titles) {
  EXPECT_EQ(StatementsPrintTitle(TStatementsPrint::A, kStatementBalanceSheet, 1), "貸 借 対 照 表 【整理伝票を除く】");
  EXPECT_EQ(StatementsPrintTitle(TStatementsPrint::A, kStatementPersonnel, 0), "人 件 費 支 出 内 訳 表");
  EXPECT_EQ(StatementsPrintTitle(TStatementsPrint::B, kStatementActivity, 2), "消費収支計算書（補助科目集計） 【整理伝票のみ】");
  EXPECT_EQ(StatementsPrintTitle(TStatementsPrint::C, kStatementBalanceSheet, 0), "貸借対照表（摘要名集計）");
}

TEST_F(StatementsPrintModelTest, ShowingTheFormTwiceSplitsOnce) {
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgG, 予算, 残高合計) VALUES "
                         "('58400', '当年度消費収支差額', 0, 2, 0, 118, 500, -300)");
  // The transfer is booked as a budget of -1500 and is read back with its sign turned, as 1500.
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgH, 予算) VALUES "
                         "('57100', '予備費振替', 0, 2, 0, 990, -1500)");
  // The statements screen stays open beneath the print form.
  StatementsModel screen(books_.Program());
  screen.FormActivate();
  for (int opening = 0; opening < 2; ++opening) {
    // A new model for each opening: what the first one did is known to the second through the work
    // folder alone.
    StatementsPrintModel model(books_.Program(), kStatementActivity);
    model.FormShow();
    ASSERT_TRUE(model.Reserve().PL);
    EXPECT_EQ(*model.Reserve().PL, 1500);
    kura::TKuraQuery& rows = model.OpenStatementRows();
    int excess = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const std::string code = rows.FieldByName("code")->AsString().bytes();
      if (code == "58401") {
        ++excess;
        EXPECT_EQ(rows.FieldByName("kin2")->AsFloat(), 300);
        // CurrentLine reads the same dataset the loop moves, so it answers for the row just found.
        EXPECT_EQ(model.CurrentLine().strike_difference, true);
      }
      if (code == "58400") {
        EXPECT_EQ(rows.FieldByName("kin2")->AsFloat(), 0);
      }
    }
    // Counted afresh per opening; the message names the round that failed.
    EXPECT_EQ(excess, 1) << opening;
    model.CloseQueries();
  }
}

TEST_F(StatementsPrintModelTest, RangeLargeOnlyKeepsTheExcessLines) {
  // The rows have FlgA 0, so it is FlgG that lets them through the range. Their amounts of 1 keep
  // them clear of the rule that leaves out zero accounts.
  for (const auto& [code, g] : std::vector<std::pair<std::string, int>>{
           {"48600", 119}, {"58600", 120}, {"58700", 1181}, {"58800", 1201}, {"58900", 999}}) {
    testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgG, 予算, 残高合計) VALUES ('" + code +
                               "', '行', 0, 2, 0, " + std::to_string(g) + ", 1, 1)");
  }
  StatementsPrintModel model(books_.Program(), kStatementActivity);
  model.FormShow();
  // Set after FormShow, which loads the stored range, and before OpenStatementRows, which builds
  // the filter from it.
  model.Options().Range = 3;
  kura::TKuraQuery& rows = model.OpenStatementRows();
  std::set<std::string> codes;
  for (rows.First(); !rows.Eof(); rows.Next()) codes.insert(rows.FieldByName("code")->AsString().bytes());
  // The excess lines whatever their level; 999 passes the filter but never prints.
  for (const char* code : {"48600", "58600", "58700", "58800"}) EXPECT_TRUE(codes.count(code)) << code;
  EXPECT_FALSE(codes.count("58900"));
  EXPECT_FALSE(codes.count("40100"));  // a posting account
  EXPECT_TRUE(codes.count("40000"));   // the large account
}

}  // namespace
}  // namespace app
