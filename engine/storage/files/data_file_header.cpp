/*
 * Converts the table header and the 9 fixed bytes of a record between structs and stored bytes,
 * and works out where records lie in the file. The decoder and encoder of each header use the same
 * offsets, so the two must change together or files stop reading back as written. Values are not
 * judged here: a decoded version, count or length is passed on as found.
 */
#include "engine/storage/files/data_file_header.h"

#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/little_endian.h"

namespace kura {

TDataFileHeader DecodeDataFileHeader(const TDataHeaderImage& image) {
  const std::uint8_t* p = image.data();
  TDataFileHeader h;
  // The fields are packed without padding: the one-byte version at 8 puts the next 32-bit field at
  // 9, so the struct cannot simply be laid over the image.
  h.UpdateCounter = GetU32(p + 0);
  h.BlobBlockSize = GetU32(p + 4);
  h.Version = GetU8(p + 8);
  h.DeletedChainHead = GetU32(p + 9);
  h.NextRecordNumber = GetU32(p + 13);
  h.LastRecordID = GetU32(p + 17);
  h.RecordLength = GetU16(p + 21);
  h.FieldCount = GetU16(p + 23);
  h.BlobFieldCount = GetU16(p + 25);
  h.TimeStamp = GetF64(p + 27);
  // A stored text takes a length byte and its full capacity, so 35 + 1 + 50 puts the next field at
  // 86. A length byte above the capacity is cut to it.
  h.Description = GetShortString(p + 35, kDescriptionLength);
  h.Encrypted = GetU8(p + 86);
  h.Password = GetShortString(p + 87, kPasswordLength);
  h.LanguageId = GetU16(p + 103);
  h.SortId = GetU16(p + 105);
  h.UserMajorVersion = GetU16(p + 107);
  h.UserMinorVersion = GetU16(p + 109);
  h.HeaderModified = GetU8(p + 111);
  h.BlobIDCounter = GetU32(p + 112);
  h.WriterVersion = GetU32(p + 116);
  h.Reserved120 = GetU32(p + 120);
  h.Reserved124 = GetU16(p + 124);
  h.Reserved126 = GetU8(p + 126);
  return h;
}

TDataHeaderImage EncodeDataFileHeader(const TDataFileHeader& h) {
  TDataHeaderImage image{};
  std::uint8_t* p = image.data();
  PutU32(p + 0, h.UpdateCounter);
  PutU32(p + 4, h.BlobBlockSize);
  PutU8(p + 8, h.Version);
  PutU32(p + 9, h.DeletedChainHead);
  PutU32(p + 13, h.NextRecordNumber);
  PutU32(p + 17, h.LastRecordID);
  PutU16(p + 21, h.RecordLength);
  PutU16(p + 23, h.FieldCount);
  PutU16(p + 25, h.BlobFieldCount);
  PutF64(p + 27, h.TimeStamp);
  PutShortString(p + 35, kDescriptionLength, h.Description);
  PutU8(p + 86, h.Encrypted);
  PutShortString(p + 87, kPasswordLength, h.Password);
  PutU16(p + 103, h.LanguageId);
  PutU16(p + 105, h.SortId);
  PutU16(p + 107, h.UserMajorVersion);
  PutU16(p + 109, h.UserMinorVersion);
  PutU8(p + 111, h.HeaderModified);
  PutU32(p + 112, h.BlobIDCounter);
  PutU32(p + 116, h.WriterVersion);
  PutU32(p + 120, h.Reserved120);
  PutU16(p + 124, h.Reserved124);
  PutU8(p + 126, h.Reserved126);
  return image;
}

TRecordHeader DecodeRecordHeader(const std::uint8_t* record) {
  // The braces fill the struct in declaration order; Link and RecordID share a type, so swapping
  // them would still compile.
  return {GetU8(record + kRecordDeletedOffset), GetU32(record + kRecordLinkOffset),
          GetU32(record + kRecordIDOffset)};
}

void EncodeRecordHeader(const TRecordHeader& header, std::uint8_t* record) {
  PutU8(record + kRecordDeletedOffset, header.Deleted);
  PutU32(record + kRecordLinkOffset, header.Link);
  PutU32(record + kRecordIDOffset, header.RecordID);
}

std::int64_t DataHeaderEnd(std::uint16_t field_count) {
  return static_cast<std::int64_t>(kDataHeaderSize) +
         static_cast<std::int64_t>(kFieldDescriptorSize) * field_count;
}

std::int64_t RecordOffset(std::uint16_t field_count, std::uint16_t record_length,
                          std::uint32_t number) {
  // Widening before the subtraction and the product avoids 32-bit wrapping. With 3 fields and
  // 14-byte records, record 2 lies at 2431 + 14 = 2445.
  return DataHeaderEnd(field_count) +
         (static_cast<std::int64_t>(number) - 1) * static_cast<std::int64_t>(record_length);
}

}  // namespace kura
