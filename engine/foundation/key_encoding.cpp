#include "engine/foundation/key_encoding.h"

#include <bit>
#include <cstring>

namespace kura {
namespace {

// The widest prefix or trailing-zero count one index page entry records.
constexpr int kMaxCompressedCount = 254;

void WriteBigEndian(std::uint64_t value, int bytes, std::uint8_t* destination) {
  for (int i = bytes - 1; i >= 0; --i) {
    destination[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

void EncodeIntegerKey(std::int32_t value, std::uint8_t* destination) {
  WriteBigEndian(static_cast<std::uint32_t>(value) ^ 0x80000000u, 4, destination);
}

void EncodeSmallIntKey(std::int16_t value, std::uint8_t* destination) {
  WriteBigEndian(static_cast<std::uint16_t>(value) ^ 0x8000u, 2, destination);
}

void EncodeLargeIntKey(std::int64_t value, std::uint8_t* destination) {
  WriteBigEndian(static_cast<std::uint64_t>(value) ^ 0x8000000000000000u, 8, destination);
}

void EncodeWordKey(std::uint16_t value, std::uint8_t* destination) {
  WriteBigEndian(value, 2, destination);
}

void EncodeFloatKey(double value, std::uint8_t* destination) {
  constexpr std::uint64_t kSignBit = 0x8000000000000000u;
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // "Not below zero" rather than "at least zero": -0.0 joins 0.0, and a NaN
  // (only a damaged record holds one) still gets a defined place.
  if (!(value < 0.0)) {
    bits |= kSignBit;
  } else {
    bits = ~bits;
  }
  WriteBigEndian(bits, 8, destination);
}

void EncodeBCDKey(std::int64_t currency, std::uint8_t* destination) {
  EncodeLargeIntKey(currency, destination);
}

void InvertKeyBytes(std::uint8_t* buffer, int count) {
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<std::uint8_t>(~buffer[i]);
}

int CommonPrefixLength(const std::uint8_t* a, const std::uint8_t* b, int n) {
  const int limit = n < kMaxCompressedCount ? n : kMaxCompressedCount;
  int length = 0;
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

int CountTrailingZeros(const std::uint8_t* last_byte, int n) {
  const int limit = n < kMaxCompressedCount ? n : kMaxCompressedCount;
  int count = 0;
  while (count < limit && *(last_byte - count) == 0) ++count;
  return count;
}

void ZeroBytes(std::uint8_t* buffer, int n) {
  if (n > 0) std::memset(buffer, 0, static_cast<std::size_t>(n));
}

}  // namespace kura
