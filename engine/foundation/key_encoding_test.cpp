/*
 * Checks the key encoders and the helpers that compress and restore keys against bytes and counts
 * written out by hand. The single encoders are called directly first, then the same encodings are
 * reached through BuildFieldKey, which adds the null flag, inversion, case folding and the choice
 * by field type. Most tests loop over a table of cases and report through EXPECT macros, so one
 * failing row does not hide the rows after it. Small builders make field descriptors and stored
 * record values, and the tests share no state, so they can run in any order.
 */
#include "engine/foundation/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/convert_error.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"
#include "engine/foundation/testing/hex_bytes.h"

namespace kura {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The signed rows show the flipped top bit: 0x01020304 becomes 81 02 03 04, and -1 becomes 7F FF
// FF FF, just below 0 at 80 00 00 00. For doubles, 1.0 is 3F F0 and zeros, and setting the sign
// bit gives BF F0; -1.0 is BF F0 and zeros, and inverting all its bits gives 40 0F FF and so on,
// which sorts lower.
TEST(KeyEncodingTest, SingleEncodingsGiveExactBytes) {
  struct Case {
    const char* what;
    // Wraps the call because the encoders take different argument types; a plain function pointer
    // could not hold them all in one table.
    std::function<void(std::uint8_t*)> encode;
    // Must equal the number of bytes the encoder writes, since it also places the guard byte at
    // index size.
    int size;
    const char* hex;
  } cases[] = {
      {"int -1", [](std::uint8_t* d) { EncodeIntegerKey(-1, d); }, 4, "7F FF FF FF"},
      {"int 0", [](std::uint8_t* d) { EncodeIntegerKey(0, d); }, 4, "80 00 00 00"},
      {"int 1", [](std::uint8_t* d) { EncodeIntegerKey(1, d); }, 4, "80 00 00 01"},
      {"int min", [](std::uint8_t* d) { EncodeIntegerKey(INT32_MIN, d); }, 4, "00 00 00 00"},
      {"int max", [](std::uint8_t* d) { EncodeIntegerKey(INT32_MAX, d); }, 4, "FF FF FF FF"},
      {"int 0x01020304", [](std::uint8_t* d) { EncodeIntegerKey(0x01020304, d); }, 4,
       "81 02 03 04"},
      {"smallint -32768", [](std::uint8_t* d) { EncodeSmallIntKey(-32768, d); }, 2, "00 00"},
      {"smallint 32767", [](std::uint8_t* d) { EncodeSmallIntKey(32767, d); }, 2, "FF FF"},
      {"smallint 258", [](std::uint8_t* d) { EncodeSmallIntKey(258, d); }, 2, "81 02"},
      {"largeint min", [](std::uint8_t* d) { EncodeLargeIntKey(INT64_MIN, d); }, 8,
       "00 00 00 00 00 00 00 00"},
      {"largeint -2", [](std::uint8_t* d) { EncodeLargeIntKey(-2, d); }, 8,
       "7F FF FF FF FF FF FF FE"},
      {"largeint 0x0102030405060708",
       [](std::uint8_t* d) { EncodeLargeIntKey(0x0102030405060708, d); }, 8,
       "81 02 03 04 05 06 07 08"},
      {"word 65535", [](std::uint8_t* d) { EncodeWordKey(65535, d); }, 2, "FF FF"},
      {"word 0", [](std::uint8_t* d) { EncodeWordKey(0, d); }, 2, "00 00"},
      {"boolean true", [](std::uint8_t* d) { EncodeWordKey(1, d); }, 2, "00 01"},
      {"float 1.0", [](std::uint8_t* d) { EncodeFloatKey(1.0, d); }, 8,
       "BF F0 00 00 00 00 00 00"},
      {"float -1.0", [](std::uint8_t* d) { EncodeFloatKey(-1.0, d); }, 8,
       "40 0F FF FF FF FF FF FF"},
      {"float 0.0", [](std::uint8_t* d) { EncodeFloatKey(0.0, d); }, 8,
       "80 00 00 00 00 00 00 00"},
      {"float -0.0", [](std::uint8_t* d) { EncodeFloatKey(-0.0, d); }, 8,
       "80 00 00 00 00 00 00 00"},
      {"float +inf",
       [](std::uint8_t* d) { EncodeFloatKey(std::numeric_limits<double>::infinity(), d); }, 8,
       "FF F0 00 00 00 00 00 00"},
      {"float -inf",
       [](std::uint8_t* d) { EncodeFloatKey(-std::numeric_limits<double>::infinity(), d); }, 8,
       "00 0F FF FF FF FF FF FF"},
      {"bcd 12.5 as currency", [](std::uint8_t* d) { EncodeBCDKey(125000, d); }, 8,
       "80 00 00 00 00 01 E8 48"},
      {"bcd -0.0001 as currency", [](std::uint8_t* d) { EncodeBCDKey(-1, d); }, 8,
       "7F FF FF FF FF FF FF FF"},
  };
  for (const Case& c : cases) {
    // One guard byte beyond the value shows that nothing more is written.
    Bytes out(c.size + 1, 0xAA);
    c.encode(out.data());
    EXPECT_EQ(out.back(), 0xAA) << c.what;
    // The guard has to go before the comparison, as the expected text covers the value bytes
    // alone.
    out.pop_back();
    EXPECT_EQ(Hex(out), c.hex) << c.what;
  }
}

// Inversion turns 00 into FF, 80 into 7F and FF into 00, while 12 and 34 lie past the count of 3
// and must stay.
TEST(KeyEncodingTest, InvertKeyBytesFlipsExactlyTheCount) {
  Bytes key = {0x00, 0x80, 0xFF, 0x12, 0x34};
  InvertKeyBytes(key.data(), 3);
  EXPECT_EQ(Hex(key), "FF 7F 00 12 34");
  InvertKeyBytes(key.data(), 0);
  // The count is signed, so -1 ends the loop before its first step instead of running as a huge
  // unsigned number.
  InvertKeyBytes(key.data(), -1);
  EXPECT_EQ(Hex(key), "FF 7F 00 12 34");
}

TEST(KeyEncodingTest, Negate) {
  EXPECT_EQ(Negate(5), -5);
  EXPECT_EQ(Negate(-7), 7);
  EXPECT_EQ(Negate(0), 0);
  EXPECT_EQ(Negate(INT_MAX), -INT_MAX);
  EXPECT_EQ(Negate(INT_MIN), INT_MIN);  // wraps instead of overflowing
}

TEST(KeyEncodingTest, CommonPrefixLength) {
  // Longer than the cap of 254, so the first rows can tell a stop at the cap from a stop at n.
  const Bytes long_key(300, 0x41);
  struct Case {
    Bytes a, b;
    int n;
    int expected;
  } cases[] = {
      {long_key, long_key, 300, 254},  // capped at what a page entry records
      {long_key, long_key, 254, 254},
      {long_key, long_key, 253, 253},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 4, 4},
      {{1, 2, 3, 4}, {1, 2, 9, 4}, 4, 2},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 2, 2},  // never beyond n
      {{1, 2}, {2, 2}, 2, 0},
      {{1, 2}, {1, 2}, 0, 0},
      {{1, 2}, {1, 2}, -3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonPrefixLength(c.a.data(), c.b.data(), c.n), c.expected)
        << Hex(c.a) << " / " << Hex(c.b) << " n=" << c.n;
  }
  // A difference past the 254th byte does not matter.
  Bytes other = long_key;
  // Index 280 lies inside n = 300 but past the cap, so the scan ends before it gets there.
  other[280] = 0;
  EXPECT_EQ(CommonPrefixLength(long_key.data(), other.data(), 300), 254);
}

