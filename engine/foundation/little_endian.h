#pragma once
// Little-endian reads and writes of the integers and floats in table files.
// Table files are byte layouts, never struct overlays: every field goes
// through one of these at its own offset.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kura {

inline std::uint8_t GetU8(const std::uint8_t* p) { return p[0]; }

inline std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

inline double GetF64(const std::uint8_t* p) { return std::bit_cast<double>(GetU64(p)); }

inline void PutU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutU64(std::uint8_t* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutF64(std::uint8_t* p, double v) { PutU64(p, std::bit_cast<std::uint64_t>(v)); }

// A short string field of `capacity` characters: a length byte and the text.
// The length byte is believed only up to `max_length` (the room the caller can
// read without leaving its buffer), so a damaged length never reads past it.
inline std::string GetShortString(const std::uint8_t* p, std::size_t max_length) {
  std::size_t length = p[0];
  if (length > max_length) length = max_length;
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}

// Writes at most `capacity` characters; the bytes after the text are zeroed.
inline void PutShortString(std::uint8_t* p, std::size_t capacity, std::string_view text) {
  const std::size_t length = text.size() < capacity ? text.size() : capacity;
  p[0] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(p + 1, text.data(), length);
  std::memset(p + 1 + length, 0, capacity - length);
}

}  // namespace kura
