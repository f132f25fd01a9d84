#pragma once
// The engine's field types: the one-byte type and subtype codes kept in every
// field descriptor, the bytes each type takes in a record, and the record
// layout that follows from them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/foundation/field_descriptor.h"

namespace kura {

// Type codes (descriptor byte 84). Codes 0, 13, 14, 16, 17 and above 18 hold
// raw bytes and have no value rules of their own.
inline constexpr std::uint8_t kFieldTypeNone = 0;
inline constexpr std::uint8_t kFieldTypeString = 1;     // characters and a NUL byte
inline constexpr std::uint8_t kFieldTypeDate = 2;       // i32 day count, day 1 = 0001-01-01
inline constexpr std::uint8_t kFieldTypeBlob = 3;       // reference into the BLOB file
inline constexpr std::uint8_t kFieldTypeBoolean = 4;    // u16, 0 or 1
inline constexpr std::uint8_t kFieldTypeSmallInt = 5;   // i16
inline constexpr std::uint8_t kFieldTypeInteger = 6;    // i32
inline constexpr std::uint8_t kFieldTypeFloat = 7;      // f64
inline constexpr std::uint8_t kFieldTypeBCD = 8;        // 34-byte BCD record
inline constexpr std::uint8_t kFieldTypeBytes = 9;      // raw bytes
inline constexpr std::uint8_t kFieldTypeTime = 10;      // i32 milliseconds since midnight
inline constexpr std::uint8_t kFieldTypeTimestamp = 11; // f64 milliseconds since 0001-01-01
inline constexpr std::uint8_t kFieldTypeWord = 12;      // u16
inline constexpr std::uint8_t kFieldTypeRaw4 = 13;      // four raw bytes
inline constexpr std::uint8_t kFieldTypeRaw10 = 14;     // ten raw bytes
inline constexpr std::uint8_t kFieldTypeVarBytes = 15;  // raw bytes
inline constexpr std::uint8_t kFieldTypeLargeInt = 18;  // i64

// Subtype codes (descriptor byte 85); 0 for a plain field.
inline constexpr std::uint8_t kSubTypeMoney = 21;    // float
inline constexpr std::uint8_t kSubTypeMemo = 22;     // BLOB of text
inline constexpr std::uint8_t kSubTypeBinary = 23;   // BLOB of bytes
inline constexpr std::uint8_t kSubTypeGraphic = 26;  // BLOB of a picture
inline constexpr std::uint8_t kSubTypeAutoInc = 29;  // integer holding the record ID

inline bool IsAutoIncField(const TFieldDescriptor& desc) {
  return desc.FieldType == kFieldTypeInteger && desc.SubType == kSubTypeAutoInc;
}

// Sized types (string, bytes, varbytes) take 1 to 250 characters or bytes.
inline constexpr std::uint8_t kMaxFieldSize = 250;
// A BCD value: precision byte, sign-and-places byte, 32 bytes of digits.
inline constexpr std::uint8_t kBCDSize = 34;
// A BCD value is keyed as its scaled 64-bit currency value.
inline constexpr std::uint8_t kBCDKeySize = 8;
// Values travel in buffers of this many bytes: the longest string (250
// characters and the NUL byte).
inline constexpr std::size_t kValueBufferSize = 251;

// Only string, bytes and varbytes keep their declared size.
bool FieldTypeKeepsSize(std::uint8_t type);
// Whether the code names a type the engine reads: 1 to 15 and 18. The
// others (0, 16, 17, above 18) take no bytes of their own, so a damaged
// type byte that reads as one of them says nothing of the field's layout.
bool IsKnownFieldType(std::uint8_t type);
// Only BCD keeps its decimals.
bool FieldTypeKeepsDecimals(std::uint8_t type);
// The bytes a value of the type takes in a record (without its null flag).
// `size` counts only for the types that have no fixed size.
std::uint16_t PhysicalFieldSize(std::uint8_t type, std::uint8_t size);

// Sets the descriptor's physical size from its type and size. Type 0, and a
// string, bytes or varbytes field whose size is not 1 to 250, raise
// KURA_INVALIDFLDTYPE with the field's name. A type of fixed size gets
// size 0.
void SetPhysicalSize(TFieldDescriptor& desc);
// Copies decimals into physical decimals; every type but BCD gets 0 first.
void SetPhysicalDecimals(TFieldDescriptor& desc);
// The bytes the field's value takes in an index key.
std::uint8_t GetKeyFieldSize(const TFieldDescriptor& desc);

// Gives every field its physical size, physical decimals and null-flag offset,
// in field order from record offset 9, and returns the record length. The
// auto-increment field has no flag and reads the record ID at offset 5;
// calculated fields take no room. A record longer than 65535 bytes (the
// stored record length is 16 bits) raises KURA_RECTOOBIG for `table_name`.
std::uint16_t LayOutRecord(std::vector<TFieldDescriptor>& fields,
                           std::string_view table_name = {});

// Reads the NUL-terminated date (2), time (10) or timestamp (11) text at the
// start of `buffer` and writes that type's stored form over it (4 or 8 bytes).
// An unreadable text writes the stored form of the zero date-time (1899-12-30
// midnight) and gives false. Other types leave the buffer as it is and give
// true. `buffer` is a value buffer of kValueBufferSize bytes.
bool TextToDateTimeField(char* buffer, std::uint8_t type);

}  // namespace kura
