/*
 * Checks the arithmetic of the report grid with small whole examples: entry lists, rounded edges,
 * cell rectangles, margins and box lines, without a painter or a band. Most tests run a table of
 * cases and build a fresh grid for each case, so that no layout carries over to the next. Where a
 * size matters, SetSize comes first and the layout is then asked for, either by AdjustCellSizes or
 * by a change of SetAutoColWidth. The cell text tests join a TCellPlacement to such a grid and
 * compare the bounds or margins it gives.
 */
#include "app/controls/report_grid_geometry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace app {
namespace {

using GridEntries = std::vector<std::string>;

TEST(ReportGridGeometryTest, ANewGridHasTwoColumnsOfThirtyAndThreeRowsOfTwenty) {
  TGridGeometry grid;
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColumnWidths(), (GridEntries{"30", "30"}));
  EXPECT_EQ(grid.RowHeights(), (GridEntries{"20", "20", "20"}));
  EXPECT_EQ(grid.Width(), 60);
  EXPECT_EQ(grid.Height(), 60);
  EXPECT_EQ(grid.InnerVertLines(), 1);
  EXPECT_EQ(grid.InnerHorzLines(), 2);
  EXPECT_EQ(grid.CellRect(1, 2), (TCellRect{30, 40, 60, 60}));
}

TEST(ReportGridGeometryTest, EmptiedListsReadAsTheDefaultCounts) {
  TGridGeometry grid;
  // The default is changed while the lists still hold entries. The refill takes place on reading
  // the emptied list, so it uses 25 and not the 30 the grid began with.
  grid.DefaultColWidth = 25;
  grid.SetColumnWidths({});
  grid.SetRowHeights({});
  EXPECT_EQ(grid.ColumnWidths(), (GridEntries{"25", "25"}));
  EXPECT_EQ(grid.RowCount(), 3);
}

TEST(ReportGridGeometryTest, CountsBelowOneGiveOneAndChangesWorkAtTheFront) {
  struct Case {
    GridEntries start;
    int count;
    GridEntries expected;
  };
  // Only the front changes: 25, 40 raised to three becomes 20, 25, 40, and 20, 25, 40 cut to two
  // loses the 20. The entries at the end keep their sizes and their texts.
  const Case cases[] = {
      {{"30", "30"}, 0, {"30"}},
      {{"30", "30"}, -1, {"30"}},
      {{"25", "40"}, 3, {"20", "25", "40"}},  // rows: default 20 in front
      {{"20", "25", "40"}, 2, {"25", "40"}},
      {{"25", "40"}, 2, {"25", "40"}},
      {{"25"}, 4, {"20", "20", "20", "25"}},
  };
  for (const Case& c : cases) {
    TGridGeometry grid;
    grid.SetRowHeights(c.start);
    grid.SetRowCount(c.count);
    EXPECT_EQ(grid.RowHeights(), c.expected) << "rows to " << c.count;
    EXPECT_EQ(grid.InnerHorzLines(), static_cast<int>(c.expected.size()) - 1);
  }
  TGridGeometry grid;
  grid.SetColCount(0);
  EXPECT_EQ(grid.ColCount(), 1);
  grid.SetColCount(-7);
  EXPECT_EQ(grid.ColumnWidths(), (GridEntries{"30"}));
}

TEST(ReportGridGeometryTest, EvenSlicesAddUpToTheTotal) {
  struct Case {
    int total, parts;
    std::vector<int> slices;
  };
  // The slices equal the steps between total * i / parts in whole numbers. For 7 in 4 these marks
  // are 0, 1, 3, 5, 7, which gives 1, 2, 2, 2. With more parts than pixels some slices are 0.
  const Case cases[] = {{100, 3, {33, 33, 34}}, {60, 2, {30, 30}}, {7, 4, {1, 2, 2, 2}}, {2, 3, {0, 1, 1}}};
  for (const Case& c : cases) {
    std::vector<int> slices;
    for (int i = 0; i < c.parts; ++i) slices.push_back(EvenSlice(i, c.total, c.parts));
    EXPECT_EQ(slices, c.slices) << c.total << " / " << c.parts;
  }
}

TEST(ReportGridGeometryTest, EdgesAreRoundedSumsWithHalvesToEven) {
  TGridGeometry grid;
  // The running sum is rounded, not each entry: 12.5 + 12.5 gives 25, where two entries rounded
  // alone would give 24. The cell between the edges 12 and 25 is therefore 13 wide.
  grid.SetColumnWidths({"12.5", "12.5", "0.5"});
  EXPECT_EQ(grid.ColEdge(0), 0);
  EXPECT_EQ(grid.ColEdge(1), 12);  // 12.5 goes to the even 12
  EXPECT_EQ(grid.ColEdge(2), 25);
  EXPECT_EQ(grid.ColEdge(3), 26);  // 25.5 goes to 26
  EXPECT_EQ(grid.ColEdge(4), 0);   // past the last column
  EXPECT_EQ(grid.ColEdge(-1), 0);
  EXPECT_EQ(grid.CellRect(1, 0), (TCellRect{12, 0, 25, 20}));
}

