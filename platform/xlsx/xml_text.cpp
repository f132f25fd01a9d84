/*
 * Builds the small texts that go into sheet XML: escaped strings, numbers and column letters. The
 * two public escapers share one template and differ only in whether a double quote is escaped.
 * Apart from SheetColumnLetters, which returns a new string, the writers append to the caller's
 * buffer and leave what it already holds.
 */
#include "platform/xlsx/xml_text.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Copies runs of plain bytes in one go; `plain` is where the run not yet copied starts. Bytes are
// compared unsigned, so those of multi-byte UTF-8 characters, 0x80 and up, count as plain and not
// as control characters.
template <bool attribute>
void AppendEscaped(std::string& out, std::string_view utf8) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const char* escape = nullptr;
    if (c == '&') {
      escape = "&amp;";
    } else if (c == '<') {
      escape = "&lt;";
    } else if (c == '>') {
      escape = "&gt;";
    } else if (attribute && c == '"') {
      escape = "&quot;";
    } else if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
      continue;
    }
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    if (escape != nullptr) {
      out += escape;
    } else {
      // Two hex digits after "_x00" are enough, as only bytes below 0x20 get here: 0x01 becomes
      // "_x0001_".
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "_x00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '_';
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view utf8) { AppendEscaped<false>(out, utf8); }

void AppendXmlAttribute(std::string& out, std::string_view utf8) { AppendEscaped<true>(out, utf8); }

bool XmlTextNeedsPreserve(std::string_view utf8) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !utf8.empty() && (blank(utf8.front()) || blank(utf8.back()));
}

void AppendDecimal(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendSheetNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  // Doubles hold whole numbers of this size exactly, so the cast loses nothing. Negative zero is
  // not below 0 and comes out as "0".
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    if (value < 0) out += '-';
    AppendDecimal(out, static_cast<std::uint64_t>(std::fabs(value)));
    return;
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

std::string SheetColumnLetters(std::uint32_t column) {
  std::string letters;
  // Bijective base 26, last letter first: there is no zero digit, hence the n - 1. Column 27
  // starts as n = 28, gives B, then n = 1 gives A: "AB". The 64-bit n keeps column + 1 from
  // wrapping at the largest 32-bit value.
  for (std::uint64_t n = std::uint64_t{column} + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace platform
