#include "engine/foundation/key_encoding.h"

#include <bit>
#include <cstring>

#include "engine/foundation/bcd.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/language_list.h"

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

std::uint64_t ReadLittleEndian(const std::uint8_t* source, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | source[i];
  return value;
}

// The string up to its NUL, at most key size - 1 characters, so the last byte
// is always a terminator even when a damaged record holds none.
void CopyStringKey(const std::uint8_t* value, std::uint8_t* destination, int key_size) {
  if (key_size <= 0) return;
  int length = 0;
  while (length < key_size - 1 && value[length] != 0) ++length;
  std::memcpy(destination, value, static_cast<std::size_t>(length));
  std::memset(destination + length, 0, static_cast<std::size_t>(key_size - length));
}

}  // namespace

void BuildFieldKey(const TFieldDescriptor& field, const std::uint8_t* value, std::uint8_t* key_part,
                   std::uint16_t language_id, std::uint16_t sort_id, TKeyPartOrder order) {
  const bool descending = order.Descending;
  const bool case_insensitive = order.CaseInsensitive;
  const int key_size = GetKeyFieldSize(field);
  std::uint8_t* out = key_part + 1;
  switch (field.FieldType) {
    case kFieldTypeString:
      CopyStringKey(value, out, key_size);
      if (case_insensitive && key_size > 0) {
        LocaleUpperCase(language_id, sort_id, reinterpret_cast<char*>(out));
      }
      break;
    case kFieldTypeDate:
    case kFieldTypeInteger:
    case kFieldTypeTime:
      EncodeIntegerKey(static_cast<std::int32_t>(ReadLittleEndian(value, 4)), out);
      break;
    case kFieldTypeSmallInt:
      EncodeSmallIntKey(static_cast<std::int16_t>(ReadLittleEndian(value, 2)), out);
      break;
    case kFieldTypeLargeInt:
      EncodeLargeIntKey(static_cast<std::int64_t>(ReadLittleEndian(value, 8)), out);
      break;
    case kFieldTypeBoolean:
    case kFieldTypeWord:
      EncodeWordKey(static_cast<std::uint16_t>(ReadLittleEndian(value, 2)), out);
      break;
    case kFieldTypeFloat:
    case kFieldTypeTimestamp:
      EncodeFloatKey(std::bit_cast<double>(ReadLittleEndian(value, 8)), out);
      break;
    case kFieldTypeBCD:
      // A damaged record or a value beyond the currency range raises
      // EConvertError: a key that merely looked right would misplace it.
      EncodeBCDKey(BCDToCurrency(ReadBcd(value)), out);
      break;
    default:  // raw bytes, BLOB references and unknown types
      std::memcpy(out, value, static_cast<std::size_t>(key_size));
      break;
  }
  if (language_id == kAnsiStandardLanguageId && descending) {
    // A string's last byte is always the terminator position: left as zero,
    // it keeps every inverted string part ending alike.
    InvertKeyBytes(key_part, field.FieldType == kFieldTypeString ? key_size : key_size + 1);
  }
}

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
