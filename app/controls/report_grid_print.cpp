/*
 * Draws the ruled grid and the ruled box on the screen and on the printer, and keeps cell texts
 * inside their grid's cells. A grid holds its size twice, as fractional Size and as whole pixels
 * in its geometry, and SyncSize carries the first to the second before a layout. Resize then fits
 * the entries and has each linked text place itself, which also reorders the band's objects. Paint
 * works from the geometry at the origin, while Print converts band positions to device pixels.
 */
#include "app/controls/report_grid_print.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "platform/report/report_error.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_printer.h"
#include "platform/report/report_style.h"

namespace app {

using platform::TReportPrinter;

namespace {

// Halves go away from zero, so 12.5 becomes 13, whereas RoundHalfEven, used for the inner lines,
// gives 12.
int Pixels(double units) { return static_cast<int>(std::lround(units)); }

void DrawGridLine(QPainter& painter, const platform::TReportPen& pen, double scale, int x1, int y1, int x2,
                  int y2) {
  painter.setPen(pen.ToQPen(scale));
  painter.drawLine(x1, y1, x2, y2);
}

}  // namespace

// ---- TQRGridEx ----

TQRGridEx::TQRGridEx() {
  Size.Width = geometry_.Width();
  Size.Height = geometry_.Height();
}

// Only records the band and its width. It neither adds the grid to the band nor lays it out, so a
// Resize has to follow where the size matters.
void TQRGridEx::SetParent(platform::TReportBand* band, double band_width) {
  parent_ = band;
  parent_width_ = band_width;
}

void TQRGridEx::SyncSize() { geometry_.SetSize(Pixels(Size.Width), Pixels(Size.Height)); }

void TQRGridEx::SetAutoColWidth(bool value) {
  if (value == geometry_.AutoColWidth()) return;
  // The geometry lays the columns out as soon as the flag changes, so it needs the current size
  // first. Resize then moves the texts to the new cells.
  SyncSize();
  geometry_.SetAutoColWidth(value);
  Resize();
}

void TQRGridEx::SetFitToBand(bool value) {
  fit_to_band_ = value;
  // Takes the band's size as it is at this moment. Without a parent only the flag is stored, and
  // setting the parent later does not apply it.
  if (value && parent_) SetBounds(0, 0, parent_width_, parent_->Height);
}

void TQRGridEx::SetBounds(double left, double top, double width, double height) {
  Size = {left, top, width, height};
  Resize();
}

void TQRGridEx::Resize() {
  AdjustCellSizes();
  PlaceCellControls();
}

void TQRGridEx::AdjustCellSizes() {
  SyncSize();
  geometry_.AdjustCellSizes();
}

void TQRGridEx::PlaceCellControls() {
  // A band with fewer than two objects cannot hold both this grid and a text.
  if (!parent_ || parent_->Objects.size() < 2) return;
  // From the last to the first: a text brought to the front moves behind
  // the ones still to visit, never in front of them.
  for (std::size_t i = parent_->Objects.size(); i-- > 0;) {
    auto* cell = dynamic_cast<TQRCellText*>(parent_->Objects[i].get());
    // Placing rotates the list without changing its length, so the index stays valid. Linked texts
    // end up in reverse order: grid, A, B becomes grid, B, A.
    if (cell && cell->Grid().get() == this) cell->PlaceInCell();
  }
}

void TQRGridEx::Paint(QPainter& painter) const {
  const int w = geometry_.Width();
  const int h = geometry_.Height();
  painter.save();
  painter.setBrush(Qt::NoBrush);
  DrawGridLine(painter, FrameTop, 1, 0, 0, w, 0);
  // The far frame lines are drawn one pixel inside, because the pixels of a grid h high run from 0
  // to h - 1.
  DrawGridLine(painter, FrameBottom, 1, 0, h - 1, w, h - 1);
  DrawGridLine(painter, FrameLeft, 1, 0, 0, 0, h);
  DrawGridLine(painter, FrameRight, 1, w - 1, 0, w - 1, h);
  if (RowCount() > 1) {
    double y = 0;
    for (int i = 0; i < RowCount() - 1; ++i) {
      // The exact sum is carried on and rounded only for drawing, so the lines agree with RowEdge.
      // Rows of 20.4 put lines at 20 and 41, not 40. The last row adds no line, as the frame
      // closes it.
      y += GridMeasure(RowHeights()[static_cast<std::size_t>(i)]);
      DrawGridLine(painter, LineHorz, 1, 0, RoundHalfEven(y), w - 1, RoundHalfEven(y));
    }
  }
  if (ColCount() > 1) {
    double x = 0;
    for (int i = 0; i < ColCount() - 1; ++i) {
      x += GridMeasure(ColumnWidths()[static_cast<std::size_t>(i)]);
      DrawGridLine(painter, LineVert, 1, RoundHalfEven(x), 0, RoundHalfEven(x), h - 1);
    }
  }
  painter.restore();
}

void TQRGridEx::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled) return;
  QPainter& painter = printer.Canvas();
  const double scale = printer.ScaleX();
  const int x0 = printer.XPos(ox + Size.Left);
  const int y0 = printer.YPos(oy + Size.Top);
  // The far corner is converted as a position rather than as a width added to x0, so objects that
  // share an edge in the layout get the same device coordinate for it.
  const int x1 = printer.XPos(ox + Size.Left + Size.Width);
  const int y1 = printer.YPos(oy + Size.Top + Size.Height);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  DrawGridLine(painter, FrameTop, scale, x0, y0, x1, y0);
  DrawGridLine(painter, FrameBottom, scale, x0, y1 - 1, x1, y1 - 1);
  DrawGridLine(painter, FrameLeft, scale, x0, y0, x0, y1);
  DrawGridLine(painter, FrameRight, scale, x1 - 1, y0, x1 - 1, y1);
  // The entries are layout pixels of the grid's own size; Size may differ
  // from it by the rounding of that size. Only each converted position is
  // rounded, so that the errors do not add up down the grid.
  if (geometry_.Height() > 0) {
    // With a Size.Height of 60.4 the geometry holds 60, and a row of 20 is stretched to about
    // 20.13, so the rows together fill the printed height. The check above avoids a division by
    // zero.
    const double row_scale = Size.Height / geometry_.Height();
    double a = 0;
    for (int i = 0; i < RowCount() - 1; ++i) {
      a += GridMeasure(RowHeights()[static_cast<std::size_t>(i)]) * row_scale;
      const int y = printer.YPos(oy + Size.Top + a);
      DrawGridLine(painter, LineHorz, scale, x0, y, x1 - 1, y);
    }
  }
  if (geometry_.Width() > 0) {
    const double col_scale = Size.Width / geometry_.Width();
    double a = 0;
    for (int i = 0; i < ColCount() - 1; ++i) {
      a += GridMeasure(ColumnWidths()[static_cast<std::size_t>(i)]) * col_scale;
      const int x = printer.XPos(ox + Size.Left + a);
      DrawGridLine(painter, LineVert, scale, x, y0, x, y1 - 1);
    }
  }
  painter.restore();
}

