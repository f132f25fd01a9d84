// The property the index keys exist for: for values of every field type,
// unsigned byte comparison of the key parts gives the order of the values
// (nulls first), and the reverse order for descending fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/key_encoding.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"
#include "engine/foundation/testing/hex_bytes.h"

namespace kura {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPairsPerType = 4000;

struct Sample {
  bool null = false;
  Bytes stored;  // the value's record form
};

// One field type under test: how to make values and how they really order.
struct TypeCase {
  std::string name;
  TFieldDescriptor field;
  bool case_insensitive = false;
  std::vector<Bytes> edges;  // stored forms of the values at the limits
  std::function<Bytes(std::mt19937_64&)> random_value;
  // -1, 0, 1: the order of two non-null stored values.
  std::function<int(const Bytes&, const Bytes&)> compare;
  // When set and true for two values, their keys may also be equal (BCD
  // values no further apart than the one ten-thousandth that keys keep).
  std::function<bool(const Bytes&, const Bytes&)> may_tie;
};

int Sign(int v) { return (v > 0) - (v < 0); }

template <typename T>
int CompareNumbers(T a, T b) {
  return (a > b) - (a < b);
}

template <typename T>
Bytes Stored(T value) {
  Bytes bytes(sizeof(T));
  auto bits = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
  // Records are little-endian whatever the host is.
  if constexpr (std::endian::native == std::endian::big) std::reverse(bits.begin(), bits.end());
  std::memcpy(bytes.data(), bits.data(), sizeof(T));
  return bytes;
}

template <typename T>
T Load(const Bytes& bytes) {
  std::array<std::uint8_t, sizeof(T)> bits;
  std::memcpy(bits.data(), bytes.data(), sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bits.begin(), bits.end());
  return std::bit_cast<T>(bits);
}

TFieldDescriptor OrderField(std::uint8_t type, std::uint8_t physical_size, std::uint8_t size = 0) {
  TFieldDescriptor field;
  field.FieldNumber = 1;
  field.FieldType = type;
  field.Size = size;
  field.PhysicalSize = physical_size;
  return field;
}

template <typename T>
TypeCase IntegerCase(std::string name, std::uint8_t type, std::vector<T> edges) {
  TypeCase c;
  c.name = std::move(name);
  c.field = OrderField(type, sizeof(T));
  for (T e : edges) c.edges.push_back(Stored(e));
  c.random_value = [](std::mt19937_64& rng) {
    // Small values too, so that equal values and neighbours occur.
    if (rng() % 3 == 0) return Stored(static_cast<T>(static_cast<int>(rng() % 21) - 10));
    return Stored(static_cast<T>(rng()));
  };
  c.compare = [](const Bytes& a, const Bytes& b) { return CompareNumbers(Load<T>(a), Load<T>(b)); };
  return c;
}

double RandomDouble(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0:
      return static_cast<double>(static_cast<int>(rng() % 41) - 20) / 4;
    case 1:
      return std::ldexp(static_cast<double>(static_cast<std::int32_t>(rng())),
                        static_cast<int>(rng() % 200) - 100);
    default: {
      double d;
      do d = std::bit_cast<double>(static_cast<std::uint64_t>(rng()));
      while (std::isnan(d));
      return d;
    }
  }
}

TypeCase FloatCase(std::string name, std::uint8_t type, std::vector<double> edges,
                   std::function<double(std::mt19937_64&)> random) {
  TypeCase c;
  c.name = std::move(name);
  c.field = OrderField(type, 8);
  for (double e : edges) c.edges.push_back(Stored(e));
  c.random_value = [random](std::mt19937_64& rng) { return Stored(random(rng)); };
  c.compare = [](const Bytes& a, const Bytes& b) {
    return CompareNumbers(Load<double>(a), Load<double>(b));
  };
  return c;
}

// Text pieces: ASCII in both cases, half-width katakana and double-byte
// characters whose trail bytes equal ASCII letters or '\' (ツ 83 63,
// Ｂ 82 61, ソ 83 5C, ポ 83 7C), so that case folding must step over them.
std::vector<std::string> TextPieces() {
  std::vector<std::string> pieces = {"a", "b", "z", "A", "B", "Z", "0", "9", " ", "_", "~"};
  for (const char* utf8 : {"ア", "ツ", "Ｂ", "ｂ", "漢", "字", "①", "ﾃ", "ソ", "ポ", "表"}) {
    pieces.push_back(platform::Utf8ToCp932(utf8));
  }
  return pieces;
}

