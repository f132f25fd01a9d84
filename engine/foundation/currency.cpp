/*
 * Converts between decimal text and a 64-bit count of ten-thousandths using integers alone, so no
 * binary fraction disturbs the decimals. Both directions work on an unsigned magnitude and treat
 * the sign apart, which lets the lowest Currency value through.
 */
#include "engine/foundation/currency.h"

#include <limits>

namespace kura {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this a magnitude fits no currency; accumulating stops growing.
constexpr unsigned __int128 kMagnitudeCap =
    static_cast<unsigned __int128>(std::numeric_limits<std::uint64_t>::max()) * 100;

}  // namespace

// Leaves value untouched when it returns false.
bool TryTextToCurrencyValue(std::string_view text, char decimal_separator, Currency& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned __int128 magnitude = 0;  // in ten-thousandths
  bool any_digit = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    any_digit = true;
    // Once past the cap, further digits are read but not added. The magnitude stays below about
    // 2e22, so the scaling by 10000 still fits 128 bits and the range check refuses it.
    if (magnitude < kMagnitudeCap) magnitude = magnitude * 10 + (text[i] - '0');
  }
  magnitude *= kCurrencyScale;
  int decimals = 0;
  int first_dropped = 0;  // the fifth decimal
  if (i < text.size() && text[i] == decimal_separator) {
    ++i;
    // The first decimal is worth 1000 units, the next 100, 10 and 1.
    unsigned __int128 unit = kCurrencyScale / 10;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++decimals) {
      any_digit = true;
      const int digit = text[i] - '0';
      if (decimals < 4) {
        magnitude += unit * digit;
        unit /= 10;
      } else if (decimals == 4) {
        first_dropped = digit;
      }
    }
  }
  // Refuses a bare sign or separator, and text left over after the number.
  if (!any_digit || i != text.size()) return false;
  // Rounds before the sign is applied, hence away from zero: 1.23455 gives 12346 and -1.23455
  // gives -12346.
  if (first_dropped >= 5) ++magnitude;
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<Currency>::max());
  // The negative range reaches one unit further than the positive one.
  if (magnitude > kMax + (negative ? 1 : 0)) return false;
  value = negative ? static_cast<Currency>(-static_cast<__int128>(magnitude))
                   : static_cast<Currency>(magnitude);
  return true;
}

std::string CurrencyToDecimalText(Currency value, char decimal_separator) {
  // Negating as unsigned is defined even for the lowest value, whose magnitude does not fit a
  // Currency.
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(magnitude / kCurrencyScale);
  std::uint64_t fraction = magnitude % kCurrencyScale;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros: a fraction of 50 becomes 0050, then 005 once the trailing zero
    // is gone.
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += decimal_separator;
    text += digits;
  }
  return text;
}

}  // namespace kura
