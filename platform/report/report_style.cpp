/*
 * Turns the font, pen and colour values of report objects into their Qt counterparts and measures
 * text in report units. A font name is first mapped to one of four IPA families, and the families
 * are made known to Qt before a font is built. Measuring goes through the same font conversion and
 * the same display text as drawing is meant to use, so a yen sign counts with its own width.
 */
#include "platform/report/report_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <mutex>

#include "platform/report/report_printer.h"

namespace platform {

namespace {

bool ReportNameHas(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

// The IPA fonts are what every computer running the program has (they are
// installed with it); when the font configuration does not know them, they
// are added from their package's files once.
void EnsureIpaFontsKnown() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) return;
    for (const char* file : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                             "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                             "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
                             "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"}) {
      QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
  });
}

}  // namespace

QString ReportFontFamily(const std::string& name) {
  // The match is by bytes and case-sensitive, and the two traits are independent: "ＭＳ Ｐ明朝" sets
  // both and gives IPAPMincho, while an empty or unknown name sets neither and gives IPAGothic.
  bool mincho = ReportNameHas(name, "Mincho") || ReportNameHas(name, "mincho") ||
                ReportNameHas(name, "明朝");
  bool proportional = ReportNameHas(name, "IPAP") || ReportNameHas(name, "ＭＳ Ｐ") ||
                      ReportNameHas(name, "MS P") || ReportNameHas(name, "Ｐ");
  if (mincho) return proportional ? QStringLiteral("IPAPMincho") : QStringLiteral("IPAMincho");
  return proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
}

QFont TReportFont::ToQFont() const {
  EnsureIpaFontsKnown();
  QFont font(ReportFontFamily(Name));
  // Qt refuses point sizes of zero or less, so those become 1 point.
  font.setPointSizeF(Size > 0 ? Size : 1);
  font.setBold(Bold);
  font.setItalic(Italic);
  font.setUnderline(Underline);
  // Outlines only: hinting would move glyphs differently per device, and the
  // preview must match the paper.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QColor ReportColor(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QPen TReportPen::ToQPen(double scale) const {
  // Clear has to leave here, since the switch below would draw it solid.
  if (Style == TReportPenStyle::Clear) return QPen(Qt::NoPen);
  QPen pen(ReportColor(Color));
  pen.setWidthF(Width * scale);
  switch (Style) {
    case TReportPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case TReportPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case TReportPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  // Qt's default square cap would lengthen each line by half its width at both ends.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

QSizeF MeasureReportText(const TReportFont& font, const Cp932String& text) {
  // Measured on a 96-dpi image, where one pixel is one report unit.
  QImage probe(1, 1, QImage::Format_ARGB32);
  // 96 / 0.0254 is 3779.5, rounded to 3780 dots per metre.
  const int dots_per_meter = static_cast<int>(std::lround(kReportUnitsPerInch / 0.0254));
  probe.setDotsPerMeterX(dots_per_meter);
  probe.setDotsPerMeterY(dots_per_meter);
  QFontMetricsF metrics(font.ToQFont(), &probe);
  QString utf16 = ReportDisplayText(text);
  return QSizeF(metrics.horizontalAdvance(utf16), metrics.height());
}

QString ReportDisplayText(const Cp932String& text) {
  QString shown = QString::fromStdString(Cp932ToUtf8ForDisplay(text.bytes()));
  for (qsizetype at = shown.indexOf(QLatin1Char('\\')); at >= 0; at = shown.indexOf(QLatin1Char('\\'), at + 1)) {
    qsizetype next = at + 1;
    while (next < shown.size() && shown[next] == QLatin1Char(' ')) ++next;
    if (next < shown.size() && shown[next].isDigit()) shown[at] = QChar(0x00A5);
  }
  return shown;
}

}  // namespace platform