// Byte order of the texts with the NUL taking part: a prefix sorts first.
int CompareTexts(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return Sign(c);
  return CompareNumbers(a.size(), b.size());
}

// ASCII letters upper-cased; double-byte characters taken whole.
std::string FoldAscii(const std::string& text) {
  std::string folded = text;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<unsigned char>(folded[i]);
    if (platform::IsCp932LeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      folded[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return folded;
}

std::string TextOf(const Bytes& stored) {
  return std::string(reinterpret_cast<const char*>(stored.data()));
}

TypeCase StringCase(bool case_insensitive) {
  constexpr std::uint8_t kSize = 12;
  TypeCase c;
  c.name = case_insensitive ? "string, case-insensitive" : "string";
  c.field = OrderField(1, kSize + 1, kSize);
  c.case_insensitive = case_insensitive;
  const auto stored = [](const std::string& text) {
    Bytes bytes(kSize + 1, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
  };
  for (const char* utf8 : {"", "a", "A", "ab", "abc", "ツ", "ア", "Ｂ", "ｂ", "ソ表",
                           "zzzzzzzzzzzz", "漢字漢字漢字", "①①①①①①"}) {
    c.edges.push_back(stored(platform::Utf8ToCp932(utf8)));
  }
  c.edges.push_back(stored(std::string(kSize, '\x7F')));
  c.edges.push_back(stored(std::string(kSize, '\xFC')));  // highest lead byte, full size
  c.random_value = [stored, pieces = TextPieces()](std::mt19937_64& rng) {
    const std::size_t length = rng() % (kSize + 1);
    std::string text;
    while (true) {
      const std::string& piece = pieces[rng() % pieces.size()];
      if (text.size() + piece.size() > length) break;
      text += piece;
    }
    return stored(text);
  };
  c.compare = [case_insensitive](const Bytes& a, const Bytes& b) {
    if (case_insensitive) return CompareTexts(FoldAscii(TextOf(a)), FoldAscii(TextOf(b)));
    return CompareTexts(TextOf(a), TextOf(b));
  };
  return c;
}

// A BCD record from a decimal text such as "-123.4500": every digit written
// counts towards the precision, so "1.50" and "1.5" are different records of
// one value.
Bytes BcdOf(std::string_view text) {
  TBcd bcd;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::string digits;
  int places = 0;
  bool after_point = false;
  for (char ch : text) {
    if (ch == '.') {
      after_point = true;
      continue;
    }
    digits += ch;
    if (after_point) ++places;
  }
  bcd.Precision = static_cast<std::uint8_t>(digits.size());
  bcd.SignAndPlaces = static_cast<std::uint8_t>((negative ? 0x80 : 0) | places);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int digit = digits[i] - '0';
    bcd.Digits[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  Bytes stored(kBCDSize);
  WriteBcd(bcd, stored.data());
  return stored;
}

// The exact value in units of 10^-8 (the finest scale the tests write).
__int128 BcdValue(const Bytes& stored) {
  const TBcd bcd = ReadBcd(stored.data());
  __int128 value = 0;
  for (int i = 0; i < bcd.Precision; ++i) {
    value = value * 10 + ((bcd.Digits[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15);
  }
  for (int i = bcd.Places(); i < 8; ++i) value *= 10;
  return bcd.IsNegative() ? -value : value;
}

TypeCase BcdCase() {
  TypeCase c;
  c.name = "BCD";
  c.field = OrderField(kFieldTypeBCD, kBCDSize);
  for (const char* text :
       {"0", "0.00", "-0.00", "12.5", "12.50000000", "-12.5", "0.0001", "-0.0001", "0.00005",
        "0.00015", "-0.00005", "922337203685477.5807", "-922337203685477.5808",
        "922337203685477.58069999", "99999999999999", "-99999999999999.99999999"}) {
    c.edges.push_back(BcdOf(text));
  }
  c.edges.push_back(Bytes(kBCDSize, 0));  // precision 0: an empty value, keyed as 0
  c.random_value = [](std::mt19937_64& rng) {
    static const int kScales[] = {0, 1, 2, 3, 4, 5, 6, 8};
    const int scale = kScales[rng() % 8];
    const int whole_digits = rng() % 2 == 0 ? static_cast<int>(rng() % 3) : 1 + rng() % 14;
    std::string text = rng() % 2 == 0 ? "-" : "";
    for (int i = 0; i < whole_digits; ++i) text += static_cast<char>('0' + rng() % 10);
    if (whole_digits == 0) text += '0';
    if (scale > 0) text += '.';
    for (int i = 0; i < scale; ++i) text += static_cast<char>('0' + rng() % 10);
    return BcdOf(text);
  };
  c.compare = [](const Bytes& a, const Bytes& b) {
    return CompareNumbers(BcdValue(a), BcdValue(b));
  };
  c.may_tie = [](const Bytes& a, const Bytes& b) {
    const __int128 difference = BcdValue(a) - BcdValue(b);
    return difference >= -10000 && difference <= 10000;
  };
  return c;
}

std::vector<TypeCase> TypeCases() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  constexpr double kMsPerDay = 86400000.0;
  constexpr std::int32_t kLastDay = 3652059;  // 31 December 9999
  std::vector<TypeCase> cases;
  cases.push_back(IntegerCase<std::int32_t>(
      "integer", 6, {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}));
  cases.push_back(IntegerCase<std::int32_t>(
      "date", 2, {1, 2, 693594, 730120, kLastDay - 1, kLastDay, 0, -1, INT32_MIN, INT32_MAX}));
  cases.push_back(
      IntegerCase<std::int32_t>("time", 10, {0, 1, 43200000, 86399998, 86399999, -1, INT32_MAX}));
  cases.push_back(
      IntegerCase<std::int16_t>("small integer", 5, {INT16_MIN, -1, 0, 1, INT16_MAX}));
  cases.push_back(IntegerCase<std::int64_t>(
      "large integer", 18, {INT64_MIN, INT64_MIN + 1, -1, 0, 1, INT64_MAX - 1, INT64_MAX}));
  cases.push_back(IntegerCase<std::uint16_t>("word", 12, {0, 1, 0x7FFF, 0x8000, 65534, 65535}));
  cases.push_back(IntegerCase<std::uint16_t>("boolean", 4, {0, 1}));
  cases.push_back(FloatCase("float", 7,
                            {-kInf, -kMax, -1.0, -kTiny, -0.0, 0.0, kTiny, 1.0, kMax, kInf},
                            RandomDouble));
  cases.push_back(FloatCase(
      "timestamp", 11,
      {kMsPerDay, kMsPerDay + 1, 693594 * kMsPerDay, kLastDay * kMsPerDay + 86399999, 0.0, -0.0},
      [](std::mt19937_64& rng) {
        const double day = static_cast<double>(1 + rng() % kLastDay);
        return day * kMsPerDay + static_cast<double>(rng() % 86400000);
      }));
  cases.push_back(BcdCase());
  cases.push_back(StringCase(false));
  cases.push_back(StringCase(true));
  return cases;
}

Bytes KeyPart(const TypeCase& c, const Sample& s, std::uint16_t language_id, bool descending) {
  const int key_size = GetKeyFieldSize(c.field);
  Bytes key(1 + key_size, 0);
  key[0] = s.null ? 0 : 1;
  Bytes value = s.stored;  // BuildFieldKey must leave it as it is
  BuildFieldKey(c.field, value.data(), key.data(), language_id, 0,
                {.Descending = descending, .CaseInsensitive = c.case_insensitive});
  EXPECT_EQ(value, s.stored) << c.name << ": the value buffer was changed";
  return key;
}

Sample RandomSample(const TypeCase& c, std::mt19937_64& rng) {
  Sample s;
  switch (rng() % 8) {
    case 0: {
      // A null's value bytes carry no meaning: give it any.
      s.null = true;
      s.stored = c.random_value(rng);
      break;
    }
    case 1:
    case 2:
      s.stored = c.edges[rng() % c.edges.size()];
      break;
    default:
      s.stored = c.random_value(rng);
  }
  return s;
}

// The order the keys must give: nulls before values. Two nulls have no
// defined order (their value bytes are arbitrary), reported as nullopt.
std::optional<int> ExpectedOrder(const TypeCase& c, const Sample& a, const Sample& b) {
  if (a.null && b.null) return std::nullopt;
  if (a.null) return -1;
  if (b.null) return 1;
  return c.compare(a.stored, b.stored);
}

int ByteOrder(const Bytes& a, const Bytes& b) {
  return Sign(std::memcmp(a.data(), b.data(), a.size()));
}

TEST(KeyOrderTest, ByteOrderOfKeyPartsIsValueOrder) {
  std::mt19937_64 rng(20240601);
  for (const TypeCase& c : TypeCases()) {
    std::vector<Sample> samples;
    for (const Bytes& e : c.edges) samples.push_back({false, e});
    samples.push_back({true, Bytes(c.edges.front().size(), 0)});
    std::vector<std::pair<Sample, Sample>> pairs;
    for (const Sample& a : samples) {
      for (const Sample& b : samples) pairs.emplace_back(a, b);
    }
    for (int i = 0; i < kPairsPerType; ++i) {
      pairs.emplace_back(RandomSample(c, rng), RandomSample(c, rng));
    }

    int failures = 0;
    for (const auto& [a, b] : pairs) {
      const std::optional<int> expected = ExpectedOrder(c, a, b);
      if (!expected) continue;
      const Bytes asc_a = KeyPart(c, a, 0, false), asc_b = KeyPart(c, b, 0, false);
      const Bytes desc_a = KeyPart(c, a, 0, true), desc_b = KeyPart(c, b, 0, true);
      const std::size_t n = asc_a.size();
      const bool ok_as_expected =
          ByteOrder(asc_a, asc_b) == *expected &&
          CompareBuffers(asc_a.data(), asc_b.data(), n, false) == *expected &&
          // an index descending as a whole: reversed comparison
          CompareBuffers(asc_a.data(), asc_b.data(), n, true) == -*expected &&
          // a descending field: inverted bytes
          ByteOrder(desc_a, desc_b) == -*expected;
      const bool tie_allowed = c.may_tie && !a.null && !b.null && c.may_tie(a.stored, b.stored);
      const bool ok = ok_as_expected ||
                      (tie_allowed && asc_a == asc_b && desc_a == desc_b);
      if (!ok && ++failures <= 5) {
        ADD_FAILURE() << c.name << ": values " << Hex(a.stored) << (a.null ? " (null)" : "")
                      << " and " << Hex(b.stored) << (b.null ? " (null)" : "")
                      << " should order " << *expected << " but keys order "
                      << ByteOrder(asc_a, asc_b) << " ascending, " << ByteOrder(desc_a, desc_b)
                      << " descending";
      }
    }
  }
}

// Whole keys of a byte-order table: a string field ascending, an integer field
// descending, then the record ID of a non-unique index. One comparison of the
// whole key gives the field-by-field order, because every string part ends in
// the same terminator position and nulls of the descending field come last.
TEST(KeyOrderTest, WholeKeysCompareFieldByField) {
  struct Row {
    Sample text;
    Sample number;
    std::int32_t record_id;
  };
  const TypeCase text_case = StringCase(false);
  const TypeCase number_case = IntegerCase<std::int32_t>("integer", 6, {INT32_MIN, 0, INT32_MAX});
  const auto make_key = [&](const Row& row) {
    Bytes key = KeyPart(text_case, row.text, 0, false);
    const Bytes number = KeyPart(number_case, row.number, 0, true);
    key.insert(key.end(), number.begin(), number.end());
    std::uint8_t id[4];
    EncodeIntegerKey(row.record_id, id);
    key.insert(key.end(), id, id + 4);
    return key;
  };
  // Nulls are made with zero value bytes so that two of them are equal.
  const auto random_sample = [](const TypeCase& c, std::mt19937_64& rng) {
    Sample s = RandomSample(c, rng);
    if (s.null) std::fill(s.stored.begin(), s.stored.end(), 0);
    return s;
  };
  std::mt19937_64 rng(77);
  int failures = 0;
  for (int i = 0; i < kPairsPerType; ++i) {
    Row a{random_sample(text_case, rng), random_sample(number_case, rng),
          static_cast<std::int32_t>(rng() % 5)};
    Row b = a;
    // Share leading fields often, so that later fields decide.
    switch (rng() % 3) {
      case 0:
        b.text = random_sample(text_case, rng);
        [[fallthrough]];
      case 1:
        b.number = random_sample(number_case, rng);
        [[fallthrough]];
      default:
        b.record_id = static_cast<std::int32_t>(rng() % 5);
    }
    int expected = ExpectedOrder(text_case, a.text, b.text).value_or(0);
    if (expected == 0) expected = -ExpectedOrder(number_case, a.number, b.number).value_or(0);
    if (expected == 0) expected = CompareNumbers(a.record_id, b.record_id);
    const Bytes key_a = make_key(a), key_b = make_key(b);
    const int actual = CompareBuffers(key_a.data(), key_b.data(), key_a.size(), false);
    if (actual != expected && ++failures <= 5) {
      ADD_FAILURE() << "keys " << Hex(key_a) << " and " << Hex(key_b) << " order " << actual
                    << ", expected " << expected;
    }
  }
}

}  // namespace
}  // namespace kura
