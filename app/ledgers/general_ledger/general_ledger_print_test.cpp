// The general ledger on paper through the screen's print handler: Book A's
// ledgers read back from the PDF with pdftotext, a ledger of three pages
// numbered 1 to 3 of 3 with the next one starting again at 1, ledgers run
// on without page breaks, two-sided alignment and the month rows' shading.
// With KURA_REPORT_OUTPUT_DIR set the PDFs are kept there.

#include "app/ledgers/general_ledger/general_ledger_print.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ledgers/general_ledger/general_ledger_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/report_spool.h"
#include "platform/report/report_xlsx.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Book A with 70 more cash receipts of tuition: the cash ledger runs over
// three pages.
testing::TBook LongCashBook() {
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  for (int k = 0; k < 70; ++k) {
    testing::TBookLine line;
    line.SNo = 100 + k;
    line.date = k < 35 ? "2024-04-15" : "2024-06-10";
    line.Lcode = "10110";
    line.Rcode = "40100";
    line.Lkingaku = line.Rkingaku = 1000 + k;
    line.tekiyou1 = "授業料／追加" + std::to_string(k + 1);
    book.lines.push_back(line);
  }
  return book;
}

class GeneralLedgerPrintTest : public platform::testing::TempFolderTest {
 protected:
  explicit GeneralLedgerPrintTest(const testing::TBook& book = testing::MakeBook(testing::TBookName::A))
      : books_(Folder(), book) {
    platform::testing::TestQtApplication();
    PickerModel::ClearJumpBuffers();
    EXPECT_TRUE(books_.RunPeriod({}));
    model_.SetPrintRequest(&request_);
    model_.ShowLedgerReport = [this](const TLedgerPrintJob& job) {
      pages_ = PrepareGeneralLedgerPrint(books_.Program(), job);
    };
    screens_.OnShow("Tkamoku_SEL", [] {
      PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
      return platform::mrCancel;
    });
    model_.Button1Click();
  }

  void Print(std::function<void(TLedgerPrintRequest&)> fill, const std::string& name) {
    screens_.OnShow("Tmotocyou_P", [this, fill] {
      fill(request_);
      return platform::mrOk;
    });
    model_.Button7Click();
    platform::testing::KeepReportPdf(pages_, name + ".pdf");
  }

