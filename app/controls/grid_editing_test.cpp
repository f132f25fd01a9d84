/*
 * Tables of cases for the two silent rules of grid editing: reading an amount and finding the next
 * cell. Neither needs a window or a message box.
 */
#include "app/controls/grid_editing.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(GridEditingTest, ReadsTypedAmounts) {
  struct Case {
    const char* typed;
    bool valid;
    std::optional<long long> value;
  };
  // Valid without a value means an empty or blank text; invalid cases carry no value either. The
  // last two cases fix the upper limit: 14411518807585 is read, one more is refused.
  const Case cases[] = {
      {"300", true, 300},
      {"1,234,567", true, 1234567},
      {" 40100 ", true, 40100},
      {"-300", true, -300},
      {"△300", true, -300},
      {"▲1,000", true, -1000},
      {"－３００", true, -300},
      {"３，０００", true, 3000},
      {"", true, std::nullopt},
      {"　", true, std::nullopt},
      {"3OO", false, std::nullopt},
      {"abc", false, std::nullopt},
      {"12.5", false, std::nullopt},
      {"-", false, std::nullopt},
      {",100", false, std::nullopt},
      {"1-00", false, std::nullopt},
      {"14,411,518,807,585", true, 14411518807585},
      {"14411518807586", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TGridAmount amount = ParseGridAmount(c.typed);
    EXPECT_EQ(amount.valid, c.valid);
    EXPECT_EQ(amount.value, c.value);
  }
}

TEST(GridEditingTest, TabGoesToTheNextShownColumnAndWrapsRows) {
  // With column 2 hidden, a step from column 1 must land on 3, and a step back from 3 on 1.
  const auto shown = [](int column) { return column != 2; };  // column 2 hidden
  struct Case {
    TGridCell at;
    bool backward;
    TGridCell next;
  };
  const Case cases[] = {
      {{0, 0}, false, {0, 1}}, {{0, 1}, false, {0, 3}}, {{0, 3}, false, {1, 0}}, {{1, 3}, false, {1, 3}},
      {{1, 0}, true, {0, 3}},  {{0, 3}, true, {0, 1}},  {{0, 0}, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.row << "," << c.at.column << (c.backward ? " back" : ""));
    // The grid has 2 rows and 4 columns, so {1, 3} forward and {0, 0} backward have nowhere to go
    // and return themselves.
    EXPECT_EQ(NextGridCell(c.at, 2, 4, shown, c.backward), c.next);
  }
}

}  // namespace
}  // namespace app
