#pragma once
// Rounding for the ROUND function: halves go away from zero.

#include "engine/foundation/currency.h"

namespace kura {

// `base` to the power of `exponent` by repeated multiplication in extended
// precision; a negative exponent gives the reciprocal.
long double ExtendedPower(long double base, int exponent);

// The value rounded to `decimals` places after the point (a negative number
// rounds to tens, hundreds ...), a half going away from zero as far as the
// binary value holds an exact half.
long double RoundExtended(int decimals, long double value);

// A currency value rounded to `decimals` places (more than 4 count as 4,
// below 0 as 0), a half going away from zero. A result beyond the currency
// range raises EConvertError.
Currency RoundCurrency(int decimals, Currency value);

}  // namespace kura
