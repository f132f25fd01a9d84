// The widths a grid lays its columns out in: amount columns widened to the
// largest amount, the room taken from the widest text columns only where the
// grid would otherwise scroll sideways.

#include "app/controls/grid_column_widths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

std::vector<TGridColumn> Columns(const std::vector<int>& widths) {
  std::vector<TGridColumn> columns;
  // The Amount flag keeps its default, since the function under test takes the amount columns as a
  // separate vector.
  for (int width : widths) columns.push_back(TGridColumn{"f", {}, width});
  return columns;
}

// Each expected row follows from the excess, the widened total less the larger of the given total
// and the room. For {200, 96} with amount width 140 and room 320, the widened total is 340, so the
// text column gives 20 and ends at 180. With {60, 50, 96} and amount width 200 the excess is 104,
// but the text columns can give only 12 and 2 before reaching 48, so the grid stays wider than
// given.
TEST(GridColumnWidthsTest, AmountColumnsTakeTheirRoomFromTheWidestTextColumnsOnlyWhereTheGridWouldScroll) {
  const struct {
    std::string what;
    std::vector<int> widths;
    std::vector<bool> amount;
    // A room of 0 stands for a grid not yet laid out, which leaves the given total as the limit.
    int amount_width, room;
    std::vector<int> expected;
  } cases[] = {
      {"wide enough already", {100, 150}, {false, true}, 140, 300, {100, 150}},
      {"room to spare", {100, 96}, {false, true}, 140, 400, {100, 140}},
      {"the grid's room is used before a text column gives",
       {200, 96}, {false, true}, 140, 320, {180, 140}},
      {"not laid out: the total as given", {200, 96}, {false, true}, 140, 0, {156, 140}},
      {"the widest text column gives first", {120, 200, 96, 96}, {false, false, true, true}, 130, 0,
       {120, 132, 130, 130}},
      {"then both evenly once as narrow", {120, 200, 96, 96, 96}, {false, false, true, true, true}, 140, 0,
       {94, 94, 140, 140, 140}},
      {"no text column below the narrowest", {60, 50, 96}, {false, false, true}, 200, 0, {48, 48, 200}},
      {"a text column narrower than that keeps its width", {30, 100, 96}, {false, false, true}, 200, 0,
       {30, 48, 200}},
      {"hidden columns stay hidden and give nothing", {0, 100, 0, 96}, {false, false, true, true}, 140, 0,
       {0, 56, 0, 140}},
      {"a grid that scrolled as given scrolls no further", {300, 96}, {false, true}, 140, 200, {256, 140}},
  };
  // The case's description is added to a failure, since all cases share this one expectation.
  for (const auto& c : cases)
    EXPECT_EQ(LaidOutColumnWidths(Columns(c.widths), c.amount, c.amount_width, c.room), c.expected) << c.what;
}

}  // namespace
}  // namespace app