  // The absolute pages (from 1) where each ledger's heading first prints.
  std::vector<int> LedgerStartPages() const {
    std::vector<int> starts;
    for (int page = 0; page < pages_.PageCount(); ++page) {
      for (const platform::TPreparedItem& item : pages_.Pages[page].Items)
        if (item.Object->Name == "MemoTitle" && !item.Repeated) starts.push_back(page + 1);
    }
    return starts;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TLedgerPrintRequest request_;
  GeneralLedgerModel model_{books_.Program()};
  platform::TPreparedReport pages_;
};

TEST_F(GeneralLedgerPrintTest, AllAccountsOfBookAToPdf) {
  Print([](TLedgerPrintRequest& r) { r.Mode = 3; }, "general_ledger_all");
  const std::string pdf = File("general_ledger_all.pdf");
  platform::ExportReportPdf(pages_, pdf);
  const std::string text = platform::testing::RunReportTool("pdftotext -layout '" + pdf + "' -");
  for (const char* expected : {"総勘定元帳", "【流動資産//現金預金/現金】", "科目コード10110", "日から", "日まで",
                               "【現金】", "繰り越し", "500,000", "54,000", "535,000", "530,000", "文具", "消耗品費",
                               "科目コード50210", "1/ 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // One ledger a page, each numbered on its own: the five with lines and
  // 第１号基本金, which has none but a balance.
  EXPECT_EQ(pages_.PageCount(), 6);
  EXPECT_EQ(LedgerStartPages(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "SysMemo1"),
            (std::vector<std::string>{"1/ 1", "1/ 1", "1/ 1", "1/ 1", "1/ 1", "1/ 1"}));
}

TEST_F(GeneralLedgerPrintTest, RunOnWithoutBreaksAndWithoutPageNumbers) {
  Print([](TLedgerPrintRequest& r) {
    r.Mode = 3;
    r.NoBreak = true;
    r.PageNumbers = 1;
  }, "general_ledger_run_on");
  // The next ledger's heading follows the previous closing rule on the page.
  const std::vector<int> starts = LedgerStartPages();
  ASSERT_EQ(starts.size(), 6u);
  EXPECT_EQ(starts[0], starts[1]);
  EXPECT_LT(pages_.PageCount(), 6);
  EXPECT_TRUE(platform::testing::PreparedTextsNamed(pages_, "SysMemo1").empty());
}

TEST_F(GeneralLedgerPrintTest, OnlyMonthRowsAreShaded) {
  Print([](TLedgerPrintRequest& r) { r.Mode = 0; }, "general_ledger_cash");
  int grey = 0, white = 0;
  std::vector<std::string> month_texts;
  for (const platform::TPreparedItem& item : pages_.Pages.at(0).Items) {
    if (item.Object->Name != "Shape1") continue;
    const auto& shape = static_cast<const platform::TReportShape&>(*item.Object);
    (shape.FillColor == 0xE0E0E0 ? grey : white) += 1;
  }
  // The cash ledger: opening, four lines, two month rows (May, June) ... and
  // April's without lines, and the total.
  for (const std::string& text : platform::testing::PreparedTextsNamed(pages_, "Memotekiyou1"))
    if (text.find("月　計") != std::string::npos) month_texts.push_back(text);
  EXPECT_EQ(grey, static_cast<int>(month_texts.size()));
  EXPECT_GT(grey, 0);
  EXPECT_GT(white, 0);
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoTitle"),
            std::vector<std::string>{"総勘定元帳　【流動資産//現金預金/現金/】"});
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoDenpyou").at(1), "3-1");
}

TEST_F(GeneralLedgerPrintTest, SubAccountLedgersAreHeadedWithTheSubAccountName) {
  Print([](TLedgerPrintRequest& r) { r.Mode = 4; }, "general_ledger_sub_accounts");
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoTitle"),
            std::vector<std::string>{"総勘定元帳　【流動資産//現金預金/普通預金/Ａ銀行】"});
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemokamokuCD"), std::vector<std::string>{"科目コード10120"});
  // To Excel as well as to paper.
  const std::string xlsx = File("general_ledger.xlsx");
  platform::ExportReportXlsx(pages_, xlsx);
  const std::string strings = platform::testing::RunReportTool("unzip -p '" + xlsx + "' xl/sharedStrings.xml");
  EXPECT_NE(strings.find("授業料／4月分"), std::string::npos) << strings;
}

class LongLedgerPrintTest : public GeneralLedgerPrintTest {
 protected:
  LongLedgerPrintTest() : GeneralLedgerPrintTest(LongCashBook()) {}
};

TEST_F(LongLedgerPrintTest, ThreePageLedgerThenTheNextStartsAtOne) {
  Print([](TLedgerPrintRequest& r) { r.Mode = 3; }, "general_ledger_long");
  const std::vector<std::string> numbers = platform::testing::PreparedTextsNamed(pages_, "SysMemo1");
  ASSERT_GE(numbers.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 4),
            (std::vector<std::string>{"1/ 3", "2/ 3", "3/ 3", "1/ 1"}));
  // The heading stands on every page of the long ledger.
  const std::vector<std::string> titles = platform::testing::PreparedTextsNamed(pages_, "MemoTitle");
  EXPECT_EQ(titles.at(0), titles.at(1));
  EXPECT_EQ(titles.at(1), titles.at(2));
  EXPECT_NE(titles.at(2), titles.at(3));
}

TEST_F(LongLedgerPrintTest, TwoSidedPrintingStartsEveryLedgerOnAFrontPage) {
  Print([](TLedgerPrintRequest& r) {
    r.Mode = 3;
    r.Duplex = true;
  }, "general_ledger_duplex");
  const std::vector<int> starts = LedgerStartPages();
  ASSERT_EQ(starts.size(), 6u);
  for (int page : starts) EXPECT_EQ(page % 2, 1) << page;
  // Cash and tuition take three pages and a blank back each, the others a
  // page and its blank back; the last ledger needs no blank back.
  EXPECT_EQ(starts, (std::vector<int>{1, 5, 7, 9, 13, 15}));
  EXPECT_EQ(pages_.PageCount(), 15);
}

// The share of pixels of two pages whose grey differs by more than a quarter.
double DifferingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64) ++differing;
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

