#include "engine/foundation/key_encoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kura {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

TEST(KeyEncodingTest, SingleEncodingsGiveExactBytes) {
  struct Case {
    const char* what;
    std::function<void(std::uint8_t*)> encode;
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
    out.pop_back();
    EXPECT_EQ(Hex(out), c.hex) << c.what;
  }
}

TEST(KeyEncodingTest, InvertKeyBytesFlipsExactlyTheCount) {
  Bytes key = {0x00, 0x80, 0xFF, 0x12, 0x34};
  InvertKeyBytes(key.data(), 3);
  EXPECT_EQ(Hex(key), "FF 7F 00 12 34");
  InvertKeyBytes(key.data(), 0);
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
    const std::uint8_t* last = c.key.data() + c.key.size() - 1;
    EXPECT_EQ(CountTrailingZeros(last, c.n), c.expected) << Hex(c.key) << " n=" << c.n;
  }
}

TEST(KeyEncodingTest, ZeroBytesRestoresDroppedZeros) {
  Bytes key = {1, 2, 3, 4, 5};
  ZeroBytes(key.data() + 2, 2);
  EXPECT_EQ(Hex(key), "01 02 00 00 05");
  ZeroBytes(key.data(), 0);
  ZeroBytes(key.data(), -4);
  EXPECT_EQ(Hex(key), "01 02 00 00 05");

  // Dropping trailing zeros and restoring them gives the key back.
  const Bytes original = {9, 8, 0, 7, 0, 0, 0};
  const int dropped = CountTrailingZeros(&original.back(), 7);
  Bytes expanded(original.begin(), original.end() - dropped);
  expanded.resize(original.size(), 0xEE);
  ZeroBytes(expanded.data() + original.size() - dropped, dropped);
  EXPECT_EQ(expanded, original);
}

}  // namespace
}  // namespace kura