// ---- TQRCellText ----

TQRCellText::TQRCellText() {
  // The cell's margins place the text; the text adds no padding of its own.
  Padding = {0, 0, 0, 0};
}

void TQRCellText::SetGrid(const std::shared_ptr<TQRGridEx>& grid) {
  if (!grid) {
    grid_.reset();
    return;
  }
  // A grid on another band is ignored and an earlier link stays, so the text's own parent has to
  // be set before this call.
  if (grid->Parent() != parent_) return;
  grid_ = grid;
}

// Supplies the text that alignments measure. Until a field or expression has a printed value, its
// name or source stands in, and a source that CP932 cannot hold counts as empty. A plain text is
// returned even when empty.
platform::Cp932String TQRCellText::Caption() const {
  if (Kind == platform::TReportTextKind::Text || !PrintedText().empty()) return PrintedText();
  const std::string& source = Kind == platform::TReportTextKind::Field ? FieldName : Expression;
  try {
    return platform::Cp932String::FromUtf8(source);
  } catch (const platform::ECp932ConversionError&) {
    return platform::Cp932String();
  }
}

void TQRCellText::SetAlignHorz(THorzAlign value) {
  std::shared_ptr<TQRGridEx> grid = Grid();
  // The margins come from the caption as it is now. Setting the same alignment again after the
  // text changes does not refit them, since an equal value is ignored.
  const int width = Pixels(platform::MeasureReportText(Font, Caption()).width());
  if (placement_.SetAlignHorz(value, grid ? &grid->Geometry() : nullptr, width)) PlaceInCell();
}