TEST(KeyEncodingTest, CountTrailingZeros) {
  Bytes all_zero(300, 0);
  struct Case {
    Bytes key;
    int n;
    int expected;
  } cases[] = {
      {{7, 1, 0, 0, 0, 0, 0}, 7, 5},
      {{7, 1, 0, 0, 0, 0, 0}, 3, 3},  // never beyond n
      {{7, 1, 0, 0, 0, 0, 9}, 7, 0},
      {{0, 0, 0}, 3, 3},  // stops at n even when the bytes before are zero
      {all_zero, 300, 254},
      {{0}, 0, 0},
      {{0}, -1, 0},
  };
  for (const Case& c : cases) {
    // The count runs backwards from this pointer, so it takes the last byte rather than the start.
    // Each key in the table holds at least one byte, even where n is 0 or negative, which keeps
    // size() - 1 valid.
    const std::uint8_t* last = c.key.data() + c.key.size() - 1;
    EXPECT_EQ(CountTrailingZeros(last, c.n), c.expected) << Hex(c.key) << " n=" << c.n;
  }
}

TEST(KeyEncodingTest, ZeroBytesRestoresDroppedZeros) {
  Bytes key = {1, 2, 3, 4, 5};
  ZeroBytes(key.data() + 2, 2);
  EXPECT_EQ(Hex(key), "01 02 00 00 05");
  ZeroBytes(key.data(), 0);
  // A negative count must be stopped before the cast to size_t, where -4 would become an enormous
  // length for memset.
  ZeroBytes(key.data(), -4);
  EXPECT_EQ(Hex(key), "01 02 00 00 05");

  // Dropping trailing zeros and restoring them gives the key back.
  const Bytes original = {9, 8, 0, 7, 0, 0, 0};
  // Gives 3: the scan stops at the 7, so the zero at index 2 is part of the kept prefix 09 08 00
  // 07.
  const int dropped = CountTrailingZeros(&original.back(), 7);
  Bytes expanded(original.begin(), original.end() - dropped);
  // Fills with 0xEE because resize would otherwise add zeros itself, and the comparison would pass
  // even if ZeroBytes did nothing.
  expanded.resize(original.size(), 0xEE);
  ZeroBytes(expanded.data() + original.size() - dropped, dropped);
  EXPECT_EQ(expanded, original);
}

