#pragma once
// Currency: a 64-bit count of ten-thousandths, the form in which BCD values
// are computed and rounded.

#include <cstdint>
#include <string>
#include <string_view>

namespace kura {

using Currency = std::int64_t;

// Currency units in 1.
inline constexpr Currency kCurrencyScale = 10000;

// The decimal separator of BCD texts, which follow the system setting rather
// than the engine's locale-independent "."; on this platform it is the point.
inline constexpr char kSystemDecimalSeparator = '.';

// Reads an optional sign, decimal digits and an optional separator followed
// by more digits (at least one digit in all). Digits beyond the fourth
// decimal round half away from zero. False for any other text
// and for a value beyond the currency range.
bool TryTextToCurrencyValue(std::string_view text, char decimal_separator, Currency& value);

// The value with its integer digits, and, when its fraction is not zero, the
// separator and at most four decimals without trailing zeros ("-12.5").
std::string CurrencyToDecimalText(Currency value, char decimal_separator);

}  // namespace kura
