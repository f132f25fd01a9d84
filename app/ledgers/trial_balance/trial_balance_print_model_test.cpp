// The trial balance's print options without a report: the row filter run
// over Book A's work charts, the title, the buttons per statement and the
// options kept in the settings store.

#include "app/ledgers/trial_balance/trial_balance_print_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Book A with the marks the filter keeps whatever the level: the carried
// lines 119 and 120, the computed line 999, and a 510 small item.
testing::TBook MarkedBookA() {
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  for (testing::TBookAccount& account : book.accounts) {
    if (account.code == "48500") account.FlgG = 119;
    if (account.code == "58500") account.FlgG = 120;
    if (account.code == "59000") account.FlgG = 999;
    if (account.code == "50220") account.FlgG = 510;
  }
  return book;
}

class TrialBalancePrintModelTest : public platform::testing::TempFolderTest {
 protected:
  TrialBalancePrintModelTest() : books_(Folder(), MarkedBookA()) { EXPECT_TRUE(books_.RunPeriod({})); }

  std::vector<std::string> Codes(TrialBalancePrintModel& model, TTrialBalanceButton button) {
    TTrialBalancePrintPlan plan;
    EXPECT_TRUE(model.OpenMaster(button, plan));
    kura::TKuraQuery& query = model.Query(plan.Master);
    std::vector<std::string> codes;
    for (query.First(); !query.Eof(); query.Next()) codes.push_back(query.FieldByName("code")->AsString().bytes());
    model.CloseQueries();
    return codes;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(TrialBalancePrintModelTest, FilterKeepsTheRowsOfTheOptions) {
  const struct {
    int statement, zero, large, level;
    std::vector<std::string> codes;
  } cases[] = {
      // Everything, in side then code order.
      {0, 0, 0, 0, {"10000", "10100", "10110", "10120", "10200", "19000", "19999",
                    "30000", "30100", "31000", "32010", "32900", "39999"}},
      // Without zero accounts, large ones kept: 10200 (nothing) goes.
      {0, 1, 0, 0, {"10000", "10100", "10110", "10120", "19000", "19999",
                    "30000", "30100", "31000", "32010", "32900", "39999"}},
      // ... and with large ones no longer kept for themselves: every one has
      // an amount here, and the difference line 32010 has one too.
      {0, 1, 1, 0, {"10000", "10100", "10110", "10120", "19000", "19999",
                    "30000", "30100", "31000", "32010", "32900", "39999"}},
      // Large accounts and above only.
      {0, 0, 0, 3, {"10000", "19000", "19999", "31000", "32900", "39999"}},
      // Activity statement (credit side first), level 2 and up: 119, 120 and
      // 999 stay whatever their level.
      {1, 0, 0, 2, {"40000", "48000", "48500", "49999", "50000", "58000", "58500", "58990", "59000", "59999"}},
      // Small items out: FlgE 1 and FlgG 510 go.
      {1, 0, 0, 1, {"40000", "40100", "40200", "48000", "48500", "49999", "50000", "50100", "50200",
                    "58000", "58500", "58990", "59000", "59999"}},
      // Zero accounts out, large ones not kept for themselves, level 3: the
      // large accounts and the kept marks that have amounts (48500 has none).
      {1, 1, 1, 3, {"40000", "48000", "49999", "50000", "58000", "58500", "58990", "59000", "59999"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("statement " + std::to_string(c.statement) + " zero " + std::to_string(c.zero) + " large " +
                 std::to_string(c.large) + " level " + std::to_string(c.level));
    TrialBalancePrintModel model(books_.Program(), c.statement);
    model.Options().ZeroAccounts = c.zero;
    model.Options().LargeAccounts = c.large;
    model.Options().SmallAccounts = c.level;
    EXPECT_EQ(Codes(model, TTrialBalanceButton::A), c.codes);
  }
}

TEST(TrialBalancePrintFilterTest, FilterTextIsMadeOfFixedFragments) {
  EXPECT_EQ(BuildTrialBalanceFilter(0, 0, 0, 0), "( 1=1 ) ");
  EXPECT_EQ(BuildTrialBalanceFilter(0, 1, 0, 1),
            "( ([前残高]<>0) or ([借方]<>0) or ([貸方]<>0) or ([残高合計]<>0)  or (FlgA>=3) ) "
            " and (FlgE<>1)  and (FlgG<>510)");
  EXPECT_EQ(BuildTrialBalanceFilter(1, 1, 1, 3),
            "( ([前残高]<>0) or ([借方]<>0) or ([貸方]<>0) or ([残高合計]<>0) or ([予算]<>0) ) "
            " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ");
}

TEST(TrialBalancePrintTitleTest, TitleByStatementAndAdjustingMode) {
  const struct {
    int statement, mode;
    const char* title;
  } cases[] = {
      {0, 0, "試算表（貸借対照表）"},
      {0, 2, "試算表（貸借対照表） 【整理伝票のみ】"},
      {1, 1, "試算表（消費収支計算書） 【整理伝票を除く】"},
      {2, 2, "試算表（資金収支計算書） 【整理伝票のみ】"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrialBalanceTitle(TrialBalanceStatementText(c.statement), c.mode), c.title) << c.title;
  EXPECT_EQ(TrialBalanceRowHeight(5), 18);
  EXPECT_EQ(TrialBalanceRowHeight(10), 37);
}

TEST(TrialBalancePrintButtonsTest, ButtonsByStatement) {
  const struct {
    int statement;
    bool a, b1, b2, c, labels;
  } cases[] = {{0, true, true, false, true, true}, {1, true, true, true, true, true}, {2, true, false, false, false, false}};
  for (const auto& c : cases) {
    const TTrialBalanceButtons b = TrialBalanceButtonsFor(c.statement);
    EXPECT_EQ(std::vector<bool>({b.A, b.B1, b.B2, b.C, b.Labels}), std::vector<bool>({c.a, c.b1, c.b2, c.c, c.labels}))
        << c.statement;
  }
  TTrialBalancePrintPlan plan;
  EXPECT_FALSE(TrialBalancePlanFor(TTrialBalanceButton::B2, 0, plan));
  ASSERT_TRUE(TrialBalancePlanFor(TTrialBalanceButton::B1, 1, plan));
  EXPECT_EQ(plan.MasterSql, "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC Desc , code ");
  EXPECT_EQ(plan.Layout, "ledgers/trial_balance_5a.json");
  EXPECT_TRUE(plan.ChildShown);
  ASSERT_TRUE(TrialBalancePlanFor(TTrialBalanceButton::A, 1, plan));
  EXPECT_EQ(plan.Master, "Query6a");
  EXPECT_EQ(plan.Memos, 13);
  EXPECT_FALSE(plan.ChildShown);
}

TEST_F(TrialBalancePrintModelTest, OptionsComeBackFromTheSettingsStore) {
  {
    TrialBalancePrintModel model(books_.Program(), 0);
    model.FormShow();
    EXPECT_EQ(model.Options().RowSpacing, "5");
    EXPECT_EQ(model.Options().LeftMargin, "20");
    model.Options().ZeroAccounts = 1;
    model.Options().SmallAccounts = 2;
    model.Options().ZeroAmounts = 1;
    model.Options().LargeAccounts = 1;
    model.Options().Shading = 1;
    model.Options().PageBreak = 0;
    model.Options().RowSpacing = "12";
    model.Options().FontSize = "11";
    model.Options().LeftMargin = "";
    model.FormClose();
  }
  TrialBalancePrintModel model(books_.Program(), 1);
  model.FormShow();
  const TTrialBalancePrintOptions& o = model.Options();
  EXPECT_EQ(std::vector<int>({o.ZeroAccounts, o.SmallAccounts, o.ZeroAmounts, o.LargeAccounts, o.Shading}),
            std::vector<int>({1, 2, 1, 1, 1}));
  // Not stored: the page break starts at しない.
  EXPECT_EQ(o.PageBreak, 1);
  // A spacing above 10 comes back as 5; an empty margin keeps the default.
  EXPECT_EQ(o.RowSpacing, "5");
  EXPECT_EQ(o.FontSize, "11");
  EXPECT_EQ(o.LeftMargin, "20");
  EXPECT_EQ(model.RowHeightUnits(), 18);
  EXPECT_TRUE(model.LargeAccountsVisible());
  EXPECT_TRUE(model.Buttons().B2);
  model.Options().FontSize = "x";
  EXPECT_THROW(model.FontSizePoints(), std::runtime_error);
  model.Options().LeftMargin = "abc";
  EXPECT_EQ(model.LeftMarginMillimetres(), 0);
}

}  // namespace
}  // namespace app