TFieldDescriptor Field(std::uint8_t type, std::uint8_t physical_size, std::uint8_t size = 0) {
  TFieldDescriptor field;
  field.FieldNumber = 1;
  field.FieldType = type;
  field.Size = size;
  field.PhysicalSize = physical_size;
  return field;
}

// Strings are stored in code page 932, so the size counts bytes, not characters: two double-byte
// characters take four. The converted text must fit in physical_size, because the copy does not
// check; one spare byte leaves room for the NUL.
Bytes Text(const std::string& utf8, std::size_t physical_size) {
  const std::string cp932 = platform::Utf8ToCp932(utf8);
  Bytes stored(physical_size, 0);
  std::copy(cp932.begin(), cp932.end(), stored.begin());
  return stored;
}

// Takes a ready TBcd so that a test can set precision, places and digits by hand, including
// combinations that are no valid number.
Bytes Bcd(const TBcd& bcd) {
  Bytes stored(kBCDSize);
  WriteBcd(bcd, stored.data());
  return stored;
}

// The value is in ten-thousandths, so 125000 stands for 12.5, and decimals sets the scale of the
// stored record. The check is EXPECT rather than ASSERT because a fatal assertion can be used only
// in functions that return void.
Bytes Bcd(Currency value, int decimals) {
  TBcd bcd;
  EXPECT_TRUE(CurrencyToBCD(value, decimals, bcd));
  return Bcd(bcd);
}

