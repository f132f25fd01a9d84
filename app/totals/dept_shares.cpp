#include "app/totals/dept_shares.h"

#include <cstdint>

#include "app/core/amount_sum.h"

namespace app {

// Percentages far outside 0 to 100 on a large amount can give shares beyond
// what an amount holds; CheckedCurrency refuses them rather than wrap.
DeptShares SplitByPercentages(TCurrency amount, const TDeptPercentages& percentages) {
  constexpr __int128 kYen = platform::kCurrencyScale;
  DeptShares shares;
  __int128 sum = 0;
  int remainder_dept = 0;
  int largest = 0;
  for (int dept = 1; dept <= 20; ++dept) {
    const int percentage = percentages[dept - 1];
    // The product mostly fits 64 bits, whose division costs far less than
    // a 128-bit one; the share is the same either way.
    std::int64_t product = 0;
    const __int128 share = __builtin_mul_overflow(amount, percentage, &product)
                               ? static_cast<__int128>(amount) * percentage / (100 * kYen) * kYen
                               : static_cast<__int128>(product / (100 * platform::kCurrencyScale)) * kYen;
    shares.Share[dept] = CheckedCurrency(share);
    sum += share;
    if (percentage > largest) {
      largest = percentage;
      remainder_dept = dept;
    }
  }
  if (remainder_dept != 0) {
    shares.Share[remainder_dept] = CheckedCurrency(shares.Share[remainder_dept] + (amount - sum));
    sum = amount;
  }
  shares.Sum = CheckedCurrency(sum);
  return shares;
}

}  // namespace app
