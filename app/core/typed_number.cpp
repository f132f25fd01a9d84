/*
 * Narrows typed text to half-width, trims its blanks and converts it once its length and digits
 * pass.
 */
#include "app/core/typed_number.h"

#include <algorithm>
#include <string>

#include "app/core/char_width.h"
#include "app/core/text_helpers.h"

namespace app {

std::optional<long long> ReadWholeNumber(const platform::Cp932String& text, std::size_t max_digits) {
  const std::string digits = TrimSpaces(ToHalfWidth(text, kAsciiChars)).bytes();
  // Eighteen nines stay below the long long limit, so std::stoll cannot overflow.
  if (digits.empty() || digits.size() > std::min<std::size_t>(max_digits, 18)) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoll(digits);
}

}  // namespace app
