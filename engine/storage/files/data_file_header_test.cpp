/*
 * Pins the stored layout of the table header, the record header and the field descriptor against
 * bytes placed by hand. The layout tests encode a filled struct, compare it with the expected
 * bytes and then decode it again, so a wrong offset fails even when both directions share it. The
 * other tests use overlong texts and damaged length bytes to fix where a text is cut.
 */
#include "engine/storage/files/data_file_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/field_descriptor.h"
#include "engine/storage/testing/layout_bytes.h"

namespace kura {
namespace {

using testing::PutLE;
using testing::PutShortText;

// Values such as 0x01020304 differ in each byte, so a wrong byte order shows: stored, it must read
// 04 03 02 01.
TEST(DataFileHeaderTest, FieldsSitAtTheirOffsets) {
  TDataFileHeader h;
  h.UpdateCounter = 0x01020304;
  h.BlobBlockSize = 1024;
  h.Version = 5;
  h.DeletedChainHead = 0x11121314;
  h.NextRecordNumber = 0x21222324;
  h.LastRecordID = 0x31323334;
  h.RecordLength = 0x4142;
  h.FieldCount = 0x0102;
  h.BlobFieldCount = 7;
  h.TimeStamp = 45000.25;
  h.Description = "Vouchers";
  h.Encrypted = 1;
  h.Password = "pw";
  h.LanguageId = 1033;
  h.SortId = 2;
  h.UserMajorVersion = 3;
  h.UserMinorVersion = 4;
  h.HeaderModified = 1;
  h.BlobIDCounter = 0x51525354;
  h.WriterVersion = 33000;
  h.Reserved120 = 0x61626364;
  h.Reserved124 = 0x7172;
  h.Reserved126 = 0x81;

  // Starting from zeros also demands zeros in the unused tail of a text: "Vouchers" fills bytes 35
  // to 43, and 44 to 85 must be 0.
  std::vector<std::uint8_t> expected(127, 0);
  PutLE(expected, 0, 4, 0x01020304);
  PutLE(expected, 4, 4, 1024);
  PutLE(expected, 8, 1, 5);
  PutLE(expected, 9, 4, 0x11121314);
  PutLE(expected, 13, 4, 0x21222324);
  PutLE(expected, 17, 4, 0x31323334);
  PutLE(expected, 21, 2, 0x4142);
  PutLE(expected, 23, 2, 0x0102);
  PutLE(expected, 25, 2, 7);
  // PutLE is given an integer, so memcpy carries the double's bits over unchanged where a cast
  // would convert the number.
  double stamp = 45000.25;
  std::uint64_t stamp_bits;
  std::memcpy(&stamp_bits, &stamp, 8);
  PutLE(expected, 27, 8, stamp_bits);
  PutShortText(expected, 35, "Vouchers");
  PutLE(expected, 86, 1, 1);
  PutShortText(expected, 87, "pw");
  PutLE(expected, 103, 2, 1033);
  PutLE(expected, 105, 2, 2);
  PutLE(expected, 107, 2, 3);
  PutLE(expected, 109, 2, 4);
  PutLE(expected, 111, 1, 1);
  PutLE(expected, 112, 4, 0x51525354);
  PutLE(expected, 116, 4, 33000);
  PutLE(expected, 120, 4, 0x61626364);
  PutLE(expected, 124, 2, 0x7172);
  PutLE(expected, 126, 1, 0x81);

  const TDataHeaderImage image = EncodeDataFileHeader(h);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), expected);
  EXPECT_EQ(DecodeDataFileHeader(image), h);
}

// Taken at its word, a length of 255 at byte 35 would read on to byte 290, far past the 127-byte
// image, so decoding has to cut it to 50.
TEST(DataFileHeaderTest, DamagedTextLengthsStayInsideTheHeader) {
  TDataHeaderImage image{};
  image[35] = 255;  // description claims 255 characters
  image[87] = 200;  // password claims 200
  const TDataFileHeader h = DecodeDataFileHeader(image);
  EXPECT_EQ(h.Description.size(), 50u);
  EXPECT_EQ(h.Password.size(), 15u);
}

