#include "app/core/amount_sum.h"

#include <string>

namespace app {

namespace {

std::string TooLargeMessage() {
  return Cp932String::FromUtf8("金額の合計が扱える金額（" + AmountShownText(kLargestAmount).bytes() +
                               "円）を超えますので、計算できません。伝票の金額を確かめてください。")
      .bytes();
}

}  // namespace

EAmountTooLarge::EAmountTooLarge() : std::range_error(TooLargeMessage()) {}

std::optional<Yen> SumOfAmounts(std::span<const Yen> amounts) {
  // 64-bit parts cannot wrap a 128-bit sum, so only the end is checked.
  __int128 sum = 0;
  for (const Yen amount : amounts) sum += amount;
  if (sum > kLargestAmount || sum < -kLargestAmount) return std::nullopt;
  return static_cast<Yen>(sum);
}

void RaiseAmountTooLarge() { throw EAmountTooLarge(); }

}  // namespace app