TEST(ReportGridGeometryTest, AdjustingSlicesOrLetsTheLastEntryAbsorbTheDifference) {
  struct Case {
    const char* what;
    bool automatic;
    int width;
    GridEntries widths;
    GridEntries expected;
  };
  // Shrinking from 120 to 100 takes 20 off the last 40. At 70 the last entry would be -10, so it
  // becomes "0" and the others stay, though their sum of 80 exceeds the width. In the fractions
  // case 34 is 100 less two entries rounded to 33 each, while the exact sum of 66.8 would leave
  // 33.2.
  const Case cases[] = {
      {"auto slices", true, 100, {"40", "40", "40"}, {"33", "33", "34"}},
      {"shrink", false, 100, {"40", "40", "40"}, {"40", "40", "20"}},
      {"past the width", false, 70, {"40", "40", "40"}, {"40", "40", "0"}},
      {"grow", false, 150, {"40", "40", "40"}, {"40", "40", "70"}},
      {"fractions", false, 100, {"33.4", "33.4", "33.4"}, {"33.4", "33.4", "34"}},
  };
  for (const Case& c : cases) {
    TGridGeometry grid;
    grid.SetColumnWidths(c.widths);
    grid.SetSize(c.width, 60);
    if (c.automatic) {
      EXPECT_TRUE(grid.SetAutoColWidth(true));
      EXPECT_FALSE(grid.SetAutoColWidth(true)) << "the same value twice";
    } else {
      grid.AdjustCellSizes();
    }
    EXPECT_EQ(grid.ColumnWidths(), c.expected) << c.what;
  }

  TGridGeometry rows;
  // AutoRowHeight is a plain field, so setting it lays nothing out and the explicit
  // AdjustCellSizes is needed. SetAutoColWidth does that step itself when the value changes.
  rows.AutoRowHeight = true;
  rows.SetSize(60, 100);
  rows.AdjustCellSizes();
  EXPECT_EQ(rows.RowHeights(), (GridEntries{"33", "33", "34"}));
}

