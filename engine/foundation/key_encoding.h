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

// Whole keys of byte-order tables compare with CompareBuffers over the key
// length (reversed for an index that is descending as a whole).
#include "engine/foundation/collation.h"
#include "engine/foundation/field_descriptor.h"

namespace kura {

// How the index orders one key part.
struct TKeyPartOrder {
  // The field sorts descending.
  bool Descending = false;
  // Texts compare without case.
  bool CaseInsensitive = false;
};

// Encodes the stored value of `field` (its record form, `value`) into
// `key_part` from its second byte on; the first byte is the null flag the
// caller has written. A null field's value bytes are encoded like any other.
//
// Strings are copied up to their NUL (at most size characters, so the last
// value byte is always the terminator and the rest after the text is zero)
// and, for a case-insensitive index, upper-cased in the key under the table's
// language; the value buffer itself is never changed.
//
// For a descending field of a byte-order table (language id 0) the part is
// inverted after encoding: for a string the flag and every value byte but the
// terminator position, for other types all 1 + key size bytes, so nulls sort
// last. Under other languages nothing is inverted; the key comparison
// reverses descending fields itself.
void BuildFieldKey(const TFieldDescriptor& field, const std::uint8_t* value, std::uint8_t* key_part,
                   std::uint16_t language_id, std::uint16_t sort_id, TKeyPartOrder order);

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
