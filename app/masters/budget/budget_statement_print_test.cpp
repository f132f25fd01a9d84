// The budget statements and revised-budget statements on their layouts: the
// prepared pages' texts per layout (the render model), the rows shaded and
// struck, the columns of the note option. KURA_REPORT_OUTPUT_DIR=folder keeps
// a PDF of every statement to look at.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/masters/budget/budget_statement_print.h"
#include "app/masters/budget/revised_budget_print.h"
#include "app/masters/budget/testing/budget_fixture.h"
#include "app/program/program.h"
#include "app/masters/budget/statement_objects_print.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::testing::PreparedPageTexts;
using platform::testing::PreparedTextsNamed;

void KeepPdf(const platform::TPreparedReport& prepared, const std::string& name) {
  platform::testing::KeepReportPdf(prepared, name + ".pdf");
}

// How many objects named `name` print (enabled) on every page.
int PrintedObjects(const platform::TPreparedReport& prepared, const std::string& name) {
  // An object switched off for a row does not count, which lets the tests count shaded or struck
  // rows.
  int count = 0;
  for (const auto& page : prepared.Pages)
    for (const auto& item : page.Items)
      if (item.Object->Name == name && item.Object->Enabled) ++count;
  return count;
}

// Serves as printer for both the statement and the revised-budget forms, so one fixture covers
// them. Only the latest report is kept, and its pages can still be read after the form has closed
// its query.
class StatementPreparer : public TBudgetStatementPrinter, public TRevisedBudgetPrinter {
 public:
  explicit StatementPreparer(TDM& dm) : dm_(dm) {}
  void PrintStatement(platform::TDataSet& rows, const TBudgetStatementJob& job) override {
    prepared = PrepareBudgetStatement(rows, dm_, job);
  }
  void PrintRevised(platform::TDataSet& rows, const TRevisedBudgetJob& job) override {
    prepared = PrepareRevisedBudget(rows, dm_, job);
  }
  platform::TPreparedReport prepared;

 private:
  TDM& dm_;
};

class BudgetStatementPrintTest : public testing::BudgetFolderTest {
 protected:
  BudgetStatementPrintTest() {
    // Qt needs an application object before fonts can be used, and laying out text uses them.
    platform::testing::TestQtApplication();
    WriteBudgetBook();
    // Starts every amount at 0, so accounts not listed below, such as 事務職員, hold a zero and not a
    // null.
    for (const char* table : {"Mkamoku", "Mkamoku2"})
      testing::RunSql("AAA", std::string("UPDATE ") + table +
                                 " SET [予算] = 0, [前年度予算] = 0, [次年度予算] = 0, [予算増減額] = 0 WHERE B_ID = 1");
    // The headings equal the sum of their accounts: 12,000,000 + 1,500,000 = 13,500,000 for income
    // and 8,000,000 + 2,400,000 = 10,400,000 for personnel.
    const struct {
      const char* code;
      std::int64_t budget, previous;
    } rows[] = {{"10000", 13500000, 13000000}, {"10100", 12000000, 11500000}, {"10200", 1500000, 1500000},
                {"19000", 13500000, 13000000}, {"40000", 10400000, 10000000}, {"40100", 8000000, 7800000},
                {"40200", 2400000, 2200000},   {"48500", -500, -300},         {"49000", 10400000, 10000000}};
    for (const auto& row : rows) {
      SetActivity(1, row.code, "予算", row.budget);
      SetActivity(1, row.code, "前年度予算", row.previous);
      // Gives 授業料 a difference of 500,000 and 入学金 one of 0; the test of blank zeros relies on the
      // latter.
      SetActivity(1, row.code, "予算増減額", row.budget - row.previous);
      SetActivity(1, row.code, "当初予算", row.budget);
    }
    // Two corrections of opposite sign, so that a running total shows whether both are applied:
    // 12,000,000 becomes 12,050,000 and then 12,030,000.
    SetActivity(1, "10100", "補正額１", 50000);
    SetActivity(1, "10100", "補正額２", -20000);
    request_.Dept = 1;
  }

  TBudgetPrintRequest request_;
  // Initialised before the constructor body runs, so the data module is fetched before the budget
  // book is written.
  StatementPreparer preparer_{Program().DM()};
};

