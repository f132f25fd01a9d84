// The revised-budget statements' dialog without widgets: the work table of a
// revision, the rows and settings a run hands to the printer, the stored
// options and the boxes that stop a run.

#include "app/masters/budget/revised_budget_model.h"

#include <gtest/gtest.h>

#include "app/masters/budget/testing/budget_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"

namespace app {
namespace {

// Runs the dialog's model against a written book, with a printer that records instead of printing.
// The tests set options, press Button1Click and then compare the recorded job and names with the
// rows left in the work table. The recorder must read the names during the call, because the model
// closes the query once PrintRevised returns. Jobs pile up over the runs, while the names are
// those of the latest run alone.
class RevisedRecordingPrinter : public TRevisedBudgetPrinter {
 public:
  void PrintRevised(platform::TDataSet& rows, const TRevisedBudgetJob& job) override {
    jobs.push_back(job);
    names.clear();
    for (rows.First(); !rows.Eof(); rows.Next()) names.push_back(rows.FieldByName("PrintName")->AsString().ToUtf8());
  }
  std::vector<TRevisedBudgetJob> jobs;
  std::vector<std::string> names;
};

class RevisedBudgetModelTest : public testing::BudgetFolderTest {
 protected:
  RevisedBudgetModelTest() {
    WriteBudgetBook();
    // A department of 0 or more is used as it is, so the tests do not depend on the one chosen in
    // the program.
    request_.Dept = 1;
  }

  // SNo, code, kin1, kin2, kin3 of the work table's rows in line order.
  std::vector<std::vector<std::string>> WorkRows() {
    return Rows("WWW", "SELECT SNo, code, kin1, kin2, kin3 FROM WKTBL ORDER BY SNo");
  }

  TBudgetPrintRequest request_;
  RevisedRecordingPrinter printer_;
};

TEST_F(RevisedBudgetModelTest, TheWorkTableHoldsTheRevisionsAmounts) {
  SetActivity(1, "10100", "当初予算", 1000000);
  SetActivity(1, "10100", "補正額１", 50000);
  SetActivity(1, "10100", "補正額３", -20000);
  // The chart holds 7 here, so the empty cells expected for 49900 show that the level decides, not
  // a missing amount.
  SetActivity(1, "49900", "当初予算", 7);
  struct Case {
    int revision;
    std::vector<std::string> row;  // SNo, code, kin1, kin2, kin3 of 10100
  };
  // Revision 2 has no amount, so revision 3 starts from 1,000,000 + 50,000 and ends at 1,030,000;
  // revision 4 starts there and adds 0.
  const Case cases[] = {{1, {"2", "10100", "1000000", "50000", "1050000"}},
                        {3, {"2", "10100", "1050000", "-20000", "1030000"}},
                        {4, {"2", "10100", "1030000", "0", "1030000"}}};
  RevisedBudgetModel dialog(Program(), request_, printer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    dialog.BuildWorkTable(0, c.revision);
    const auto rows = WorkRows();
    // The table is built three times by one dialog; a steady ten rows shows that each build starts
    // from an empty table.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], c.row);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "10000", "0", "0", "0"})) << "a total of 0 is stored";
    EXPECT_EQ(rows[9], (std::vector<std::string>{"10", "49900", "", "", ""})) << "a level-9 row carries nothing";
  }
}

TEST_F(RevisedBudgetModelTest, AnAccountCodeThatIsNotANumberKeepsItsPlace) {
  testing::RunSql("AAA", "INSERT INTO Mkamoku (B_ID, code, 科目名, FlgA, FlgB, FlgC) VALUES (1, '1010A', '雑収入', 0, 2, 1)");
  SetActivity(1, "1010A", "当初予算", 300);
  RevisedBudgetModel dialog(Program(), request_, printer_);
  dialog.FormShow();
  dialog.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 1u) << "the run is not stopped";
  const auto rows = WorkRows();
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[1][1], "10100");
  EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "1010A", "300", "0", "300"}));
  EXPECT_EQ(rows[3][1], "10200");
  // Nine of the eleven work rows are printed; the new account appears between its neighbours here
  // as well.
  const std::vector<std::string> names = {"学生生徒等納付金", "授業料", "雑収入", "入学金", "消費収入の部合計",
                                          "人件費", "教員人件費", "事務職員", "前年度繰越消費支出超過額"};
  EXPECT_EQ(printer_.names, names);
}

