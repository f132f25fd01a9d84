// One-line texts drawn from kept glyphs land on exactly the pixels drawText
// gives them, in every alignment, clipped or not; texts and fonts that need
// Qt's own layout are left to it, untouched.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/report/report_style.h"
#include "platform/report/report_text_runs.h"

namespace platform {
namespace {

// A page slice at the PDF's 600 dpi, white.
QImage Slice() {
  QImage image(1400, 260, QImage::Format_ARGB32_Premultiplied);
  const int dots_per_meter = static_cast<int>(std::lround(600 / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  return image;
}

QFont FontOf(const char* name, double points, bool bold = false, bool italic = false) {
  TReportFont font;
  font.Name = name;
  font.Size = points;
  font.Bold = bold;
  font.Italic = italic;
  return font.ToQFont();
}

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
  TReportTextRuns runs;
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    QImage expected = Slice(), drawn = Slice();
    {
      QPainter painter(&expected);
      painter.setFont(FontOf(c.font, c.points, c.bold, c.italic));
      painter.drawText(c.box, c.flags, text);
    }
    {
      QPainter painter(&drawn);
      painter.setFont(FontOf(c.font, c.points, c.bold, c.italic));
      ASSERT_TRUE(runs.Draw(painter, c.box, c.flags, text));
    }
    EXPECT_FALSE(expected == Slice());
    if (c.box == low) {
      // drawText clipped the line to the box.
      QPainter painter(&expected);
      painter.setFont(FontOf(c.font, c.points));
      EXPECT_FALSE(c.box.contains(painter.boundingRect(c.box, c.flags, text)));
    }
    EXPECT_TRUE(drawn == expected);
  }
}

TEST(ReportTextRunsTest, LeavesToDrawTextWhatNeedsItsLayout) {
  const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft;
  const QRectF box(20, 30, 1300, 150);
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
    painter.end();
    EXPECT_TRUE(image == Slice());
  }
  for (const QFont& font : {underlined, italic}) {
    QImage image = Slice();
    QPainter painter(&image);
    painter.setFont(font);
    EXPECT_FALSE(runs.Draw(painter, box, flags, QStringLiteral("123")));
  }
}

}  // namespace
}  // namespace platform
