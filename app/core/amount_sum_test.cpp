/*
 * Checks the limit on sums at its exact edges, in whole yen and in currency units. SumOfAmounts
 * reports an excess by returning nothing, while the currency helpers throw, so the two tests
 * expect different outcomes for the same kind of excess.
 */
#include "app/core/amount_sum.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace app {
namespace {

TEST(AmountSum, SumsWithinTheLargestAmountAndRefusesBeyondIt) {
  constexpr Yen kMax = kLargestAmount;
  constexpr Yen kInt64Max = std::numeric_limits<Yen>::max();
  // The wrapping case adds up to exactly 2^64, which a 64-bit sum would turn into 0 and accept.
  const struct {
    const char* name;
    std::vector<Yen> parts;
    std::optional<Yen> sum;
  } cases[] = {
      {"nothing", {}, 0},
      {"signs mixed", {1000, -300, -700, 5}, 5},
      {"up to the largest", {kMax - 1, 1}, kMax},
      {"down to the lowest", {-kMax + 1, -1}, -kMax},
      {"one beyond", {kMax, 1}, std::nullopt},
      {"two halves of the reported voucher", {500000000000000, 500000000000000}, std::nullopt},
      // Beyond on the way, back within at the end: the sum is still exact.
      {"back within", {kMax, kMax, -kMax}, kMax},
      // Parts that would wrap a 64-bit sum to a small figure.
      {"wrapping parts", {kInt64Max, kInt64Max, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SumOfAmounts(c.parts), c.sum);
  }
}

TEST(AmountSum, CurrencySumsRaiseBeyondTheLargestAmount) {
  constexpr platform::TCurrency kScale = platform::kCurrencyScale;
  constexpr platform::TCurrency kMax = kLargestAmount * kScale;
  EXPECT_EQ(CurrencySum(kMax - kScale, kScale), kMax);
  EXPECT_EQ(CurrencyDifference(-kMax + kScale, kScale), -kMax);
  EXPECT_EQ(CurrencyDifference(0, -kMax), kMax) << "negating the lowest figure an amount holds";
  // The lowest 64-bit value has no positive counterpart in 64 bits, so this passes only if the
  // subtraction is widened first.
  EXPECT_THROW(CurrencyDifference(0, std::numeric_limits<platform::TCurrency>::min()), EAmountTooLarge);
  EXPECT_THROW(CurrencySum(kMax, kScale), EAmountTooLarge);
  EXPECT_THROW(CurrencyDifference(-kMax, kScale), EAmountTooLarge);
  // 10^19 is above the 64-bit maximum of about 9.22 x 10^18, so the addition must be widened too.
  EXPECT_THROW(CurrencySum(5000000000000000000, 5000000000000000000), EAmountTooLarge);
  // One ten-thousandth of a yen over the limit is already refused.
  EXPECT_THROW(CheckedCurrency(static_cast<__int128>(kMax) + 1), EAmountTooLarge);
  EXPECT_EQ(AmountFits(kLargestAmount), true);
  EXPECT_EQ(AmountFits(-kLargestAmount - 1), false);
}

}  // namespace
}  // namespace app
