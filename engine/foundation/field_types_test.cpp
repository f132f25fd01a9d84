/*
 * Checks field sizes, record layout, stored byte forms and text conversion against literal numbers
 * and bytes. The layout tests build descriptors with TypeField and pass them through the sizing
 * functions, which change them in place. The stored-value tests write into a small buffer, compare
 * its raw bytes, then read the value back, so that a matching mistake in writer and reader would
 * still show up in the bytes.
 */
#include "engine/foundation/field_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/stored_values.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// Only the name and type are required; note that the subtype comes last, after size and decimals,
// so an auto-increment field has to spell out both zeros.
TFieldDescriptor TypeField(std::string name, std::uint8_t type, std::uint8_t size = 0,
                       std::uint8_t decimals = 0, std::uint8_t subtype = 0) {
  TFieldDescriptor desc;
  desc.Name = std::move(name);
  desc.FieldType = type;
  desc.SubType = subtype;
  desc.Size = size;
  desc.Decimals = decimals;
  return desc;
}

TEST(FieldTypes, PhysicalAndKeySizes) {
  struct Case {
    std::uint8_t type;
    std::uint8_t size;
    std::uint8_t decimals;
    std::uint8_t physical_size;
    std::uint8_t key_size;
    std::uint8_t kept_size;
    std::uint8_t kept_decimals;
  };
  // Columns follow Case: type, declared size and decimals go in; physical size, key size, kept
  // size and kept decimals are expected. The DATE row declares size 9 and expects 0 back, since a
  // fixed-size type drops it. Types 16 and 19 have no fixed size, so their declared 7 and 5 come
  // back as physical, key and kept size.
  const Case cases[] = {
      {kFieldTypeString, 1, 0, 2, 2, 1, 0},
      {kFieldTypeString, 250, 0, 251, 251, 250, 0},
      {kFieldTypeDate, 9, 0, 4, 4, 0, 0},
      {kFieldTypeBlob, 0, 0, 8, 8, 0, 0},
      {kFieldTypeBoolean, 0, 0, 2, 2, 0, 0},
      {kFieldTypeSmallInt, 0, 0, 2, 2, 0, 0},
      {kFieldTypeInteger, 0, 0, 4, 4, 0, 0},
      {kFieldTypeFloat, 0, 2, 8, 8, 0, 0},  // a FLOAT with decimals keeps 0
      {kFieldTypeBCD, 10, 2, 34, 8, 0, 2},  // DECIMAL(10,2)
      {kFieldTypeBytes, 16, 0, 16, 16, 16, 0},
      {kFieldTypeTime, 0, 0, 4, 4, 0, 0},
      {kFieldTypeTimestamp, 0, 0, 8, 8, 0, 0},
      {kFieldTypeWord, 0, 0, 2, 2, 0, 0},
      {kFieldTypeRaw4, 0, 0, 4, 4, 0, 0},
      {kFieldTypeRaw10, 0, 0, 10, 10, 0, 0},
      {kFieldTypeVarBytes, 250, 0, 250, 250, 250, 0},
      {16, 7, 0, 7, 7, 7, 0},
      {kFieldTypeLargeInt, 0, 0, 8, 8, 0, 0},
      {19, 5, 0, 5, 5, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " size " << int(c.size));
    TFieldDescriptor desc = TypeField("F", c.type, c.size, c.decimals);
    // Must come before GetKeyFieldSize, which returns the physical size for every type but BCD.
    SetPhysicalSize(desc);
    SetPhysicalDecimals(desc);
    EXPECT_EQ(desc.PhysicalSize, c.physical_size);
    EXPECT_EQ(GetKeyFieldSize(desc), c.key_size);
    EXPECT_EQ(desc.Size, c.kept_size);
    EXPECT_EQ(desc.Decimals, c.kept_decimals);
    EXPECT_EQ(desc.PhysicalDecimals, c.kept_decimals);
  }
}

