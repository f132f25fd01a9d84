/*
 * Reads amounts from typed or stored text and formats them back. ReadAmount normalizes the width,
 * takes off one sign, collects the digits and only then checks the size; AmountValue and
 * ShownAmountOfText both build on it, so they accept the same texts.
 */
#include "app/core/amount_text.h"

#include <cstdint>
#include <string>

#include "app/core/char_width.h"
#include "app/core/text_helpers.h"

namespace app {

namespace {

// "△" and "▲" in CP932: the books' own minus signs, both common on paper.
constexpr char kAmountTriangle[] = "\x81\xa2";
constexpr char kAmountBlackTriangle[] = "\x81\xa3";
// Digits beyond this many can only be too large.
constexpr std::size_t kLargestAmountDigits = 15;

bool IsAmountDigit(char c) { return c >= '0' && c <= '9'; }

// A "," at `i` that stands between two digits of the number starting at
// `start`.
bool IsAmountSeparator(const std::string& text, std::size_t i, std::size_t start) {
  // Because `i` must lie beyond `start`, a comma directly after the sign is refused, as in
  // "-,500".
  return text[i] == ',' && i > start && i + 1 < text.size() && IsAmountDigit(text[i - 1]) &&
         IsAmountDigit(text[i + 1]);
}

}  // namespace

TAmountReading ReadAmount(const Cp932String& text) {
  // Only the ASCII class is converted, so full-width blanks become plain ones before the trim,
  // while the triangles stay two bytes long for the comparison below.
  const std::string plain = TrimSpaces(ToHalfWidth(text, kAsciiChars)).bytes();
  if (plain.empty()) return {};
  std::size_t at = 0;
  bool negative = false;
  if (plain[0] == '-') {
    negative = true;
    at = 1;
  } else if (plain.compare(0, 2, kAmountTriangle) == 0 || plain.compare(0, 2, kAmountBlackTriangle) == 0) {
    negative = true;
    at = 2;
  }
  std::string digits;
  for (std::size_t i = at; i < plain.size(); ++i) {
    if (IsAmountDigit(plain[i]))
      digits += plain[i];
    else if (!IsAmountSeparator(plain, i, at))
      return {std::nullopt, TAmountFault::NotAnAmount};
  }
  if (digits.empty()) return {std::nullopt, TAmountFault::NotAnAmount};
  // Leading zeros are skipped before the length is judged, so "000120" counts as three digits. All
  // zeros return here without a sign, which makes "-0" plain 0.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {Yen{0}};
  // This must precede stoll, which throws on a number too long for 64 bits; 15 digits always fit.
  if (digits.size() - first > kLargestAmountDigits) return {std::nullopt, TAmountFault::TooLarge};
  const Yen value = std::stoll(digits.substr(first));
  if (value > kLargestAmount) return {std::nullopt, TAmountFault::TooLarge};
  return {negative ? -value : value};
}

std::optional<Yen> AmountValue(const Cp932String& text) { return ReadAmount(text).Value; }

Cp932String AmountPlainText(Yen amount) { return Cp932String(std::to_string(amount)); }

Cp932String AmountShownText(Yen amount) {
  // Unsigned, so that even the lowest 64-bit value has its magnitude.
  const std::uint64_t magnitude =
      amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::string digits = std::to_string(magnitude);
  std::string shown = amount < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: for "1234567" at i = 1 (6 left)
    // and i = 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
    shown += digits[i];
  }
  return Cp932String(std::move(shown));
}

Cp932String ShownAmountOfText(const Cp932String& text) {
  const TAmountReading reading = ReadAmount(text);
  if (!reading.Ok()) return text;
  // An empty text reads without a fault but has no value, so blanks are shown as an empty text.
  return reading.Value ? AmountShownText(*reading.Value) : Cp932String();
}

}  // namespace app
