/*
 * Tests the conversion of field values in their stored byte form, and the check of value texts,
 * against tables of expected results. Small helpers build values that pair a type, size and scale
 * with a zero-filled buffer, and a conversion row holds a source value, the wanted destination
 * value and the expected return flag. The table tests copy the source bytes, convert them in
 * place, then compare the flag and the whole buffer. Other tests cover conversions within one
 * type, source types that pass through untouched, and trips to text and back. The helpers share no
 * mutable state, so rows can be added or reordered without affecting one another.
 */
#include "engine/foundation/field_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

using Buffer = std::array<std::uint8_t, kValueBufferSize>;

// One value in its stored form, with the type, size and scale it travels with.
struct Value {
  std::uint8_t type = 0;
  // For a destination this is the room a text or byte result may take, so it decides where the
  // result is cut.
  std::uint8_t size = 0;
  // Matters for BCD values; the other helpers leave it at 0.
  std::uint8_t scale = 0;
  // Starts as zeros, so the bytes behind a short value are known and two buffers can be compared
  // in full.
  Buffer bytes{};
};

// The default size is the text length plus one, so Str("abc") has size 4. An explicit size lets an
// expected value name the destination size, as in Str("-42", 10). The text is copied without a
// length check and must fit in kValueBufferSize bytes.
Value Str(std::string_view text, int size = -1) {
  Value v{kFieldTypeString, static_cast<std::uint8_t>(size < 0 ? text.size() + 1 : size)};
  std::memcpy(v.bytes.data(), text.data(), text.size());
  return v;
}
Value SmallInt(std::int16_t n) {
  Value v{kFieldTypeSmallInt, 2};
  PutStoredSmallInt(v.bytes.data(), n);
  return v;
}
Value Word(std::uint16_t n) {
  Value v{kFieldTypeWord, 2};
  PutStoredWord(v.bytes.data(), n);
  return v;
}
Value Int(std::int32_t n) {
  Value v{kFieldTypeInteger, 4};
  PutStoredInteger(v.bytes.data(), n);
  return v;
}
Value Large(std::int64_t n) {
  Value v{kFieldTypeLargeInt, 8};
  PutStoredLargeInt(v.bytes.data(), n);
  return v;
}
// Takes a whole word rather than a bool, so that a row can start from a true value other than 1.
// Bool(7) must convert to the text "True" and to the number 1, not 7.
Value Bool(std::uint16_t n) {
  Value v{kFieldTypeBoolean, 2};
  PutStoredWord(v.bytes.data(), n);
  return v;
}
Value Float(double x) {
  Value v{kFieldTypeFloat, 8};
  PutStoredFloat(v.bytes.data(), x);
  return v;
}
// A BCD of `units` ten-thousandths at the scale.
Value BcdValue(Currency units, std::uint8_t scale) {
  Value v{kFieldTypeBCD, kBCDSize, scale};
  TBcd bcd;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void. A
  // failure here is reported in the running test, which then goes on.
  EXPECT_TRUE(CurrencyToBCD(units, scale, bcd));
  WriteBcd(bcd, v.bytes.data());
  return v;
}
// The all-zero buffer expected when a conversion to BCD fails. It differs from a BCD written by
// BcdValue: the row "BCD to bytes" shows the value 1 at scale 0 starting with the bytes 32, 0.
Value EmptyBcd(std::uint8_t scale) { return Value{kFieldTypeBCD, kBCDSize, scale}; }

