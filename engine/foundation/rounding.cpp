#include "engine/foundation/rounding.h"

#include <cmath>
#include <limits>

#include "engine/foundation/convert_error.h"

namespace kura {
namespace {

// The currency units of one step of the last kept place: 10,000 for 0
// places down to 1 for 4.
Currency CurrencyPower(int decimals) {
  Currency unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  return unit;
}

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
  if (decimals <= 0) return std::trunc(value + half);
  // Scaling up by a power of ten, exact in extended precision up to 10^27,
  // keeps an exact half a half; dividing by a rounded power of 0.1 would
  // push 1.125 below 112.5 and round it down.
  const long double scale = ExtendedPower(10, decimals);
  return std::trunc(value * scale + half) / scale;
}

Currency RoundCurrency(int decimals, Currency value) {
  if (value == 0) return 0;
  if (decimals > 4) decimals = 4;
  if (decimals < 0) decimals = 0;
  const Currency unit = CurrencyPower(decimals);
  Currency steps = value / unit;
  const Currency remainder = value % unit;
  if (remainder >= unit - remainder) ++steps;    // a half or more upwards
  if (-remainder >= unit + remainder) --steps;   // a half or more downwards
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  constexpr Currency kMin = std::numeric_limits<Currency>::min();
  if (steps > kMax / unit || steps < kMin / unit) RaiseConvertError("Currency overflow", {});
  return steps * unit;
}

}  // namespace kura
