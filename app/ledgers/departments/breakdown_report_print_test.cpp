// The breakdown report on paper over Book D: the department columns of each
// run as created cells, the total in the last slot of the last run, the
// same columns on a reprint, the grid widths by paper, the rows a
// statement leaves out, and the PDF text. With KURA_REPORT_OUTPUT_DIR set
// the PDFs are kept there as dept_breakdown_<name>.pdf.

#include "app/ledgers/departments/breakdown_report_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/controls/report_grid_print.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// pdftotext gives full-width blanks as runs of blanks: both sides of a
// comparison keep no blanks at all.
std::string Squeezed(const std::string& text) {
  std::string out;
  // A full-width blank takes three bytes in UTF-8, so it is matched and skipped as a whole; other
  // characters are copied byte by byte and stay intact. Near the end of the text compare sees
  // fewer than three bytes and simply finds no match. Line breaks are kept.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "\u3000") == 0) {
      i += 3;
    } else if (text[i] == ' ') {
      ++i;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Holds a book and the model of the latest plan, so that a test can open another book or plan
// again within the same case.
class BreakdownReportPrintTest : public platform::testing::TempFolderTest {
 protected:
  BreakdownReportPrintTest() {
    // The Qt application has to exist before any report is laid out or written as PDF.
    platform::testing::TestQtApplication();
    OpenBook(Folder(), "");
    request_.ColumnCountText = Cp932String("4");
    // The second title carries blanks on purpose: the captions are expected as 中学校 without them.
    // The list is then filled up to 20 with blank titles, which must not count as columns.
    for (const char* name : {"高等学校", "中　学 校", "幼稚園"}) request_.Titles.push_back(Cp932String::FromUtf8(name));
    while (request_.Titles.size() < 20) request_.Titles.push_back(Cp932String(" "));
  }

  // Book D in `root` with `bumon` run on its departments first.
  void OpenBook(const std::string& root, const std::string& bumon) {
    // The model goes before the book because it was built on the book's program and must not
    // outlive it.
    model_.reset();
    book_.reset();
    std::filesystem::create_directories(root);
    book_ = std::make_unique<testing::TBreakdownBook>(root, bumon);
    platform::TDateTime start = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    book_->Program().ReloadFiscalSettings(0, 1, start);
  }

  // Sets the options after FormShow, which would otherwise overwrite them with the stored ones.
  // The model stays in the fixture because the reports hold a reference to its skip count; calling
  // Plan again replaces it, so a report of the earlier plan must be gone by then.
  TBreakdownPrintPlan Plan(int statement, const char* columns, int orientation = 1, int paper = 0) {
    request_.Statement = statement;
    model_ = std::make_unique<BreakdownPrintModel>(book_->Program(), request_);
    model_->FormShow();
    model_->Options().Columns = Cp932String(columns);
    model_->Options().Orientation = orientation;
    model_->Options().PaperSize = paper;
    TBreakdownPrintPlan plan;
    EXPECT_TRUE(model_->Button2Click(plan));
    return plan;
  }

  // Writes the pages to a file and reads the text back, so the checks see what reaches the paper
  // and not the report's objects. The name has to differ between reports of one test.
  std::string PdfText(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, "dept_breakdown_" + name + ".pdf");
    return Squeezed(platform::testing::PdfLayoutText(pdf));
  }

  // Takes the captions from the slots of the last preparation, so Prepare must have run first.
  static std::vector<std::string> Captions(const BreakdownReport& report) {
    std::vector<std::string> captions;
    for (const TBreakdownSlot& slot : report.Slots()) captions.push_back(slot.Caption.ToUtf8());
    return captions;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  std::unique_ptr<testing::TBreakdownBook> book_;
  TBreakdownPrintRequest request_;
  std::unique_ptr<BreakdownPrintModel> model_;
};

TEST_F(BreakdownReportPrintTest, BookDAtTwoAPagePrintsTwoRunsWithTheTotalLast) {
  const TBreakdownPrintPlan plan = Plan(1, "2");
  ASSERT_EQ(plan.Runs, 2);
  // The amounts add up across the runs: 1,000,000 + 500,000 + 250,000 = 1,750,000 and 60,001 +
  // 40,000 = 100,001. The totals may therefore appear only in the second run, and the absent
  // pieces catch a column printed in the wrong one.
  const struct {
    std::vector<std::string> captions;
    std::vector<const char*> printed, absent;
  } runs[] = {
      {{"高等学校", "中学校"}, {"高等学校", "中学校", "1,000,000", "500,000", "60,001", "40,000"}, {"総　額", "1,750,000"}},
      {{"幼稚園", "総　額"}, {"幼稚園", "総　額", "250,000", "1,750,000", "100,001"}, {"高等学校", "60,001"}},
  };
  for (int run = 0; run < plan.Runs; ++run) {
    SCOPED_TRACE(run);
    // Both runs share the model's skip count, as they do in the real preview loop.
    BreakdownReport report(plan, run, model_->DeptColumnSkip());
    const platform::TPreparedReport pages = report.Prepare();
    EXPECT_EQ(Captions(report), runs[run].captions);
    const std::string text = PdfText(pages, "book_d_run" + std::to_string(run + 1));
    for (const char* piece : runs[run].printed) EXPECT_NE(text.find(Squeezed(piece)), std::string::npos) << piece << "\n" << text;
    for (const char* piece : runs[run].absent) EXPECT_EQ(text.find(Squeezed(piece)), std::string::npos) << piece << "\n" << text;
    // These pieces belong to each run, including page number 1, since every run is a report of its
    // own and counts its pages from the start.
    for (const char* common : {"消　費　収　支　内　訳　表", "2024年 4月 1日から", "2025年 3月31日まで", "消費収入の部",
                               "消費支出の部", "（単位　　円）", "授業料", "- 1 -"})
      EXPECT_NE(text.find(Squeezed(common)), std::string::npos) << common;
    // Each created amount cell stands in its own column of the grid.
    auto& grid = dynamic_cast<TQRGridEx&>(report.Report().ObjectByName("QRGridEx2"));
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_TRUE(grid.AutoColWidth());
  }
}

TEST_F(BreakdownReportPrintTest, AReprintPlacesTheSameColumnsAfterAHiddenOne) {
  // Opens a second book in its own subfolder, with the first department marked as hidden before
  // the model reads it.
  OpenBook(Folder() + "hidden/", "UPDATE BUMON SET F3=1 WHERE code=1");
  const TBreakdownPrintPlan plan = Plan(1, "1");
  ASSERT_EQ(plan.Runs, 3);  // two visible columns at one a page
  // Two visible departments and the total at one a page give three runs, and the hidden one leaves
  // no empty run in its place.
  const std::vector<std::vector<std::string>> expected = {{"中学校"}, {"幼稚園"}, {"総　額"}};
  for (int run = 0; run < plan.Runs; ++run) {
    BreakdownReport report(plan, run, model_->DeptColumnSkip());
    report.Prepare();
    EXPECT_EQ(Captions(report), expected[run]) << run;
    // Taken after the first preparation: the second must leave the same value, or the next run
    // would start at another column.
    const int skip = model_->DeptColumnSkip();
    report.Prepare();
    EXPECT_EQ(Captions(report), expected[run]) << run << " again";
    EXPECT_EQ(model_->DeptColumnSkip(), skip);
  }
}

TEST_F(BreakdownReportPrintTest, GridWidthsFollowThePaper) {
  const struct {
    int paper, orientation, width;
  } cases[] = {{0, 0, 471}, {0, 1, 800}, {1, 0, 800}, {1, 1, 1264}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // The model is replaced in each round, which works because the report that refers to it ends
    // with the round.
    const TBreakdownPrintPlan plan = Plan(0, "6", c.orientation, c.paper);
    BreakdownReport report(plan, 0, model_->DeptColumnSkip());
    const platform::TPreparedReport pages = report.Prepare();
    EXPECT_EQ(BreakdownReport::GridWidth(c.paper, c.orientation), c.width);
    for (const char* name : {"QRGridEx1", "QRGridEx2"})
      EXPECT_EQ(report.Report().ObjectByName(name).Size.Width, c.width) << name;
    ASSERT_GT(pages.PageCount(), 0);
    // Expected page widths in millimetres: A4 is 210 by 297 and A3 297 by 420, with the longer
    // side across in landscape. The tolerance of 0.5 allows for rounding.
    EXPECT_NEAR(pages.Pages[0].Width, c.orientation == 1 ? (c.paper == 1 ? 420 : 297) : (c.paper == 1 ? 297 : 210), 0.5);
    if (c.paper == 1 && c.orientation == 1) {
      const std::string text = PdfText(pages, "a3_landscape");
      for (const char* piece : {"貸 借 対 照 表 の 内 訳 表", "資産の部", "高等学校", "総　額"})
        EXPECT_NE(text.find(Squeezed(piece)), std::string::npos) << piece << "\n" << text;
    }
  }
}

TEST_F(BreakdownReportPrintTest, PersonnelStatementEndsWithItsTotalLineAndLeavesOutTheSystemLines) {
  // Six columns a page hold the three departments and the total, so run 0 is the whole report.
  const TBreakdownPrintPlan plan = Plan(7, "6", 0, 0);
  BreakdownReport report(plan, 0, model_->DeptColumnSkip());
  const std::string text = PdfText(report.Prepare(), "personnel");
  const std::size_t teachers = text.find("教員人件費");
  // The total's name starts with full-width blanks, so it is searched by its last character in the
  // squeezed text. Its place after the teachers' line shows that the heading was moved to the end.
  const std::size_t total = text.find("計");
  ASSERT_NE(teachers, std::string::npos) << text;
  ASSERT_NE(total, std::string::npos) << text;
  EXPECT_LT(teachers, total);
  EXPECT_NE(text.find("600"), std::string::npos);
  // Each absent name stands for a different rule: a row left out by its flag, a row without
  // amounts, and a caption this statement does not print.
  EXPECT_EQ(text.find("退職金"), std::string::npos);  // FlgH 510
  EXPECT_EQ(text.find("役員報酬"), std::string::npos);  // all zero
  EXPECT_EQ(text.find("支出の部"), std::string::npos);  // no side caption
}

}  // namespace
}  // namespace app
