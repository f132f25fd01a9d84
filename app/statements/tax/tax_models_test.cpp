// The consumption-tax screens' models on the fixture books: the totals
// screen builds the work tables of the department's year and opens the
// result screen, whose figures are those of the books; the simplified
// screen's summary by class.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/tax/simplified_tax_model.h"
#include "app/statements/tax/standard_tax_model.h"
#include "app/statements/tax/tax_totals_model.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TBookName;
using testing::TFixtureBooks;

// The figures checked for one method: the net taxable amount and lines L5 and L8.
struct TStandardFigures {
  TaxYen net, l5, l8;
};

// Replaces message boxes, modal screens and the busy cursor with scripted ones, so that the models
// run without a user. RunStandard leaves its results in the members for the tests to check.
class TaxModelsTest : public ::testing::Test {
 protected:
  // Runs the totals screen over the department's fiscal year and the
  // result screen on its figures under both methods (A, B, then A again).
  // `stale_dept` (above 0): the work chart and journal are that
  // department's when the screen opens.
  void RunStandard(TFixtureBooks& books, const std::string& from, const std::string& to, int stale_dept = 0) {
    // A failed ASSERT leaves only this helper, not the calling test, whose checks then run against
    // results that were not filled in.
    ASSERT_TRUE(books.RunPeriod({1, from, to, 0, 0}));
    if (stale_dept > 0) LeaveWorkTablesOf(books, stale_dept);
    TaxTotalsModel totals(books.Program(), request_);
    totals.FormActivate();
    // The callback must be registered before the click at the end, because the click is what opens
    // the screen. If the run stops earlier, the callback is not called and the result members keep
    // their previous values.
    screens_.OnShow(kStandardTaxScreen, [&]() {
      StandardTaxModel model(books.Program(), request_);
      model.FormShow();
      // The results are copied because the model lives only as long as this callback.
      result_a_ = model.Result();
      fields_a_ = model.Fields;
      model.RadioGroup1Click(1);
      result_b_ = model.Result();
      model.RadioGroup1Click(0);
      again_a_ = model.Result();
      // The account lists show only accounts with a default class.
      model.PageControl1Change(0);
      income_rows_ = RowCountOf("WWW", "WTBL9a");
      return platform::mrCancel;
    });
    totals.BitBtn1Click();
  }

  // The work chart and journal of department `dept`, as another screen
  // would leave them; the chosen department stays.
  static void LeaveWorkTablesOf(TFixtureBooks& books, int dept) {
    books.DM().LoadDeptChart(dept);
    books.DM().BuildWorkJournal(dept);
    // The other department's journal has to be empty. A run that took its lines from these
    // leftovers would then find none and miss the expected figures.
    ASSERT_EQ(RowCountOf("WWW", "denpyou1"), 0);
  }

  platform::testing::TempFolder folder_;
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedModalScreens screens_;
  platform::testing::CountingBusyCursor cursor_;
  // Carries the run from one screen to the next: the totals model and the result model are both
  // built on this object.
  TStandardTaxRequest request_;
  TStandardTaxResult result_a_, result_b_, again_a_;
  std::map<std::string, Cp932String> fields_a_;
  int income_rows_ = 0;
};

