// Drawing through the one back end: objects land at the device pixels the
// printer's conversion gives, pictures fill their box, vertical labels run
// down their column glyph by glyph, a line wider than its box shows from its
// start; printing goes to any QPrinter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPrinter>

#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

// A printable of the kind the program's ruled grids are: it draws through the
// printer's conversion at the band offsets it is given.
class RenderProbePrintable : public TReportPrintable {
 public:
  void Print(TReportPrinter& printer, double ox, double oy) const override {
    printed_at.push_back({ox, oy});
    if (!Enabled) return;
    printer.Canvas().fillRect(QRect(QPoint(printer.XPos(ox + Size.Left), printer.YPos(oy + Size.Top)),
                                    QPoint(printer.XPos(ox + Size.Left + Size.Width) - 1,
                                           printer.YPos(oy + Size.Top + Size.Height) - 1)),
                              Qt::blue);
  }
  mutable std::vector<std::pair<double, double>> printed_at;
};

struct RenderInkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The box of the dark pixels inside `area`.
RenderInkBox RenderInkIn(const QImage& image, const QRect& area) {
  RenderInkBox box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
  }
  return box;
}

class ReportRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TReportPage& page = report_.AddPage("page1");
    page.PaperWidth = 100;
    page.PaperHeight = 80;
    page.LeftMargin = page.TopMargin = page.RightMargin = page.BottomMargin = 0;
    TReportBand& title = page.AddBand(TReportBandKind::Title, "title", 100);
    TReportBand& second = page.AddBand(TReportBandKind::Summary, "summary", 60);

    auto picture = std::make_shared<TReportPicture>();
    picture->Name = "logo";
    picture->Picture = QImage(4, 4, QImage::Format_RGB32);
    picture->Picture.fill(QColor(255, 0, 0));
    picture->Size = {20, 10, 40, 40};
    title.AddObject(picture);

    auto label = std::make_shared<TReportText>();
    label->Name = "label";
    label->Text = Cp932String::FromUtf8("学校法人");
    label->Vertical = true;
    label->HAlign = THAlignment::Center;
    label->Font.Name = "IPAMincho";
    label->Font.Size = 12;  // 16 pixels at 96 dpi
    label->Padding = {0, 0, 0, 0};
    label->Size = {100, 10, 40, 88};
    title.AddObject(label);

    probe_ = std::make_shared<RenderProbePrintable>();
    probe_->Name = "probe";
    probe_->Size = {10, 5, 30, 20};
    second.AddObject(probe_);
  }
  TReport report_;
  std::shared_ptr<RenderProbePrintable> probe_;
};

TEST_F(ReportRenderTest, PictureAndVerticalLabelAtKnownPixels) {
  TPreparedReport prepared = report_.Prepare();
  ASSERT_EQ(prepared.PageCount(), 1);
  QImage image = RenderReportPage(prepared, 0, 96);  // one pixel per report unit
  ASSERT_EQ(image.width(), 378);

  // The picture fills (20, 10)-(60, 50).
  EXPECT_EQ(image.pixelColor(40, 30), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(21, 11), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(58, 48), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(18, 30), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(62, 30), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(40, 8), QColor(Qt::white));

  // Four glyphs of about 16 pixels stand one under the other in the column
  // centred at x = 120, from the top of the box.
  RenderInkBox ink = RenderInkIn(image, QRect(95, 0, 60, 100));
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 110);
  EXPECT_LE(ink.right, 130);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.top, 16);
  EXPECT_GE(ink.bottom, 10 + 3 * 16);
  EXPECT_LE(ink.bottom, 10 + 4 * 17);
  // Each glyph sits in its own 16-pixel cell: the rows between the cells of
  // glyph 1 and 2 hold ink only where the glyphs reach.
  for (int glyph = 0; glyph < 4; ++glyph) {
    RenderInkBox cell = RenderInkIn(image, QRect(100, 10 + glyph * 16 + 2, 40, 12));
    EXPECT_FALSE(cell.Empty()) << "glyph " << glyph;
  }
}

