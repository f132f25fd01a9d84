#include "engine/foundation/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/foundation/convert_error.h"

namespace kura {
namespace {

// From this magnitude on an extended value has no fraction left.
constexpr long double kNoFraction = 0x1p63L;

// The whole part of a value, cut toward zero.
long double ExtendedInt(long double value) { return std::trunc(value); }

// The currency units of one step of the last kept place: 10,000 for 0
// places down to 1 for 4.
Currency CurrencyPower(int decimals) {
  Currency unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  return unit;
}

// The value with whatever lies below one step of `unit` dropped (toward zero).
Currency CurrencyTrunc(Currency value, Currency unit) { return value / unit * unit; }

}  // namespace

long double ExtendedPower(long double base, int exponent) {
  long double result = 1;
  const int count = exponent < 0 ? -exponent : exponent;
  for (int i = 0; i < count; ++i) result *= base;
  return exponent < 0 ? 1 / result : result;
}

long double RoundExtended(int decimals, long double value) {
  if (value == 0) return 0;
  const long double half = value > 0 ? 0.5L : -0.5L;
  // Scaling by a power of ten, exact in extended precision up to 10^27,
  // keeps an exact half a half; dividing by a rounded power of 0.1 would
  // push 1.125 below 112.5 and round it down. Places before the point
  // (negative decimals) divide by the power instead.
  // 10^5000 is beyond the extended range already.
  const int places = static_cast<int>(std::min<long long>(std::llabs(decimals), 5000));
  const long double power = ExtendedPower(10, places);
  if (decimals < 0) {
    // A step larger than any value rounds every value to 0.
    if (std::isinf(power)) return 0;
    const long double scaled = value / power;
    if (!(std::fabs(scaled) < kNoFraction)) return value;
    return ExtendedInt(scaled + half) * power;
  }
  const long double scaled = value * power;
  // A value without digits below the place (or one whose scaling leaves the
  // range) is already rounded; adding the half would only disturb it.
  if (!(std::fabs(scaled) < kNoFraction)) return value;
  return ExtendedInt(scaled + half) / power;
}

Currency RoundCurrency(int decimals, Currency value) {
  if (value == 0) return 0;
  const Currency unit = CurrencyPower(std::clamp(decimals, 0, 4));
  const Currency cut = CurrencyTrunc(value, unit);
  const Currency remainder = value - cut;  // below one step, with the value's sign
  const Currency magnitude = remainder < 0 ? -remainder : remainder;
  if (magnitude * 2 < unit) return cut;
  // A half step or more goes one step further from zero.
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  constexpr Currency kMin = std::numeric_limits<Currency>::min();
  if (remainder > 0 ? cut > kMax - unit : cut < kMin + unit) {
    RaiseConvertError("Currency overflow", {});
  }
  return remainder > 0 ? cut + unit : cut - unit;
}

}  // namespace kura