TEST_F(TaxModelsTest, TheStandardBooks) {
  struct Case {
    const char* name;
    TBookName book;
    const char* from;
    const char* to;
    double x, y, z;
    TStandardFigures a, b;
  };
  // The ratios are expected already rounded to four decimals, since the comparison allows
  // practically no difference. In T3, X is 0.9756, above 95%, and both methods give the same
  // lines; in T1 and T2 they differ.
  const Case cases[] = {
      {"T1", TBookName::T1, "2018-04-01", "2019-03-31", 0.0476, 0.1265, 0.1064, {20000000, 115228, 1453500},
       {20000000, 276080, 1249300}},
      {"T2", TBookName::T2, "2018-04-01", "2019-03-31", 0.0476, 0.0472, 0.0233, {20000000, 158936, 1398000},
       {20000000, 338940, 1169500}},
      {"T3", TBookName::T3, "2021-04-01", "2022-03-31", 0.9756, 0, 0, {20000000, 780000, 1000000},
       {20000000, 780000, 1000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a folder of its own, so one book's files do not mix with those of the next.
    platform::testing::TempFolder folder;
    TFixtureBooks books(folder.path(), c.book);
    RunStandard(books, c.from, c.to);
    EXPECT_EQ(result_a_.TaxableNet, c.a.net);
    EXPECT_DOUBLE_EQ(result_a_.X, c.x);
    EXPECT_DOUBLE_EQ(result_a_.Y, c.y);
    EXPECT_DOUBLE_EQ(result_a_.Z, c.z);
    EXPECT_EQ(result_a_.Lines.L5, c.a.l5);
    EXPECT_EQ(result_a_.Lines.L8, c.a.l8);
    EXPECT_EQ(result_b_.Lines.L5, c.b.l5);
    EXPECT_EQ(result_b_.Lines.L8, c.b.l8);
    // Going to method B and back must reproduce A's figures, so the switch may leave nothing
    // behind in the model.
    EXPECT_EQ(again_a_.Lines.L8, result_a_.Lines.L8);
    EXPECT_EQ(again_a_.Lines.L5, result_a_.Lines.L5);
    EXPECT_EQ(fields_a_["aa1a"], Cp932String("20,000,000"));
    EXPECT_GT(income_rows_, 0);
  }
}

// The screens rebuild the chosen department's work chart and journal for
// the run, not when they open: what another department left there before
// does not reach the figures.
TEST_F(TaxModelsTest, TheRunTakesTheChosenDepartmentsLinesWhateverTheWorkTablesHeld) {
  {
    TFixtureBooks books(folder_.path(), TBookName::T1);
    // The expected figures are those of T1 in the test above, although department 2's tables were
    // in place when the screen opened.
    RunStandard(books, "2018-04-01", "2019-03-31", 2);
    EXPECT_EQ(result_a_.TaxableNet, 20000000);
    EXPECT_EQ(result_a_.Lines.L5, 115228);
    EXPECT_EQ(result_a_.Lines.L8, 1453500);
    EXPECT_EQ(result_b_.Lines.L8, 1249300);
  }
  {
    platform::testing::TempFolder folder;
    TFixtureBooks books(folder.path(), TBookName::S1);
    ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
    SimplifiedTaxModel model(books.Program());
    model.FormActivate();
    // The tables are replaced after FormActivate, so only a rebuild within the run itself can lead
    // to the right figures.
    LeaveWorkTablesOf(books, 2);
    // The run calls Print, so an empty function stands in for the preview.
    model.Print = [](int, const Cp932String&) {};
    model.BitBtn1Click();
    EXPECT_NEAR(model.Totals().Classes[1].Tax, 8000, 1e-6);
    EXPECT_NEAR(model.Totals().Classes[5].Tax, 200000, 1e-6);
  }
}

TEST_F(TaxModelsTest, TheTenPercentBookLines) {
  TFixtureBooks books(folder_.path(), TBookName::T3);
  RunStandard(books, "2021-04-01", "2022-03-31");
  // The figures can be followed by hand: 7.8% of 20,000,000 is 1,560,000 (L1); less the deduction
  // of 780,000 (L2) leaves 780,000 (L6); 22/78 of that is 220,000 (L7); together they make
  // 1,000,000 (L8).
  const TStandardTaxLines& l = result_b_.Lines;
  EXPECT_EQ(l.B, 20000000);
  EXPECT_EQ(l.L1, 1560000);
  EXPECT_EQ(l.L2, 780000);
  EXPECT_EQ(l.L6, 780000);
  EXPECT_EQ(l.L7, 220000);
  EXPECT_EQ(l.L8, 1000000);
  EXPECT_TRUE(result_b_.FullDeduction);
}

TEST_F(TaxModelsTest, AYearAcrossTheRateChangeIsComputedPerRate) {
  testing::TBook book = testing::MakeBook(TBookName::T3);
  book.fiscal_start = "2019-04-01";
  // The first three lines of the T3 book serve as patterns and are picked by position, so their
  // order in the fixture matters.
  const testing::TBookLine tuition = book.lines[0], sale = book.lines[1], purchase = book.lines[2];
  auto line = [](testing::TBookLine l, int no, const char* date, testing::Yen yen) {
    l.SNo = no;
    l.date = date;
    // Both sides of the entry get the same amount, which keeps it balanced. The pattern is passed
    // by value and stays unchanged for its next use.
    l.Lkingaku = l.Rkingaku = yen;
    return l;
  };
  book.lines = {line(tuition, 1, "2019-04-10", 500000), line(sale, 2, "2019-05-10", 10800000),
                line(purchase, 3, "2019-06-10", 5400000), line(sale, 4, "2019-11-10", 11000000),
                line(purchase, 5, "2019-12-10", 5500000)};
  TFixtureBooks books(folder_.path(), book);
  RunStandard(books, "2019-04-01", "2020-03-31");
  // An ASSERT, because the lines below index both segments.
  ASSERT_EQ(result_a_.Segments.size(), 2u);
  // At 8%, sales of 10,800,000 are 10,000,000 net, and 6.3% of that is 630,000. Purchases of
  // 5,400,000 give 315,000, leaving 315,000, and 17/63 of this is 85,000. At 10% the same steps
  // give 780,000, 390,000 and 110,000. L8 is the sum 315,000 + 85,000 + 390,000 + 110,000 =
  // 900,000.
  EXPECT_EQ(result_a_.Segments[0].Lines.L1, 630000);
  EXPECT_EQ(result_a_.Segments[0].Lines.L6, 315000);
  EXPECT_EQ(result_a_.Segments[0].Lines.L7, 85000);
  EXPECT_EQ(result_a_.Segments[1].Lines.L1, 780000);
  EXPECT_EQ(result_a_.Segments[1].Lines.L6, 390000);
  EXPECT_EQ(result_a_.Segments[1].Lines.L7, 110000);
  EXPECT_EQ(result_a_.Lines.L8, 900000);
}

TEST_F(TaxModelsTest, TheRunNeedsADepartmentAndForTheWholeCorporationAConsolidation) {
  TFixtureBooks books(folder_.path(), TBookName::T3);
  ASSERT_TRUE(books.RunPeriod({1, "2021-04-01", "2022-03-31", 0, 0}));
  struct Case {
    int dept;
    const char* message;
  };
  for (const Case& c : {Case{-1, "会計が「選択」されていないか、会計の登録がされていません。"},
                        Case{0, "法人全体の消費税計算は、先に合計処理を行ってから実行してください。"}}) {
    SCOPED_TRACE(c.dept);
    books.Program().ChooseDepartment(c.dept, Cp932String());
    TaxTotalsModel totals(books.Program(), request_);
    totals.FormActivate();
    // The number of screens shown is taken before the click, so an unchanged count proves that the
    // run was refused before the result screen.
    const std::size_t shown = screens_.shown().size();
    totals.BitBtn1Click();
    EXPECT_EQ(screens_.shown().size(), shown);
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_EQ(boxes_.texts().back(), c.message);
  }
}

TEST_F(TaxModelsTest, AnImpossibleDateStopsTheRun) {
  TFixtureBooks books(folder_.path(), TBookName::T3);
  ASSERT_TRUE(books.RunPeriod({1, "2021-04-01", "2022-03-31", 0, 0}));
  TaxTotalsModel totals(books.Program(), request_);
  totals.FormActivate();
  EXPECT_EQ(totals.SpinEdit[0], 2021);
  // Indexes 4 and 5 are the month and day of the end date, which becomes 30 February, a day no
  // year has.
  totals.SpinEdit[4] = 2;
  totals.SpinEdit[5] = 30;
  EXPECT_FALSE(totals.SpinEdit6Change());
  totals.BitBtn1Click();
  EXPECT_TRUE(screens_.shown().empty());
  EXPECT_EQ(boxes_.texts().back(), "日付に変換できない値が渡されました");
}

TEST_F(TaxModelsTest, TheSimplifiedSummary) {
  TFixtureBooks books(folder_.path(), TBookName::S1);
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  SimplifiedTaxModel model(books.Program());
  model.FormActivate();
  int printed = -1;
  Cp932String title;
  model.Print = [&](int report, const Cp932String& t) {
    printed = report;
    title = t;
  };
  model.BitBtn1Click();
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(title, Cp932String::FromUtf8("簡易消費税計算（１）"));
  const TSimpleTotals& t = model.Totals();
  // For class 1, a tenth of the net 1,000,000 remains as base, and 8% of 100,000 is 8,000. For
  // class 5, half of 5,000,000 remains, and 8% of 2,500,000 is 200,000.
  EXPECT_NEAR(t.Classes[1].Net, 1000000, 1e-6);
  EXPECT_NEAR(t.Classes[1].Base, 100000, 1e-6);
  EXPECT_NEAR(t.Classes[1].Tax, 8000, 1e-6);
  EXPECT_NEAR(t.Classes[5].Net, 5000000, 1e-6);
  EXPECT_NEAR(t.Classes[5].Base, 2500000, 1e-6);
  EXPECT_NEAR(t.Classes[5].Tax, 200000, 1e-6);
  EXPECT_EQ(RowCountOf("WWW", "WTBL9"), static_cast<int>(t.Accounts.size()));
  EXPECT_EQ(RowCountOf("WWW", "WTBL9b"), static_cast<int>(t.Sides.size()));
  // The report choice is read at each run, so the same model can print the other report without
  // being activated again.
  model.RadioGroup3 = 1;
  model.BitBtn1Click();
  EXPECT_EQ(printed, 1);
}

TEST_F(TaxModelsTest, TheExplanationDocumentsOpenOnTheMakersSite) {
  TFixtureBooks books(folder_.path(), TBookName::T3);
  TInstallationSettings installation = books.Program().Installation();
  installation.HomePageAddress = Cp932String("https://example.jp/");
  books.Program().ReloadInstallation(installation);
  platform::testing::RecordingDesktopLauncher desktop;
  TaxTotalsModel totals(books.Program(), request_);
  totals.Label1DblClick();
  SimplifiedTaxModel simplified(books.Program());
  simplified.Label1DblClick();
  StandardTaxModel result(books.Program(), request_);
  // Cancelling the question opens nothing and only Yes does, so the two clicks add a single entry
  // to the list of opened documents.
  boxes_.Answer(platform::mrCancel);
  result.Label17DblClick();
  boxes_.Answer(platform::mrYes);
  result.Label17DblClick();
  EXPECT_EQ(desktop.opened(), (std::vector<std::string>{"https://example.jp/syohizei.pdf", "https://example.jp/syohizei.pdf",
                                                        "https://example.jp/Manual/syohizei.pdf"}));
  EXPECT_EQ(boxes_.texts().back(), "インターネットへ接続　説明書を表示します。");
  // Only https reaches the desktop.
  installation.HomePageAddress = Cp932String("file:///etc");
  // The totals model was created before this change, so the check also shows that the address is
  // read at the click, not at construction.
  books.Program().ReloadInstallation(installation);
  totals.Label1DblClick();
  EXPECT_EQ(desktop.opened().size(), 3u);
}

}  // namespace
}  // namespace app
