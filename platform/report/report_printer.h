#pragma once
// The device side of printing: a QPainter on a printer, a PDF, an image or
// the preview, with the conversion from report units to device pixels.
//
// Report units are the layout's pixels at 96 per inch (3.7795 per
// millimetre); positions, sizes and band offsets of printables are given in
// them. The printer turns a report position into a device pixel:
// X(p) = origin + round(p x device dpi / 96).

#include <QPainter>

#include <cmath>

#include "platform/report/report_text_runs.h"

namespace platform {

inline constexpr double kReportUnitsPerInch = 96.0;
inline constexpr double kReportUnitsPerMm = kReportUnitsPerInch / 25.4;

inline double MmToReportUnits(double mm) { return mm * kReportUnitsPerMm; }
inline double ReportUnitsToMm(double units) { return units / kReportUnitsPerMm; }

class TReportPrinter {
 public:
  // `painter` draws on a device of `dpi_x` x `dpi_y` pixels per inch whose
  // pixel (origin_x, origin_y) is the paper's top-left corner.
  TReportPrinter(QPainter& painter, double dpi_x, double dpi_y, int origin_x = 0, int origin_y = 0)
      : painter_(painter), scale_x_(dpi_x / kReportUnitsPerInch),
        scale_y_(dpi_y / kReportUnitsPerInch), origin_x_(origin_x), origin_y_(origin_y) {}

  ~TReportPrinter() { FlushText(); }

  // The painter, once the glyphs of texts held back are drawn: whatever is
  // drawn on it comes after them.
  QPainter& Canvas() const {
    FlushText();
    return painter_;
  }
  // The painter for the font and pen of the next text, the glyphs held back
  // left as they are.
  QPainter& TextCanvas() const { return painter_; }
  // A horizontal or vertical report position as a device pixel.
  int XPos(double units) const { return origin_x_ + static_cast<int>(std::lround(units * scale_x_)); }
  int YPos(double units) const { return origin_y_ + static_cast<int>(std::lround(units * scale_y_)); }
  // A length in report units as device pixels (not rounded).
  double XSize(double units) const { return units * scale_x_; }
  double YSize(double units) const { return units * scale_y_; }
  double ScaleX() const { return scale_x_; }
  double ScaleY() const { return scale_y_; }

  // Glyphs kept across the pages of one print or file, for devices that draw
  // glyphs as they are given (not a picture, which records texts).
  void KeepGlyphsIn(TReportTextRuns* runs) { text_runs_ = runs; }
  // A text as painter.drawText(box, flags, text) draws it, in the painter's
  // font and pen; its glyphs may be held back and drawn with later texts'.
  void DrawText(const QRectF& box, int flags, const QString& text) const {
    if (text_runs_ != nullptr && text_runs_->Draw(painter_, box, flags, text)) return;
    FlushText();
    painter_.drawText(box, flags, text);
  }
  // Lines in `pen`. Glyphs held back in the same opaque pen are drawn after
  // them, which looks the same: dark on dark is dark either way.
  void DrawLines(const QLineF* lines, int count, const QPen& pen) const {
    if (text_runs_ != nullptr && !text_runs_->MayFollow(pen)) text_runs_->Flush(painter_);
    painter_.setPen(pen);
    painter_.drawLines(lines, count);
  }

 private:
  void FlushText() const {
    if (text_runs_ != nullptr) text_runs_->Flush(painter_);
  }

  QPainter& painter_;
  TReportTextRuns* text_runs_ = nullptr;
  double scale_x_, scale_y_;
  int origin_x_, origin_y_;
};

}  // namespace platform
