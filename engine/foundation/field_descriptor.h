#pragma once
// One field descriptor of a data file: 768 bytes per field, in field order,
// right after the header.

#include <array>
#include <cstdint>
#include <string>

namespace kura {

inline constexpr std::size_t kFieldDescriptorSize = 768;
inline constexpr std::size_t kFieldNameLength = 30;
inline constexpr std::size_t kFieldTextLength = 50;    // description, minimum, maximum, default
inline constexpr std::size_t kFieldOriginLength = 100;  // origin, source database

// Character case of a string field (descriptor offset 93).
inline constexpr std::uint8_t kCharCaseUnchanged = 0;
inline constexpr std::uint8_t kCharCaseLower = 1;
inline constexpr std::uint8_t kCharCaseUpper = 2;

using TFieldDescriptorImage = std::array<std::uint8_t, kFieldDescriptorSize>;

struct TFieldDescriptor {
  std::uint16_t FieldNumber = 0;      // 0: 1-based position (field id)
  std::string Name;                   // 2: shortstring[30]
  std::string Description;            // 33: shortstring[50]
  std::uint8_t FieldType = 0;         // 84: 0 is invalid
  std::uint8_t SubType = 0;           // 85: type 6 with 29 is the auto-increment field
  std::uint8_t Size = 0;              // 86: types 1, 9 and 15 only
  std::uint8_t Decimals = 0;          // 87: type 8 only
  std::uint8_t PhysicalSize = 0;      // 88: bytes of the value in the record
  std::uint8_t PhysicalDecimals = 0;  // 89
  std::uint16_t Offset = 0;           // 90: of the null-flag byte (auto-increment: 5)
  std::uint8_t Required = 0;          // 92
  std::uint8_t CharCase = 0;          // 93: 0 unchanged, 1 lower, 2 upper
  std::string MinValue;               // 94: shortstring[50]
  std::string MaxValue;               // 145: shortstring[50]
  std::string DefaultValue;           // 196: shortstring[50]
  std::uint8_t Calculated = 0;        // 247: takes no bytes in the record
  // 248: in memory only, the expression of a calculated column of a query
  // result. Never stored (written as 0).
  const void* Expression = nullptr;
  std::uint8_t Descending = 0;        // 253: only in copies handed to the record sort
  std::string Origin;                 // 254: shortstring[100], "table.field" of a result column
  std::uint16_t SourceField = 0;      // 355
  std::uint16_t Position = 0;         // 357: set in copies handed out by name or number
  std::string SourceDatabase;         // 359: shortstring[100]

  friend bool operator==(const TFieldDescriptor&, const TFieldDescriptor&) = default;
};

// Short-string lengths are taken as stored (a damaged name may claim more than
// 30 characters, which verification reports); every read stays inside the
// 768 bytes.
TFieldDescriptor DecodeFieldDescriptor(const std::uint8_t* image);
// Texts longer than their field are cut to it; unused bytes are zero.
void EncodeFieldDescriptor(const TFieldDescriptor& desc, std::uint8_t* image);

}  // namespace kura
