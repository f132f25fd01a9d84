#include "engine/foundation/rounding.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/foundation/convert_error.h"

namespace kura {
namespace {

TEST(Rounding, RoundExtendedTakesHalvesAwayFromZero) {
  struct Case {
    int decimals;
    double value;
    double expected;
  };
  const Case cases[] = {
      {0, 0.0, 0.0},
      {0, 2.5, 3.0},
      {0, -2.5, -3.0},
      {0, 2.4999, 2.0},
      {0, -0.5, -1.0},
      // Negative places round before the point.
      {-1, 125.0, 130.0},
      {-1, -125.0, -130.0},
      {-2, 1249.0, 1200.0},
      {-2, -1250.0, -1300.0},
      {-3, 7.5, 0.0},
      {-3, 499.9, 0.0},
      {-3, 500.0, 1000.0},
      {-5000, 1e300, 0.0},  // a step beyond the range leaves nothing
      {std::numeric_limits<int>::min(), -1e300, 0.0},
      {2, 1.125, 1.13},   // an exact binary half stays a half
      {2, -1.125, -1.13},
      {1, 0.25, 0.3},
      {1, -0.25, -0.3},
      {2, 1.005, 1.0},    // 1.005 is stored a little below the half
      {2, -1.005, -1.0},
      {2, 2.675, 2.67},
      {3, 1234.5678, 1234.568},
      {4, -0.00005, -0.0001},
      {32, 0.1, 0.1},
      {2, 1e300, 1e300},
      // So many places that scaling leaves the range: the value is kept,
      // never turned into a NaN.
      {5000, 1.5, 1.5},
      {4700, -1e300, -1e300},
      {30, 1.25, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " to " << c.decimals);
    EXPECT_EQ(static_cast<double>(RoundExtended(c.decimals, c.value)), c.expected);
  }
}

TEST(Rounding, RoundCurrencyTakesHalvesAwayFromZero) {
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  constexpr Currency kMin = std::numeric_limits<Currency>::min();
  struct Case {
    int decimals;
    Currency value;
    Currency expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 25000, 30000},    // 2.5 -> 3
      {0, -25000, -30000},  // -2.5 -> -3
      {0, 24999, 20000},
      {0, -24999, -20000},
      {0, 5000, 10000},
      {0, -5000, -10000},
      {2, 12345, 12300},    // 1.2345 -> 1.23
      {2, 12350, 12400},    // 1.235 -> 1.24
      {2, -12350, -12400},
      {3, -12345, -12350},  // -1.2345 -> -1.235
      {4, -12345, -12345},
      {6, -12345, -12345},  // more than 4 decimals count as 4
      {-1, 15000, 20000},   // below 0 counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " to " << c.decimals);
    EXPECT_EQ(RoundCurrency(c.decimals, c.value), c.expected);
  }
  // Near the ends of the range a rounding that leaves it raises.
  EXPECT_THROW(RoundCurrency(0, kMax), EConvertError);
  EXPECT_EQ(RoundCurrency(2, kMax), kMax / 100 * 100);
  EXPECT_THROW(RoundCurrency(1, kMin), EConvertError);
  EXPECT_EQ(RoundCurrency(2, kMin), kMin / 100 * 100);
}

}  // namespace
}  // namespace kura
