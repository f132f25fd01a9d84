#pragma once
// Amounts of the books as text: the one reading of an amount that a person
// types or a file holds, and the one form in which the screens show it. An
// amount is whole yen as a MONEY field holds it, negative amounts included.
// The screens show a negative amount with "-", the reports with "△"; both
// read back to the same number, so an amount shown, edited and written back
// unchanged stays what it was.

#include <cstdint>
#include <optional>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;
using Yen = std::int64_t;

// The largest amount either way that the books hold exactly. An amount field
// keeps a double and is read as a currency value (ten-thousandths of a yen):
// yen x 10000 = (yen x 625) x 16 stays exact while yen x 625 is below 2^53.
// Beyond it a stored amount comes back with a fraction of a yen.
inline constexpr Yen kLargestAmount = 14'411'518'807'585;
static_assert(kLargestAmount * 625 < (Yen{1} << 53) && (kLargestAmount + 1) * 625 > (Yen{1} << 53));

enum class TAmountFault {
  None,
  NotAnAmount,  // letters, a decimal point, a sign anywhere but in front
  TooLarge,     // beyond kLargestAmount either way
};

struct TAmountReading {
  std::optional<Yen> Value;  // nothing for an empty text, or a fault
  TAmountFault Fault = TAmountFault::None;
  bool Ok() const { return Fault == TAmountFault::None; }
};

// Reads an amount: full-width digits, signs and separators as their
// half-width forms, blanks around it, one leading "-", "△" or "▲", and "," only
// between two digits ("1,000" and "1000" are the same). An empty text (blanks
// only) is no amount, which is not 0.
TAmountReading ReadAmount(const Cp932String& text);

// The value of `text` when it reads as an amount; nothing when it is empty
// or not an amount.
std::optional<Yen> AmountValue(const Cp932String& text);

// The plain form an edit and a file hold: "-1234".
Cp932String AmountPlainText(Yen amount);
// The form the screens show: "-1,234".
Cp932String AmountShownText(Yen amount);
// A text as typed, the way a screen shows it: the shown form when it reads
// as an amount, else the text unchanged, so that a mistyped text stays in
// view to be corrected.
Cp932String ShownAmountOfText(const Cp932String& text);

}  // namespace app
