// The budget statements' form without widgets: the stored options, the rows a
// print hands to the printer with their calculated fields, the boxes that
// stop a print, the titles and periods.

#include "app/masters/budget/budget_statement_model.h"

#include <gtest/gtest.h>

#include "app/masters/budget/testing/budget_fixture.h"
#include "app/program/program.h"
#include "platform/data/field.h"

namespace app {
namespace {

// One printed row as the layout reads it.
struct TStatementPrintedRow {
  // Amounts are kept as text, so an empty string stands for a null amount or a field the statement
  // doesn't have, while a typed zero reads differently.
  std::string name;
  std::string kin1, kin2, kin3;
  int struck = 0;
  std::string side;
  friend bool operator==(const TStatementPrintedRow&, const TStatementPrintedRow&) = default;
};

// GoogleTest prints rows through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TStatementPrintedRow& row) {
  return out << row.name << " " << row.kin1 << "/" << row.kin2 << "/" << row.kin3 << " struck " << row.struck << " "
             << row.side;
}

// Copies the rows during the call, because the model closes its query as soon as the printer
// returns. Jobs add up over several prints, while `printed` holds the rows of the latest one.
class StatementRecordingPrinter : public TBudgetStatementPrinter {
 public:
  void PrintStatement(platform::TDataSet& rows, const TBudgetStatementJob& job) override {
    jobs.push_back(job);
    printed.clear();
    // The corrections have no calculated fields, so their names come from the source column.
    const bool calculated = rows.FindField("kamokumei") != nullptr;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      TStatementPrintedRow row;
      row.name = rows.FieldByName(calculated ? "kamokumei" : platform::Cp932String::FromUtf8("科目名").bytes())
                     ->AsString()
                     .ToUtf8();
      // Looked up with a null check because the set of fields depends on the statement: a
      // personnel statement has `kin1` but neither `kin2` nor `kin3`.
      if (platform::TField* kin1 = rows.FindField("kin1")) row.kin1 = kin1->AsString().ToUtf8();
      if (platform::TField* kin2 = rows.FindField("kin2")) row.kin2 = kin2->AsString().ToUtf8();
      if (platform::TField* kin3 = rows.FindField("kin3")) row.kin3 = kin3->AsString().ToUtf8();
      if (platform::TField* struck = rows.FindField("Struck")) row.struck = struck->AsInteger();
      if (platform::TField* side = rows.FindField("SideTitle")) row.side = side->AsString().ToUtf8();
      printed.push_back(row);
    }
  }
  std::vector<TBudgetStatementJob> jobs;
  std::vector<TStatementPrintedRow> printed;
};

class BudgetStatementModelTest : public testing::BudgetFolderTest {
 protected:
  BudgetStatementModelTest() {
    WriteBudgetBook();
    // The same department that the SQL in these tests addresses as `B_ID = 1`.
    request_.Dept = 1;
  }

  // The forms hold references to both members, which therefore live in the fixture and outlast
  // every form a test creates.
  TBudgetPrintRequest request_;
  StatementRecordingPrinter printer_;
};

TEST_F(BudgetStatementModelTest, StoredOptionsComeBackWithSpacingAndMarginWithinBounds) {
  struct Case {
    const char* spacing;
    const char* margin;
    const char* shown_spacing;
    const char* shown_margin;
  };
  // Out-of-range values come back as defaults, each box on its own: a margin of 5 shows as 20 and
  // a spacing of 12 shows as 5, while 10 is accepted for both.
  const Case cases[] = {{"5", "5", "5", "20"}, {"12", "25", "5", "25"}, {"10", "10", "10", "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    {
      // The first form stores on close and a second one loads, so the values checked below have
      // been through the stored settings and not just through memory.
      BudgetStatementModel form(Program(), request_, printer_);
      form.FormShow();
      form.Options.RowSpacing = Cp932String(c.spacing);
      form.Options.LeftMargin = Cp932String(c.margin);
      form.Options.ZeroRows = 1;
      form.Options.Notes = 0;
      form.FormClose();
    }
    BudgetStatementModel form(Program(), request_, printer_);
    form.FormShow();
    EXPECT_EQ(form.Options.RowSpacing.bytes(), c.shown_spacing);
    EXPECT_EQ(form.Options.LeftMargin.bytes(), c.shown_margin);
    EXPECT_EQ(form.Options.ZeroRows, 1);
    EXPECT_TRUE(form.LargeRowsVisible());
    EXPECT_EQ(form.Options.Notes, 0);
  }
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = 1"), "10") << "nothing else changed";
}