TEST_F(LongLedgerPrintTest, ThePreviewShowsTheFirstPageWhileTheRestAreMadeAndClosingItStopsThePrint) {
  Print([](TLedgerPrintRequest& r) { r.Mode = 3; }, "general_ledger_spooled");
  const platform::TPreparedReport prepared = pages_;
  ASSERT_GT(prepared.PageCount(), 3);
  model_.ShowLedgerReport = [this](const TLedgerPrintJob& job) { PreviewGeneralLedger(books_.Program(), job, nullptr); };
  screens_.OnShow("Tmotocyou_P", [this] {
    request_.Mode = 3;
    return platform::mrOk;
  });
  for (const bool close_at_first_page : {false, true}) {
    SCOPED_TRACE(close_at_first_page ? "closed at the first page" : "left open");
    int pages_when_first_shown = -1, pages_at_end = -1;
    bool filling_when_first_shown = false, visible_at_end = true;
    QImage first_page;
    screens_.OnShow("ReportPreview", [&] {
      std::unique_ptr<QDialog> dialog = platform::MakeReportPreviewDialog(nullptr);
      auto* preview = dynamic_cast<platform::TReportPreview*>(dialog->findChild<QWidget*>("ReportPreview"));
      EXPECT_NE(preview, nullptr);
      if (preview == nullptr) return platform::mrCancel;
      // Looks at the preview each time its event loop turns while the pages
      // are made.
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pages_when_first_shown >= 0 || preview->PageImage().isNull()) return;
        pages_when_first_shown = preview->PageCount();
        filling_when_first_shown = preview->Filling();
        first_page = preview->PageImage();
        if (close_at_first_page) dialog->close();
      });
      watch.start(0);
      dialog->show();
      for (int turn = 0; turn < 100 && (preview->Filling() || preview->PageImage().isNull()); ++turn)
        QCoreApplication::processEvents();
      watch.stop();
      pages_at_end = platform::SpoolInPreview()->PageCount();
      visible_at_end = dialog->isVisible();
      EXPECT_FALSE(preview->Filling());
      return platform::mrOk;
    });
    model_.Button7Click();
    EXPECT_TRUE(filling_when_first_shown);
    EXPECT_GE(pages_when_first_shown, 1);
    EXPECT_LT(pages_when_first_shown, prepared.PageCount());
    // The page on screen is the prepared first page (thin rules and shades
    // may fall on neighbouring pixels).
    EXPECT_LT(DifferingShare(first_page, platform::RenderReportPage(prepared, 0, 96)), 0.1);
    if (close_at_first_page) {
      EXPECT_FALSE(visible_at_end);
      EXPECT_LT(pages_at_end, prepared.PageCount());
    } else {
      EXPECT_EQ(pages_at_end, prepared.PageCount());
    }
  }
}

TEST_F(LongLedgerPrintTest, ThePreviewPrintsTheChosenPagesAsItMadeThem) {
  platform::testing::ScriptedProgressGauge gauge;
  Print([](TLedgerPrintRequest& r) { r.Mode = 3; }, "general_ledger_spooled");
  const platform::TPreparedReport prepared = pages_;
  ASSERT_GT(prepared.PageCount(), 3);
  const std::string expected_pdf = Folder() + "/expected.pdf", printed_pdf = Folder() + "/printed.pdf";
  platform::ExportReportPdf(prepared, expected_pdf);
  model_.ShowLedgerReport = [this](const TLedgerPrintJob& job) { PreviewGeneralLedger(books_.Program(), job, nullptr); };
  screens_.OnShow("Tmotocyou_P", [this] {
    request_.Mode = 3;
    return platform::mrOk;
  });
  screens_.OnShow("ReportPreview", [&] {
    std::unique_ptr<QDialog> dialog = platform::MakeReportPreviewDialog(nullptr);
    auto* preview = dynamic_cast<platform::TReportPreview*>(dialog->findChild<QWidget*>("ReportPreview"));
    EXPECT_NE(preview, nullptr);
    if (preview == nullptr) return platform::mrCancel;
    dialog->show();
    for (int turn = 0; turn < 100 && (preview->Filling() || preview->PageImage().isNull()); ++turn)
      QCoreApplication::processEvents();
    if (const char* folder = std::getenv("KURA_REPORT_OUTPUT_DIR"))
      dialog->grab().save(QString::fromUtf8(folder) + "/general_ledger_preview.png");
    // What the print dialog hands over for pages 2 to 3.
    EXPECT_TRUE(preview->SpoolPrint);
    if (!preview->SpoolPrint) return platform::mrCancel;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed_pdf));
    preview->SpoolPrint(printer, 1, 2);
    EXPECT_EQ(gauge.maximum(), 2);
    EXPECT_EQ(gauge.position(), 2);
    EXPECT_FALSE(gauge.visible());
    // Cancelled after the first page, a print to a file leaves no file.
    gauge.CancelAfter(gauge.steps_made() + 1);
    QPrinter cancelled(QPrinter::HighResolution);
    cancelled.setOutputFormat(QPrinter::PdfFormat);
    cancelled.setOutputFileName(QString::fromStdString(Folder() + "/cancelled.pdf"));
    preview->SpoolPrint(cancelled, 0, 3);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/cancelled.pdf"));
    return platform::mrOk;
  });
  model_.Button7Click();
  using platform::testing::RunReportTool;
  EXPECT_THAT(RunReportTool("pdfinfo '" + printed_pdf + "'"), ::testing::ContainsRegex("Pages: +2"));
  // The pages as they were made for the preview, bold dates and all.
  EXPECT_EQ(RunReportTool("pdftotext -layout '" + printed_pdf + "' -"),
            RunReportTool("pdftotext -layout -f 2 -l 3 '" + expected_pdf + "' -"));
  EXPECT_THAT(RunReportTool("pdffonts '" + printed_pdf + "'"), ::testing::HasSubstr("IPAGothic"));
}

}  // namespace
}  // namespace app