TEST(ReportGridGeometryTest, AnEntryThatIsNoNumberFailsWhenRead) {
  EXPECT_DOUBLE_EQ(GridMeasure(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(GridMeasure("+3"), 3);
  // Empty text, a decimal comma, a trailing unit and a number too large for a double end in the
  // same exception type, so a caller needs one handler. Blanks around a number and a leading plus
  // are accepted.
  for (const char* text : {"", "abc", "12,5", "1e999", "12.5mm"}) {
    EXPECT_THROW(GridMeasure(text), std::invalid_argument) << text;
  }
  TGridGeometry grid;
  // The setter takes the bad text without complaint. The failure comes with CellRect, which needs
  // the second entry for the right edge of column 1.
  grid.SetColumnWidths({"30", "wide"});
  EXPECT_THROW(grid.CellRect(1, 0), std::invalid_argument);
}

TEST(ReportGridGeometryTest, ACellTextLandsInsideItsCellOrStaysPut) {
  TGridGeometry grid;  // 30, 30 by 20, 20, 20
  struct Case {
    int col, row;
    std::optional<TControlBounds> bounds;
  };
  // Cell (1, 0) spans 30 to 60 by 0 to 20. With margins of 2 and the grid at (110, 50), the text
  // starts at (142, 52) and measures 26 x 16. Columns end at 1 and rows at 2, so 2 and 3 are the
  // first indexes outside.
  const Case cases[] = {
      {1, 0, TControlBounds{110 + 32, 50 + 2, 26, 16}},
      {0, 2, TControlBounds{110 + 2, 50 + 42, 26, 16}},
      {5, 0, std::nullopt},
      {2, 0, std::nullopt},
      {0, 3, std::nullopt},
      {-1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    TCellPlacement cell;
    cell.Col = c.col;
    cell.Row = c.row;
    EXPECT_EQ(cell.BoundsIn(grid, 110, 50), c.bounds) << c.col << ", " << c.row;
  }
}

TEST(ReportGridGeometryTest, AlignmentsSetTheMarginsFromTheTextSize) {
  struct Case {
    const char* what;
    THorzAlign horz;
    TVertAlign vert;
    int cell_width, cell_height, text_size;
    TMargin expected;  // top, bottom, left, right
  };
  // Centring 40 in 100 leaves 30 on each side, less 1 gives 29. Left alignment gives 100 - 40 - 2
  // - 1 = 57 on the right. These side margins stay at 2 when the text fills the cell, but the
  // vertical ones have no such floor: a text of 19 in 20 gives a bottom margin of 20 - 19 - 2 =
  // -1.
  const Case cases[] = {
      {"centre", haCenter, vaNone, 100, 20, 40, {2, 2, 29, 29}},
      {"centre, text fills", haCenter, vaNone, 100, 20, 98, {2, 2, 2, 2}},
      {"left", haLeft, vaNone, 100, 20, 40, {2, 2, 2, 57}},
      {"left, text fills", haLeft, vaNone, 100, 20, 97, {2, 2, 2, 2}},
      {"right", haRight, vaNone, 100, 20, 40, {2, 2, 57, 2}},
      {"top", haNone, vaTop, 100, 20, 16, {2, 2, 2, 2}},
      {"top, tall text", haNone, vaTop, 100, 20, 19, {2, -1, 2, 2}},
      {"middle", haNone, vaMiddle, 100, 20, 11, {4, 4, 2, 2}},
      {"bottom", haNone, vaBottom, 100, 40, 16, {22, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    TGridGeometry grid;
    grid.SetColumnWidths({std::to_string(c.cell_width)});
    grid.SetRowHeights({std::to_string(c.cell_height)});
    TCellPlacement cell;
    cell.Col = 0;
    cell.Row = 0;
    if (c.horz != haNone) {
      EXPECT_TRUE(cell.SetAlignHorz(c.horz, &grid, c.text_size)) << c.what;
    }
    if (c.vert != vaNone) {
      EXPECT_TRUE(cell.SetAlignVert(c.vert, &grid, c.text_size)) << c.what;
    }
    EXPECT_EQ(cell.Margin, c.expected) << c.what;
  }
}

TEST(ReportGridGeometryTest, AnAlignmentIsStoredOnlyWithAGridACellAndANewValue) {
  TGridGeometry grid;
  TCellPlacement cell;
  cell.Col = 0;
  cell.Row = 0;
  EXPECT_FALSE(cell.SetAlignHorz(haCenter, nullptr, 10)) << "no grid";
  EXPECT_EQ(cell.AlignHorz(), haNone);

  cell.Col = -1;
  EXPECT_FALSE(cell.SetAlignVert(vaTop, &grid, 10)) << "no cell";
  EXPECT_EQ(cell.AlignVert(), vaNone);

  cell.Col = 0;
  ASSERT_TRUE(cell.SetAlignHorz(haLeft, &grid, 10));
  // The 7 is a marker: aligning left again with a text of 10 in a column of 30 would write 17 over
  // it, so its survival shows that nothing was computed.
  cell.Margin.Right = 7;
  EXPECT_FALSE(cell.SetAlignHorz(haLeft, &grid, 10)) << "the same value twice does nothing";
  EXPECT_EQ(cell.Margin.Right, 7);
  EXPECT_TRUE(cell.SetAlignHorz(haNone, &grid, 10));
  EXPECT_EQ(cell.Margin.Right, 7) << "haNone keeps the margins";
}

TEST(ReportGridGeometryTest, RectLinesKeepThickPensInsideTheBox) {
  const TSHQRLines all{qlLeft, qlTop, qlRight, qlBottom, qlTopLeftBottomRight, qlBottomLeftTopRight};
  EXPECT_EQ(all.Bits(), 0x3F);
  EXPECT_EQ((TSHQRLines{qlBottomLeftTopRight}).Bits(), 0x20);
  // The centre of a pen 3 wide lies 1 inside the top and left edges and 2 inside the right and
  // bottom ones, so it covers 0 to 2 and 47 to 49 in a height of 50. The diagonals run from corner
  // to corner without an inset. The result follows the drawing order, not the order of the set.
  const auto lines = RectExLines(all, 0, 0, 100, 50, 3);  // h = 1, o = 2
  const std::vector<std::pair<TSHQRLine, TGridLine>> expected = {
      {qlTop, {1, 1, 99, 1}},        {qlBottom, {0, 48, 100, 48}},
      {qlLeft, {1, 0, 1, 50}},       {qlRight, {98, 0, 98, 50}},
      {qlTopLeftBottomRight, {0, 0, 100, 50}}, {qlBottomLeftTopRight, {0, 50, 100, 0}}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(RectExLines(TSHQRLines{qlBottom}, 10, 20, 30, 40, 1),
            (std::vector<std::pair<TSHQRLine, TGridLine>>{{qlBottom, {10, 39, 30, 39}}}));
  EXPECT_TRUE(RectExLines(TSHQRLines(), 0, 0, 10, 10, 1).empty());
}

}  // namespace
}  // namespace app