TEST_F(BudgetStatementPrintTest, TheActivityStatementOnItsLayout) {
  BudgetStatementModel form(Program(), request_, preparer_);
  form.FormShow();
  // Index 0 switches the numbers on; with the start page set to 3 the single page is expected to
  // read "- 3 -".
  form.Options.PageNumbers = 0;
  form.Options.StartPage = Cp932String("3");
  form.Button1Click();
  const platform::TPreparedReport& prepared = preparer_.prepared;
  KeepPdf(prepared, "budget_statement");
  ASSERT_EQ(prepared.PageCount(), 1);
  const std::vector<std::string> names = PreparedTextsNamed(prepared, "NameText");
  const std::vector<std::string> expected_names = {"学生生徒等納付金", "授業料", "入学金", "消費収入の部合計",
                                                   "人件費", "教員人件費", "事務職員", "前年度繰越消費支出超過額"};
  EXPECT_EQ(names, expected_names);
  // Positions follow the name list above: 1 is 授業料 and 7 the carried excess, stored as -500 and
  // printed without its sign.
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF1")[1], "12,000,000");
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF1")[7], "500");
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF2")[7], "300");
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF3")[7], "") << "no difference on a carried excess";
  // The side title prints once for each group and not on every row.
  EXPECT_EQ(PreparedTextsNamed(prepared, "SideText"), (std::vector<std::string>{"消費収入の部", "消費支出の部"}));
  EXPECT_EQ(PreparedTextsNamed(prepared, "PageText"), std::vector<std::string>{"- 3 -"});
  EXPECT_EQ(PreparedTextsNamed(prepared, "TitleText"), std::vector<std::string>{" 消 費 収 支 予 算 書"});
  EXPECT_EQ(PrintedObjects(prepared, "ShapeColor"), 2) << "the two level-3 rows are shaded";
  // The stroke belongs to the carried excess alone, the row whose difference is blank.
  EXPECT_EQ(PrintedObjects(prepared, "StrokeLine"), 1);
  EXPECT_TRUE(PreparedTextsNamed(prepared, "NoteText").empty());
}

TEST_F(BudgetStatementPrintTest, OptionsChangeTheLayoutByName) {
  BudgetStatementModel form(Program(), request_, preparer_);
  form.FormShow();
  // The indexes run in opposite senses: 0 turns the notes on, while 1 turns the shading off and
  // makes zeros blank.
  form.Options.Notes = 0;
  form.Options.Shading = 1;
  form.Options.ZeroPrint = 1;
  form.Options.RowSpacing = Cp932String("7");
  form.Button1Click();
  const platform::TPreparedReport& prepared = preparer_.prepared;
  EXPECT_EQ(PrintedObjects(prepared, "ShapeColor"), 0);
  // One note cell for each of the eight rows, so the column prints even where no note was typed.
  EXPECT_EQ(PreparedTextsNamed(prepared, "NoteText").size(), 8u);
  // Row 2 is 入学金, with 1,500,000 in both years.
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF3")[2], "") << "a difference of 0 prints blank";
  for (const auto& item : prepared.Pages[0].Items) {
    if (item.Object->Name == "memoF1") {
      // Sizes are in pixels at 96 to the inch, so a millimetre is 96 / 25.4 = 3.7795 and the
      // narrowed 25 mm column is about 94.5 wide.
      EXPECT_NEAR(item.Object->Size.Width, 25 * 3.7795, 0.01);
    }
    if (item.Object->Name == "NameText") {
      // 7 mm would be 26.46 pixels; the expected 26 shows that row heights are whole pixels.
      EXPECT_NEAR(item.Object->Size.Height, 26, 0.01) << "7 mm rows";
    }
  }
}

TEST_F(BudgetStatementPrintTest, PersonnelAndCorrectionsStatementsOnTheirLayouts) {
  // Makes one fund account the total row (500), and the next statement makes another an ordinary
  // personnel row (505), so the first should appear only in the closing line.
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 500, FlgH = 0, [予算] = 7000000 WHERE B_ID = 1 AND SNo = 290");
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 505, FlgH = 0, [予算] = 7000000 WHERE B_ID = 1 AND SNo = 200");
  BudgetStatementModel form(Program(), request_, preparer_);
  form.FormShow();
  form.RadioGroup3Click(4);
  form.Button1Click();
  KeepPdf(preparer_.prepared, "budget_personnel");
  EXPECT_EQ(PreparedTextsNamed(preparer_.prepared, "NameText"), std::vector<std::string>{"教員人件費支出"});
  EXPECT_EQ(PreparedTextsNamed(preparer_.prepared, "TotalText"), std::vector<std::string>{"7,000,000"});
  EXPECT_EQ(PrintedObjects(preparer_.prepared, "ShapeColor"), 1);

  // Back to kind 0 first, because the corrections button does nothing on a personnel kind.
  form.RadioGroup3Click(0);
  form.Button2Click();
  KeepPdf(preparer_.prepared, "budget_corrections");
  // Corrections never typed stay empty.
  const std::vector<std::string> first = {"学生生徒等納付金", "13,500,000", "", "", "", "", "13,500,000"};
  std::vector<std::string> row;
  // Reads the first printed row across the columns: the original budget, four corrections and the
  // resulting budget. With no corrections typed, the last equals the first.
  for (const char* name : {"NameText", "memoF1", "memoF2", "memoF3", "memoF4", "memoF5", "memoF6"})
    row.push_back(PreparedTextsNamed(preparer_.prepared, name).at(0));
  EXPECT_EQ(row, first);
  // Row 1 is 授業料, whose second correction sits in the third amount column, after the original
  // budget and the first correction.
  EXPECT_EQ(PreparedTextsNamed(preparer_.prepared, "memoF3").at(1), "-20,000");
  // The page width is in millimetres, unlike the object sizes: 297 is the long side of A4.
  EXPECT_EQ(preparer_.prepared.Pages[0].Width, 297) << "landscape";
}