// A line wider than its box, set to the right or centred, shows from its
// start exactly as the same line set to the left does; a line that fits
// keeps its alignment.
TEST(ReportTextRenderTest, ALineWiderThanItsBoxShowsFromItsStart) {
  const char* const wide = "教育研究経費／支払報酬・手数料";
  for (const THAlignment align : {THAlignment::Right, THAlignment::Center}) {
    SCOPED_TRACE(align == THAlignment::Right ? "right" : "centre");
    TReport report;
    TReportPage& page = report.AddPage("page1");
    page.PaperWidth = 100;
    page.PaperHeight = 80;
    page.LeftMargin = page.TopMargin = page.RightMargin = page.BottomMargin = 0;
    TReportBand& title = page.AddBand(TReportBandKind::Title, "title", 120);
    auto add = [&title](const char* name, const char* text, THAlignment alignment, double top) {
      auto label = std::make_shared<TReportText>();
      label->Name = name;
      label->Text = Cp932String::FromUtf8(text);
      label->HAlign = alignment;
      label->Font.Name = "IPAGothic";
      label->Font.Size = 12;  // 16 pixels a character: 240 for the wide line
      label->Padding = {0, 0, 0, 0};
      label->Size = {10, top, 100, 20};
      title.AddObject(label);
    };
    add("aligned", wide, align, 10);
    add("left", wide, THAlignment::Left, 40);
    add("fits", "会費", align, 70);
    const QImage image = RenderReportPage(report.Prepare(), 0, 96);

    int differing = 0, inked = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 120; ++x) {
        const bool aligned = qGray(image.pixel(x, 10 + y)) < 128, left = qGray(image.pixel(x, 40 + y)) < 128;
        differing += aligned != left;
        inked += left;
      }
    }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(differing, 0);
    const RenderInkBox fits = RenderInkIn(image, QRect(0, 70, 130, 20));
    ASSERT_FALSE(fits.Empty());
    if (align == THAlignment::Right) {
      EXPECT_GE(fits.right, 105);
    } else {
      EXPECT_GE(fits.left, 35);
    }
  }
}

TEST_F(ReportRenderTest, PrintablesGetTheBandOffsetsAndThePrintersConversion) {
  TPreparedReport prepared = report_.Prepare();
  QImage image = RenderReportPage(prepared, 0, 192);  // two pixels per report unit
  ASSERT_EQ(probe_->printed_at.size(), 1u);
  // The summary follows the 100-unit title band.
  EXPECT_EQ(probe_->printed_at[0], (std::pair<double, double>(0, 100)));
  // (10, 105)-(40, 125) units is (20, 210)-(80, 250) pixels.
  EXPECT_EQ(image.pixelColor(20, 210), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(79, 249), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(19, 230), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(80, 230), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(50, 250), QColor(Qt::white));

  probe_->Enabled = false;
  QImage disabled = RenderReportPage(report_.Prepare(), 0, 192);
  EXPECT_EQ(disabled.pixelColor(50, 230), QColor(Qt::white));
}

TEST(ReportPrinterTest, ConvertsReportUnitsToDevicePixels) {
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  TReportPrinter printer(painter, 600, 300, 5, 7);
  EXPECT_EQ(printer.XPos(96), 5 + 600);
  EXPECT_EQ(printer.YPos(96), 7 + 300);
  EXPECT_EQ(printer.XPos(0.1), 5 + 1);  // 0.625 rounds to 1
  EXPECT_NEAR(MmToReportUnits(5), 18.8976, 1e-4);  // 3.7795 per millimetre
}

// The sample ledger's three pages, and a printer that writes the PDF `file`.
struct TSampleLedgerPrint {
  explicit TSampleLedgerPrint(const std::string& file) : printer(QPrinter::HighResolution) {
    auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
    auto data = testing::MakeLedgerDataSet(120, 30);
    report->SetDataSet("ledger", data.get());
    report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
    report->DateFormatter = testing::FakeEraDate;
    prepared = report->Prepare();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
  }
  TPreparedReport prepared;
  QPrinter printer;
};

TEST(ReportPrintTest, PrintsTheChosenPagesOnAPrinter) {
  testing::TempFolder folder;
  std::string file = folder.File("printed.pdf");
  TSampleLedgerPrint sample(file);
  PrintReport(sample.prepared, sample.printer, 2, 3);
  EXPECT_THAT(testing::RunReportTool("pdfinfo '" + file + "'"), ::testing::ContainsRegex("Pages: +2"));
  std::string text = testing::RunReportTool("pdftotext -layout '" + file + "' -");
  EXPECT_THAT(text, ::testing::HasSubstr("2 / 3"));
  EXPECT_THAT(text, ::testing::HasSubstr("合計"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("総勘定元帳")));
}

TEST(ReportPrintTest, PrintsPagesAsTheyAreMadeAndSaysWhenTheLastChosenIsPrinted) {
  testing::TempFolder folder;
  std::string file = folder.File("printed.pdf");
  TSampleLedgerPrint sample(file);
  ASSERT_EQ(sample.prepared.PageCount(), 3);
  TReportPrintPages print(sample.printer, 1, 1);
  EXPECT_TRUE(print.AddPage(sample.prepared.Pages[0]));   // before the range: passed over
  EXPECT_FALSE(print.AddPage(sample.prepared.Pages[1]));  // the last one chosen
  print.Close();
  EXPECT_THAT(testing::RunReportTool("pdfinfo '" + file + "'"), ::testing::ContainsRegex("Pages: +1"));
  EXPECT_THAT(testing::RunReportTool("pdftotext -layout '" + file + "' -"), ::testing::HasSubstr("2 / 3"));
}

}  // namespace
}  // namespace platform
