#pragma once
// Bytes as spaced hexadecimal ("0A FF 00"), so that a failing test shows
// exactly which stored byte differs.

#include <cstdint>
#include <string>
#include <vector>

namespace kura {

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace kura
