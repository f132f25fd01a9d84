/*
 * Checks the monthly totals screen and its print options against the figures of fixture Book A.
 * The screen tests drive MonthlyTotalsModel as a user would and read codes and formatted texts
 * back through its queries. The print tests compare filter, title and query texts directly, then
 * run the print query over rows the screen model has built. Message boxes, busy cursor and modal
 * screens are scripted, so no window opens.
 */
#include "app/ledgers/monthly/monthly_totals_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ledgers/monthly/monthly_print_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::TBookName;

// Column names are looked up by their CP932 bytes; plain ASCII names such as M1 come out
// unchanged.
std::string MonthlyName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

class MonthlyTotalsModelTest : public platform::testing::TempFolderTest {
 protected:
  // The period ends in June 2024, so with April as M1 the movements lie in M1 to M3 and later
  // months stay without amounts.
  MonthlyTotalsModelTest() : books_(Folder(), TBookName::A) {
    EXPECT_TRUE(books_.RunPeriod({1, "2024-04-01", "2024-06-30"}));
  }

  // The codes the tab's grid shows, in order.
  std::vector<std::string> Codes(int tab) {
    // Follows the filter in force, so hidden rows are absent, and leaves the query at its end.
    std::vector<std::string> codes;
    kura::TKuraQuery& query = model_.Query(tab);
    for (query.First(); !query.Eof(); query.Next()) codes.push_back(query.FieldByName("code")->AsString().ToUtf8());
    return codes;
  }

