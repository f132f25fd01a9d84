#include "platform/report/report_text_lines.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/report/report_printer.h"

namespace platform {

namespace {

// A 96-dpi device, where one pixel is one report unit.
QImage& ReportMeasureDevice() {
  static QImage probe = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    const int dots_per_meter = static_cast<int>(std::lround(kReportUnitsPerInch / 0.0254));
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    return image;
  }();
  return probe;
}

struct ReportMeasureFont {
  QFont font;
  std::unique_ptr<QFontMetricsF> metrics;
};

// Fonts are looked up once per face and size: a ledger breaks thousands of
// descriptions in a handful of fonts.
ReportMeasureFont& ReportFontForMeasuring(const TReportFont& font) {
  static std::map<std::tuple<std::string, double, bool, bool>, ReportMeasureFont> cache;
  auto key = std::make_tuple(font.Name, font.Size, font.Bold, font.Italic);
  auto it = cache.find(key);
  if (it == cache.end()) {
    ReportMeasureFont entry;
    entry.font = QFont(font.ToQFont(), &ReportMeasureDevice());
    entry.metrics = std::make_unique<QFontMetricsF>(entry.font, &ReportMeasureDevice());
    it = cache.emplace(key, std::move(entry)).first;
  }
  return it->second;
}

// What a device of another resolution draws may come out a hair wider than
// measured here; the lines keep that much room.
constexpr double kReportWrapSlack = 0.99;

}  // namespace

TReportTextLines BreakReportText(const TReportFont& font, const QString& text, double width) {
  ReportMeasureFont& measure = ReportFontForMeasuring(font);
  TReportTextLines result;
  result.LineHeight = measure.metrics->height();
  const double room = std::max(1.0, width * kReportWrapSlack);
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line = paragraph;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Most texts fit on one line: no layout for them.
    if (measure.metrics->horizontalAdvance(line) <= room) {
      result.Lines.push_back(line);
      continue;
    }
    QTextLayout layout(line, measure.font, &ReportMeasureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine text_line = layout.createLine(); text_line.isValid(); text_line = layout.createLine()) {
      text_line.setLineWidth(room);
      // The blank a line was broken at belongs to no line.
      QString piece = line.mid(text_line.textStart(), text_line.textLength());
      while (piece.size() > 1 && piece.back().isSpace()) piece.chop(1);
      result.Lines.push_back(piece);
    }
    layout.endLayout();
  }
  return result;
}

}  // namespace platform