void TQRCellText::SetAlignVert(TVertAlign value) {
  std::shared_ptr<TQRGridEx> grid = Grid();
  const int height = Pixels(platform::MeasureReportText(Font, Caption()).height());
  if (placement_.SetAlignVert(value, grid ? &grid->Geometry() : nullptr, height)) PlaceInCell();
}

void TQRCellText::PlaceInCell() {
  std::shared_ptr<TQRGridEx> grid = Grid();
  if (!grid) return;
  if (auto bounds = placement_.BoundsIn(grid->Geometry(), grid->Size.Left, grid->Size.Top)) {
    Size = {bounds->Left, bounds->Top, bounds->Width, bounds->Height};
  }
  // This also happens when the cell lies outside the grid: the text keeps its bounds but still
  // moves to the front.
  BringToFront();
}

void TQRCellText::BringToFront() {
  if (!parent_) return;
  auto& objects = parent_->Objects;
  auto it = std::find_if(objects.begin(), objects.end(), [this](const auto& object) { return object.get() == this; });
  // Moves this text to the end and keeps the order of the others: A, B, C becomes B, C, A for A.
  // Code walking the list at the same time must allow for this shift.
  if (it != objects.end()) std::rotate(it, it + 1, objects.end());
}

// ---- TQRRectEx ----

void TQRRectEx::Paint(QPainter& painter) const {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Pen.ToQPen(1));
  for (const auto& [side, line] :
       RectExLines(SHQRLines, 0, 0, Pixels(Size.Width), Pixels(Size.Height), Pixels(Pen.Width))) {
    painter.drawLine(line.X1, line.Y1, line.X2, line.Y2);
  }
  painter.restore();
}

void TQRRectEx::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled) return;
  QPainter& painter = printer.Canvas();
  const int x0 = printer.XPos(ox + Size.Left);
  const int y0 = printer.YPos(oy + Size.Top);
  const int x1 = printer.XPos(ox + Size.Left + Size.Width);
  const int y1 = printer.YPos(oy + Size.Top + Size.Height);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Pen.ToQPen(printer.ScaleX()));
  // The corners are already device pixels, so the pen width must be converted too before it sets
  // the insets. A converted width of 3 puts the right side at x1 - 2.
  const int pen_width = Pixels(printer.XSize(Pen.Width));
  for (const auto& [side, line] : RectExLines(SHQRLines, x0, y0, x1, y1, pen_width)) {
    painter.drawLine(line.X1, line.Y1, line.X2, line.Y2);
  }
  painter.restore();
}

void PlaceOnBand(platform::TReportBand& band, double band_width, std::shared_ptr<platform::TReportPrintable> object) {
  // The parent is set while `object` still holds the pointer, as the move below empties it. Other
  // kinds of object are just added, and no layout is run here.
  if (auto* grid = dynamic_cast<TQRGridEx*>(object.get())) grid->SetParent(&band, band_width);
  if (auto* cell = dynamic_cast<TQRCellText*>(object.get())) cell->SetParent(&band);
  band.AddObject(std::move(object));
}

}  // namespace app
