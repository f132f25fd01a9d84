/*
 * Converts between currency, a signed 64-bit count of ten-thousandths, and packed decimal records,
 * and copies such records to and from raw bytes. Writing turns the rounded magnitude into decimal
 * text and packs it digit by digit; reading collects the digits into a 128-bit integer that is
 * range-checked before it is narrowed. Both directions work on the magnitude and deal with the
 * sign last.
 */
#include "engine/foundation/bcd.h"

#include <limits>
#include <string>

#include "engine/foundation/convert_error.h"

namespace kura {
namespace {

// Even indexes take the high half of a byte, odd ones the low half. The index must stay below 64,
// or the read leaves the array.
int DigitAt(const TBcd& bcd, int index) {
  const std::uint8_t pair = bcd.Digits[static_cast<std::size_t>(index / 2)];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

// The other half of the byte is kept, so digits can be set in any order. A digit above 15 would
// spill out of its half.
void SetDigitAt(TBcd& bcd, int index, int digit) {
  std::uint8_t& pair = bcd.Digits[static_cast<std::size_t>(index / 2)];
  pair = index % 2 == 0 ? static_cast<std::uint8_t>((pair & 0x0F) | (digit << 4))
                        : static_cast<std::uint8_t>((pair & 0xF0) | digit);
}

// Negating after the cast to unsigned keeps the minimum currency defined: -2^63 becomes 2^63,
// which a signed value cannot hold.
std::uint64_t Magnitude(Currency value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

TBcd ReadBcd(const std::uint8_t* bytes) {
  TBcd bcd;
  bcd.Precision = bytes[0];
  bcd.SignAndPlaces = bytes[1];
  for (std::size_t i = 0; i < bcd.Digits.size(); ++i) bcd.Digits[i] = bytes[2 + i];
  return bcd;
}

void WriteBcd(const TBcd& bcd, std::uint8_t* bytes) {
  bytes[0] = bcd.Precision;
  bytes[1] = bcd.SignAndPlaces;
  for (std::size_t i = 0; i < bcd.Digits.size(); ++i) bytes[2 + i] = bcd.Digits[i];
}

bool CurrencyToBCD(Currency value, int decimals, TBcd& bcd) {
  bcd = TBcd{};
  if (decimals < 0 || decimals > kBcdPrecision) return false;
  // The magnitude in units of the last place, as decimal digits.
  std::uint64_t magnitude = Magnitude(value);
  // Dropped decimals round on the magnitude, hence away from zero: 123456789 at 2 places has unit
  // 100 and remainder 89, so 1234567 becomes 1234568.
  if (decimals < 4) {
    std::uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    const std::uint64_t remainder = magnitude % unit;
    magnitude /= unit;
    if (remainder * 2 >= unit) ++magnitude;
  }
  std::string digits = std::to_string(magnitude);
  if (decimals > 4 && magnitude != 0) digits.append(static_cast<std::size_t>(decimals - 4), '0');
  if (digits.size() > kBcdPrecision) return false;
  bcd.Precision = kBcdPrecision;
  bcd.SignAndPlaces = static_cast<std::uint8_t>(decimals);
  // The sign is decided after rounding, so -4 at 3 places, which rounds to 0, gets none.
  if (value < 0 && magnitude != 0) bcd.SignAndPlaces |= 0x80;
  // Digits are right-aligned: 7 digits start at index 25, and the reset above leaves zeros before
  // them.
  const int first = kBcdPrecision - static_cast<int>(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    SetDigitAt(bcd, first + static_cast<int>(i), digits[i] - '0');
  }
  return true;
}

Currency BCDToCurrency(const TBcd& bcd) {
  if (bcd.Precision == 0) return 0;
  const int precision = bcd.Precision;
  const int places = bcd.Places();
  // Checked before any digit is read, since 64 digits are all that the 32 bytes hold.
  if (precision > kBcdMaxDigits || places > precision) {
    RaiseConvertError("Invalid BCD value", {});
  }
  // Whole digits and up to four decimals make the units; the digits after
  // them only decide the rounding.
  const int unit_digits = precision - places + (places < 4 ? places : 4);
  constexpr auto kLimit = static_cast<unsigned __int128>(std::numeric_limits<std::uint64_t>::max());
  unsigned __int128 magnitude = 0;
  bool overflow = false;
  int first_dropped = 0;
  for (int i = 0; i < precision; ++i) {
    const int digit = DigitAt(bcd, i);
    if (digit > 9) RaiseConvertError("Invalid BCD value", {});
    if (i < unit_digits) {
      magnitude = magnitude * 10 + digit;
      // Capping at 64 bits keeps the next multiplication by 10 within 128 bits, while the loop
      // goes on to validate the remaining digits.
      if (magnitude > kLimit) {
        overflow = true;
        magnitude = kLimit;
      }
    } else if (i == unit_digits) {
      first_dropped = digit;
    }
  }
  // Fewer than four places are scaled up to ten-thousandths: 125 with 1 place becomes 125000.
  for (int i = places; i < 4; ++i) {
    magnitude *= 10;
    if (magnitude > kLimit) {
      overflow = true;
      magnitude = kLimit;
    }
  }
  if (first_dropped >= 5) ++magnitude;
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<Currency>::max());
  const bool negative = bcd.IsNegative();
  // The negative range reaches one unit further than the positive one.
  if (overflow || magnitude > kMax + (negative ? 1 : 0)) RaiseConvertError("BCD overflow", {});
  return negative ? static_cast<Currency>(-static_cast<__int128>(magnitude))
                  : static_cast<Currency>(magnitude);
}

}  // namespace kura
