// Long reports page by page: the pages a sink receives as they are finished
// print what the whole prepared report prints (page numbers of the group and
// of the run counted before the first page is handed out), a sink that stops
// the run stops it, and pages kept in the disk spool draw as they drew from
// memory, in any order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_spool.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

// Two accounts of 70 rows, two pages each, numbered within the account and through the run.
constexpr const char* kNumberedLayout = R"json({
  "name": "numbered",
  "pages": [{"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
    {"type": "groupHeader", "name": "GroupHeader1", "condition": "ledger.code", "height": 22,
     "startNewPage": true, "repeatOnNewPage": true, "resetPageNumbers": true, "objects": [
      {"type": "expr", "name": "AccountText", "expr": "ledger.code", "continuedSuffix": "（続き）",
       "left": 0, "top": 0, "width": 300, "height": 20}]},
    {"type": "masterData", "name": "masterData1", "dataset": "ledger", "height": 20, "objects": [
      {"type": "field", "name": "NoText", "dataset": "ledger", "field": "sno",
       "left": 0, "top": 0, "width": 100, "height": 20},
      {"type": "field", "name": "DescriptionText", "dataset": "ledger", "field": "tekiyou",
       "left": 100, "top": 0, "width": 500, "height": 20}]},
    {"type": "pageFooter", "name": "PageFooter1", "height": 22, "objects": [
      {"type": "text", "name": "PageText", "text": "[PAGE] / [TOTALPAGES] 通し [PAGE#] / [TOTALPAGES#]",
       "left": 0, "top": 0, "width": 400, "height": 20}]}
  ]}]
})json";

class ReportPageStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = LoadReportLayoutText(kNumberedLayout, "numbered.json", ".");
    data_ = testing::MakeLedgerDataSet(140, 70);
    report_->SetDataSet("ledger", data_.get());
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> data_;
};

TEST_F(ReportPageStreamTest, StreamedPagesPrintWhatThePreparedReportPrints) {
  const TPreparedReport whole = report_->Prepare();
  TPreparedReport streamed;
  const int pages = report_->Prepare([&streamed](TPreparedPage&& page) { streamed.Pages.push_back(std::move(page)); });
  ASSERT_EQ(pages, whole.PageCount());
  ASSERT_EQ(pages, 4);
  for (int i = 0; i < pages; ++i) EXPECT_EQ(testing::PreparedPageTexts(streamed, i), testing::PreparedPageTexts(whole, i)) << i;
  // The totals were counted before the first page went out.
  EXPECT_THAT(testing::PreparedTextsNamed(streamed, "PageText"),
              ::testing::ElementsAre("1 / 2 通し 1 / 4", "2 / 2 通し 2 / 4", "1 / 2 通し 3 / 4", "2 / 2 通し 4 / 4"));
}

TEST_F(ReportPageStreamTest, ASinkThatThrowsEndsTheRunAndTheReportRunsAgain) {
  int received = 0;
  auto stop_at_second = [&received](TPreparedPage&&) {
    if (++received == 2) throw std::runtime_error("cancelled");
  };
  EXPECT_THROW(report_->Prepare(stop_at_second), std::runtime_error);
  EXPECT_EQ(received, 2);
  // The dataset is left usable: the next run prints every page.
  EXPECT_EQ(report_->Prepare().PageCount(), 4);
}

// The share of pixels whose grey differs by more than a quarter.
double DifferingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64) ++differing;
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

// The box of the dark pixels: left, top, right, bottom.
std::array<int, 4> InkBox(const QImage& image) {
  std::array<int, 4> box{image.width(), image.height(), -1, -1};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

TEST(ReportSpoolTest, SpooledPagesDrawAsTheyDrewFromMemoryInAnyOrder) {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  auto data = testing::MakeLedgerDataSet(120, 30);
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  report->DateFormatter = testing::FakeEraDate;
  const TPreparedReport whole = report->Prepare();
  TReportSpool spool("sample_ledger");
  report->Prepare([&spool](TPreparedPage&& page) { spool.AddPage(page); });
  ASSERT_EQ(spool.PageCount(), whole.PageCount());
  EXPECT_DOUBLE_EQ(spool.PageWidth(0), whole.Pages[0].Width);
  EXPECT_DOUBLE_EQ(spool.PageHeight(0), whole.Pages[0].Height);
  struct Case {
    int page;
    double dpi;
    // Drawn on a device of that resolution, as a printer is, rather than
    // through the preview's image.
    bool on_device = false;
  };
  for (const Case& c : {Case{2, 96}, Case{0, 96}, Case{1, 150}, Case{0, 72}, Case{1, 150, true}, Case{0, 72, true}}) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " at " + std::to_string(c.dpi) + (c.on_device ? " on device" : ""));
    const QImage direct = RenderReportPage(whole, c.page, c.dpi);
    QImage spooled = RenderSpoolPage(spool, c.page, c.dpi);
    if (c.on_device) {
      spooled = QImage(direct.size(), QImage::Format_ARGB32_Premultiplied);
      spooled.setDotsPerMeterX(direct.dotsPerMeterX());
      spooled.setDotsPerMeterY(direct.dotsPerMeterY());
      spooled.fill(Qt::white);
      QPainter painter(&spooled);
      TReportPrinter printer(painter, c.dpi, c.dpi);
      spool.DrawPage(c.page, printer);
    }
    ASSERT_EQ(spooled.size(), direct.size());
    // The same ink in the same place; thin rules fall on other pixels as
    // the recorded positions round differently.
    const std::array<int, 4> direct_box = InkBox(direct), spooled_box = InkBox(spooled);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(spooled_box[k], direct_box[k], direct.width() / 100) << k;
    EXPECT_LT(DifferingShare(direct, spooled), 0.1);
  }
}