// Day counts worked out by the standard library's calendar.
std::int32_t DayCount(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  // The calendar counts from 1 January 1970, and adding 719163 moves the start so that 1 January
  // of year 1 is day 1. For 7 March 2024 the calendar gives 19789, so the result is 738952. Using
  // the standard calendar keeps the expected values independent of the converter's own date
  // arithmetic.
  return static_cast<std::int32_t>(
             sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count()) +
         719163;
}
Value DateValue(int y, unsigned m, unsigned d) {
  Value v{kFieldTypeDate, 4};
  PutStoredDate(v.bytes.data(), DayCount(y, m, d));
  return v;
}
// Takes the day number directly, for values that are awkward or impossible to write as a date: day
// 0, which has no text, or 0x01020304, whose four bytes show the stored order.
Value DateDay(std::int32_t day) {
  Value v{kFieldTypeDate, 4};
  PutStoredDate(v.bytes.data(), day);
  return v;
}
// The last argument is a count of milliseconds, not a decimal fraction: Ms(10, 0, 0, 5) is
// 36000005. The table pairs it with the text "10:00:00.5", so the digits after the point are read
// as a millisecond count, and 5 ms is written back as ".5". Half a second is Ms(10, 0, 0, 500).
std::int32_t Ms(int h, int m, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }
Value TimeValue(std::int32_t msecs) {
  Value v{kFieldTypeTime, 4};
  PutStoredTime(v.bytes.data(), msecs);
  return v;
}
Value Stamp(std::int32_t day, std::int32_t msecs) {
  Value v{kFieldTypeTimestamp, 8};
  // A timestamp is one count of milliseconds, day times 86400000 plus the time of day. The cast to
  // double comes first because the product leaves the 32-bit range from day 25 on. Day 738952
  // gives about 6.4e13, far below 2^53, so the sum is still exact.
  PutStoredTimestamp(v.bytes.data(), static_cast<double>(day) * 86400000 + msecs);
  return v;
}
// Gives the expected bytes literally, for byte types and for results no other helper can build.
// The whole list is copied whatever the size says, so an expected value must list just the bytes
// that survive the cut.
Value Raw(std::uint8_t type, std::vector<std::uint8_t> bytes, int size = -1) {
  Value v{type, static_cast<std::uint8_t>(size < 0 ? bytes.size() : size)};
  std::memcpy(v.bytes.data(), bytes.data(), bytes.size());
  return v;
}
// The all-zero buffer of an unsupported pair.
Value Zeros(std::uint8_t type, std::uint8_t size = 8) { return Value{type, size}; }

// The date left behind when a conversion to date or timestamp fails, and also the date given to a
// time that has none: "10:30" becomes 10:30 on this day.
constexpr std::int32_t kZeroDay = 693594;  // 1899-12-30

struct Case {
  const char* what;
  Value from;
  Value to;  // destination type, size, scale and the expected bytes
  // When false, the bytes in `to` must be the destination type's zero value, which for dates and
  // timestamps is kZeroDay rather than zero bytes.
  bool ok;
};

