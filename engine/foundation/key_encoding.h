#pragma once
// Index keys: field values turned into byte strings whose unsigned byte order
// (memcmp) is the order of the values, for tables that compare in byte order
// (language id 0). Every multi-byte value is written most significant byte
// first. Also the small helpers index pages use to compress keys: the common
// prefix with the previous key and the dropped trailing zeros.
//
// A key part for one field is 1 + key size bytes: the null flag (1 for a
// value, 0 for null; written by the caller) followed by the encoded value.

#include <cstdint>

namespace kura {

// 32-bit two's complement, big-endian, top bit flipped (negative values get 0
// there, the others 1). Dates, integers and times; also record IDs and
// counters that follow the field parts of a key. Writes 4 bytes.
void EncodeIntegerKey(std::int32_t value, std::uint8_t* destination);
// The same over 16 bits (small integers). Writes 2 bytes.
void EncodeSmallIntKey(std::int16_t value, std::uint8_t* destination);
// The same over 64 bits (large integers). Writes 8 bytes.
void EncodeLargeIntKey(std::int64_t value, std::uint8_t* destination);
// Unsigned 16-bit, big-endian, nothing flipped (booleans and words). 2 bytes.
void EncodeWordKey(std::uint16_t value, std::uint8_t* destination);
// The IEEE 754 double big-endian; a value not below zero (both zeros included)
// gets its sign bit set, a negative value has all 64 bits inverted, so both
// zeros encode alike. Floats and timestamps. Writes 8 bytes.
void EncodeFloatKey(double value, std::uint8_t* destination);
// A BCD value already scaled to currency (ten-thousandths): big-endian with
// the top bit flipped. Writes 8 bytes.
void EncodeBCDKey(std::int64_t currency, std::uint8_t* destination);

// Inverts `count` bytes in place (the key part of a descending field of a
// byte-order table). A count of 0 or less does nothing.
void InvertKeyBytes(std::uint8_t* buffer, int count);

// -n, wrapping for the most negative value instead of overflowing.
constexpr int Negate(int n) { return static_cast<int>(0u - static_cast<unsigned>(n)); }

// The number of equal leading bytes of two keys, at most n and at most 254
// (the widest prefix length an index page entry can record).
int CommonPrefixLength(const std::uint8_t* a, const std::uint8_t* b, int n);

// Counting backwards from `last_byte` (the key's last byte), the number of
// zero bytes, at most n and at most 254. Index pages drop these bytes.
int CountTrailingZeros(const std::uint8_t* last_byte, int n);

// Writes n zero bytes (restores the trailing zeros of an expanded key).
// A count of 0 or less does nothing.
void ZeroBytes(std::uint8_t* buffer, int n);

}  // namespace kura
