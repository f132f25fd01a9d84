/*
 * Holds the arithmetic of a report grid: column and row sizes kept as decimal texts, the cell
 * rectangles they add up to, the placement of a control in a cell, and the border lines of a box.
 * Sizes are read through GridMeasure and become whole units through RoundHalfEven. TCellPlacement
 * asks TGridGeometry for a cell's rectangle and works only with margins inside it. Setting a new
 * size leaves the entries alone until AdjustCellSizes fits them to it.
 */
#include "app/controls/report_grid_geometry.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

std::vector<std::string> DefaultGridEntries(int count, int size) {
  return std::vector<std::string>(static_cast<std::size_t>(count), std::to_string(size));
}

// The sum is rounded once, at the end, so fractions do not pile up: with entries "10.5" and "10.5"
// the first edge is 10 and the second 21. An index outside 1 to the number of entries gives 0.
int GridEdge(const std::vector<std::string>& entries, int k) {
  if (k < 1 || k > static_cast<int>(entries.size())) return 0;
  double sum = 0;
  for (int i = 0; i < k; ++i) sum += GridMeasure(entries[static_cast<std::size_t>(i)]);
  return RoundHalfEven(sum);
}

// Entries are added and removed at the front, so the last columns or rows keep their sizes. From
// "64", "80", a count of 3 puts a default before both, and a count of 1 leaves "80". A count below
// 1 is taken as 1.
void SetGridCount(std::vector<std::string>& entries, int count, int default_size) {
  if (count < 1) count = 1;
  const int current = static_cast<int>(entries.size());
  if (current < count) {
    entries.insert(entries.begin(), static_cast<std::size_t>(count - current), std::to_string(default_size));
  } else if (current > count) {
    entries.erase(entries.begin(), entries.begin() + (current - count));
  }
}

// Even slices with `automatic`, else the last entry takes up what the
// entries miss of `size` (or what they exceed it by).
void AdjustGridEntries(std::vector<std::string>& entries, bool automatic, int size) {
  const int count = static_cast<int>(entries.size());
  if (automatic) {
    entries.clear();
    for (int i = 0; i < count; ++i) entries.push_back(std::to_string(EvenSlice(i, size, count)));
    return;
  }
  // Here each entry is rounded by itself, unlike in GridEdge. The list must not be empty, as its
  // last entry is read; AdjustCellSizes fills empty lists first.
  int sum = 0;
  for (const std::string& entry : entries) sum += RoundHalfEven(GridMeasure(entry));
  const int last = RoundHalfEven(GridMeasure(entries.back()));
  const int difference = size - sum;
  // Three entries of 60 for a size of 200 miss 20, so the last becomes 80. For a size of 100 the
  // last would be 60 - 80 = -20, so it becomes "0" and the entries still exceed the size.
  entries.back() = difference < 0 && last + difference < 1 ? "0" : std::to_string(last + difference);
}

}  // namespace

int EvenSlice(int index, int total, int parts) {
  // Each slice is the difference of two rounded-down edges, so the slices add up to the total
  // exactly: 100 in 3 parts gives 33, 33 and 34. The wider type keeps the products from
  // overflowing; parts must not be 0.
  const long long i = index, t = total, n = parts;
  return static_cast<int>(((i + 1) * t) / n - (i * t) / n);
}

int RoundHalfEven(double value) {
  // nearbyint follows the rounding mode, which is to nearest, halves to even.
  return static_cast<int>(std::nearbyint(value));
}

double GridMeasure(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  double value = 0;
  if (begin != std::string::npos) {
    // from_chars reads "12.5" whatever locale the program runs under.
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+') ++first;
    auto [stop, error] = std::from_chars(first, last, value);
    // The whole trimmed text must be a finite number: "12px" stops early and, like a blank text,
    // ends in the exception.
    if (error == std::errc() && stop == last && std::isfinite(value)) return value;
  }
  throw std::invalid_argument("'" + text + "' is not a valid floating point value");
}

TGridGeometry::TGridGeometry() {
  SetColCount(2);
  SetRowCount(3);
  width_ = 2 * DefaultColWidth;
  height_ = 3 * DefaultRowHeight;
}

// Runs before each read of the lists, so assigning an empty list brings back the default two
// columns or three rows instead of leaving a grid without cells.
void TGridGeometry::FillEmptyLists() const {
  if (column_widths_.empty()) column_widths_ = DefaultGridEntries(2, DefaultColWidth);
  if (row_heights_.empty()) row_heights_ = DefaultGridEntries(3, DefaultRowHeight);
}

int TGridGeometry::ColCount() const { return static_cast<int>(ColumnWidths().size()); }
int TGridGeometry::RowCount() const { return static_cast<int>(RowHeights().size()); }

const std::vector<std::string>& TGridGeometry::ColumnWidths() const {
  FillEmptyLists();
  return column_widths_;
}

const std::vector<std::string>& TGridGeometry::RowHeights() const {
  FillEmptyLists();
  return row_heights_;
}

void TGridGeometry::SetColCount(int count) {
  FillEmptyLists();
  SetGridCount(column_widths_, count, DefaultColWidth);
}

void TGridGeometry::SetRowCount(int count) {
  FillEmptyLists();
  SetGridCount(row_heights_, count, DefaultRowHeight);
}

void TGridGeometry::SetColumnWidths(std::vector<std::string> widths) { column_widths_ = std::move(widths); }
void TGridGeometry::SetRowHeights(std::vector<std::string> heights) { row_heights_ = std::move(heights); }

