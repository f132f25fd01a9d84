#pragma once
// Single-byte character classes of the expression lexer. Bytes 128 to 254
// start and continue identifiers; the lexer steps over the trail byte of a
// double-byte character itself.

namespace kura {

constexpr bool IsDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr bool IsIdentStartChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

constexpr bool IsIdentChar(unsigned char c) { return IsIdentStartChar(c) || IsDigitChar(c); }

constexpr bool IsSpecialChar(unsigned char c) { return c == '!' || c == '$' || c == '@'; }

constexpr bool IsPunctuationChar(unsigned char c) {
  switch (c) {
    case '*': case '+': case ',': case '-': case '.': case '/': case ':': case ';':
    case '<': case '=': case '>': case '\\': case '`':
      return true;
    default:
      return false;
  }
}

}  // namespace kura
