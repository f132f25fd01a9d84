#pragma once
// Thousands separators of the amount edits: "1234567" shows as "1,234,567",
// "-123456" as "-123,456", and they are kept in place while the user types.

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// Inserts "," before every third character from the end while characters
// remain in front; a leading "-" stays in front of the first group. The
// callers pass whole numbers.
Cp932String InsertThousands(const Cp932String& text);

// Removes every ",".
Cp932String RemoveThousands(const Cp932String& text);

// A text with its selection (byte offsets, start <= end).
struct TextSelection {
  Cp932String Text;
  int SelStart = 0;
  int SelEnd = 0;
};

// Rebuilds the separators of `shown` and keeps the selection at the same
// distance from the end, so that the caret stays behind the same digit.
TextSelection Regroup(const TextSelection& shown);

}  // namespace app