TEST_F(BudgetStatementModelTest, KindsShowTheirOptionsAndPersonnelPrintsEveryLevel) {
  struct Case {
    int kind;
    bool print_b, end_date, detail, notes;
  };
  const Case cases[] = {{0, true, true, true, true},    {1, true, true, true, true},
                        {2, false, false, true, true},  {3, false, false, true, true},
                        {4, false, true, false, false}, {5, false, false, false, false}};
  BudgetStatementModel form(Program(), request_, printer_);
  form.FormShow();
  for (const Case& c : cases) {
    // Set again before each click, since a personnel kind resets it to 0 and the next case would
    // otherwise start from that.
    form.Options.DetailRows = 3;
    form.RadioGroup3Click(c.kind);
    EXPECT_EQ(form.PrintBVisible(), c.print_b) << c.kind;
    EXPECT_EQ(form.EndDatePanelVisible(), c.end_date) << c.kind;
    EXPECT_EQ(form.DetailRowsVisible(), c.detail) << c.kind;
    EXPECT_EQ(form.NotesVisible(), c.notes) << c.kind;
    EXPECT_EQ(form.Options.DetailRows, c.kind >= 4 ? 0 : 3) << c.kind;
  }
}

TEST_F(BudgetStatementModelTest, TheActivityStatementPrintsIncomeFirstWithItsCalculatedNames) {
  SetActivity(1, "10100", "予算", 1000);
  SetActivity(1, "10100", "前年度予算", 800);
  SetActivity(1, "10100", "予算増減額", 200);
  // The carried excess is stored as a negative amount. It is expected below as 500 and 300 without
  // the sign, with its stored difference of -200 left out and the row marked as struck.
  SetActivity(1, "48500", "予算", -500);
  SetActivity(1, "48500", "前年度予算", -300);
  SetActivity(1, "48500", "予算増減額", -200);
  BudgetStatementModel form(Program(), request_, printer_);
  form.FormShow();
  form.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 1u);
  // Accounts that were given no amounts still print, with empty texts, because ZeroRows is 0 by
  // default.
  const std::vector<TStatementPrintedRow> expected = {
      {"学生生徒等納付金", "", "", "", 0, "消費収入の部"},
      {"授業料", "1000", "800", "200", 0, "消費収入の部"},
      {"入学金", "", "", "", 0, "消費収入の部"},
      {"消費収入の部合計", "", "", "", 0, "消費収入の部"},
      {"人件費", "", "", "", 0, "消費支出の部"},
      {"教員人件費", "", "", "", 0, "消費支出の部"},
      {"事務職員", "", "", "", 0, "消費支出の部"},
      {"前年度繰越消費支出超過額", "500", "300", "", 1, "消費支出の部"},
  };
  EXPECT_EQ(printer_.printed, expected);
  const TBudgetStatementJob& job = printer_.jobs[0];
  EXPECT_EQ(job.Title.ToUtf8(), " 消 費 収 支 予 算 書");
  EXPECT_EQ(job.RowHeightMm, 5);
  EXPECT_EQ(job.FontSize, 9);
  EXPECT_EQ(Program().Print().PrintFontSize, 9) << "the shared print state follows the box";
  EXPECT_EQ(job.LeftMarginMm, 20);
  EXPECT_NE(job.Period.ToUtf8().find("\r\n"), std::string::npos);
}