TEST_F(RevisedBudgetModelTest, ARunHandsTitleColumnsAndOptionsToThePrinter) {
  SetFund(1, 100, "当初予算", 500);
  SetFund(1, 100, "補正額２", 20);
  RevisedBudgetModel dialog(Program(), request_, printer_);
  dialog.FormShow();
  dialog.FormActivate();
  // The options are set after FormShow, which could otherwise replace them with stored values.
  dialog.Options.Statement = 1;
  // Choice 1 is revision 2, hence the number in the title. Revision 1 is empty, so kin1 stays 500,
  // kin2 is 20 and kin3 is 520.
  dialog.Options.Revision = 1;
  dialog.Options.ZeroRows = 1;
  dialog.Options.Notes = 0;
  dialog.Options.PrintDatePrint = 0;
  // Index 0 turns page numbers on; without it the start page "5" would not be read and the job
  // would keep 1.
  dialog.RadioGroup7Click(0);
  dialog.Options.StartPage = Cp932String("5");
  dialog.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 1u);
  const TRevisedBudgetJob& job = printer_.jobs[0];
  EXPECT_EQ(job.Title.ToUtf8(), "第２回資金収支補正予算書");
  EXPECT_EQ(job.Columns.amount_width, 2.5);
  EXPECT_TRUE(job.Columns.notes);
  EXPECT_EQ(job.StartPage, 5);
  EXPECT_TRUE(job.PageNumbers);
  EXPECT_FALSE(job.PrintDate.empty());
  EXPECT_NE(job.Period.ToUtf8().find("\r\n"), std::string::npos);
  EXPECT_EQ(printer_.names, std::vector<std::string>{"授業料収入"}) << "zero lines and level-5 lines left out";
  EXPECT_EQ(Rows("WWW", "SELECT kin1, kin2, kin3 FROM WKTBL WHERE SNo = 100"),
            (std::vector<std::vector<std::string>>{{"500", "20", "520"}}));
}

TEST_F(RevisedBudgetModelTest, ThePersonnelTotalLineTakesTheTotalRow) {
  // Only department 1 gets a row with FlgG 500. There is no correction, so the initial 9000 shows
  // up in kin1 and again in kin3.
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 500, FlgH = 0, [当初予算] = 9000 WHERE B_ID = 1 AND SNo = 290");
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 505, FlgH = 0, [当初予算] = 9000 WHERE B_ID = 1 AND SNo = 200");
  RevisedBudgetModel dialog(Program(), request_, printer_);
  dialog.Options.Statement = 2;
  dialog.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 1u);
  EXPECT_EQ(printer_.jobs[0].PersonnelTotal[0], 9000);
  EXPECT_EQ(printer_.jobs[0].PersonnelTotal[2], 9000);
  EXPECT_EQ(printer_.jobs[0].Title.ToUtf8(), "第１回人件費内訳表補正予算書");

  // The new department has no 500 row, so the second job must carry no total, and none left over
  // from the first run.
  request_.Dept = 2;
  RevisedBudgetModel other(Program(), request_, printer_);
  other.Options.Statement = 2;
  other.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 2u);
  EXPECT_FALSE(printer_.jobs[1].PersonnelTotal[0].has_value()) << "an empty total line";
}

TEST_F(RevisedBudgetModelTest, StoredOptionsAndBoxesThatStopARun) {
  {
    // The first dialog lives in its own block and stores on FormClose; the second one reads those
    // values. The unusable height comes back as 5 and the margin 5 as 20, while the period switch
    // is kept.
    RevisedBudgetModel dialog(Program(), request_, printer_);
    dialog.FormShow();
    dialog.Options.RowHeight = Cp932String("x");
    dialog.Options.LeftMargin = Cp932String("5");
    dialog.Options.PeriodPrint = 1;
    dialog.FormClose();
  }
  RevisedBudgetModel dialog(Program(), request_, printer_);
  dialog.FormShow();
  EXPECT_EQ(dialog.Options.RowHeight.bytes(), "5");
  EXPECT_EQ(dialog.Options.LeftMargin.bytes(), "20");
  EXPECT_EQ(dialog.Options.PeriodPrint, 1);

  struct Case {
    const char* height;
    const char* font;
    const char* margin;
    const char* named;
  };
  // Each case spoils exactly one box, so the name in the message shows which check stopped the
  // run: a fraction, an empty text and a letter are all refused.
  const Case cases[] = {{"4.5", "9", "20", "行間隔"}, {"5", "", "20", "フォントサイズ"}, {"5", "9", "x", "左余白"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // The answer has to be waiting before the click, as the message box opens inside Button1Click.
    boxes_.Answer(platform::mrOk);
    dialog.Options.RowHeight = Cp932String(c.height);
    dialog.Options.FontSize = Cp932String(c.font);
    dialog.Options.LeftMargin = Cp932String(c.margin);
    dialog.Button1Click();
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos);
    EXPECT_TRUE(printer_.jobs.empty());
    EXPECT_FALSE(TableExists("WWW", "WKTBL")) << "nothing is built";
  }
}

}  // namespace
}  // namespace app