TEST(ConvertFieldValue, ConvertsEveryListedPair) {
  // Rows are grouped by source type and pin down the rounding rules. Text and floats round to the
  // BCD scale, with halves going away from zero: "-12.345" at scale 2 gives -12.35. Floats and
  // BCDs lose their fraction on the way to an integer, so -2.9 gives -2, while the text "1.5" is
  // refused. A BCD must fit a 64-bit count of ten-thousandths, so 922337203685477 converts and
  // 922337203685478 fails. Numbers turned into bytes are cut or padded with zeros, low byte first:
  // smallint -2 in four bytes is FE FF 00 00.
  const Case cases[] = {
      // string
      {"string to date", Str("2024-3-7"), DateValue(2024, 3, 7), true},
      {"bad date", Str("2024/03/07"), DateDay(kZeroDay), false},
      {"string to time", Str("1:05 pm"), TimeValue(Ms(13, 5)), true},
      {"bad time", Str("13:05 PM"), TimeValue(0), false},
      {"string to timestamp", Str("2024-03-07 10:00:00.5"),
       Stamp(DayCount(2024, 3, 7), Ms(10, 0, 0, 5)), true},
      {"time alone to timestamp", Str("10:30"), Stamp(kZeroDay, Ms(10, 30)), true},
      {"bad timestamp", Str("x"), Stamp(kZeroDay, 0), false},
      {"string to boolean", Str("true"), Bool(1), true},
      {"string False to boolean", Str("False"), Bool(0), true},
      {"bad boolean", Str(" TRUE"), Bool(0), false},
      {"string to smallint", Str("-32768"), SmallInt(-32768), true},
      {"70000 to smallint fails", Str("70000"), SmallInt(0), false},
      {"string to word", Str("65535"), Word(65535), true},
      {"65536 to word fails", Str("65536"), Word(0), false},
      {"-1 to word fails", Str("-1"), Word(0), false},
      {"string to integer", Str("-2147483648"), Int(-2147483648), true},
      {"2^31 to integer fails", Str("2147483648"), Int(0), false},
      {"string to largeint", Str("9223372036854775807"),
       Large(std::numeric_limits<std::int64_t>::max()), true},
      {"not an integer", Str("12a"), Int(0), false},
      {"decimal to integer", Str("1.5"), Int(0), false},
      {"string to float", Str("-1.5E-6"), Float(-1.5e-6), true},
      {"bad float", Str("1,5"), Float(0), false},
      {"string to BCD", Str("12.345"), BcdValue(123500, 2), true},  // 12.35
      {"string to BCD scale 4", Str("-0.00015"), BcdValue(-2, 4), true},
      {"negative half to BCD", Str("-12.345"), BcdValue(-123500, 2), true},
      {"bad BCD text", Str("1e3"), EmptyBcd(2), false},
      {"string to bytes", Str("abc", 10), Raw(kFieldTypeBytes, {'a', 'b', 'c', 0}, 4), true},
      {"string cut to bytes", Str("abcdef", 10), Raw(kFieldTypeVarBytes, {'a', 'b', 'c'}, 3),
       true},
      {"string to BLOB", Str("abc"), Zeros(kFieldTypeBlob), false},
      // integer
      {"integer to string", Int(-42), Str("-42", 10), true},
      {"integer to float", Int(2147483647), Float(2147483647.0), true},
      {"integer to BCD", Int(-7), BcdValue(-70000, 2), true},
      {"integer to largeint", Int(-1), Large(-1), true},
      {"integer to smallint", Int(-32768), SmallInt(-32768), true},
      {"integer 70000 to smallint fails", Int(70000), SmallInt(0), false},
      {"integer to word", Int(65535), Word(65535), true},
      {"integer -1 to word fails", Int(-1), Word(0), false},
      {"integer to bytes", Int(0x04030201), Raw(kFieldTypeBytes, {1, 2}, 2), true},
      {"integer to boolean", Int(1), Zeros(kFieldTypeBoolean), false},
      {"integer to date", Int(1), Zeros(kFieldTypeDate), false},
      // smallint
      {"smallint to string", SmallInt(-5), Str("-5", 6), true},
      {"smallint to float", SmallInt(-5), Float(-5.0), true},
      {"smallint to BCD", SmallInt(-5), BcdValue(-50000, 0), true},
      {"smallint to integer", SmallInt(-5), Int(-5), true},
      {"smallint to largeint", SmallInt(-5), Large(-5), true},
      {"smallint -1 to word fails", SmallInt(-1), Word(0), false},
      {"smallint to word", SmallInt(32767), Word(32767), true},
      {"smallint to boolean", SmallInt(-1), Bool(1), true},
      {"smallint 0 to boolean", SmallInt(0), Bool(0), true},
      {"smallint to bytes", SmallInt(-2), Raw(kFieldTypeBytes, {0xFE, 0xFF}, 4), true},
      {"smallint to time", SmallInt(1), Zeros(kFieldTypeTime), false},
      // word
      {"word to string", Word(65535), Str("65535", 6), true},
      {"word to float", Word(65535), Float(65535.0), true},
      {"word to BCD", Word(65535), BcdValue(655350000, 4), true},
      {"word to integer", Word(65535), Int(65535), true},
      {"word to largeint", Word(65535), Large(65535), true},
      {"word 40000 to smallint fails", Word(40000), SmallInt(0), false},
      {"word to smallint", Word(32767), SmallInt(32767), true},
      {"word to boolean", Word(2), Bool(1), true},
      {"word to varbytes", Word(0x0201), Raw(kFieldTypeVarBytes, {1, 2}, 2), true},
      // largeint
      {"largeint to string", Large(std::numeric_limits<std::int64_t>::min()),
       Str("-9223372036854775808", 30), true},
      {"largeint to float", Large(9007199254740993), Float(9007199254740992.0), true},
      {"largeint to BCD", Large(922337203685477), BcdValue(9223372036854770000, 0), true},
      {"largeint beyond currency", Large(922337203685478), EmptyBcd(0), false},
      {"largeint to integer", Large(-2147483648), Int(-2147483648), true},
      {"largeint 2^32 to integer fails", Large(4294967296), Int(0), false},
      {"largeint to smallint", Large(-1), SmallInt(-1), true},
      {"largeint 65536 to word fails", Large(65536), Word(0), false},
      {"largeint to bytes", Large(258), Raw(kFieldTypeBytes, {2, 1, 0, 0, 0, 0, 0, 0}, 8), true},
      {"largeint to boolean", Large(1), Zeros(kFieldTypeBoolean), false},
      // boolean
      {"boolean to string", Bool(7), Str("True", 6), true},
      {"boolean false to string", Bool(0), Str("False", 6), true},
      {"boolean to smallint", Bool(7), SmallInt(1), true},
      {"boolean to word", Bool(1), Word(1), true},
      {"boolean to integer", Bool(0), Int(0), true},
      {"boolean to largeint", Bool(1), Large(1), true},
      {"boolean to BCD", Bool(1), BcdValue(10000, 2), true},
      {"boolean to bytes", Bool(1), Raw(kFieldTypeBytes, {1, 0}, 2), true},
      {"boolean to float", Bool(1), Zeros(kFieldTypeFloat), false},
      // float
      {"float to string", Float(1.0 / 3), Str("0.333333333333333", 20), true},
      {"float to integer", Float(2.9), Int(2), true},
      {"negative float to integer", Float(-2.9), Int(-2), true},
      {"float to largeint", Float(-9.2e18), Large(-9200000000000000000), true},
      {"float 2^63 to largeint fails", Float(9223372036854775808.0), Large(0), false},
      {"float NaN to integer fails", Float(std::numeric_limits<double>::quiet_NaN()), Int(0),
       false},
      {"float 3e9 to integer fails", Float(3e9), Int(0), false},
      {"float 40000 to smallint fails", Float(40000.5), SmallInt(0), false},
      {"float to word", Float(65535.9), Word(65535), true},
      {"float to BCD", Float(1.23456), BcdValue(12346, 4), true},
      {"float to BCD scale 2", Float(1.23456), BcdValue(12300, 2), true},
      {"negative float to BCD", Float(-1.23456), BcdValue(-12346, 4), true},
      {"float 1e15 to BCD fails", Float(1e15), EmptyBcd(2), false},
      {"float infinity to BCD fails", Float(std::numeric_limits<double>::infinity()),
       EmptyBcd(2), false},
      {"float to bytes", Float(1.5), Raw(kFieldTypeBytes, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), true},
      {"float to boolean", Float(1), Zeros(kFieldTypeBoolean), false},
      {"float to date", Float(1), Zeros(kFieldTypeDate), false},
      // BCD
      {"BCD to string", BcdValue(-125000, 2), Str("-12.5", 10), true},
      {"BCD whole to string", BcdValue(10000, 2), Str("1", 10), true},
      {"BCD to float", BcdValue(-125000, 2), Float(-12.5), true},
      {"BCD to integer", BcdValue(-129999, 4), Int(-12), true},
      {"BCD to largeint", BcdValue(9223372036854775807, 4), Large(922337203685477), true},
      {"BCD to smallint fails", BcdValue(400000000, 0), SmallInt(0), false},
      {"BCD to word", BcdValue(655359999, 4), Word(65535), true},
      {"BCD to bytes", BcdValue(10000, 0), Raw(kFieldTypeBytes, {32, 0}, 2), true},
      {"damaged BCD", Raw(kFieldTypeBCD, {32, 40}, kBCDSize), Int(0), false},
      {"BCD to boolean", BcdValue(10000, 0), Zeros(kFieldTypeBoolean), false},
      // date, time, timestamp
      {"date to string", DateValue(2024, 3, 7), Str("2024-03-07", 12), true},
      {"date to timestamp", DateValue(2024, 3, 7), Stamp(DayCount(2024, 3, 7), 0), true},
      {"date 0 to string fails", DateDay(0), Str(""), false},
      {"date to bytes", DateDay(0x01020304), Raw(kFieldTypeBytes, {4, 3, 2, 1}), true},
      {"date to time", DateValue(2024, 3, 7), Zeros(kFieldTypeTime), false},
      {"date to integer", DateValue(2024, 3, 7), Zeros(kFieldTypeInteger), false},
      {"time to string", TimeValue(Ms(10, 0, 1, 5)), Str("10:00:01.5", 16), true},
      {"time to timestamp", TimeValue(Ms(10, 30)), Stamp(kZeroDay, Ms(10, 30)), true},
      {"time beyond a day fails", TimeValue(86400000), Stamp(kZeroDay, 0), false},
      {"time to date", TimeValue(1), Zeros(kFieldTypeDate), false},
      {"timestamp to string", Stamp(DayCount(2024, 3, 7), Ms(23, 59, 59, 999)),
       Str("2024-03-07 23:59:59.999", 30), true},
      {"timestamp to date", Stamp(DayCount(2024, 3, 7), Ms(23, 59)), DateValue(2024, 3, 7), true},
      {"timestamp to time", Stamp(DayCount(2024, 3, 7), Ms(23, 59)), TimeValue(Ms(23, 59)), true},
      {"negative timestamp fails", Stamp(-1, 0), DateDay(kZeroDay), false},
      {"timestamp to float", Stamp(1, 0), Zeros(kFieldTypeFloat), false},
      // bytes and varbytes
      {"bytes to integer", Raw(kFieldTypeBytes, {1, 2, 3, 4, 5}), Raw(kFieldTypeInteger, {1, 2, 3, 4}),
       true},
      {"bytes to string", Raw(kFieldTypeBytes, {'a', 'b'}), Raw(kFieldTypeString, {'a', 'b'}, 5),
       true},
      {"varbytes to bytes", Raw(kFieldTypeVarBytes, {9, 8, 7}), Raw(kFieldTypeBytes, {9, 8}), true},
      {"bytes to type 13", Raw(kFieldTypeBytes, {1, 2, 3, 4}), Raw(kFieldTypeRaw4, {1, 2, 3, 4}),
       true},
      {"bytes to BLOB", Raw(kFieldTypeBytes, {1}), Zeros(kFieldTypeBlob), false},
  };
  for (const Case& c : cases) {
    // Names the row in any failure message below, since all rows share the same two checks.
    SCOPED_TRACE(c.what);
    // The conversion overwrites its input, and the table is const, so each row works on a copy.
    Buffer buffer = c.from.bytes;
    EXPECT_EQ(ConvertFieldValue(c.from.type, c.from.size, c.from.scale, c.to.type, c.to.size,
                                c.to.scale, buffer.data()),
              c.ok);
    // Compares past the destination's own size as well. Integer -32768 is stored as 00 80 FF FF
    // and must become smallint 00 80 00 00; leaving the old FF bytes would fail here.
    EXPECT_EQ(buffer, c.to.bytes);
  }
}