TEST_F(BudgetStatementModelTest, SelectionOptionsReachTheRowsPrinted) {
  // The budget screen has filled every amount (0 where nothing was typed).
  for (const char* table : {"Mkamoku", "Mkamoku2"})
    testing::RunSql("AAA", std::string("UPDATE ") + table + " SET [予算] = 0, [前年度予算] = 0, [次年度予算] = 0 WHERE B_ID = 1");
  // With one non-zero account in each table, any other row that appears is there because of the
  // options and not because of its amount.
  SetActivity(1, "10100", "予算", 1000);
  SetFund(1, 100, "予算", 1000);
  struct Case {
    int kind, zero, large, detail;
    std::vector<std::string> names;
  };
  // Dropping zero rows removes 入学金 but keeps the headings 学生生徒等納付金 and 人件費, until `large` is 1 and
  // they go too. Detail 1 leaves out 事務職員, and detail 3 also the accounts under each heading. A
  // carried excess of 0 is named as an income excess, unlike the negative one in the test above.
  // Kind 3 reads next year's budget, which is 0 throughout, so its three rows show that zeros are
  // kept.
  const Case cases[] = {
      {0, 1, 0, 0, {"学生生徒等納付金", "授業料", "消費収入の部合計", "人件費"}},
      {0, 1, 1, 0, {"授業料", "消費収入の部合計"}},
      {0, 0, 0, 1, {"学生生徒等納付金", "授業料", "入学金", "消費収入の部合計", "人件費", "教員人件費", "前年度繰越消費収入超過額"}},
      {0, 0, 0, 3, {"学生生徒等納付金", "消費収入の部合計", "人件費", "前年度繰越消費収入超過額"}},
      {1, 1, 0, 0, {"授業料収入"}},
      {3, 0, 0, 0, {"授業料収入", "教員人件費支出", "授業料返還支出"}},
  };
  for (const Case& c : cases) {
    // Packs the case into one number for the failure message: kind 1 with zero rows dropped reads
    // 1100.
    SCOPED_TRACE(c.kind * 1000 + c.zero * 100 + c.large * 10 + c.detail);
    // FormClose is not called, so nothing is stored and each case starts from the same options.
    BudgetStatementModel form(Program(), request_, printer_);
    form.FormShow();
    form.RadioGroup3Click(c.kind);
    form.Options.ZeroRows = c.zero;
    form.Options.LargeRows = c.large;
    form.Options.DetailRows = c.detail;
    form.Button1Click();
    std::vector<std::string> names;
    for (const TStatementPrintedRow& row : printer_.printed) names.push_back(row.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(BudgetStatementModelTest, ABoxThatIsNotAWholeNumberStopsThePrintNamingTheBox) {
  struct Case {
    const char* spacing;
    const char* font;
    const char* margin;
    const char* named;
  };
  // A fraction, a full-width digit and a letter O among the digits are each refused, not rounded,
  // converted or cut short.
  const Case cases[] = {
      {"5.5", "9", "20", "行間隔"}, {"5", "９", "20", "フォントサイズ"}, {"5", "9", "2O", "左余白"}, {"", "9", "20", "行間隔"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // The failure is shown in a message box, so its answer has to be ready before the print
    // starts.
    boxes_.Answer(platform::mrOk);
    BudgetStatementModel form(Program(), request_, printer_);
    form.FormShow();
    form.Options.RowSpacing = Cp932String::FromUtf8(c.spacing);
    form.Options.FontSize = Cp932String::FromUtf8(c.font);
    form.Options.LeftMargin = Cp932String::FromUtf8(c.margin);
    form.Button1Click();
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_NE(boxes_.texts().back().find(c.named), std::string::npos) << boxes_.texts().back();
    // The printer is shared by all the cases, so an empty list also shows that no earlier case got
    // through.
    EXPECT_TRUE(printer_.jobs.empty()) << "nothing is built";
  }
}

TEST_F(BudgetStatementModelTest, CorrectionsPersonnelTitlesAndPeriods) {
  SetActivity(1, "10100", "当初予算", 900);
  SetActivity(1, "10100", "補正額１", 100);
  // Turns one account into the personnel total row (500) and the next statement's update makes
  // another an ordinary personnel row (505). Both hold 7000, so they are told apart by flag and
  // not by amount.
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 500, FlgH = 0, [予算] = 7000 WHERE B_ID = 1 AND SNo = 290");
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgG = 505, FlgH = 0, [予算] = 7000 WHERE B_ID = 1 AND SNo = 200");
  // The first mode, 1, is what adds 【整理伝票を除く】 to the titles below.
  Program().SetVoucherModes(1, 0);
  BudgetStatementModel form(Program(), request_, printer_);
  form.FormShow();
  form.Options.PageNumbers = 0;
  // The start page is read only because page numbers were switched on just above; otherwise the
  // job would keep its 1.
  form.Options.StartPage = Cp932String("3");
  form.Button2Click();
  ASSERT_EQ(printer_.jobs.size(), 1u);
  EXPECT_TRUE(printer_.jobs[0].Corrections);
  EXPECT_EQ(printer_.jobs[0].StartPage, 3);
  EXPECT_EQ(printer_.jobs[0].Title.ToUtf8(), " 消 費 収 支 予 算 書 【整理伝票を除く】");
  // Ten is also the number of accounts the department has in the book, so nothing was filtered
  // out.
  EXPECT_EQ(printer_.printed.size(), 10u) << "the corrections statement prints every selected row";

  form.RadioGroup3Click(4);
  form.Button1Click();
  ASSERT_EQ(printer_.jobs.size(), 2u);
  // The total is picked up even though the filter keeps its row from the printer.
  EXPECT_EQ(printer_.jobs[1].PersonnelTotal, 7000);
  EXPECT_EQ(printer_.jobs[1].Title.ToUtf8(), "人件費支出内訳表 【整理伝票を除く】");
  ASSERT_EQ(printer_.printed.size(), 1u) << "the total row prints only in the closing line";
  EXPECT_EQ(printer_.printed[0].name, "教員人件費支出");

  // Kinds 0 and 4 both cover the current year and share a period; kind 2 covers the next.
  EXPECT_EQ(form.Period(0, false).ToUtf8(), form.Period(4, false).ToUtf8());
  EXPECT_NE(form.Period(0, false).ToUtf8(), form.Period(2, false).ToUtf8());
}

}  // namespace
}  // namespace app
