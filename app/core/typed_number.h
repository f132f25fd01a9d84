#pragma once
// Whole numbers as a person types them into a field (a voucher's year, month
// and day, a voucher number): the digits may be full-width, as the input
// method often leaves them, and blanks around them do not count.

#include <cstddef>
#include <optional>

#include "platform/os/cp932.h"

namespace app {

// The number `text` holds when it is digits only (half- or full-width) of at
// most `max_digits` digits; nothing for an empty text, a sign, a letter or
// more digits.
std::optional<long long> ReadWholeNumber(const platform::Cp932String& text, std::size_t max_digits = 15);

}  // namespace app
