// The survey pages read back from their PDFs with pdftotext: the activity
// statement's first page with both sides, a continuation page (and one past
// the twentieth column), the fund receipts and the balance sheet with its
// signs. With KURA_REPORT_OUTPUT_DIR set the PDFs are kept there.

#include "app/statements/survey/survey_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"
#include "platform/report/testing/prepared_texts.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::RunBreakdownSql;

// Each test gets its own temporary folder, where the book and the exported PDFs are put.
class SurveyPrintTest : public platform::testing::TempFolderTest {
 protected:
  // Printing to PDF needs a Qt application for its fonts, so one is asked for before a test body
  // runs.
  SurveyPrintTest() { platform::testing::TestQtApplication(); }

  // Writes the pages as a PDF into the test's folder and returns its text without blanks. The
  // order of the text is kept, so tests can compare positions in it as well as search it.
  std::string Export(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name);
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, name);
    return Unspaced(platform::testing::PdfLayoutText(pdf));
  }

  // pdftotext lays full-width blanks out as runs of spaces: both sides are
  // compared without any blank.
  static std::string Unspaced(const std::string& text) {
    // The full-width blank takes three bytes in UTF-8 and is skipped as a whole; other bytes are
    // copied singly, which leaves multi-byte characters intact. Line breaks stay, so an expected
    // text has to lie on one printed line.
    std::string result;
    const std::string wide = "\u3000";
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == ' ') {
        ++i;
      } else if (text.compare(i, wide.size(), wide) == 0) {
        i += wide.size();
      } else {
        result += text[i++];
      }
    }
    return result;
  }

  // Expected texts go through Unspaced as well, so they can be written as they look on the page:
  // "△   320,000" is searched as "△320,000". EXPECT rather than ASSERT lets one run report each
  // missing text.
  static void ExpectAll(const std::string& text, const std::vector<const char*>& expected) {
    for (const char* e : expected) EXPECT_NE(text.find(Unspaced(e)), std::string::npos) << e << "\n" << text;
  }

  // The old rows go first, so that the name given here is the only one in the table. It is pasted
  // into the SQL and must not contain a quote.
  static void SetCorporation(const char* name) {
    RunBreakdownSql("HM", "DELETE FROM HeadM");
    RunBreakdownSql("HM", std::string("INSERT INTO HeadM (法人名) VALUES ('") + name + "')");
  }

  // Stands in for real message boxes; the tests end by checking that none was asked for.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Follows the activity statement from the breakdown rows through the model to the printed text,
