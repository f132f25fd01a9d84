#pragma once
// The 4096-byte header of an index file and its 33 index descriptors, with
// their byte codecs. An index is addressed everywhere by its slot number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kura {

inline constexpr std::size_t kIndexHeaderSize = 4096;
inline constexpr std::size_t kIndexDescriptorSize = 120;
inline constexpr int kIndexSlotCount = 33;
inline constexpr int kPrimaryIndexSlot = 0;
inline constexpr int kMaxSecondaryIndexes = 30;
// The built-in index of record IDs and the built-in text index.
inline constexpr int kRecordIdIndexSlot = 31;
inline constexpr int kTextIndexSlot = 32;
inline constexpr std::uint8_t kIndexFileVersion = 5;
inline constexpr int kMaxIndexKeyFields = 16;
inline constexpr std::size_t kMaxIndexNameLength = 30;
inline constexpr std::uint16_t kMaxIndexKeyLength = 522;
// The longest key an index holds: the key fields of a non-unique index and
// the record ID that follows them.
inline constexpr std::uint16_t kMaxStoredKeyLength = kMaxIndexKeyLength + 4;

inline constexpr const char* kRecordIdIndexName = "Sys Deleted";
inline constexpr std::uint16_t kRecordIdIndexKeySize = 5;
inline constexpr const char* kTextIndexName = "Sys Text";
inline constexpr std::uint16_t kTextIndexKeySize = 68;

// Key compression of the leaf pages of an index.
enum TKeyCompression : std::uint8_t {
  kcNone = 0,
  kcDuplicateByte = 1,
  kcTrailingByte = 2,
  kcFull = 3,
};

// One 120-byte index descriptor. The reserved bytes are not kept: they are
// written as zero.
struct TIndexDescriptor {
  std::string Name;  // at most 30 bytes; empty for the primary index
  std::uint16_t KeySize = 0;
  std::uint8_t Descending = 0;  // the whole index sorts descending
  std::uint8_t CaseInsensitive = 0;
  std::uint8_t Unique = 0;
  std::uint8_t Compression = kcNone;
  std::uint8_t KeyFieldCount = 0;
  std::array<std::uint8_t, kMaxIndexKeyFields> FieldDescending{};
  std::array<std::uint16_t, kMaxIndexKeyFields> FieldNumbers{};
  std::uint32_t RootPage = 0;
  std::uint32_t FreePage = 0;  // head of the free-page chain
  std::uint8_t RemovalMark = 0;  // only while the header is verified
  std::uint32_t DataPage = 0;  // first page of the data-page chain
  std::uint8_t NoCounts = 0;  // internal pages keep no subtree counts
  std::uint8_t Temporary = 0;  // lives in the temporary index file

  void Decode(const std::uint8_t* bytes);
  void Encode(std::uint8_t* bytes) const;
  friend bool operator==(const TIndexDescriptor&, const TIndexDescriptor&) = default;
};

// A table's index descriptors by slot, as a definition gives them.
using TIndexSlots = std::array<TIndexDescriptor, kIndexSlotCount>;

// The header image as kept in memory while the file is open.
struct TIndexHeader {
  std::uint32_t UpdateCounter = 0;
  std::uint8_t Version = 0;
  std::uint32_t NextPageNumber = 0;
  std::uint8_t SecondaryIndexCount = 0;
  std::array<TIndexDescriptor, kIndexSlotCount> Slots;
  std::uint32_t ActiveRecordCount = 0;
  std::uint8_t NoPrimaryIndex = 0;
  std::uint8_t Modified = 0;  // kept in memory; reads as 0

  void Decode(const std::uint8_t* bytes);
  void Encode(std::uint8_t* bytes) const;
  // A fresh header: version 5, no pages, the two built-in slots named.
  static TIndexHeader Fresh();
  // Names, key sizes and compression of the built-in slots 31 and 32.
  void RestoreBuiltInSlots();
};

}  // namespace kura
