/*
 * Fixes what the readers accept, the wording of their errors, and the texts the writers produce.
 * Refused texts are compared with the full message, while expected dates and times are mostly
 * built with the Date and Time helpers on top of the encoders. The last test ties both sides
 * together by writing random numbers, reading them back and writing them again.
 */
#include "engine/foundation/literal_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/os/cp932.h"

namespace kura {
namespace {

// The message a reader raises, or "" when it accepts the text.
template <typename Reader>
std::string ErrorOf(Reader read, std::string_view text) {
  // An accepted text gives "", which equals no expected message, so one comparison checks both the
  // refusal and its wording.
  try {
    read(text);
  } catch (const EConvertError& e) {
    return e.what();
  }
  return "";
}

TDateTime Date(int year, int month, int day) {
  TDateTime date = 0;
  // A bad argument marks the test as failed but does not stop it; the caller still gets a value.
  EXPECT_TRUE(TryEncodeDate(year, month, day, date));
  return date;
}

TDateTime Time(int hour, int minute, int second = 0, int msec = 0) {
  TDateTime time = 0;
  EXPECT_TRUE(TryEncodeTime(hour, minute, second, msec, time));
  return time;
}

TEST(LiteralTexts, ReadsDates) {
  EXPECT_EQ(TextToDate("2024-3-7"), Date(2024, 3, 7));
  EXPECT_EQ(TextToDate("2024-03-07"), Date(2024, 3, 7));
  // Dates are whole days counted from 1899-12-30, so early ones are negative. This and the next
  // line are the first and last days with a text form.
  EXPECT_EQ(TextToDate("1-1-1"), -693593.0);
  EXPECT_EQ(TextToDate("9999-12-31"), 2958465.0);
  EXPECT_EQ(TextToDate("2000-02-29"), 36585.0);
  // The list covers each way out: a wrong separator, a missing or empty part, a day or month
  // outside the calendar, a year outside 1 to 9999, and stray characters around a number.
  for (const char* bad : {"2024/03/07", "-2024-3-7", "2024-3", "2024-13-1", "2023-02-29",
                          "0-1-1", "10000-1-1", "2024-3-7 ", "2024-3-x", "", "2024--3-7"}) {
    EXPECT_EQ(ErrorOf(TextToDate, bad), "'" + std::string(bad) + "' is not a valid date");
  }
}

TEST(LiteralTexts, ReadsTimes) {
  struct Case {
    std::string text;
    TDateTime expected;
  };
  // The two half past twelve cases and "0:00 pm" cover the special hours of the 12-hour clock.
  // ".5" and ".500" differ by 495 ms because the digits are a count of milliseconds.
  const Case cases[] = {
      {"12:30 AM", Time(0, 30)},
      {"12:30 PM", Time(12, 30)},
      {"1:05pm", Time(13, 5)},
      {"0:00 pm", Time(12, 0)},
      {"13:05", Time(13, 5)},
      {"  7:08  ", Time(7, 8)},
      {"10:00:00.5", Time(10, 0, 0, 5)},
      {"10:00:00.500", Time(10, 0, 0, 500)},
      {"23:59:59.999", Time(23, 59, 59, 999)},
      {"am 9:15", Time(9, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToTime(c.text), c.expected);
  }
  // "13:00 PM" fails as hour 25, and ".1000" as a millisecond count above 999. "1200" has no
  // colon, and "10:" and ":30" each have an empty part.
  for (const char* bad : {"13:00 PM", "1200", "24:00", "10:60", "10:00:60", "10:00:00.1000",
                          "10:00:00.", "10:", ":30", "1:2:3:4", "ten:30", ""}) {
    EXPECT_EQ(ErrorOf(TextToTime, bad), "'" + std::string(bad) + "' is not a valid time");
  }
  // A trail byte of a double-byte character is no "AM": ｱ is one byte, but
  // 檀 is 0x92 0x41 ("A"), followed here by "M".
  const std::string kanji_am = platform::Utf8ToCp932("檀") + "M 1:00";
  EXPECT_EQ(ErrorOf(TextToTime, kanji_am), "'" + kanji_am + "' is not a valid time");
}

TEST(LiteralTexts, ReadsDateTimes) {
  EXPECT_EQ(TextToDateTime("2024-03-07 13:05:06"), Date(2024, 3, 7) + Time(13, 5, 6));
  EXPECT_EQ(TextToDateTime("2024-3-7 1:05 PM"), Date(2024, 3, 7) + Time(13, 5));
  EXPECT_EQ(TextToDateTime("10:30"), Time(10, 30));  // on 1899-12-30
  EXPECT_EQ(TextToDateTime("2024-03-07"), Date(2024, 3, 7));
  // Before 1899-12-30 the time of day still runs forward from midnight.
  const TDateTime early = TextToDateTime("1850-06-01 18:00");
  TTimeStamp stamp;
  ASSERT_TRUE(TryDateTimeToTimeStamp(early, stamp));
  // 18 hours after midnight in milliseconds, although the day itself is negative.
  EXPECT_EQ(stamp.Time, 18 * 3600000);
  EXPECT_EQ(DateTimeToText(early), "1850-06-01 18:00");
  // A text with neither blank nor colon, such as "2024-02-30", goes to the date reader alone, yet
  // the message still speaks of a date and time.
  for (const char* bad : {"2024-03-07 25:00", "2024-03-07x10:00", "2024/03/07 10:00", "x",
                          "2024-02-30"}) {
    EXPECT_EQ(ErrorOf(TextToDateTime, bad),
              "'" + std::string(bad) + "' is not a valid date and time");
  }
}

TEST(LiteralTexts, ReadsBooleans) {
  EXPECT_TRUE(TextToBoolean("true"));
  EXPECT_TRUE(TextToBoolean("TRUE"));
  EXPECT_FALSE(TextToBoolean("False"));
  for (const char* bad : {" TRUE", "TRUE ", "yes", "1", "T", ""}) {
    EXPECT_EQ(ErrorOf(TextToBoolean, bad), "'" + std::string(bad) + "' is not a valid boolean");
  }
}

TEST(LiteralTexts, ReadsNumbers) {
  EXPECT_EQ(TextToFloat("1.5"), 1.5);
  EXPECT_EQ(TextToFloat("-.5"), -0.5);
  EXPECT_EQ(TextToFloat("+2."), 2.0);
  EXPECT_EQ(TextToFloat("1.5E-6"), 1.5e-6);
  EXPECT_EQ(TextToFloat("1e20"), 1e20);
  EXPECT_EQ(TextToFloat("INF"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(TextToFloat("NAN")));
  // "1e999" has a valid form but lies beyond the largest double. "inf" and "nan" are refused
  // because only the upper-case spellings count.
  for (const char* bad : {"1,5", "", ".", "e5", "1e", "1e+", "inf", "nan", "0x10", " 1", "1 ",
                          "1e999", "--1"}) {
    EXPECT_EQ(ErrorOf(TextToFloat, bad),
              "'" + std::string(bad) + "' is not a valid floating point value");
  }
  // Four decimals are held in the integer, so -12.3456 is -123456.
  EXPECT_EQ(TextToCurrency("-12.3456"), -123456);
  EXPECT_EQ(ErrorOf(TextToCurrency, "12,5"), "'12,5' is not a valid floating point value");
  std::int64_t value = 0;
  EXPECT_TRUE(TryTextToInteger("-9223372036854775808", value));
  EXPECT_EQ(value, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(TryTextToInteger("+12", value));
  EXPECT_EQ(value, 12);
  // The first text is one above the largest 64-bit value. "+-1" checks that removing the plus does
  // not uncover a second sign.
  for (const char* bad : {"9223372036854775808", "", "+", "-", "+-1", "1.0", " 1", "1 ", "0x1"}) {
    EXPECT_FALSE(TryTextToInteger(bad, value)) << bad;
  }
}

TEST(LiteralTexts, ValidityTestsFollowTheReaders) {
  EXPECT_TRUE(IsValidBooleanText("FALSE"));
  EXPECT_FALSE(IsValidBooleanText("FALSE "));
  EXPECT_TRUE(IsValidFloatText("-1.5E-6"));
  EXPECT_FALSE(IsValidFloatText("1.5.1"));
  // The largest Currency: the 64-bit maximum 9223372036854775807 with four decimals. One
  // ten-thousandth more is refused.
  EXPECT_TRUE(IsValidCurrencyText("922337203685477.5807"));
  EXPECT_FALSE(IsValidCurrencyText("922337203685477.5808"));
  EXPECT_TRUE(IsValidDateText("2024-2-29"));
  EXPECT_FALSE(IsValidDateText("2023-2-29"));
  EXPECT_TRUE(IsValidTimeText("11:59:59.999 pm"));
  // The "pm" inside "pmx" is found and removed, but the "x" left over spoils the milliseconds.
  EXPECT_FALSE(IsValidTimeText("11:59:59.999 pmx"));
  EXPECT_TRUE(IsValidDateTimeText("2024-2-29 1:00"));
  EXPECT_TRUE(IsValidDateTimeText("2024-2-29  1:00"));  // the time is trimmed
  EXPECT_FALSE(IsValidDateTimeText("2024-2-29 1:00 x"));
}

TEST(LiteralTexts, WritesDatesAndTimes) {
  EXPECT_EQ(DateToText(Date(2024, 3, 7)), "2024-03-07");
  EXPECT_EQ(DateToText(Date(1, 1, 1)), "0001-01-01");
  // With zero seconds the half second is not written, whereas one second later it is.
  EXPECT_EQ(TimeToText(Time(10, 0, 0, 500)), "10:00");
  EXPECT_EQ(TimeToText(Time(10, 0, 1, 500)), "10:00:01.500");
  EXPECT_EQ(TimeToText(Time(10, 0, 1, 5)), "10:00:01.5");
  EXPECT_EQ(TimeToText(Time(10, 0, 1)), "10:00:01");
  EXPECT_EQ(TimeToText(Time(0, 0)), "00:00");
  EXPECT_EQ(DateTimeToText(Date(2024, 3, 7) + Time(23, 59, 59, 999)), "2024-03-07 23:59:59.999");
  EXPECT_EQ(BooleanToText(true), "True");
  EXPECT_EQ(BooleanToText(false), "False");
  // Dates without a text form.
  EXPECT_THROW(DateToText(-693594.0), EConvertError);  // day 0
  // The day after 9999-12-31, which is 2958465.
  EXPECT_THROW(DateToText(2958466.0), EConvertError);  // 10000-01-01
  EXPECT_THROW(DateTimeToText(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  // The date that TextToDate reads back writes the same text.
  for (const char* text : {"2024-03-07", "1899-12-30", "0001-01-01", "9999-12-31", "1600-02-29"}) {
    // The texts include both ends of the calendar, day 0 at 1899-12-30 and the leap day of a year
    // divisible by 400.
    EXPECT_EQ(DateToText(TextToDate(text)), text);
  }
}

TEST(LiteralTexts, WritesFloatsWithFifteenDigits) {
  struct Case {
    double value;
    std::string text;
  };
  // The pairs around 1E15 and 0.00001 fix where the exponent form begins: 999999999999999 is still
  // written in full, and 1.5e-6 is the first case here below the lower limit.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2.0, "-2"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {9999999999999999.0, "1E16"},  // 15 digits round up to the next power
      {1.5e20, "1.5E20"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {1.5e-6, "1.5E-6"},
      {-1.5e-300, "-1.5E-300"},
      // Rounding would pass the largest double; the text is cut instead.
      {-std::numeric_limits<double>::max(), "-1.79769313486231E308"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToText(c.value), c.text);
  }
}

TEST(LiteralTexts, ReadsBackEveryFloatTextExactly) {
  // A fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937_64 random(20240307);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  // The range reaches down into the subnormal doubles and up to where a product can overflow to
  // infinity; such infinities are skipped below.
  std::uniform_int_distribution<int> exponent(-320, 308);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    if (!std::isfinite(value)) continue;
    const std::string text = FloatToText(value);
    SCOPED_TRACE(text);
    const double back = TextToFloat(text);
    // Texts are compared, not doubles: 15 digits do not always identify a double, so back may
    // differ slightly from value, but it must write the same text.
    ASSERT_EQ(FloatToText(back), text);
    // Rounding to 15 digits changes a value by at most 5e-15 of its size, inside the bound of
    // 1e-14. Subnormal values hold fewer digits and could exceed it, so values near that range are
    // left out.
    if (value != 0 && std::fabs(value) > 1e-290) {
      ASSERT_LE(std::fabs(back - value), std::fabs(value) * 1e-14);
    }
  }
  // The random numbers are unlikely to hit these ends: the largest double, whose text is cut, the
  // smallest normal one and two subnormal ones.
  for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                       std::numeric_limits<double>::denorm_min(), -1e-310}) {
    EXPECT_EQ(FloatToText(TextToFloat(FloatToText(value))), FloatToText(value));
  }
}

}  // namespace
}  // namespace kura
