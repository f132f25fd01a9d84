#pragma once
// The Qt-free rules of the one editing behaviour of the grids
// (TGridEditing, grid_editing_view.h): the cell the cursor goes to when Tab
// or a plain Enter leaves a cell, and how a typed amount reads.

#include <functional>
#include <optional>
#include <string>

namespace app {

// A cell of a grid by row and column; -1 when there is none.
struct TGridCell {
  int row = -1;
  int column = -1;
  bool operator==(const TGridCell&) const = default;
};

// The next shown column to the right of `at` (`backward`: to the left),
// wrapping to the first (last) shown column of the next (previous) row; at
// the grid's last (first) cell the cursor stays.
TGridCell NextGridCell(TGridCell at, int rows, int columns, const std::function<bool(int column)>& shown,
                       bool backward = false);

// A typed amount, read as the books read every amount (ReadAmount): "1,234",
// "-300", "△300", "▲300", full-width digits and signs, blanks around it. `valid` is
// false for anything else (letters, a decimal point, too large); an empty
// text is valid and has no value, so that an amount can be cleared.
struct TGridAmount {
  bool valid = false;
  std::optional<long long> value;
};
TGridAmount ParseGridAmount(const std::string& utf8);

// The amount of a typed text, or nothing after the message
// "金額は数字で入力してください。": what a grid's amount cell says to a text
// that is not an amount.
std::optional<TGridAmount> ReadTypedAmount(const std::string& utf8);

}  // namespace app
