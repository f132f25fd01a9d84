/*
 * Checks the currency conversions against tables of worked values, mainly at the points where
 * rounding, sign or range changes the answer. Records made by CurrencyToBCD are read back through
 * BCDToCurrency, while MakeBcd builds by hand the records that the writer would not produce. The
 * last test covers the decimal text conversions of currency with the same kinds of edge cases.
 * Every table row sets a trace, so a failure names its input.
 */
#include "engine/foundation/bcd.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/foundation/convert_error.h"
#include "engine/foundation/currency.h"

namespace kura {
namespace {

// The extremes are 922337203685477.5807 and -922337203685477.5808, as a currency unit is one
// ten-thousandth.
constexpr Currency kMaxCurrency = std::numeric_limits<Currency>::max();
constexpr Currency kMinCurrency = std::numeric_limits<Currency>::min();

// The digits of a BCD record as text, with a point before the places.
std::string DigitText(const TBcd& bcd) {
  std::string text;
  for (int i = 0; i < bcd.Precision; ++i) {
    // The point goes before the first decimal digit: with precision 32 and 4 places, before index
    // 28.
    if (i == bcd.Precision - bcd.Places()) text += '.';
    const std::uint8_t pair = bcd.Digits[static_cast<std::size_t>(i / 2)];
    text += static_cast<char>('0' + (i % 2 == 0 ? pair >> 4 : pair & 0x0F));
  }
  // With no places the loop ends before it reaches the position of the point, so it is added here.
  if (bcd.Places() == 0) text += '.';
  // Stripping zeros stops at the point at the latest, so 0.0005 reads ".0005" and zero at two
  // places ".00".
  return (bcd.IsNegative() ? "-" : "") + text.erase(0, text.find_first_not_of('0'));
}

TEST(Bcd, CurrencyToBCDAcrossScales) {
  struct Case {
    Currency value;
    int decimals;
    std::string digits;  // significant digits, "." before the places
    Currency back;       // BCDToCurrency of the result
  };
  // The last column differs from the first wherever places were dropped: 12345.6789 at 2 places
  // comes back as 123456800.
  const Case cases[] = {
      {123456789, 4, "12345.6789", 123456789},
      {123456789, 3, "12345.679", 123456790},
      {123456789, 2, "12345.68", 123456800},
      {123456789, 1, "12345.7", 123457000},
      {123456789, 0, "12346.", 123460000},
      {123456789, 6, "12345.678900", 123456789},
      {123456789, 17, "12345.67890000000000000", 123456789},
      {-5, 4, "-.0005", -5},
      {-5, 3, "-.001", -10},  // halves go away from zero
      {-4, 3, ".000", 0},     // no sign on zero
      {-15, 3, "-.002", -20},
      {25000, 0, "3.", 30000},
      {24999, 0, "2.", 20000},
      {-25000, 0, "-3.", -30000},
      {-24999, 0, "-2.", -20000},
      {125, 2, ".01", 100},
      {-125, 2, "-.01", -100},
      {0, 2, ".00", 0},
      {kMaxCurrency, 4, "922337203685477.5807", kMaxCurrency},
      {kMinCurrency, 4, "-922337203685477.5808", kMinCurrency},
      {kMaxCurrency, 0, "922337203685478.", -1},  // rounds beyond the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " at " << c.decimals);
    TBcd bcd;
    // An assertion rather than an expectation: after a refusal the record is empty and the checks
    // below would mean nothing.
    ASSERT_TRUE(CurrencyToBCD(c.value, c.decimals, bcd));
    EXPECT_EQ(bcd.Precision, kBcdPrecision);
    EXPECT_EQ(bcd.Places(), c.decimals);
    EXPECT_EQ(DigitText(bcd), c.digits);
    // Here -1 marks a row that must raise; no row expects it as a real result. The maximum rounded
    // to whole units is 922337203685478, just above the range.
    if (c.back == -1) {
      EXPECT_THROW(BCDToCurrency(bcd), EConvertError);
    } else {
      EXPECT_EQ(BCDToCurrency(bcd), c.back);
    }
  }
}

TEST(Bcd, RefusesPlacesOrDigitsBeyondThePrecision) {
  TBcd bcd;
  EXPECT_FALSE(CurrencyToBCD(1, -1, bcd));
  EXPECT_FALSE(CurrencyToBCD(1, 33, bcd));
  EXPECT_TRUE(CurrencyToBCD(1, 32, bcd));             // 0.0001: 29 digits
  // The maximum has 19 digits at 4 places; 18 places append 14 zeros, which makes 33, one too
  // many.
  EXPECT_FALSE(CurrencyToBCD(kMaxCurrency, 18, bcd));  // 33 digits
  // The successful call at 32 places had filled the record, so equality with an empty one shows
  // that a refusal clears it.
  EXPECT_EQ(bcd, TBcd{});
  EXPECT_TRUE(CurrencyToBCD(kMaxCurrency, 17, bcd));  // 32 digits
}

// Packs digits from the first position on, unlike the right-aligned records of CurrencyToBCD. The
// text may have at most 64 characters, and nothing is checked against the precision, so invalid
// records can be built.
TBcd MakeBcd(std::uint8_t precision, std::uint8_t sign_places, std::string digits) {
  TBcd bcd;
  bcd.Precision = precision;
  bcd.SignAndPlaces = sign_places;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Letters from 'A' give values from 10 up, which fit a half byte but are not decimal digits.
    const int d = digits[i] >= 'A' ? digits[i] - 'A' + 10 : digits[i] - '0';
    std::uint8_t& pair = bcd.Digits[i / 2];
    pair = static_cast<std::uint8_t>(i % 2 == 0 ? (pair & 0x0F) | (d << 4) : (pair & 0xF0) | d);
  }
  return bcd;
}

TEST(Bcd, BCDToCurrencyReadsForeignRecords) {
  struct Case {
    TBcd bcd;
    Currency expected;  // kMinCurrency + 1: EConvertError
  };
  // Marks the rows that must raise; it is a valid currency value, so no row may use it as a real
  // result.
  constexpr Currency kRaises = kMinCurrency + 1;
  // The two large values fail in different ways: 10^15 scales to 10^19 units, which fits 64
  // unsigned bits but not the currency range, while 10^39 exceeds even 128 bits and depends on the
  // capping of the magnitude.
  const Case cases[] = {
      {MakeBcd(0, 0, "99"), 0},                    // precision 0: empty
      {MakeBcd(3, 1, "125"), 125000},              // 12.5
      {MakeBcd(5, 0x80 | 5, "12345"), -1235},      // -0.12345: away from zero
      {MakeBcd(5, 5, "12344"), 1234},
      {MakeBcd(6, 6, "123449"), 1234},             // only the fifth decimal counts
      {MakeBcd(64, 0, std::string(64, '0')), 0},  // every digit of the record
      {MakeBcd(64, 63, "1" + std::string(63, '0')), 10000},
      {MakeBcd(65, 0, "1"), kRaises},        // more digits than the record holds
      {MakeBcd(2, 3, "12"), kRaises},        // places beyond the precision
      {MakeBcd(2, 0, "1A"), kRaises},        // not a decimal digit
      {MakeBcd(16, 0, "1000000000000000"), kRaises},  // 10^15: beyond currency
      {MakeBcd(40, 0, "1" + std::string(39, '0')), kRaises},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DigitText(c.bcd));
    if (c.expected == kRaises) {
      EXPECT_THROW(BCDToCurrency(c.bcd), EConvertError);
    } else {
      EXPECT_EQ(BCDToCurrency(c.bcd), c.expected);
    }
  }
}

