// The monthly totals on paper, read back from the PDF with pdftotext: each
// statement of Book A on an A4 landscape page with its title, period, the
// fiscal months as headings and the figures; the shading and the row
// spacing. With KURA_REPORT_OUTPUT_DIR set the PDFs are kept there as
// monthly_totals_<statement>.pdf.

#include "app/ledgers/monthly/monthly_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ledgers/monthly/monthly_totals_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

class MonthlyPrintTest : public platform::testing::TempFolderTest {
 protected:
  MonthlyPrintTest() : books_(Folder(), testing::TBookName::A) {
    platform::testing::TestQtApplication();
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // The screen built in `mode`, and its print request on `statement`.
  TMonthlyPrintRequest Screen(int mode, int statement) {
    TMonthlyPrintRequest request;
    MonthlyTotalsModel screen(books_.Program(), &request);
    screen.FormShow();
    if (mode != 0) screen.RadioGroup1Click(mode);
    screen.PageControl1Change(statement);
    screens_.Answer(kMonthlyPrintScreen, platform::mrCancel);
    screen.Button2Click();
    screen.FormClose();
    return request;
  }

  std::string PrintText(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, name + ".pdf");
    page_size_ = platform::testing::RunReportTool("pdfinfo '" + pdf + "' | grep 'Page size'");
    // pdftotext spreads full-width blanks; the placed texts keep them.
    std::string text = platform::testing::PdfLayoutText(pdf);
    for (const std::string& placed : platform::testing::PreparedPageTexts(pages, 0)) text += "\n" + placed;
    return text;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  std::string page_size_;
};

void ExpectMonthlyText(const std::string& text, const std::vector<std::string>& expected) {
  for (const std::string& piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

TEST_F(MonthlyPrintTest, EachStatementOnALandscapePage) {
  const struct {
    int mode, statement;
    std::vector<std::string> expected, absent;
  } cases[] = {
      {0,
       0,
       {"月 別 集 計(貸借対照表)当月増減", "6月30日", "科　目　名", "24年04月", "25年03月", "合　計", "現金", "35,000",
        "-5,000", "普通預金", "1,800,000", "-100,000"},
       {"日から", "未収入金"}},
      {1,
       0,
       {"月 別 集 計(貸借対照表)累　計", "500,000", "535,000", "530,000", "3,700,000"},
       {"【整理伝票"}},
      {0, 1, {"月別集計(消費収支計算書)当月増減", "日から", "日まで", "授業料", "3,000,000", "人件費", "1,200,000"}, {}},
      {1,
       2,
       {"月別集計(資金収支計算書)累　計", "授業料収入", "前年度繰越支払資金", "2,500,000", "翌年度繰越支払資金",
        "4,230,000"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const TMonthlyPrintRequest request = Screen(c.mode, c.statement);
    MonthlyPrintModel model(books_.Program(), request);
    model.FormShow();
    EXPECT_EQ(model.Options().Statement, c.statement);
    // Every row with an amount, the small items too.
    model.Options().Range = 0;
    const platform::TPreparedReport pages = PrepareMonthlyPrint(model);
    ASSERT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.Pages[0].Width, 297);
    EXPECT_EQ(pages.Pages[0].Height, 210);
    const std::string text =
        PrintText(pages, "monthly_totals_" + std::to_string(c.statement) + (c.mode == 1 ? "_cumulative" : ""));
    EXPECT_NE(page_size_.find("842 x 595"), std::string::npos) << page_size_;
    ExpectMonthlyText(text, c.expected);
    for (const std::string& piece : c.absent) EXPECT_EQ(text.find(piece), std::string::npos) << piece;
    // The heading row: the name, twelve months and the total, fourteen
    // framed cells.
    std::vector<std::string> headings = platform::testing::PreparedTextsNamed(pages, "MemoKamoku");
    for (int n = 1; n <= 12; ++n)
      for (const std::string& t : platform::testing::PreparedTextsNamed(pages, "MemoPH" + std::to_string(n)))
        headings.push_back(t);
    for (const std::string& t : platform::testing::PreparedTextsNamed(pages, "Memokei")) headings.push_back(t);
    ASSERT_EQ(headings.size(), 14u);
    EXPECT_EQ(headings[0], "科　目　名");
    EXPECT_EQ(headings[1], " 24年04月");
    EXPECT_EQ(headings[12], " 25年03月");
    EXPECT_EQ(headings[13], "合　計");
    EXPECT_EQ(books_.Program().Print().PrintOptions[PrintOption::StatementKind], c.statement);
  }
}

TEST_F(MonthlyPrintTest, ShadingRowSpacingTopMarginAndAdjustingMark) {
  books_.Program().SetVoucherModes(1, 0);
  const TMonthlyPrintRequest request = Screen(0, 0);
  MonthlyPrintModel model(books_.Program(), request);
  model.FormShow();
  model.Options().RowSpacing = "8";
  model.Options().TopMargin = "25";
  const platform::TPreparedReport pages = PrepareMonthlyPrint(model);
  EXPECT_EQ(books_.Program().Print().PrintRowHeight, 30);
  const std::vector<std::string> titles = platform::testing::PreparedTextsNamed(pages, "memoTitle");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "月 別 集 計(貸借対照表)当月増減 【整理伝票を除く】");
  // Large accounts (FlgA 3) shaded, the others white; the row as high as
  // the spacing.
  int shaded = 0, plain = 0;
  for (const platform::TPreparedItem& item : pages.Pages[0].Items) {
    const auto* shape = dynamic_cast<const platform::TReportShape*>(item.Object.get());
    if (shape == nullptr) continue;
    EXPECT_EQ(shape->Size.Height, 30);
    (shape->FillColor == 0xE0E0E0 ? shaded : plain) += 1;
  }
  EXPECT_EQ(shaded, 1);  // 流動資産
  EXPECT_GT(plain, 0);
  model.Options().Shading = 1;
  model.Options().RowSpacing = "5";
  const platform::TPreparedReport plain_pages = PrepareMonthlyPrint(model);
  for (const platform::TPreparedItem& item : plain_pages.Pages[0].Items)
    EXPECT_EQ(dynamic_cast<const platform::TReportShape*>(item.Object.get()), nullptr);
  // A row spacing that is not a number stops the print before anything.
  model.Options().RowSpacing = "x";
  EXPECT_THROW(PrepareMonthlyPrint(model), std::runtime_error);
}

}  // namespace
}  // namespace app
