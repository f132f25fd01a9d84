#pragma once
// Sums of amounts that stay within what an amount field holds. A sum beyond
// it would wrap round to a wrong figure with a wrong sign; it is refused
// instead, with a message the user can act on. The voucher screens, the
// imports, the totals, the department breakdown, the monthly totals and the
// ledgers all add through these.

#include <optional>
#include <span>
#include <stdexcept>

#include "app/core/amount_text.h"
#include "platform/data/variant.h"

namespace app {

// A sum of amounts went beyond kLargestAmount either way. what() is the
// user's message in CP932.
class EAmountTooLarge : public std::range_error {
 public:
  EAmountTooLarge();
};

// Whether `amount` (whole yen) is one the books hold.
inline bool AmountFits(Yen amount) { return amount >= -kLargestAmount && amount <= kLargestAmount; }

// The sum of whole-yen amounts; nothing when it goes beyond kLargestAmount,
// however the parts are ordered.
std::optional<Yen> SumOfAmounts(std::span<const Yen> amounts);

// kLargestAmount yen as a currency value.
inline constexpr __int128 kLargestCurrency = static_cast<__int128>(kLargestAmount) * platform::kCurrencyScale;

// Raises EAmountTooLarge (kept out of line: the sums below are inline, as
// the totals add several for every journal line).
[[noreturn]] void RaiseAmountTooLarge();

// A currency value computed wider (a product, a sum); raises EAmountTooLarge
// when it is beyond kLargestAmount yen.
inline platform::TCurrency CheckedCurrency(__int128 value) {
  if (value > kLargestCurrency || value < -kLargestCurrency) RaiseAmountTooLarge();
  return static_cast<platform::TCurrency>(value);
}
// `a` + `b` as currency values (ten-thousandths of a yen); raises
// EAmountTooLarge beyond kLargestAmount yen.
inline platform::TCurrency CurrencySum(platform::TCurrency a, platform::TCurrency b) {
  return CheckedCurrency(static_cast<__int128>(a) + b);
}
// `a` − `b` the same way.
inline platform::TCurrency CurrencyDifference(platform::TCurrency a, platform::TCurrency b) {
  return CheckedCurrency(static_cast<__int128>(a) - b);
}

}  // namespace app