// With equal source and destination types only the size has an effect. A string cut to size 4
// keeps four characters, "abcd", with no byte set aside for a terminator, and a larger size leaves
// the text as it was.
TEST(ConvertFieldValue, SameTypeCutsTextsAndBytesOnly) {
  const Case cases[] = {
      {"string cut", Str("abcdef", 7), Str("abcd", 4), true},
      {"string kept", Str("ab", 3), Str("ab", 10), true},
      {"bytes cut", Raw(kFieldTypeBytes, {1, 2, 3, 4}), Raw(kFieldTypeBytes, {1, 2}), true},
      {"BCD keeps its scale", BcdValue(12345, 4), BcdValue(12345, 4), true},
      {"integer untouched", Int(-1), Int(-1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buffer buffer = c.from.bytes;
    // Passes scale 2 for a BCD stored at scale 4, to show that the scale is ignored within one
    // type: 1.2345 must stay 1.2345 and not become 1.23.
    EXPECT_EQ(ConvertFieldValue(c.from.type, c.from.size, 0, c.to.type, c.to.size,
                                c.to.type == kFieldTypeBCD ? 2 : 0, buffer.data()),
              c.ok);
    EXPECT_EQ(buffer, c.to.bytes);
  }
  // BLOB sources and types without value rules stay as they are.
  for (std::uint8_t type : {kFieldTypeBlob, kFieldTypeNone, kFieldTypeRaw10, std::uint8_t{17},
                            std::uint8_t{19}}) {
    Buffer buffer{};
    // A nonzero pattern makes any write visible. With a zeroed buffer, a conversion that cleared
    // its result would look the same as one that left it alone.
    buffer.fill(0xA5);
    const Buffer before = buffer;
    // Succeeds although the destination is a string: these source types pass through unchanged.
    // The opposite direction, string to BLOB, fails and clears the buffer in the table above.
    EXPECT_TRUE(ConvertFieldValue(type, 8, 0, kFieldTypeString, 20, 0, buffer.data()));
    EXPECT_EQ(buffer, before);
  }
}

TEST(ConvertFieldValue, RoundTripsThroughTexts) {
  // Values must survive their text exactly, which limits what can be added. Floats are written
  // with 15 significant digits, so 1.0 / 3 would not come back, and Bool(7) would return as 1. The
  // dates include 1 January of year 1 and 31 December 9999. The smallest 64-bit integer is written
  // as a subtraction because 9223372036854775808 does not fit a signed literal.
  const Value values[] = {DateValue(1, 1, 1),         DateValue(9999, 12, 31),  TimeValue(Ms(10, 0, 1, 500)),
                          TimeValue(Ms(23, 59)),      Stamp(kZeroDay, 1001),  Float(-1.5e-300),
                          Float(123.456),        BcdValue(-12345678, 4),   Bool(1),
                          Large(-9223372036854775807 - 1), SmallInt(-32768), Word(65535)};
  for (const Value& v : values) {
    // The cast prints the type as a number; an 8-bit type would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << "type " << int(v.type));
    Buffer buffer = v.bytes;
    // ASSERT because a failed first step leaves an empty text, which would make the second step
    // meaningless. It ends the whole test, so later values are not tried.
    ASSERT_TRUE(ConvertFieldValue(v.type, v.size, v.scale, kFieldTypeString, 251, 0,
                                  buffer.data()));
    // Reads the text that the first step left in the same buffer and goes back to the original
    // type, size and scale.
    ASSERT_TRUE(ConvertFieldValue(kFieldTypeString, 251, 0, v.type, v.size, v.scale,
                                  buffer.data()));
    EXPECT_EQ(buffer, v.bytes);
  }
  // A time through a timestamp and back is unchanged.
  Buffer buffer = TimeValue(Ms(13, 14, 15, 16)).bytes;
  // The time is placed on kZeroDay, and the way back drops the day, so 13:14:15.016 returns as the
  // same 47655016 milliseconds.
  ASSERT_TRUE(ConvertFieldValue(kFieldTypeTime, 4, 0, kFieldTypeTimestamp, 8, 0, buffer.data()));
  ASSERT_TRUE(ConvertFieldValue(kFieldTypeTimestamp, 8, 0, kFieldTypeTime, 4, 0, buffer.data()));
  EXPECT_EQ(buffer, TimeValue(Ms(13, 14, 15, 16)).bytes);
}

TEST(ConvertFieldValue, NormalizesBooleans) {
  EXPECT_EQ(NormalizeBoolean(0), 0);
  EXPECT_EQ(NormalizeBoolean(1), 1);
  EXPECT_EQ(NormalizeBoolean(2), 1);
  // The largest word, with all bits set, is also just true.
  EXPECT_EQ(NormalizeBoolean(65535), 1);
}

TEST(IsValidFieldValueText, ChecksEachType) {
  struct Case {
    // Sixteen bits wide like the function's parameter. Type 300 in the last row would wrap to 44
    // in eight bits and no longer test a number beyond the 8-bit range.
    std::uint16_t type;
    const char* text;
    bool valid;
  };
  // The CURRENT_ words match in any letter case, but their set depends on the type: a date refuses
  // CURRENT_TIME, while a timestamp takes all three. A timestamp text may be a date, a time, or
  // both separated by a space, but not by "T". Integer texts must lie in the range of their type,
  // so 70000 is refused for smallint and word alike.
  const Case cases[] = {
      {kFieldTypeDate, "current_date", true},
      {kFieldTypeDate, "2024-3-7", true},
      {kFieldTypeDate, "CURRENT_TIME", false},
      {kFieldTypeDate, "2024/3/7", false},
      {kFieldTypeTime, "Current_Time", true},
      {kFieldTypeTime, "1:05 PM", true},
      {kFieldTypeTime, "25:00", false},
      {kFieldTypeTimestamp, "CURRENT_TIMESTAMP", true},
      {kFieldTypeTimestamp, "CURRENT_DATE", true},
      {kFieldTypeTimestamp, "current_time", true},
      {kFieldTypeTimestamp, "2024-03-07", true},
      {kFieldTypeTimestamp, "2024-03-07 10:00", true},
      {kFieldTypeTimestamp, "10:00", true},
      {kFieldTypeTimestamp, "2024-03-07T10:00", false},
      {kFieldTypeBoolean, "true", true},
      {kFieldTypeBoolean, "False", true},
      {kFieldTypeBoolean, " TRUE", false},
      {kFieldTypeSmallInt, "-32768", true},
      {kFieldTypeSmallInt, "70000", false},
      {kFieldTypeWord, "65535", true},
      {kFieldTypeWord, "70000", false},
      {kFieldTypeWord, "-1", false},
      {kFieldTypeInteger, "-2147483648", true},
      {kFieldTypeInteger, "2147483648", false},
      {kFieldTypeLargeInt, "-9223372036854775808", true},
      {kFieldTypeLargeInt, "9223372036854775808", false},
      {kFieldTypeFloat, "1.5E-6", true},
      {kFieldTypeFloat, "1,5", false},
      {kFieldTypeBCD, "12.3456", true},
      {kFieldTypeBCD, "abc", false},
      {kFieldTypeString, "anything", true},
      {kFieldTypeBlob, "anything", true},
      {kFieldTypeBytes, "anything", true},
      {kFieldTypeRaw4, "anything", true},
      {300, "anything", true},
  };
  for (const Case& c : cases) {
    // The type and text are added to the message because this loop sets no trace.
    EXPECT_EQ(IsValidFieldValueText(c.text, c.type), c.valid) << int(c.type) << " " << c.text;
  }
  // An empty text is a valid value for every type.
  for (std::uint16_t type = 0; type <= 20; ++type) {
    // Runs over the plain numbers 0 to 20 rather than named types, so types with value rules and
    // types without them get the same answer.
    EXPECT_TRUE(IsValidFieldValueText("", type)) << type;
  }
}

}  // namespace
}  // namespace kura