TEST(DataFileHeaderTest, RecordHeaderAndOffsets) {
  std::uint8_t record[9];
  EncodeRecordHeader({1, 0x0A0B0C0D, 0x01020304}, record);
  const std::uint8_t expected[9] = {1, 0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(record, expected, 9), 0);
  EXPECT_EQ(DecodeRecordHeader(record), (TRecordHeader{1, 0x0A0B0C0D, 0x01020304}));

  // Record 1 starts right where the descriptors end, at 127 + 2304 = 2431, and record 2 one
  // 14-byte length later.
  EXPECT_EQ(DataHeaderEnd(3), 127 + 3 * 768);
  EXPECT_EQ(RecordOffset(3, 14, 1), 127 + 3 * 768);
  EXPECT_EQ(RecordOffset(3, 14, 2), 127 + 3 * 768 + 14);
  // Offsets of large files do not wrap at 32 bits.
  EXPECT_EQ(RecordOffset(1024, 65535, 4000000000u),
            127 + 1024LL * 768 + 3999999999LL * 65535);
}

TEST(FieldDescriptorTest, FieldsSitAtTheirOffsets) {
  TFieldDescriptor d;
  d.FieldNumber = 0x0102;
  d.Name = "Amount";
  d.Description = "the amount";
  d.FieldType = 8;
  d.SubType = 21;
  d.Size = 3;
  d.Decimals = 2;
  d.PhysicalSize = 34;
  d.PhysicalDecimals = 2;
  d.Offset = 0x0A0B;
  d.Required = 1;
  d.CharCase = 2;
  d.MinValue = "0";
  d.MaxValue = "999";
  d.DefaultValue = "1.5";
  d.Calculated = 1;
  d.Descending = 1;
  d.Origin = "kamoku.Amount";
  d.SourceField = 0x0304;
  d.Position = 0x0506;
  d.SourceDatabase = "Books";

  // Bytes given no value below, such as 248 to 252, must come out as 0.
  std::vector<std::uint8_t> expected(768, 0);
  PutLE(expected, 0, 2, 0x0102);
  PutShortText(expected, 2, "Amount");
  PutShortText(expected, 33, "the amount");
  PutLE(expected, 84, 1, 8);
  PutLE(expected, 85, 1, 21);
  PutLE(expected, 86, 1, 3);
  PutLE(expected, 87, 1, 2);
  PutLE(expected, 88, 1, 34);
  PutLE(expected, 89, 1, 2);
  PutLE(expected, 90, 2, 0x0A0B);
  PutLE(expected, 92, 1, 1);
  PutLE(expected, 93, 1, 2);
  PutShortText(expected, 94, "0");
  PutShortText(expected, 145, "999");
  PutShortText(expected, 196, "1.5");
  PutLE(expected, 247, 1, 1);
  PutLE(expected, 253, 1, 1);
  PutShortText(expected, 254, "kamoku.Amount");
  PutLE(expected, 355, 2, 0x0304);
  PutLE(expected, 357, 2, 0x0506);
  PutShortText(expected, 359, "Books");

  std::uint8_t image[768];
  std::memset(image, 0xEE, sizeof image);  // every byte must be written
  EncodeFieldDescriptor(d, image);
  EXPECT_EQ(std::vector<std::uint8_t>(image, image + 768), expected);
  EXPECT_EQ(DecodeFieldDescriptor(image), d);
}

// An overlong text may not spill into its neighbour: 2 + 1 + 30 puts the description at 33, and
// 196 + 1 + 50 puts the calculated flag at 247.
TEST(FieldDescriptorTest, TextsAreCutToTheirFields) {
  TFieldDescriptor d;
  d.Name = std::string(40, 'N');
  d.DefaultValue = std::string(60, 'D');
  std::uint8_t image[768];
  EncodeFieldDescriptor(d, image);
  EXPECT_EQ(image[2], 30);
  EXPECT_EQ(image[33], 0) << "the description after the name is untouched";
  EXPECT_EQ(image[196], 50);
  EXPECT_EQ(image[247], 0);

  // A damaged length is read as stored, within the descriptor.
  image[2] = 255;
  // Unlike the table header's texts, this one is not cut on reading: 255 bytes from byte 3 reach
  // byte 257, covering the fields after the name but ending inside the 768.
  EXPECT_EQ(DecodeFieldDescriptor(image).Name.size(), 255u);
}

}  // namespace
}  // namespace kura
