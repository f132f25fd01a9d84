#pragma once
// The widths a data grid lays its columns out in. A column of amounts is at
// least as wide as the largest amount needs, whatever width it was given;
// the room that takes comes out of the widest text columns where the grid
// would otherwise have to scroll sideways, which its columns as given did not
// (a description column is cut rather than a figure moved out of sight).

#include <vector>

#include "app/controls/grid_column.h"

namespace app {

// A text column gives room down to this width (or its own, when narrower).
inline constexpr int kNarrowestTextColumn = 48;

// The widths of `columns` (0: hidden), `amount[c]` telling which show
// amounts, `amount_width` the room the largest amount needs and `room` the
// grid's width for its columns (0 when it is not yet laid out: the columns
// then keep their total as given).
std::vector<int> LaidOutColumnWidths(const std::vector<TGridColumn>& columns, const std::vector<bool>& amount,
                                     int amount_width, int room);

}  // namespace app
