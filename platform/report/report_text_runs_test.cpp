// One-line texts drawn from kept glyphs land on exactly the pixels drawText
// gives them, in every alignment, clipped or not; texts and fonts that need
// Qt's own layout are left to it, untouched.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/report/report.h"
#include "platform/report/report_output.h"
#include "platform/report/report_printer.h"
#include "platform/report/report_style.h"
#include "platform/report/report_text_runs.h"

namespace platform {
namespace {

// A page slice at the PDF's 600 dpi, white.
QImage Slice() {
  // The slice is wide and high enough for the largest box, which ends at 1320 across and 180 down.
  QImage image(1400, 260, QImage::Format_ARGB32_Premultiplied);
  // Fonts sized in points take their pixels from the image's resolution, so it must be set before
  // painting: 9 points become 75 pixels at 600 dpi. Qt stores whole dots per metre, and 23622.05
  // rounds to 23622.
  const int dots_per_meter = static_cast<int>(std::lround(600 / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  // A new QImage holds whatever was in memory, so without the fill two slices could differ before
  // anything is drawn.
  image.fill(Qt::white);
  return image;
}

// The font goes through TReportFont, so the test draws with what ToQFont makes of a layout's font
// rather than with a QFont put together here.
QFont FontOf(const char* name, double points, bool bold = false, bool italic = false) {
  TReportFont font;
  font.Name = name;
  font.Size = points;
  font.Bold = bold;
  font.Italic = italic;
  return font.ToQFont();
}

// One text for both ways of drawing. The flags join Qt's alignment and text flags as drawText
// takes them, and the text is UTF-8.
struct TTextCase {
  const char* font;
  double points;
  bool bold;
  bool italic;
  QRectF box;
  int flags;
  const char* text;
};

TEST(ReportTextRunsTest, DrawsWhatDrawTextDraws) {
  const int v = Qt::TextSingleLine | Qt::AlignVCenter;
  // `low` is lower than a line of 9 points at 600 dpi, not than its glyphs.
  const QRectF wide(20, 30, 1300, 150), narrow(20, 30, 240, 60), low(20, 30, 1300, 80);
  // No case is italic, because Draw refuses such fonts, as the next test checks.
  const TTextCase cases[] = {
      {"IPAGothic", 9, false, false, wide, v | Qt::AlignRight, "2,147,508"},
      {"IPAGothic", 9, false, false, wide, v | Qt::AlignRight, "-1,000,799"},
      {"IPAGothic", 9, false, false, wide, v | Qt::AlignLeft, "24-08-06"},
      {"IPAGothic", 9, true, false, wide, v | Qt::AlignLeft, "24-08-06"},
      {"ＭＳ 明朝", 15, true, false, wide, v | Qt::AlignHCenter, "総勘定元帳　【大科目//中科目/科目】"},
      {"IPAGothic", 9, false, false, wide, v | Qt::AlignHCenter, "＊＊ 08 月 計 ＊＊"},
      {"ＭＳ 明朝", 10.5, false, false, wide, v | Qt::AlignLeft, "【科目】   繰り越し"},
      {"ＭＳ Ｐゴシック", 9, false, false, wide, v | Qt::AlignLeft, "消耗品／文具 Ab(x) ¥1"},
      {"ＭＳ Ｐ明朝", 16, false, false, wide, Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignTop,
       "総勘定元帳　【大科目】"},
      {"IPAGothic", 9, false, false, wide, Qt::TextSingleLine | Qt::AlignRight | Qt::AlignBottom, "借　　方"},
      {"IPAGothic", 9, false, false, low, v | Qt::AlignLeft, "修繕費／校舎 (1,234) gjpqy"},
      {"IPAGothic", 9, false, false, low, Qt::TextSingleLine | Qt::AlignBottom, "修繕費／校舎 (1,234) gjpqy"},
      // Wider and taller than its box: clipped to it, as drawText does.
      {"IPAGothic", 12, false, false, narrow, v | Qt::AlignLeft, "修繕費／校舎 1234567890"},
      {"IPAGothic", 12, false, false, narrow, v | Qt::AlignRight, "修繕費／校舎 1234567890"},
      {"IPAGothic", 12, false, false, narrow, v | Qt::AlignRight | Qt::TextDontClip, "修繕費／校舎 1234567890"},
  };
  // One object serves all the cases, so glyphs kept for one font, size or weight are still there
  // when the next case asks for another; a mix-up between them would show in the pixels.
  TReportTextRuns runs;
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    QImage expected = Slice(), drawn = Slice();
    {
      // The painter has its own scope because its destructor ends the painting, which must be over
      // before the image is compared.
      QPainter painter(&expected);
      painter.setFont(FontOf(c.font, c.points, c.bold, c.italic));
      painter.drawText(c.box, c.flags, text);
    }
    {
      QPainter painter(&drawn);
      painter.setFont(FontOf(c.font, c.points, c.bold, c.italic));
      // True means that Draw took the text. On false the caller would have to use drawText, and
      // there would be nothing to compare.
      ASSERT_TRUE(runs.Draw(painter, c.box, c.flags, text));
      // Flush comes after Draw and while the painter is still active on the image.
      runs.Flush(painter);
    }
    // Two blank images would be equal as well, so the expected one must show some ink first.
    EXPECT_FALSE(expected == Slice());
    if (c.box == low) {
      // drawText clipped the line to the box.
      QPainter painter(&expected);
      // Measuring needs the font that drew the text, since this is a new painter on the same
      // image. Both low cases are regular, so bold and italic are not passed. boundingRect draws
      // nothing and leaves the expected pixels as they were.
      painter.setFont(FontOf(c.font, c.points));
      EXPECT_FALSE(c.box.contains(painter.boundingRect(c.box, c.flags, text)));
    }
    EXPECT_TRUE(drawn == expected);
  }
}

// Here Draw must return false and leave the image white, so that the caller can hand the same text
// to drawText without painting over anything.
TEST(ReportTextRunsTest, LeavesToDrawTextWhatNeedsItsLayout) {
  const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft;
  const QRectF box(20, 30, 1300, 150);
  // The flags belong to the case because wrapping is a matter of the flags, not of the text or the
  // font.
  struct TLeftCase {
    QFont font;
    int flags;
    QString text;
  } cases[] = {
      {FontOf("IPAGothic", 9), flags, QStringLiteral("trailing ")},
      {FontOf("IPAGothic", 9), flags, QStringLiteral(" leading")},
      {FontOf("IPAGothic", 9), flags, QStringLiteral("tab\there")},
      {FontOf("IPAGothic", 9), flags, QString::fromUtf8("か\u3099")},                  // a joining mark
      {FontOf("IPAGothic", 9), flags, QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd")},  // right to left
      {FontOf("IPAGothic", 9), flags, QString::fromUtf8("\U0002000B")},                // beyond 16 bits
      {FontOf("IPAGothic", 9), Qt::TextWordWrap | Qt::AlignLeft, QStringLiteral("wrapped")},
      {FontOf("IPAGothic", 9), flags, QString()},
  };
  // Underline is set on the QFont itself, as FontOf has no parameter for it.
  QFont underlined = FontOf("IPAGothic", 9);
  underlined.setUnderline(true);
  const QFont italic = FontOf("IPAGothic", 9, false, true);
  TReportTextRuns runs;
  for (const TLeftCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QImage image = Slice();
    QPainter painter(&image);
    painter.setFont(c.font);
    EXPECT_FALSE(runs.Draw(painter, box, c.flags, c.text));
    // The painter is still in scope when the image is compared, so it is ended by hand.
    painter.end();
    EXPECT_TRUE(image == Slice());
  }
  // Plain digits are drawn in the first test, so a refusal here can only come from the font.
  for (const QFont& font : {underlined, italic}) {
    QImage image = Slice();
    QPainter painter(&image);
    painter.setFont(font);
    EXPECT_FALSE(runs.Draw(painter, box, flags, QStringLiteral("123")));
  }
}

// A page of the kinds a ledger has: rows of framed cells, shaded headings,
// texts in another colour, bold dates, a wrapped text, a vertical label, a
// text wider than its cell, rules and shapes between them, one shape over a
// text.
void AddMixedPage(TReport& report) {
  TReportPage& page = report.AddPage("page1");
  page.PaperWidth = 120;
  page.PaperHeight = 90;
  page.LeftMargin = page.TopMargin = page.RightMargin = page.BottomMargin = 0;
  TReportBand& band = page.AddBand(TReportBandKind::Title, "rows", 330);
  // The cell is already in the band when it is returned; the callers go on changing it through the
  // shared pointer.
  auto text = [&](double left, double top, double width, const char* utf8) {
    auto cell = std::make_shared<TReportText>();
    cell->Text = Cp932String::FromUtf8(utf8);
    cell->Font.Name = "IPAGothic";
    cell->Font.Size = 9;
    cell->VAlign = TVAlignment::Center;
    cell->Size = {left, top, width, 18};
    cell->Frame = {true, true, true, true, TReportPen{}};
    band.AddObject(cell);
    return cell;
  };
  const char* row[] = {"24-08-06", "5085-1", "30420", "光熱水費／電気", "525,834", "2,147,508"};
  // Rows start 20 units apart and cells are 18 high, which leaves 2 units between frames. The
  // lefts are 10, 70, 130, 190, 300 and 360, since the fourth column is 110 wide and the others
  // 60.
  for (int r = 0; r < 8; ++r) {
    double left = 10;
    for (int c = 0; c < 6; ++c) {
      auto cell = text(left, 10 + 20 * r, c == 3 ? 110 : 60, row[c]);
      if (c >= 4) cell->HAlign = THAlignment::Right;
      if (c == 0) cell->Font.Bold = true;
      if (r == 0) {
        cell->Filled = true;
        cell->FillColor = 0xE8E8E8;
      }
      if (r == 3 && c == 5) cell->Font.Color = 0xC00000;
      // This text runs past its cell of 110 units, with a filled neighbour on its right to show
      // any missing clip.
      if (r == 5 && c == 3) cell->Text = Cp932String::FromUtf8("修繕費／校舎　摘要がこの欄より長いとき 1234567890");
      left += c == 3 ? 110 : 60;
    }
  }
  auto wrapped = text(10, 180, 120, "長い摘要は折り返して二行に分けて印刷されます。");
  wrapped->WordWrap = true;
  wrapped->Size.Height = 40;
  auto vertical = text(300, 180, 20, "学校法人");
  vertical->Vertical = true;
  vertical->Size.Height = 80;
  auto rule = std::make_shared<TReportLine>();
  rule->Size = {10, 230, 300, 0};
  band.AddObject(rule);
  // Covered by the shape that comes after it.
  text(155, 188, 80, "隠れる字");
  // The order of the objects counts: the shape must hide the part of the text under it, so a text
  // drawn later than its turn would show on top.
  auto shape = std::make_shared<TReportShape>();
  shape->Filled = true;
  shape->FillColor = 0xD0E0F0;
  shape->Size = {150, 185, 60, 30};
  band.AddObject(shape);
  // The opposite order: this text comes after the shape and must stay visible on it.
  text(160, 190, 80, "図形の上の字");
}

// Draws a prepared page at 300 dpi, with the glyphs kept in `runs`, or without keeping them when
// it is null.
QImage PageImage(const TPreparedPage& page, TReportTextRuns* runs) {
  QImage image(1500, 1100, QImage::Format_ARGB32_Premultiplied);
  const int dots_per_meter = static_cast<int>(std::lround(300 / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  QPainter painter(&image);
  {
    // The printer is gone before the painter ends, so that whatever it still does at its own end
    // has an active painter.
    TReportPrinter printer(painter, 300, 300);
    printer.KeepGlyphsIn(runs);
    DrawReportPage(page, printer);
  }
  painter.end();
  return image;
}

TEST(ReportTextRunsTest, PagesComeOutAsWithoutThem) {
  TReport report;
  AddMixedPage(report);
  const TPreparedReport prepared = report.Prepare();
  // Stops the test here if there is no page, since Pages[0] is read next.
  ASSERT_EQ(prepared.PageCount(), 1);
  TReportTextRuns runs;
  // The page without kept glyphs is the measure for both drawings below, which share one `runs`.
  const QImage plain = PageImage(prepared.Pages[0], nullptr);
  EXPECT_TRUE(PageImage(prepared.Pages[0], &runs) == plain);
  // And again with the glyphs already kept, as on a second page.
  EXPECT_TRUE(PageImage(prepared.Pages[0], &runs) == plain);
}

}  // namespace
}  // namespace platform
