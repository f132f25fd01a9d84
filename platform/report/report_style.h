#pragma once
// Fonts, pens and frames of report objects, and the text measures that
// layouts need (text width and height in report units in a font).

#include <QColor>
#include <QFont>
#include <QPen>
#include <QSizeF>

#include <cstdint>
#include <string>

#include "platform/os/cp932.h"

namespace platform {

struct TReportFont {
  // A family of the IPA fonts, or a name that maps to one: names with
  // "Mincho" or "明朝" give IPA Mincho, others IPA Gothic; a proportional
  // name ("P", "Ｐ") the proportional face.
  std::string Name = "IPAGothic";
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  std::uint32_t Color = 0x000000;  // RGB

  // The Qt font of an installed IPA family.
  QFont ToQFont() const;
  friend bool operator==(const TReportFont&, const TReportFont&) = default;
};

// The installed family a font name stands for.
QString ReportFontFamily(const std::string& name);

enum class TReportPenStyle { Solid, Dash, Dot, DashDot, Clear };

struct TReportPen {
  double Width = 1;  // report units
  std::uint32_t Color = 0x000000;
  TReportPenStyle Style = TReportPenStyle::Solid;

  // The pen in device pixels of `scale` pixels per report unit.
  QPen ToQPen(double scale) const;
  friend bool operator==(const TReportPen&, const TReportPen&) = default;
};

// Which sides of an object's box are ruled.
struct TReportFrame {
  bool Left = false, Top = false, Right = false, Bottom = false;
  TReportPen Pen;
  bool Any() const { return Left || Top || Right || Bottom; }
};

QColor ReportColor(std::uint32_t rgb);

// The size of a single line of text in a font, in report units (layout
// pixels at 96 per inch). Book text is CP932.
QSizeF MeasureReportText(const TReportFont& font, const Cp932String& text);

// A report text as it is drawn: CP932 to UTF-16, where a "\" before an
// amount (a digit, after any blanks) is the yen sign "¥", as the Japanese
// fonts the layouts were made for show that byte; the IPA fonts draw it as a
// backslash. Every other "\" stays.
QString ReportDisplayText(const Cp932String& text);

}  // namespace platform