TEST(Currency, ReadsAndWritesDecimalTexts) {
  struct Case {
    std::string text;
    bool ok;
    Currency value;
    std::string written;
  };
  // The written text is normalised: trailing zeros, a plus sign and a bare point disappear, and a
  // negative value that rounds to zero loses its sign. The magnitude 922337203685477.5808 is
  // accepted only with a minus.
  const Case cases[] = {
      {"0", true, 0, "0"},
      {"12.5", true, 125000, "12.5"},
      {"-12.50", true, -125000, "-12.5"},
      {"+3", true, 30000, "3"},
      {".5", true, 5000, "0.5"},
      {"7.", true, 70000, "7"},
      {"1.23456", true, 12346, "1.2346"},
      {"1.23445", true, 12345, "1.2345"},  // a half: away from zero
      {"1.234449", true, 12344, "1.2344"},
      {"-0.00005", true, -1, "-0.0001"},
      {"-0.00004999", true, 0, "0"},
      {"922337203685477.5807", true, kMaxCurrency, "922337203685477.5807"},
      {"-922337203685477.5808", true, kMinCurrency, "-922337203685477.5808"},
      {"922337203685477.5808", false, 0, ""},
      {"99999999999999999999999", false, 0, ""},
      {"", false, 0, ""},
      {"-", false, 0, ""},
      {".", false, 0, ""},
      {"1,5", false, 0, ""},
      {" 1", false, 0, ""},
      {"1e3", false, 0, ""},
      {"--1", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Currency value = 0;
    ASSERT_EQ(TryTextToCurrencyValue(c.text, '.', value), c.ok);
    // A refused text has no value to compare or write back.
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(CurrencyToDecimalText(value, '.'), c.written);
  }
  // The text refused above with a point as separator is accepted once the comma is passed as the
  // separator.
  Currency value = 0;
  EXPECT_TRUE(TryTextToCurrencyValue("1,5", ',', value));
  EXPECT_EQ(value, 15000);
  EXPECT_EQ(CurrencyToDecimalText(-15000, ','), "-1,5");
}

}  // namespace
}  // namespace kura