TEST_F(BudgetStatementPrintTest, TheRevisedStatementsOnTheirLayouts) {
  RevisedBudgetModel dialog(Program(), request_, preparer_);
  dialog.FormShow();
  // The index counts from 0, so 1 is the second revision, as 第２回 in the title shows.
  dialog.Options.Revision = 1;
  dialog.Options.Notes = 0;
  dialog.Options.PageNumbers = 0;
  dialog.Options.StartPage = Cp932String("5");
  dialog.Button1Click();
  const platform::TPreparedReport& prepared = preparer_.prepared;
  KeepPdf(prepared, "revised_budget");
  EXPECT_EQ(PreparedTextsNamed(prepared, "TitleText"), std::vector<std::string>{"第２回消費収支補正予算書"});
  // For 授業料 the second revision starts from the budget after the first, 12,050,000, takes off
  // 20,000, printed with △ for the minus, and arrives at 12,030,000.
  const std::vector<std::string> kin = {PreparedTextsNamed(prepared, "memoF1").at(1),
                                        PreparedTextsNamed(prepared, "memoF2").at(1),
                                        PreparedTextsNamed(prepared, "memoF3").at(1)};
  EXPECT_EQ(kin, (std::vector<std::string>{"12,050,000", "△20,000", "12,030,000"}));
  EXPECT_EQ(PreparedTextsNamed(prepared, "PageText"), std::vector<std::string>{"- 5 -"});
  EXPECT_EQ(PrintedObjects(prepared, "ShapeColor"), 2) << "level-3 rows";
  for (const auto& item : prepared.Pages[0].Items) {
    if (item.Object->Name == "memoF2") {
      // With notes on, the second amount follows a 60 mm name and one 25 mm amount, hence 85 mm.
      EXPECT_NEAR(item.Object->Size.Left, 85 * 3.7795, 0.01);
    }
    if (item.Object->Name == "NoteText") {
      EXPECT_NEAR(item.Object->Size.Width, 35 * 3.7795, 0.01);
    }
  }

  // The revised statement works from 当初予算, so this time that column is filled for the total row
  // and the ordinary row.
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 500, FlgH = 0, [当初予算] = 9000000 WHERE B_ID = 1 AND SNo = 290");
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 505, FlgH = 0, [当初予算] = 9000000 WHERE B_ID = 1 AND SNo = 200");
  dialog.Options.Statement = 2;
  dialog.Options.Notes = 1;
  dialog.Button1Click();
  KeepPdf(preparer_.prepared, "revised_personnel");
  EXPECT_EQ(PreparedTextsNamed(preparer_.prepared, "TitleText"), std::vector<std::string>{"第２回人件費内訳表補正予算書"});
  EXPECT_EQ(PreparedTextsNamed(preparer_.prepared, "TotalKin1"), std::vector<std::string>{"9,000,000"});
  for (const auto& item : preparer_.prepared.Pages[0].Items)
    if (item.Object->Name == "TotalKin3") {
      // Checks that the closing line's third amount is placed for a statement without notes, 135
      // mm from the left or about 510 pixels.
      EXPECT_NEAR(item.Object->Size.Left, 135 * 3.7795, 0.01);
    }
}

TEST(StatementObjectsTest, ARowObjectWithoutItsConditionOrWithABadFillIsALayoutError) {
  platform::testing::TestQtApplication();
  // Registered first, so that `rowShape` is a known type and the refusals below come from its
  // attributes.
  RegisterStatementObjects();
  // The first layout has no `when`, and the second gives its fill as a word where a `#` colour is
  // wanted.
  const char* layouts[] = {
      R"({"name": "x", "pages": [{"name": "page1", "bands": [{"type": "title", "name": "t", "height": 20,
          "objects": [{"type": "rowShape", "name": "ShapeColor", "left": 0, "top": 0, "width": 10, "height": 10}]}]}]})",
      R"({"name": "x", "pages": [{"name": "page1", "bands": [{"type": "title", "name": "t", "height": 20,
          "objects": [{"type": "rowShape", "name": "ShapeColor", "when": "1 = 1", "fill": "grey",
                       "left": 0, "top": 0, "width": 10, "height": 10}]}]}]})",
      // Partly a colour: refused whole rather than read as #000012.
      R"({"name": "x", "pages": [{"name": "page1", "bands": [{"type": "title", "name": "t", "height": 20,
          "objects": [{"type": "rowShape", "name": "ShapeColor", "when": "1 = 1", "fill": "#12zz34",
                       "left": 0, "top": 0, "width": 10, "height": 10}]}]}]})",
  };
  for (const char* layout : layouts) {
    try {
      // Loading alone has to fail: no rows are bound, so a bad layout is noticed before any print
      // runs over data.
      platform::LoadReportLayoutText(layout, "x.json", ".");
      ADD_FAILURE() << layout;
    } catch (const platform::EReportError& error) {
      // The message has to name the object, so that whoever edits the layout can find it.
      EXPECT_NE(std::string(error.what()).find("ShapeColor"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace app