// A printable of the program's own kind: a spool cannot keep it as a page,
// only as a recording of its drawing.
class TOwnMark : public TReportPrintable {
 public:
  TOwnMark() { Size = {10, 10, 200, 100}; }
  void Print(TReportPrinter& printer, double ox, double oy) const override {
    printer.Canvas().fillRect(QRectF(printer.XPos(ox + Size.Left), printer.YPos(oy + Size.Top),
                                     printer.XSize(Size.Width), printer.YSize(Size.Height)),
                              Qt::black);
  }
};

// Pages of texts, lines and shapes are kept as the pages themselves: each
// item comes back in its place, size, font (bold kept), text and wrapped
// lines, draws pixel for pixel as the page made, and the pages print to a
// PDF as the report's own print writes them. A page with any other
// printable is kept as a recording, which still draws.
TEST(ReportSpoolTest, PagesOfTextsLinesAndShapesAreKeptAsTheyWereMade) {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  // One description long enough to wrap onto several lines.
  auto data = testing::MakeLedgerDataSet(
      120, 30, {{5, "教材費の支払（前期分、第一学年から第三学年までの全クラス）および実習用の消耗品と備品の購入代金の精算"}});
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  report->DateFormatter = testing::FakeEraDate;
  const TPreparedReport whole = report->Prepare();
  TReportSpool spool("sample_ledger");
  report->Prepare([&spool](TPreparedPage&& page) { spool.AddPage(page); });
  ASSERT_EQ(spool.PageCount(), whole.PageCount());
  bool bold = false, wrapped = false, line = false;
  for (int i = 0; i < whole.PageCount(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    ASSERT_TRUE(spool.PageKept(i));
    const std::optional<TPreparedPage> kept = spool.KeptPage(i);
    ASSERT_TRUE(kept);
    const TPreparedPage& made = whole.Pages[static_cast<std::size_t>(i)];
    EXPECT_EQ(kept->Width, made.Width);
    EXPECT_EQ(kept->Height, made.Height);
    ASSERT_EQ(kept->Items.size(), made.Items.size());
    for (std::size_t k = 0; k < made.Items.size(); ++k) {
      const TReportPrintable& was = *made.Items[k].Object;
      const TReportPrintable& is = *kept->Items[k].Object;
      ASSERT_EQ(typeid(is), typeid(was)) << k;
      EXPECT_EQ(kept->Items[k].OffsetX, made.Items[k].OffsetX) << k;
      EXPECT_EQ(kept->Items[k].OffsetY, made.Items[k].OffsetY) << k;
      EXPECT_EQ(is.Size.Height, was.Size.Height) << k;
      line = line || typeid(is) == typeid(TReportLine);
      const auto* was_text = dynamic_cast<const TReportText*>(&was);
      if (was_text == nullptr) continue;
      const auto& is_text = dynamic_cast<const TReportText&>(is);
      EXPECT_EQ(is_text.PrintedText(), was_text->PrintedText()) << k;
      EXPECT_TRUE(is_text.Font == was_text->Font) << k;
      EXPECT_EQ(is_text.PrintedLines(), was_text->PrintedLines()) << k;
      bold = bold || is_text.Font.Bold;
      wrapped = wrapped || is_text.PrintedLines().size() > 1;
    }
    EXPECT_TRUE(RenderReportPage(*kept, 96) == RenderReportPage(made, 96));
  }
  // The layout has bold texts, wrapped texts and lines.
  EXPECT_TRUE(bold);
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(line);

  const QString straight_pdf = QDir::tempPath() + "/kura_spool_kept_straight.pdf";
  const QString spooled_pdf = QDir::tempPath() + "/kura_spool_kept_spooled.pdf";
  QPrinter straight(QPrinter::HighResolution);
  straight.setOutputFormat(QPrinter::PdfFormat);
  straight.setOutputFileName(straight_pdf);
  PrintReport(whole, straight);
  QPrinter spooled(QPrinter::HighResolution);
  spooled.setOutputFormat(QPrinter::PdfFormat);
  spooled.setOutputFileName(spooled_pdf);
  int printed = 0;
  PrintSpool(spool, spooled, 0, spool.PageCount() - 1, [&printed] { ++printed; });
  EXPECT_EQ(printed, spool.PageCount());
  EXPECT_EQ(testing::PdfLayoutText(spooled_pdf.toStdString()), testing::PdfLayoutText(straight_pdf.toStdString()));
  EXPECT_EQ(QFileInfo(spooled_pdf).size(), QFileInfo(straight_pdf).size());
  QFile::remove(straight_pdf);
  QFile::remove(spooled_pdf);

  TPreparedPage own;
  own.Items.push_back({std::make_shared<TOwnMark>(), 0, 0});
  spool.AddPage(own);
  const int last = spool.PageCount() - 1;
  EXPECT_FALSE(spool.PageKept(last));
  EXPECT_FALSE(spool.KeptPage(last));
  EXPECT_EQ(InkBox(RenderSpoolPage(spool, last, 96)), InkBox(RenderReportPage(own, 96)));
}

// A job in the printer queue is named after the report's title: the
// largest text of its first page, blanks taken out, whether the pages print
// from memory or from the spool.
TEST(ReportJobNameTest, TheJobIsNamedAfterTheTitleOfTheFirstPage) {
  constexpr const char* kTitled = R"json({
    "name": "statement_pl",
    "pages": [{"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
      {"type": "pageHeader", "name": "PageHeader1", "height": 60, "objects": [
        {"type": "text", "name": "Corporation", "text": "見本学園", "font": {"size": 10},
         "left": 0, "top": 0, "width": 200, "height": 20},
        {"type": "text", "name": "MemoTitle", "text": "消 費 収 支 計 算 書　（本部）", "font": {"size": 16},
         "left": 200, "top": 20, "width": 300, "height": 30}]},
      {"type": "masterData", "name": "masterData1", "dataset": "ledger", "height": 20, "objects": [
        {"type": "field", "name": "DescriptionText", "dataset": "ledger", "field": "tekiyou", "font": {"size": 16},
         "left": 0, "top": 0, "width": 500, "height": 20}]}
    ]}]
  })json";
  auto report = LoadReportLayoutText(kTitled, "statement_pl.json", ".");
  auto data = testing::MakeLedgerDataSet(3, 3);
  report->SetDataSet("ledger", data.get());
  const TPreparedReport prepared = report->Prepare();
  EXPECT_EQ(ReportPageTitle(prepared.Pages.front()), "消費収支計算書（本部）") << "the topmost of the largest texts";
  EXPECT_EQ(PrintJobName(prepared), "消費収支計算書（本部）");
  EXPECT_EQ(PrintJobName(TPreparedReport{}), "帳票");
  // The general ledger's title names the account's levels with "/": the
  // print dialog offers the job's name as a file name, which must be one.
  EXPECT_EQ(PrintJobName("総勘定元帳【流動資産//現金預金/現金/】"), "総勘定元帳【流動資産／／現金預金／現金／】");

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QDir::tempPath() + "/kura_job_name_test.pdf");
  PrintReport(prepared, printer);
  EXPECT_EQ(printer.docName().toStdString(), "消費収支計算書（本部）");

  TReportSpool spool("statement_pl");
  EXPECT_EQ(spool.Title(), "");
  report->Prepare([&spool](TPreparedPage&& page) { spool.AddPage(page); });
  EXPECT_EQ(spool.Title(), "消費収支計算書（本部）");
  QPrinter spooled(QPrinter::HighResolution);
  spooled.setOutputFormat(QPrinter::PdfFormat);
  spooled.setOutputFileName(QDir::tempPath() + "/kura_job_name_spool_test.pdf");
  PrintSpool(spool, spooled, 0, spool.PageCount() - 1);
  EXPECT_EQ(spooled.docName().toStdString(), "消費収支計算書（本部）");
  QFile::remove(printer.outputFileName());
  QFile::remove(spooled.outputFileName());
}

}  // namespace
}  // namespace platform
