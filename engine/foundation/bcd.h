#pragma once
// BCD values: the 34-byte decimal record of BCD fields and its conversions to
// and from currency.
//
// Stored bytes: the precision (number of digits, 1 to 64; 0 for an empty
// value), the sign-and-places byte (bit 7 the sign, bits 0-5 the number of
// decimal places) and 32 bytes holding the digits two to a byte, the first
// digit in the high half of byte 2. The value is the first `precision`
// digits read as an integer, divided by 10 to the power of the places.

#include <array>
#include <cstdint>

#include "engine/foundation/currency.h"

namespace kura {

inline constexpr int kBcdRecordSize = 34;
inline constexpr int kBcdMaxDigits = 64;
// The precision the engine writes.
inline constexpr std::uint8_t kBcdPrecision = 32;

struct TBcd {
  std::uint8_t Precision = 0;
  std::uint8_t SignAndPlaces = 0;  // bit 7 sign, bits 0-5 places
  std::array<std::uint8_t, 32> Digits{};

  bool IsNegative() const { return (SignAndPlaces & 0x80) != 0; }
  int Places() const { return SignAndPlaces & 0x3F; }
  friend bool operator==(const TBcd&, const TBcd&) = default;
};

// The record from and to its 34 stored bytes.
TBcd ReadBcd(const std::uint8_t* bytes);
void WriteBcd(const TBcd& bcd, std::uint8_t* bytes);

// The value with precision 32 and `decimals` places (0 to 32). Fewer than four
// places round half away from zero, as decimal amounts are rounded; more
// append zeros. False, with
// the record left empty, when the places are out of range or the digits do
// not fit the precision.
bool CurrencyToBCD(Currency value, int decimals, TBcd& bcd);

// 0 when the precision is 0. A record that is not a BCD value (precision above
// 64, places above the precision, a digit above 9) or whose value lies beyond
// the currency range raises EConvertError. Places beyond four round half away
// from zero.
Currency BCDToCurrency(const TBcd& bcd);

}  // namespace kura
