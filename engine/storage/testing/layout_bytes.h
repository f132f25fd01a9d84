#pragma once
// Builds and reads expected file bytes by the layout tables' offsets,
// independently of the codecs under test. Every access is bounds-checked.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kura::testing {

// `value` little-endian in `width` bytes at `offset`.
inline void PutLE(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width,
                  std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline std::uint64_t GetLE(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                           std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes.at(offset + i)} << (8 * i);
  return value;
}

// A short string: its length byte, then the text.
inline void PutShortText(std::vector<std::uint8_t>& bytes, std::size_t offset,
                         std::string_view text) {
  bytes.at(offset) = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes.at(offset + 1 + i) = static_cast<std::uint8_t>(text[i]);
  }
}

}  // namespace kura::testing
