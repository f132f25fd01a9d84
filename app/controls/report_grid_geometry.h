#pragma once
// The measures of the ruled report grid and of the texts placed in its
// cells, without any drawing: column widths and row heights kept as decimal
// texts (as layouts store them), the edges and cell rectangles they give,
// even slices, the last column or row absorbing a change of size, and the
// margins that place a cell text. The report components (report_grid_print.h)
// draw and print from these.
//
// Measures are layout pixels (report units at 96 per inch).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace app {

// The four distances of a cell text from its cell's edges.
class TMargin {
 public:
  int Top = 2;
  int Bottom = 2;
  int Left = 2;
  int Right = 2;
  void Assign(const TMargin& source) { *this = source; }
  friend bool operator==(const TMargin&, const TMargin&) = default;
};

// Kept as the layouts name them.
enum THorzAlign { haNone, haLeft, haCenter, haRight };
enum TVertAlign { vaNone, vaTop, vaMiddle, vaBottom };
enum TSHQRLine { qlLeft, qlTop, qlRight, qlBottom, qlTopLeftBottomRight, qlBottomLeftTopRight };

// A set of TSHQRLine in one byte: bit n stands for ordinal n.
class TSHQRLines {
 public:
  TSHQRLines() = default;
  explicit TSHQRLines(std::uint8_t bits) : bits_(bits) {}
  TSHQRLines(std::initializer_list<TSHQRLine> lines) {
    for (TSHQRLine line : lines) Include(line);
  }
  bool Has(TSHQRLine line) const { return (bits_ >> line) & 1u; }
  void Include(TSHQRLine line) { bits_ = static_cast<std::uint8_t>(bits_ | (1u << line)); }
  void Exclude(TSHQRLine line) { bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << line)); }
  std::uint8_t Bits() const { return bits_; }
  bool Empty() const { return bits_ == 0; }
  friend bool operator==(const TSHQRLines&, const TSHQRLines&) = default;

 private:
  std::uint8_t bits_ = 0;
};

struct TCellRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

// Slice `index` (from 0) of `total` cut into `parts`: the slices add up to
// the total and differ by at most 1.
int EvenSlice(int index, int total, int parts);

// Rounds to the nearest integer, halves to the even one.
int RoundHalfEven(double value);

// A width or height entry as a number; std::invalid_argument for a text that
// is not one.
double GridMeasure(const std::string& text);

class TGridGeometry {
 public:
  // Two columns of 30 and three rows of 20, 60 x 60.
  TGridGeometry();

  int DefaultColWidth = 30;
  int DefaultRowHeight = 20;
  bool AutoRowHeight = false;

  // The count of entries; an empty list first takes two columns (three
  // rows) of the default size.
  int ColCount() const;
  int RowCount() const;
  // Below 1 counts as 1. Growing inserts default entries at the front,
  // shrinking deletes from the front.
  void SetColCount(int count);
  void SetRowCount(int count);

  const std::vector<std::string>& ColumnWidths() const;
  const std::vector<std::string>& RowHeights() const;
  void SetColumnWidths(std::vector<std::string> widths);
  void SetRowHeights(std::vector<std::string> heights);

  bool AutoColWidth() const { return auto_col_width_; }
  // A change lays the cells out anew (AdjustCellSizes); true when it changed.
  bool SetAutoColWidth(bool value);

  // The grid's own size in pixels.
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  // The inner lines: one fewer than the columns (rows).
  int InnerVertLines() const { return ColCount() - 1; }
  int InnerHorzLines() const { return RowCount() - 1; }

  // Edge k: the rounded sum of the first k entries for 1 <= k <= count, else 0.
  int ColEdge(int k) const;
  int RowEdge(int k) const;
  TCellRect CellRect(int col, int row) const;

  // Even slices of the size with AutoColWidth (AutoRowHeight); otherwise the
  // last entry takes up the difference to the size ("0" when it would drop
  // below 1 while shrinking).
  void AdjustCellSizes();

 private:
  void FillEmptyLists() const;

  mutable std::vector<std::string> column_widths_;
  mutable std::vector<std::string> row_heights_;
  bool auto_col_width_ = false;
  int width_ = 60;
  int height_ = 60;
};

// Where a text of the grid's cell goes, and how its alignment sets its
// margins.
struct TControlBounds {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TControlBounds&, const TControlBounds&) = default;
};

class TCellPlacement {
 public:
  TMargin Margin;
  int Col = -1;
  int Row = -1;
  THorzAlign AlignHorz() const { return align_horz_; }
  TVertAlign AlignVert() const { return align_vert_; }

  // The bounds inside cell (Col, Row) of `grid` standing at (grid_left,
  // grid_top); none when the cell is outside the grid.
  std::optional<TControlBounds> BoundsIn(const TGridGeometry& grid, double grid_left, double grid_top) const;

  // A new alignment sets the side (top and bottom) margins from the text's
  // width (height) in the cell. Nothing is stored without a grid, outside
  // the cell range or for the value already set; false then.
  bool SetAlignHorz(THorzAlign value, const TGridGeometry* grid, int text_width);
  bool SetAlignVert(TVertAlign value, const TGridGeometry* grid, int text_height);

 private:
  bool CanAlign(const TGridGeometry* grid) const { return grid && Col >= 0 && Row >= 0; }

  THorzAlign align_horz_ = haNone;
  TVertAlign align_vert_ = vaNone;
};

// A line from (X1, Y1) to (X2, Y2).
struct TGridLine {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  friend bool operator==(const TGridLine&, const TGridLine&) = default;
};

// The sides and diagonals of a W x H box ruled with a pen `pen_width` wide,
// in the order they are drawn (top, bottom, left, right, the two diagonals).
// The layout view draws the box at (0, 0); the print passes the device
// corners.
std::vector<std::pair<TSHQRLine, TGridLine>> RectExLines(TSHQRLines lines, int x0, int y0, int x1, int y1,
                                                       int pen_width);

}  // namespace app
