#pragma once
// The report components of ruled forms: TQRGridEx draws a grid of columns
// and rows; TQRLabelEx, TQRDBTextEx and TQRExprEx are a text, a field and an
// expression that place themselves inside one cell of such a grid; TQRRectEx
// rules a chosen set of a box's sides and diagonals (a diagonal crosses a box
// out). They print through the report layer's printer; their measures come
// from report_grid_geometry.h. Layouts place them as "gridEx", "labelEx",
// "dbTextEx", "exprEx" and "rectEx" once RegisterReportGridObjects() ran.

#include <memory>
#include <string>
#include <vector>

#include <QPainter>

#include "app/controls/report_grid_geometry.h"
#include "platform/report/report.h"
#include "platform/report/report_objects.h"

namespace app {

class TQRGridEx : public platform::TReportPrintable {
 public:
  // Two columns of 30 and three rows of 20: 60 x 60 layout pixels.
  TQRGridEx();

  // The band the grid stands on and that band's width (report units); its
  // cell texts must stand on the same band.
  platform::TReportBand* Parent() const { return parent_; }
  void SetParent(platform::TReportBand* band, double band_width);

  // A dataset name stored with the layout; the grid does not read it.
  std::string DataSet;
  platform::TReportPen LineVert, LineHorz;
  platform::TReportPen FrameTop, FrameLeft, FrameRight, FrameBottom;

  int ColCount() const { return geometry_.ColCount(); }
  int RowCount() const { return geometry_.RowCount(); }
  void SetColCount(int count) { geometry_.SetColCount(count); }
  void SetRowCount(int count) { geometry_.SetRowCount(count); }
  const std::vector<std::string>& ColumnWidths() const { return geometry_.ColumnWidths(); }
  const std::vector<std::string>& RowHeights() const { return geometry_.RowHeights(); }
  void SetColumnWidths(std::vector<std::string> widths) { geometry_.SetColumnWidths(std::move(widths)); }
  void SetRowHeights(std::vector<std::string> heights) { geometry_.SetRowHeights(std::move(heights)); }
  int DefaultColWidth() const { return geometry_.DefaultColWidth; }
  int DefaultRowHeight() const { return geometry_.DefaultRowHeight; }
  void SetDefaultColWidth(int width) { geometry_.DefaultColWidth = width; }
  void SetDefaultRowHeight(int height) { geometry_.DefaultRowHeight = height; }

  // A change lays the grid and its cell texts out anew.
  bool AutoColWidth() const { return geometry_.AutoColWidth(); }
  void SetAutoColWidth(bool value);
  // Takes effect at the next move or resize.
  bool AutoRowHeight() const { return geometry_.AutoRowHeight; }
  void SetAutoRowHeight(bool value) { geometry_.AutoRowHeight = value; }

  // On: the grid fills its band (top 0, left 0, the band's width and height).
  bool FitToBand() const { return fit_to_band_; }
  void SetFitToBand(bool value);

  // Moves and sizes the grid (report units), then lays it out (Resize).
  void SetBounds(double left, double top, double width, double height);
  // After a move or a change of size: AdjustCellSizes, then PlaceCellControls.
  void Resize();
  void AdjustCellSizes();
  // Places every cell text of the band bound to this grid in its cell.
  void PlaceCellControls();

  // In the grid's own layout pixels.
  TCellRect CellRect(int col, int row) const { return geometry_.CellRect(col, row); }
  const TGridGeometry& Geometry() const { return geometry_; }

  // The layout view at the grid's own pixels; drawn even when disabled.
  void Paint(QPainter& painter) const;
  void Print(platform::TReportPrinter& printer, double ox, double oy) const override;
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TQRGridEx>(*this); }

 private:
  // The layout-pixel size follows Size.
  void SyncSize();

  TGridGeometry geometry_;
  bool fit_to_band_ = false;
  platform::TReportBand* parent_ = nullptr;
  double parent_width_ = 0;
};

// A text of the report layer that fills one cell of a grid of its band.
class TQRCellText : public platform::TReportText {
 public:
  // Margins 2, no cell (-1, -1), no alignment.
  TQRCellText();

  // The band the text stands on.
  platform::TReportBand* Parent() const { return parent_; }
  void SetParent(platform::TReportBand* band) { parent_ = band; }

  // None once the grid is gone.
  std::shared_ptr<TQRGridEx> Grid() const { return grid_.lock(); }
  // Null clears the grid; a grid of another band is ignored.
  void SetGrid(const std::shared_ptr<TQRGridEx>& grid);

  const TMargin& Margin() const { return placement_.Margin; }
  // Takes the four values; the text moves at the grid's next layout.
  void SetMargin(const TMargin& margin) { placement_.Margin.Assign(margin); }
  int Col() const { return placement_.Col; }
  int Row() const { return placement_.Row; }
  void SetCol(int col) { placement_.Col = col; }
  void SetRow(int row) { placement_.Row = row; }

  THorzAlign AlignHorz() const { return placement_.AlignHorz(); }
  TVertAlign AlignVert() const { return placement_.AlignVert(); }
  // A new alignment sets the margins from the caption's size and places the
  // text; without a grid, outside the cells or for the current value,
  // nothing happens.
  void SetAlignHorz(THorzAlign value);
  void SetAlignVert(TVertAlign value);

  // Takes the bounds inside its cell (a cell outside the grid leaves it
  // where it is) and goes in front of the grid's lines.
  void PlaceInCell();

  // The caption as measured for the alignments: the text, the field's name
  // or the expression.
  platform::Cp932String Caption() const;

 private:
  void BringToFront();

  std::weak_ptr<TQRGridEx> grid_;
  platform::TReportBand* parent_ = nullptr;
  TCellPlacement placement_;
};

class TQRLabelEx : public TQRCellText {
 public:
  TQRLabelEx() { Kind = platform::TReportTextKind::Text; }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TQRLabelEx>(*this); }
};

class TQRDBTextEx : public TQRCellText {
 public:
  TQRDBTextEx() { Kind = platform::TReportTextKind::Field; }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TQRDBTextEx>(*this); }
};

class TQRExprEx : public TQRCellText {
 public:
  TQRExprEx() { Kind = platform::TReportTextKind::Expression; }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TQRExprEx>(*this); }
};

class TQRRectEx : public platform::TReportPrintable {
 public:
  platform::TReportPen Pen;
  TSHQRLines SHQRLines;

  void Paint(QPainter& painter) const;
  void Print(platform::TReportPrinter& printer, double ox, double oy) const override;
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TQRRectEx>(*this); }
};

// Puts `object` on `band` (of a page `band_width` report units wide) and
// makes the band its parent when it is one of the components above.
void PlaceOnBand(platform::TReportBand& band, double band_width, std::shared_ptr<platform::TReportPrintable> object);

// Lets layouts place the components ("gridEx", "labelEx", "dbTextEx",
// "exprEx", "rectEx"); running it again changes nothing.
void RegisterReportGridObjects();

}  // namespace app
