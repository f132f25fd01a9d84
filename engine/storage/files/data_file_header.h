#pragma once
// The byte layout of a table's data file (".DAT"): the 127-byte header, then
// one 768-byte field descriptor per field, then fixed-length records. All
// integers are little-endian.

#include <array>
#include <cstdint>
#include <string>

#include "engine/foundation/record_layout.h"

namespace kura {

inline constexpr std::size_t kDataHeaderSize = 127;
inline constexpr std::uint8_t kDataFileVersion = 5;
inline constexpr std::uint32_t kDataWriterVersion = 33000;
// Header time stamps are day numbers (day 0 = 30 December 1899) minus this.
inline constexpr double kTimeStampShift = 693594.0;
inline constexpr std::uint16_t kDefaultBlobBlockSize = 512;
inline constexpr std::size_t kDescriptionLength = 50;
inline constexpr std::size_t kPasswordLength = 15;

using TDataHeaderImage = std::array<std::uint8_t, kDataHeaderSize>;

// The decoded header. Description and password hold the stored bytes, that is
// scrambled when the table is encrypted.
struct TDataFileHeader {
  std::uint32_t UpdateCounter = 0;     // 0
  std::uint32_t BlobBlockSize = 0;     // 4: 0 reads as 512
  std::uint8_t Version = 0;            // 8
  std::uint32_t DeletedChainHead = 0;  // 9: most recently deleted record, 0 for none
  std::uint32_t NextRecordNumber = 0;  // 13: record slots + 1
  std::uint32_t LastRecordID = 0;      // 17: also the auto-increment counter
  std::uint16_t RecordLength = 0;      // 21: including the 9 fixed bytes
  std::uint16_t FieldCount = 0;        // 23
  std::uint16_t BlobFieldCount = 0;    // 25
  double TimeStamp = 0;                // 27: local time of the last header write
  std::string Description;             // 35: shortstring[50]
  std::uint8_t Encrypted = 0;          // 86
  std::string Password;                // 87: shortstring[15]
  std::uint16_t LanguageId = 0;        // 103
  std::uint16_t SortId = 0;            // 105
  std::uint16_t UserMajorVersion = 0;  // 107
  std::uint16_t UserMinorVersion = 0;  // 109
  std::uint8_t HeaderModified = 0;     // 111: the in-memory modified flag
  std::uint32_t BlobIDCounter = 0;     // 112
  std::uint32_t WriterVersion = 0;     // 116
  std::uint32_t Reserved120 = 0;       // 120: zeroed on every write
  std::uint16_t Reserved124 = 0;       // 124: kept as read
  std::uint8_t Reserved126 = 0;        // 126: kept as read

  friend bool operator==(const TDataFileHeader&, const TDataFileHeader&) = default;
};

TDataFileHeader DecodeDataFileHeader(const TDataHeaderImage& image);
TDataHeaderImage EncodeDataFileHeader(const TDataFileHeader& header);

struct TRecordHeader {
  std::uint8_t Deleted = 0;  // 0: 1 when deleted
  // 1: an active record's own number; a deleted record's next deleted record
  // (0 ends the chain).
  std::uint32_t Link = 0;
  std::uint32_t RecordID = 0;  // 5: also the auto-increment value

  friend bool operator==(const TRecordHeader&, const TRecordHeader&) = default;
};

// `record` holds at least kRecordHeaderSize bytes.
TRecordHeader DecodeRecordHeader(const std::uint8_t* record);
void EncodeRecordHeader(const TRecordHeader& header, std::uint8_t* record);

// Where the descriptors end and record 1 begins.
std::int64_t DataHeaderEnd(std::uint16_t field_count);
// File offset of record `number` (from 1), computed in 64 bits.
std::int64_t RecordOffset(std::uint16_t field_count, std::uint16_t record_length,
                          std::uint32_t number);

}  // namespace kura