// A descending row is encoded first and inverted afterwards. Integer -1 gives 01 7F FF FF FF, then
// FE 80 00 00 00. BCD -12.5 is -125000, which encodes to 7F FF FF FF FF FE 17 B8 and inverts to 80
// 00 00 00 00 01 E8 47 behind the flag FE.
TEST(KeyEncodingTest, FieldKeyPartsGiveExactBytes) {
  // Four characters and a terminator, so the key part takes six bytes with its flag.
  const TFieldDescriptor string4 = Field(1, 5, 4);
  const TFieldDescriptor bcd = Field(kFieldTypeBCD, kBCDSize);
  struct Case {
    const char* what;
    TFieldDescriptor field;
    // The record form, least significant byte first, while the key has the most significant byte
    // first.
    Bytes stored;
    // Sets the flag and nothing else: BuildFieldKey is not told about nulls and encodes the stored
    // bytes as usual, so a null integer still shows 80 00 00 00 after its 00.
    bool null;
    std::uint16_t language_id;
    bool descending;
    bool case_insensitive;
    const char* hex;
  } cases[] = {
      {"integer 1", Field(6, 4), {1, 0, 0, 0}, false, 0, false, false, "01 80 00 00 01"},
      {"integer -1 descending", Field(6, 4), {0xFF, 0xFF, 0xFF, 0xFF}, false, 0, true, false,
       "FE 80 00 00 00"},
      {"null integer", Field(6, 4), {0, 0, 0, 0}, true, 0, false, false, "00 80 00 00 00"},
      {"null integer descending", Field(6, 4), {0, 0, 0, 0}, true, 0, true, false,
       "FF 7F FF FF FF"},
      {"date day 1", Field(2, 4), {1, 0, 0, 0}, false, 0, false, false, "01 80 00 00 01"},
      {"time 12:00", Field(10, 4), {0x00, 0x5C, 0x93, 0x02}, false, 0, false, false,
       "01 82 93 5C 00"},
      {"small integer -32768", Field(5, 2), {0x00, 0x80}, false, 0, false, false, "01 00 00"},
      {"large integer -2", Field(18, 8), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false,
       0, false, false, "01 7F FF FF FF FF FF FF FE"},
      {"boolean true", Field(4, 2), {1, 0}, false, 0, false, false, "01 00 01"},
      {"word 65535", Field(12, 2), {0xFF, 0xFF}, false, 0, false, false, "01 FF FF"},
      {"float 1.0", Field(7, 8), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, false, 0, false, false,
       "01 BF F0 00 00 00 00 00 00"},
      {"float -0.0", Field(7, 8), {0, 0, 0, 0, 0, 0, 0, 0x80}, false, 0, false, false,
       "01 80 00 00 00 00 00 00 00"},
      {"timestamp -1.0 descending", Field(11, 8), {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, false, 0, true,
       false, "FE BF F0 00 00 00 00 00 00"},
      {"BCD 12.5", bcd, Bcd(125000, 1), false, 0, false, false, "01 80 00 00 00 00 01 E8 48"},
      {"BCD 12.5 at scale 6", bcd, Bcd(125000, 6), false, 0, false, false,
       "01 80 00 00 00 00 01 E8 48"},
      {"BCD -12.5 descending", bcd, Bcd(-125000, 2), false, 0, true, false,
       "FE 80 00 00 00 00 01 E8 47"},
      {"BCD of precision 0 keys as 0", bcd, Bytes(kBCDSize, 0), false, 0, false, false,
       "01 80 00 00 00 00 00 00 00"},
      {"string", string4, Text("ab", 5), false, 0, false, false, "01 61 62 00 00 00"},
      {"string descending keeps the terminator position", string4, Text("ab", 5), false, 0, true,
       false, "FE 9E 9D FF FF 00"},
      {"full string descending", string4, Text("abcd", 5), false, 0, true, false,
       "FE 9E 9D 9C 9B 00"},
      {"null string descending", string4, Text("", 5), true, 0, true, false, "FF FF FF FF FF 00"},
      {"string case-insensitive", string4, Text("aBc", 5), false, 0, false, true,
       "01 41 42 43 00 00"},
      // Trail bytes equal to 'a' (Ｂ 82 61) and 'c' (ツ 83 63) stay as they are.
      {"CP932 string case-insensitive", string4, Text("Ｂツ", 5), false, 0, false, true,
       "01 82 61 83 63 00"},
      {"bytes copied", Field(9, 3, 3), {1, 2, 3}, false, 0, false, false, "01 01 02 03"},
      {"bytes descending", Field(9, 3, 3), {1, 2, 3}, false, 0, true, false, "FE FE FD FC"},
      {"BLOB reference copied", Field(3, 8), {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, false, false,
       "01 01 02 03 04 05 06 07 08"},
      {"unknown type copied", Field(25, 2), {0xAB, 0xCD}, false, 0, false, false, "01 AB CD"},
      // Other languages are never inverted: the key comparison reverses them.
      {"integer descending, language 1033", Field(6, 4), {1, 0, 0, 0}, false, 1033, true, false,
       "01 80 00 00 01"},
      {"string descending, language 1041", string4, Text("ab", 5), false, 1041, true, false,
       "01 61 62 00 00 00"},
      {"string case-insensitive, language 1033", string4, Text("aBc", 5), false, 1033, false,
       true, "01 41 42 43 00 00"},
  };
  for (const Case& c : cases) {
    // Asked of the descriptor rather than taken from the stored length, since the two can differ:
    // a BCD key value is 8 bytes whatever room the record form takes.
    const int key_size = GetKeyFieldSize(c.field);
    // One guard byte beyond the part shows that nothing more is written.
    Bytes key(1 + key_size + 1, 0);
    key.back() = 0xAA;
    // The flag must be in place before the call, because a descending part inverts it along with
    // the value: 1 becomes FE and 0 becomes FF, which puts nulls last.
    key[0] = c.null ? 0 : 1;
    Bytes value = c.stored;
    BuildFieldKey(c.field, value.data(), key.data(), c.language_id, 0,
                  {.Descending = c.descending, .CaseInsensitive = c.case_insensitive});
    EXPECT_EQ(key.back(), 0xAA) << c.what;
    key.pop_back();
    EXPECT_EQ(Hex(key), c.hex) << c.what;
    // Case folding must happen in the key copy; folding the source would alter the record the key
    // is built from.
    EXPECT_EQ(value, c.stored) << c.what << ": the value buffer was changed";
  }
}

// A damaged record may hold a string without its NUL, or stray bytes after
// it; the key stays within its part, ends in a terminator and is zero after
// the text whatever the key buffer held before.
TEST(KeyEncodingTest, StringKeyPartIsBoundedAndClean) {
  // The key value is four bytes, so at most three characters are copied. With "abcd" stored, the
  // copy stops after c and the fourth byte becomes the terminator.
  const TFieldDescriptor field = Field(1, 4, 3);
  struct Case {
    const char* what;
    Bytes stored;
    const char* hex;
  } cases[] = {
      {"no terminator", {'a', 'b', 'c', 'd'}, "01 61 62 63 00"},
      {"bytes after the terminator", {'a', 0, 'x', 'y'}, "01 61 00 00 00"},
  };
  for (const Case& c : cases) {
    // The filler is not zero, so a byte that BuildFieldKey left unwritten would show up as 55 in
    // the result.
    Bytes key(5, 0x55);
    key[0] = 1;
    BuildFieldKey(field, c.stored.data(), key.data(), 0, 0, {.Descending = false});
    EXPECT_EQ(Hex(key), c.hex) << c.what;
  }
}

// A BCD that is not a value (a damaged record) or lies beyond what a key
// holds is refused rather than keyed somewhere that merely looks right.
TEST(KeyEncodingTest, BcdKeyRefusesWhatCurrencyCannotHold) {
  // Currency is a 64-bit count of ten-thousandths and ends near 9.2 * 10^14, far below this value.
  TBcd beyond_range;  // 10^20
  beyond_range.Precision = 21;
  beyond_range.Digits[0] = 0x10;
  TBcd bad_digit;
  bad_digit.Precision = 2;
  // The two halves of the byte are the digits 1 and A, and A is not a decimal digit.
  bad_digit.Digits[0] = 0x1A;
  TBcd too_many_places;
  too_many_places.Precision = 2;
  // Claims three decimal places in a number of two digits.
  too_many_places.SignAndPlaces = 3;
  const TFieldDescriptor field = Field(kFieldTypeBCD, kBCDSize);
  for (const TBcd& bad : {beyond_range, bad_digit, too_many_places}) {
    const Bytes stored = Bcd(bad);
    // One flag byte and the 8 bytes of an encoded currency value.
    Bytes key(9, 0);
    key[0] = 1;
    // The conversion to currency is an argument of EncodeBCDKey, so it throws before any value
    // byte is written to the key.
    EXPECT_THROW(BuildFieldKey(field, stored.data(), key.data(), 0, 0, {.Descending = false}),
                 EConvertError);
  }
}

}  // namespace
}  // namespace kura