// first with the total column, then on continuation pages.
TEST_F(SurveyPrintTest, ActivityStatementPagesOfBookD) {
  testing::TBreakdownBook book(Folder());
  SetCorporation("学校法人　山田学園");
  RunBreakdownSql("WWW", "UPDATE Bumonbetu SET FlgI=1 WHERE code='40100'");
  RunBreakdownSql("WWW", "UPDATE Bumonbetu SET FlgI=12 WHERE code='50220'");
  std::vector<TSurveyPage> pages;
  // The callback collects the page where the screen would open a preview, so that the test can
  // prepare and export it itself.
  SurveyModel model(book.Program(), [&pages](const TSurveyPage& page, QWidget*) { pages.push_back(page); });
  model.FormShow();  // the first showing makes the 60 lines; the chart screen names them
  RunBreakdownSql("WWW", "UPDATE CBumonbetu SET 科目名='学生生徒等納付金' WHERE FlgI=1");
  RunBreakdownSql("WWW", "UPDATE CBumonbetu SET 科目名='人件費' WHERE FlgI=12");
  // The names survive this second showing: WriteSurveyLines appends lines only to an empty table
  // and otherwise writes just flags and amounts.
  model.FormShow();
  EXPECT_EQ(model.CorporationName().ToUtf8(), "山田学園");
  model.Button3Click();
  ASSERT_EQ(pages.size(), 1u);  // three department columns: one page

  const platform::TPreparedReport first = PrepareSurveyPage(book.Program(), pages[0]);
  EXPECT_EQ(first.PageCount(), 2);  // income and expenditure sides
  const std::string text = Export(first, "survey_activity.pdf");
  ExpectAll(text, {"消 費 収 支 計 算 書", "山田学園", "消費収入の部", "調査票区分　４", "消費支出の部", "調査票区分　５",
                   "同　上", "総　　　　計", "000", "高等学校", "中学校", "幼稚園", "学生生徒等納付金", "1,750,000",
                   "1,000,000", "人件費", "100,001", "60,001"});
  // "同　上" only on the expenditure side.
  const std::size_t income = text.find("消費収入の部");
  const std::size_t expenditure = text.find("消費支出の部");
  // Must hold before the two positions are subtracted, as the unsigned difference would wrap. A
  // missing income heading stops here too, since npos is less than no other position.
  ASSERT_LT(income, expenditure);
  EXPECT_EQ(text.substr(income, expenditure - income).find("同　上"), std::string::npos);

  // A continuation page: columns 4 to 7 with their titles; past column 20
  // only column 20 prints.
  RunBreakdownSql("WWW", "UPDATE CBumonbetu SET 部門４=4444, 部門７=7777, 部門２０=2020 WHERE FlgI=1");
  // Pages count from 0, and page p from 1 on starts at column 4p, so page 1 has columns 4 to 7.
  // The model is not shown again after the UPDATE, because a new build would overwrite the amounts
  // just set.
  TSurveyPage next = pages[0];
  next.Page = 1;
  next.ColumnTitles[4] = Cp932String::FromUtf8("第四部門");
  next.ColumnTitles[7] = Cp932String::FromUtf8("第七部門");
  const std::string second = Export(PrepareSurveyPage(book.Program(), next), "survey_activity_2.pdf");
  ExpectAll(second, {"第四部門", "第七部門", "4,444", "7,777", "消費収入の部"});
  EXPECT_EQ(second.find("1,750,000"), std::string::npos);  // no total column
  EXPECT_EQ(second.find("総　　　　計"), std::string::npos);
  // Page 5 starts at column 4 × 5 = 20, the last one there is; the places for 21 to 23 have no
  // column behind them.
  next.Page = 5;
  next.ColumnTitles[20] = Cp932String::FromUtf8("第二十部門");
  const std::string last = Export(PrepareSurveyPage(book.Program(), next), "survey_activity_6.pdf");
  ExpectAll(last, {"第二十部門", "2,020"});
  EXPECT_EQ(last.find("4,444"), std::string::npos);
  EXPECT_TRUE(boxes_.boxes().empty());
}

// Covers the two other kinds of page: fund receipts from `Bumonbetu2` and the balance sheet, which
// shares `Bumonbetu` with the activity statement.
TEST_F(SurveyPrintTest, FundReceiptsAndTheBalanceSheetOfBookD) {
  testing::TBreakdownBook book(Folder());
  SetCorporation("山田　学園");
  RunBreakdownSql("WWW", "INSERT INTO Bumonbetu2 (SNo, FlgI, 部門合計, 部門１, 部門２) VALUES (9101, 1, 1750000, 1000000, 500000)");
  const char* sheet[] = {"('99201', 30, 2500000)", "('99202', 57, -320000)", "('99203', 49, 100)",
                         "('99204', 50, 20)", "('99205', 55, 3)"};
  for (const char* row : sheet)
    RunBreakdownSql("WWW", std::string("INSERT INTO Bumonbetu (code, FlgI, 部門合計) VALUES ") + row);
  std::vector<TSurveyPage> pages;
  SurveyModel model(book.Program(), [&pages](const TSurveyPage& page, QWidget*) { pages.push_back(page); });
  model.FormShow();
  RunBreakdownSql("WWW", "UPDATE CBumonbetu2 SET 科目名='学生生徒等納付金収入' WHERE FlgI=1");
  // Without the "学校法人" prefix the first full-width blank is still removed, here the one inside the
  // name.
  EXPECT_EQ(model.CorporationName().ToUtf8(), "山田学園");
  model.Button2Click();
  model.Button7Click();
  // The pages arrive in the order of the clicks: receipts at 0, balance sheet at 1.
  ASSERT_EQ(pages.size(), 2u);

  const std::string receipts = Export(PrepareSurveyPage(book.Program(), pages[0]), "survey_receipts.pdf");
  ExpectAll(receipts, {"資 金 収 支 計 算 書 （ 収 入 の 部 ）", "調査票区分　２", "法　人　等　名", "山田学園",
                       "学生生徒等納付金収入", "1,750,000", "1,000,000", "500,000", "高等学校", "総　　　　計"});

  const std::string bs = Export(PrepareSurveyPage(book.Program(), pages[1]), "survey_bs.pdf");
  ExpectAll(bs, {"貸 借 対 照 表", "調査票区分　６", "現在　　単位：円", "（１）土　地", "2,500,000",
                 "（２）翌年度繰越消費支出超過額", "△   320,000", "123"});
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace app