bool TGridGeometry::SetAutoColWidth(bool value) {
  // True is returned only for a real change, and the sizes have then already been adjusted.
  if (value == auto_col_width_) return false;
  auto_col_width_ = value;
  AdjustCellSizes();
  return true;
}

void TGridGeometry::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

int TGridGeometry::ColEdge(int k) const { return GridEdge(ColumnWidths(), k); }
int TGridGeometry::RowEdge(int k) const { return GridEdge(RowHeights(), k); }

TCellRect TGridGeometry::CellRect(int col, int row) const {
  return {ColEdge(col), RowEdge(row), ColEdge(col + 1), RowEdge(row + 1)};
}

void TGridGeometry::AdjustCellSizes() {
  FillEmptyLists();
  AdjustGridEntries(column_widths_, auto_col_width_, width_);
  AdjustGridEntries(row_heights_, AutoRowHeight, height_);
}

std::optional<TControlBounds> TCellPlacement::BoundsIn(const TGridGeometry& grid, double grid_left,
                                                       double grid_top) const {
  // A placement outside the grid has no bounds. This check also matters because GridEdge answers 0
  // past the end, which would give a false rectangle.
  if (Col < 0 || Col >= grid.ColCount() || Row < 0 || Row >= grid.RowCount()) return std::nullopt;
  const TCellRect r = grid.CellRect(Col, Row);
  // For a cell from 10 to 74, margins of 2 and 3 and a grid at 100, the left is 112 and the width
  // 59.
  return TControlBounds{grid_left + r.Left + Margin.Left, grid_top + r.Top + Margin.Top,
                        static_cast<double>(r.Right - r.Left - Margin.Left - Margin.Right),
                        static_cast<double>(r.Bottom - r.Top - Margin.Top - Margin.Bottom)};
}

bool TCellPlacement::SetAlignHorz(THorzAlign value, const TGridGeometry* grid, int text_width) {
  // The grid pointer is used only after CanAlign has accepted it. Setting the same alignment again
  // returns false and leaves the margins as they are, even if the text width has changed.
  if (!CanAlign(grid) || value == align_horz_) return false;
  align_horz_ = value;
  const TCellRect r = grid->CellRect(Col, Row);
  const int free = (r.Right - r.Left) - text_width;
  // A cell 64 wide with a text of 40 leaves 24 free: left gives margins 2 and 21, centre gives 11
  // on both sides. No margin set here goes below 2, even when the text is wider than the cell.
  const int far_side = free - 3 < 2 ? 2 : free - 3;
  switch (value) {
    case haLeft:
      Margin.Left = 2;
      Margin.Right = far_side;
      break;
    case haCenter: {
      const int side = (free - 1) / 2 < 2 ? 2 : (free - 1) / 2;
      Margin.Left = Margin.Right = side;
      break;
    }
    case haRight:
      Margin.Right = 2;
      Margin.Left = far_side;
      break;
    case haNone:
      break;
  }
  return true;
}

bool TCellPlacement::SetAlignVert(TVertAlign value, const TGridGeometry* grid, int text_height) {
  if (!CanAlign(grid) || value == align_vert_) return false;
  align_vert_ = value;
  const TCellRect r = grid->CellRect(Col, Row);
  const int cell = r.Bottom - r.Top;
  // The vertical margins may go below 0: a text taller than its cell pokes
  // out rather than being cut.
  switch (value) {
    case vaTop:
      Margin.Top = 2;
      Margin.Bottom = cell - text_height - 2;
      break;
    case vaMiddle:
      // A text 30 high in a cell of 20 gets -5 above and below; aligned to the top it gets 2 and
      // -12.
      Margin.Top = Margin.Bottom = (cell - text_height) / 2;
      break;
    case vaBottom:
      Margin.Bottom = 2;
      Margin.Top = cell - text_height - 2;
      break;
    case vaNone:
      break;
  }
  return true;
}

std::vector<std::pair<TSHQRLine, TGridLine>> RectExLines(TSHQRLines lines, int x0, int y0, int x1, int y1,
                                                       int pen_width) {
  // Thick pens are centred on their line: the sides move inwards by half the
  // width so that the whole stroke stays inside the box.
  const int h = pen_width / 2;
  // x1 and y1 lie just outside the box, so the far sides move in by one more for odd pens. Across
  // 0 to 100 with a pen of 3, h is 1 and o is 2: the left line at 1 covers 0 to 2, the right at 98
  // covers 97 to 99.
  const int o = (pen_width - 1) / 2 + 1;
  std::vector<std::pair<TSHQRLine, TGridLine>> drawn;
  if (lines.Has(qlTop)) drawn.push_back({qlTop, {x0 + h, y0 + h, x1 - h, y0 + h}});
  if (lines.Has(qlBottom)) drawn.push_back({qlBottom, {x0, y1 - o, x1, y1 - o}});
  if (lines.Has(qlLeft)) drawn.push_back({qlLeft, {x0 + h, y0, x0 + h, y1}});
  if (lines.Has(qlRight)) drawn.push_back({qlRight, {x1 - o, y0, x1 - o, y1}});
  // The diagonals run from corner to corner whatever the pen width.
  if (lines.Has(qlTopLeftBottomRight)) drawn.push_back({qlTopLeftBottomRight, {x0, y0, x1, y1}});
  if (lines.Has(qlBottomLeftTopRight)) drawn.push_back({qlBottomLeftTopRight, {x0, y1, x1, y0}});
  return drawn;
}

}  // namespace app