// The sizes sit just outside the allowed range, 0 and 251, plus 255, the largest value the size
// byte can hold. Type 0 is refused whatever its size, here 4.
TEST(FieldTypes, RejectsTypeZeroAndSizesOutsideOneTo250) {
  const TFieldDescriptor bad[] = {
      TypeField("NONE", kFieldTypeNone, 4),      TypeField("S0", kFieldTypeString, 0),
      TypeField("S251", kFieldTypeString, 251),  TypeField("B0", kFieldTypeBytes, 0),
      TypeField("V255", kFieldTypeVarBytes, 255),
  };
  // Taken by value because SetPhysicalSize needs a descriptor it can modify and the array is
  // const.
  for (TFieldDescriptor desc : bad) {
    SCOPED_TRACE(desc.Name);
    try {
      SetPhysicalSize(desc);
      // Reached only when no error was raised; without it an accepted bad descriptor would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INVALIDFLDTYPE);
      EXPECT_EQ(e.Field, desc.Name);
    }
  }
}

TEST(FieldTypes, LaysOutRecordFromOffsetNine) {
  std::vector<TFieldDescriptor> fields = {
      TypeField("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
      TypeField("N", kFieldTypeInteger),
      TypeField("NAME", kFieldTypeString, 10),
      TypeField("CALC", kFieldTypeFloat),
      TypeField("AMOUNT", kFieldTypeBCD, 0, 2),
      TypeField("FLAG", kFieldTypeBoolean),
  };
  // TypeField has no parameter for this flag, so it is set afterwards. A FLOAT would otherwise
  // take 9 bytes and push AMOUNT from 26 to 35.
  fields[3].Calculated = 1;
  // The terms are the header, N (flag and 4), NAME (flag, 10 characters and NUL), AMOUNT (flag and
  // 34) and FLAG (flag and 2), 64 in all. ID and CALC add nothing.
  EXPECT_EQ(LayOutRecord(fields), 9 + 5 + 12 + 35 + 3);
  EXPECT_EQ(fields[0].Offset, 5);   // the record ID, no flag
  EXPECT_EQ(fields[1].Offset, 9);   // flag at 9, value 10 to 13
  EXPECT_EQ(fields[2].Offset, 14);  // flag at 14, 11 bytes 15 to 25
  EXPECT_EQ(fields[3].Offset, 0);   // calculated: no room
  EXPECT_EQ(fields[4].Offset, 26);
  EXPECT_EQ(fields[5].Offset, 61);
}

TEST(FieldTypes, RefusesRecordLongerThanSixteenBits) {
  // Each field takes a flag, 250 characters and a NUL byte. The limit is already passed at field
  // 261, where 9 + 261 x 252 = 65781.
  std::vector<TFieldDescriptor> fields(262, TypeField("S", kFieldTypeString, 250));  // 262 x 252
  EXPECT_EQ(RaisedCode([&] { LayOutRecord(fields, "wide"); }), KURA_RECTOOBIG);
  // The same descriptors can be laid out again because sizes and offsets are worked out afresh
  // from type and declared size.
  fields.resize(260);  // 9 + 260 x 252 = 65529
  EXPECT_EQ(LayOutRecord(fields), 65529);
}

// Copies the bytes into a vector so that one EXPECT_EQ compares them all and prints both sides on
// a mismatch.
std::vector<std::uint8_t> FieldBytes(const std::uint8_t* p, std::size_t n) {
  return std::vector<std::uint8_t>(p, p + n);
}

TEST(StoredValues, WriteExactLittleEndianBytes) {
  using B = std::vector<std::uint8_t>;
  // Shared by all the checks below without being cleared, so each one compares only the bytes its
  // own type writes.
  std::uint8_t b[8] = {};
  PutStoredBoolean(b, true);
  EXPECT_EQ(FieldBytes(b, 2), (B{0x01, 0x00}));
  EXPECT_EQ(GetStoredBoolean(b), 1);
  PutStoredSmallInt(b, -2);
  EXPECT_EQ(FieldBytes(b, 2), (B{0xFE, 0xFF}));
  EXPECT_EQ(GetStoredSmallInt(b), -2);
  PutStoredWord(b, 65535);
  EXPECT_EQ(FieldBytes(b, 2), (B{0xFF, 0xFF}));
  EXPECT_EQ(GetStoredWord(b), 65535);
  PutStoredInteger(b, -123456789);
  EXPECT_EQ(FieldBytes(b, 4), (B{0xEB, 0x32, 0xA4, 0xF8}));
  EXPECT_EQ(GetStoredInteger(b), -123456789);
  PutStoredLargeInt(b, 0x0102030405060708);
  EXPECT_EQ(FieldBytes(b, 8), (B{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(GetStoredLargeInt(b), 0x0102030405060708);
  PutStoredFloat(b, 1.5);
  EXPECT_EQ(FieldBytes(b, 8), (B{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  EXPECT_EQ(GetStoredFloat(b), 1.5);
  PutStoredDate(b, 730120);  // 2000-01-01
  EXPECT_EQ(FieldBytes(b, 4), (B{0x08, 0x24, 0x0B, 0x00}));
  EXPECT_EQ(GetStoredDate(b), 730120);
  PutStoredTime(b, 43200000);  // noon
  EXPECT_EQ(FieldBytes(b, 4), (B{0x00, 0x2E, 0x93, 0x02}));
  EXPECT_EQ(GetStoredTime(b), 43200000);
  // Days times 86400000 plus noon gives a whole number of milliseconds far below 2^53, so the
  // double holds it exactly and equality is a fair test.
  PutStoredTimestamp(b, 730120.0 * 86400000 + 43200000);
  EXPECT_EQ(FieldBytes(b, 8), (B{0x00, 0x00, 0x07, 0x5B, 0xC2, 0xAF, 0xCC, 0x42}));
  EXPECT_EQ(GetStoredTimestamp(b), 63082411200000.0);
}

TEST(StoredValues, BCDRecordIsThirtyFourBytes) {
  TBcd bcd;
  // The currency value is scaled by 10000, so -123450 stands for -12.345, and two places force the
  // rounding.
  ASSERT_TRUE(CurrencyToBCD(-123450, 2, bcd));  // -12.345 at scale 2: -12.35
  std::uint8_t b[kBCDSize];
  WriteBcd(bcd, b);
  std::vector<std::uint8_t> expected(kBCDSize, 0);
  expected[0] = 32;         // precision
  expected[1] = 0x80 | 2;   // negative, two places
  expected[2 + 14] = 0x12;  // digits 29..32 of 32: 1235
  expected[2 + 15] = 0x35;
  EXPECT_EQ(FieldBytes(b, kBCDSize), expected);
  EXPECT_EQ(ReadBcd(b), bcd);
  // The value comes back as -12.35, not -12.345: the digit lost to rounding is not stored.
  EXPECT_EQ(BCDToCurrency(ReadBcd(b)), -123500);
}

TEST(FieldTypes, TextToDateTimeFieldWritesStoredForms) {
  struct Case {
    std::uint8_t type;
    std::string text;
    bool ok;
    std::vector<std::uint8_t> stored;
  };
  std::uint8_t zero_timestamp[8];
  // Day 693594 is 1899-12-30, the zero date-time that an unreadable text must leave behind.
  PutStoredTimestamp(zero_timestamp, 693594.0 * 86400000);
  std::uint8_t noon_2000[8];
  PutStoredTimestamp(noon_2000, 730120.0 * 86400000 + 43200000);
  // The length of the expected bytes also sets how much of the buffer is compared: 4 for dates and
  // times, 8 for timestamps. Each type has a readable and an unreadable text; slashes in a date
  // and month 13 count as unreadable.
  const Case cases[] = {
      {kFieldTypeDate, "2000-01-01", true, {0x08, 0x24, 0x0B, 0x00}},
      {kFieldTypeDate, "2000/01/01", false, {0x5A, 0x95, 0x0A, 0x00}},  // day 693594
      {kFieldTypeTime, "12:00:00", true, {0x00, 0x2E, 0x93, 0x02}},
      {kFieldTypeTime, "noon", false, {0, 0, 0, 0}},
      {kFieldTypeTimestamp, "2000-01-01 12:00", true, FieldBytes(noon_2000, 8)},
      {kFieldTypeTimestamp, "2000-13-01", false, FieldBytes(zero_timestamp, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Zero-filled, so the copied text, which brings no NUL byte of its own, ends where it should.
    char buffer[kValueBufferSize] = {};
    std::memcpy(buffer, c.text.data(), c.text.size());
    EXPECT_EQ(TextToDateTimeField(buffer, c.type), c.ok);
    EXPECT_EQ(FieldBytes(reinterpret_cast<std::uint8_t*>(buffer), c.stored.size()), c.stored);
  }
  // A type that is not a date or time reports success and must leave the text untouched.
  char text[kValueBufferSize] = "2000-01-01";
  EXPECT_TRUE(TextToDateTimeField(text, kFieldTypeInteger));
  EXPECT_STREQ(text, "2000-01-01");
}

}  // namespace
}  // namespace kura