  // The tab's texts of `column` by code, as the grid shows them.
  std::map<std::string, std::string> Texts(int tab, const char* column) {
    // Holds one entry per code: should a code occur twice, the later row replaces the earlier one.
    // DisplayText gives the formatted amount, such as 35,000, rather than the raw value.
    std::map<std::string, std::string> texts;
    kura::TKuraQuery& query = model_.Query(tab);
    for (query.First(); !query.Eof(); query.Next())
      texts[query.FieldByName("code")->AsString().ToUtf8()] = query.FieldByName(MonthlyName(column))->DisplayText().ToUtf8();
    return texts;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TMonthlyPrintRequest request_;
  // Declared last because it keeps a reference to the program and a pointer to request_; it is
  // thus built after both and destroyed before them.
  MonthlyTotalsModel model_{books_.Program(), &request_};
};

TEST_F(MonthlyTotalsModelTest, OpensOnTheMonthsWithTheirCaptions) {
  model_.FormShow();
  EXPECT_EQ(model_.Caption(), "データパス名【" + books_.Books().DataDir() + "】本部");
  EXPECT_EQ(model_.ModeIndex(), 0);
  EXPECT_GE(cursor_.shown(), 1);
  // Debit side first on the balance sheet, credit (receipt) side first on
  // the activity and fund tabs.
  const std::vector<std::string> sheet = Codes(0);
  EXPECT_EQ(sheet.front(), "10000");
  EXPECT_EQ(sheet.back(), "39999");
  EXPECT_EQ(Codes(1).front(), "40000");
  EXPECT_EQ(Codes(2).front(), "40100");
  // Cash rises by 35,000 in May (M2) and falls by 5,000 in June (M3); July (M4) lies after the
  // period and shows blank.
  EXPECT_EQ(Texts(0, "M2")["10110"], "35,000");
  EXPECT_EQ(Texts(0, "M3")["10110"], "-5,000");
  EXPECT_EQ(Texts(0, "M4")["10110"], "");
  const std::vector<TGridColumn> columns = model_.GridColumns();
  // Code and name, twelve months and the total make 15, so M1 is at index 2, M12 at 13 and the
  // total at 14.
  ASSERT_EQ(columns.size(), 15u);
  EXPECT_EQ(columns[2].FieldName, "M1");
  EXPECT_EQ(columns[2].Title.ToUtf8(), " 24年04月");
  EXPECT_EQ(columns[13].Title.ToUtf8(), " 25年03月");
  EXPECT_EQ(columns[14].Title.ToUtf8(), "合　　計");
  // The field's own label is checked as well as the grid column, on the last tab, to show that
  // OpenQueries titles the other queries too.
  EXPECT_EQ(Cp932String(model_.Query(2).FieldByName("M1")->DisplayLabel()).ToUtf8(), " 24年04月");
}

// Switching to running balances and back must rebuild the same monthly figures, which would fail
// if one run added to the rows of the one before.
TEST_F(MonthlyTotalsModelTest, CumulativeAndBackGivesTheOpeningFigures) {
  model_.FormShow();
  const auto opening = Texts(0, "M1");
  const auto opening_funds = Texts(2, "M2");
  model_.RadioGroup1Click(1);
  EXPECT_EQ(model_.ModeIndex(), 1);
  const auto cash = Texts(0, "M1")["10110"];
  EXPECT_EQ(cash, "500,000");
  // The balance of 500,000 in M1 plus 35,000 in M2 less 5,000 in M3 gives 530,000. The total
  // column is blank in this mode.
  EXPECT_EQ(Texts(0, "M3")["10110"], "530,000");
  EXPECT_EQ(Texts(0, "月合計")["10110"], "");
  model_.RadioGroup1Click(0);
  EXPECT_EQ(Texts(0, "M1"), opening);
  EXPECT_EQ(Texts(2, "M2"), opening_funds);
}

TEST_F(MonthlyTotalsModelTest, ZeroRowsHiddenAcrossModeSwitches) {
  model_.FormShow();
  const std::size_t all = Codes(1).size();
  model_.RadioGroup2Click(1);
  const std::vector<std::string> shown = Codes(1);
  EXPECT_LT(shown.size(), all);
  // 会費 has no amount; the computed line of level 9 always shows.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "40200"), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "59000"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "40100"), 1);
  // The switch closes and reopens the queries, so an unchanged list proves that the filter
  // outlives the reopening.
  model_.RadioGroup1Click(1);
  EXPECT_EQ(Codes(1), shown);
  model_.RadioGroup2Click(0);
  EXPECT_EQ(Codes(1).size(), all);
}

TEST_F(MonthlyTotalsModelTest, PrintGetsModeMonthsAndTab) {
  model_.FormShow();
  // Mode 1 and tab 2 both differ from the initial values, so a request left at its defaults would
  // fail the checks below.
  model_.RadioGroup1Click(1);
  model_.PageControl1Change(2);
  // The answer has to be queued before the click, because Button2Click opens the modal screen at
  // once.
  screens_.Answer(kMonthlyPrintScreen, platform::mrCancel);
  model_.Button2Click();
  ASSERT_EQ(screens_.shown().size(), 1u);
  EXPECT_EQ(screens_.shown()[0].Name, kMonthlyPrintScreen);
  EXPECT_EQ(request_.ModeCaption.ToUtf8(), "累　計");
  EXPECT_EQ(request_.MonthCaptions[0].ToUtf8(), " 24年04月");
  EXPECT_EQ(request_.MonthCaptions[11].ToUtf8(), " 25年03月");
  EXPECT_EQ(request_.Statement, 2);
}

// ---- The print window's options. ----

TEST(MonthlyPrintFilterTest, FilterFromFixedFragments) {
  // The filter is compared character by character, so the uneven blanks and the different spelling
  // of the M12 part belong to the expected text.
  const std::string months =
      "(M1 is Not Null or M2 is Not Null or M3 is Not Null or M4 is Not Null or M5 is Not Null or M6 is Not Null or "
      "M7 is Not Null or M8 is Not Null or M9 is Not Null or M10 is Not Null or M11 is Not Null or  [M12] is not Null ";
  // With zero at 0 the first part is (1=1) and large has no effect; with zero at 1, large at 0
  // adds the FlgA>=3 alternative. Range 1 excludes by FlgE and FlgG, while ranges 2 and 3 ask for
  // FlgA of at least 2 or 3 but let three FlgG values through. Since "and" binds tighter than
  // "or", the closing FlgA=9 admits those rows whatever stands before it.
  const struct {
    int zero, large, range;
    std::string filter;
  } cases[] = {
      {0, 1, 0, " (1=1) and ([科目名] is Not Null) or FlgA=9 "},
      {1, 1, 0, months + ")and ([科目名] is Not Null) or FlgA=9 "},
      {1, 0, 1, months + " or (FlgA>=3) ) and (FlgE<>1)  and (FlgG<>510)and ([科目名] is Not Null) or FlgA=9 "},
      {0, 0, 2, " (1=1)  and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120))  and ([科目名] is Not Null) or FlgA=9 "},
      {0, 0, 3, " (1=1)  and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120))  and ([科目名] is Not Null) or FlgA=9 "},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildMonthlyFilter(c.zero, c.large, c.range), c.filter);
}

TEST(MonthlyPrintFilterTest, TitlesAndStatements) {
  EXPECT_EQ(MonthlyTitleText(0, "累　計", 0), "月 別 集 計(貸借対照表)累　計");
  EXPECT_EQ(MonthlyTitleText(0, "当月増減", 1), "月 別 集 計(貸借対照表)当月増減 【整理伝票を除く】");
  EXPECT_EQ(MonthlyTitleText(1, "当月増減", 2), "月別集計(消費収支計算書)当月増減 【整理伝票のみ】");
  EXPECT_EQ(MonthlyTitleText(2, "累　計", 0), "月別集計(資金収支計算書)累　計");
  // The two fund cases differ only in product code: one sorts by FlgC descending and then SNo, the
  // other by SNo alone.
  EXPECT_EQ(MonthlyPrintSql(2, "vesQ7K3"), "Select * From tukibetu2 Order By FlgC Desc , SNo");
  EXPECT_EQ(MonthlyPrintSql(2, "vesT8K4"), "Select * from tukibetu2 Order By SNo");
  EXPECT_EQ(MonthlyPrintSql(1, "vesW8K3"), "Select * from tukibetu where FlgB=2 Order By code");
  EXPECT_EQ(MonthlyPrintSql(0, "vesW8K3"), "Select * From tukibetu  where FlgB=1 Order By FlgC, code");
  // The print test gets 30 units for 8 mm, so a millimetre is at least 3.75 units and 5 mm at
  // least 18.75. The result 18 therefore shows the cut; rounding would give 19.
  EXPECT_EQ(MonthlyRowHeight(5), 18);
}

// Inherits the screen model, whose FormShow must build the rows before a print query can find
// them.
class MonthlyPrintModelTest : public MonthlyTotalsModelTest {
 protected:
  // The codes Query1 prints under the options.
  std::vector<std::string> Printed(MonthlyPrintModel& print) {
    std::vector<std::string> codes;
    kura::TKuraQuery& query = print.OpenQuery1();
    for (query.First(); !query.Eof(); query.Next()) codes.push_back(query.FieldByName("code")->AsString().ToUtf8());
    // Closed again so that each call leaves the print model without an open query.
    print.CloseQuery1();
    return codes;
  }
  static bool Has(const std::vector<std::string>& codes, const char* code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
};

TEST_F(MonthlyPrintModelTest, RowsByTheOptions) {
  testing::TBook book = testing::MakeBook(TBookName::A);
  model_.FormShow();
  TMonthlyPrintRequest request;
  request.ModeCaption = Cp932String::FromUtf8("当月増減");
  request.Statement = kMonthlyBalanceSheet;
  // The codes are picked to tell the levels apart. For example, 30000 prints at range 2 but not at
  // range 3, so it is of level 2; that is also why keeping the zero large accounts does not bring
  // it back. 10200 has no amounts and drops out with the zero rows, but stays when only small
  // items are left out.
  const struct {
    const char* name;
    int zero, large, range;
    std::vector<const char*> printed, left_out;
  } cases[] = {
      // 未収入金 has no month; 現金 and 普通預金 (small items) have.
      {"every row", 0, 1, 0, {"10000", "10110", "10200", "30000", "39999"}, {}},
      {"without zero rows", 1, 1, 0, {"10110", "10120", "10000", "32010"}, {"10200", "30000", "30100"}},
      {"zero large accounts kept", 1, 0, 0, {"10000", "19999", "39999"}, {"10200", "30000"}},
      {"without small items", 0, 1, 1, {"10000", "10200", "30100"}, {"10110", "10120"}},
      {"zero rows, small items out, large kept", 1, 0, 1, {"10000"}, {"10110", "10200"}},
      {"level 2 and up", 0, 1, 2, {"10000", "30000", "19000"}, {"10100", "10110", "30100"}},
      {"large accounts only", 0, 1, 3, {"10000", "19000", "39999"}, {"30000", "10100", "32010"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model per case, without FormShow, so stored options cannot mix with the three set
    // here.
    MonthlyPrintModel print(books_.Program(), request);
    print.Options().ZeroAccounts = c.zero;
    print.Options().LargeZero = c.large;
    print.Options().Range = c.range;
    const std::vector<std::string> codes = Printed(print);
    for (const char* code : c.printed) EXPECT_TRUE(Has(codes, code)) << code;
    for (const char* code : c.left_out) EXPECT_FALSE(Has(codes, code)) << code;
  }
  // The fund statement prints the fund lines, every side, with their short
  // names.
  request.Statement = kMonthlyFunds;
  // The print model holds its own copy of the request, so the changed statement takes effect only
  // in a newly built one.
  MonthlyPrintModel funds(books_.Program(), request);
  funds.Options().ZeroAccounts = 0;
  funds.Options().Range = 0;
  kura::TKuraQuery& query = funds.OpenQuery1();
  EXPECT_EQ(query.RecordCount(), 7);
  query.First();
  EXPECT_EQ(query.FieldByName("kamokumei")->AsString().ToUtf8(), "授業料収入");
}

TEST_F(MonthlyPrintModelTest, OptionsKeptAndRowSpacingReset) {
  TMonthlyPrintRequest request;
  request.Statement = kMonthlyActivity;
  {
    // This model ends with the block, so the values seen by the second one can come only from the
    // settings store.
    MonthlyPrintModel print(books_.Program(), request);
    print.FormShow();
    // With nothing saved yet, the options equal the initial values of TMonthlyPrintOptions; the
    // statement comes from the request.
    EXPECT_EQ(print.Options().ZeroAccounts, 1);
    EXPECT_EQ(print.Options().Range, 1);
    EXPECT_EQ(print.Options().RowSpacing, "5");
    EXPECT_EQ(print.Options().FontSize, "9");
    EXPECT_EQ(print.Options().Statement, kMonthlyActivity);
    EXPECT_TRUE(print.LargeZeroVisible());
    print.Options().ZeroAccounts = 0;
    print.Options().Range = 3;
    print.Options().Shading = 1;
    // 12 is above the limit of 10. FormClose takes it as it is, and the next FormShow turns it
    // into 5, while the font size 11 comes back unchanged.
    print.Options().RowSpacing = "12";
    print.Options().FontSize = "11";
    EXPECT_FALSE(print.LargeZeroVisible());
    print.FormClose();
  }
  MonthlyPrintModel again(books_.Program(), request);
  again.FormShow();
  EXPECT_EQ(again.Options().ZeroAccounts, 0);
  EXPECT_EQ(again.Options().Range, 3);
  EXPECT_EQ(again.Options().Shading, 1);
  EXPECT_EQ(again.Options().RowSpacing, "5");
  EXPECT_EQ(again.Options().FontSize, "11");
  EXPECT_EQ(again.RowHeightUnits(), 18);
  // A top margin that is not a number counts as 10; a font size that is
  // not one stops the print.
  again.Options().TopMargin = "x";
  EXPECT_EQ(again.TopMarginMillimetres(), 10);
  again.Options().TopMargin = "15";
  EXPECT_EQ(again.TopMarginMillimetres(), 15);
  again.Options().FontSize = "a";
  EXPECT_THROW(again.FontSizePoints(), std::runtime_error);
  EXPECT_EQ(again.ExportFileName(), "月別集計(消費収支計算書) ");
}

}  // namespace
}  // namespace app
