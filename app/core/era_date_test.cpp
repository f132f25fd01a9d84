/*
 * Checks date entry, date building and era display against tables of inputs with the expected date
 * text. Entry tests run on a fixture that replaces the clock and counts beeps, so "today" must be
 * set before an entry is parsed; the building and display tests need neither. Expected dates are
 * compared as plain ASCII "yyyy/mm/dd" bytes, era texts after conversion to CP932. The last test
 * joins both directions: a date is formatted, corrected for early 1989 and parsed back to the same
 * value.
 */
#include "app/core/era_date.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/testing/beep_counter.h"
#include "platform/os/testing/fake_clock.h"

namespace app {
namespace {

// Lets the tables hold Japanese as UTF-8 literals while the tested functions get CP932, the
// encoding they work on.
Cp932String EraSjis(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// A day the calendar lacks fails the test here but does not stop it, as a gtest ASSERT cannot be
// used in a function that returns a value.
TDateTime Date(int year, int month, int day) {
  TDateTime value = 0;
  EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
  return value;
}

struct Today {
  int year, month, day;
};

class EraDateTest : public ::testing::Test {
 protected:
  // Call this before ParseDateEntry, which takes the parts an entry leaves out, and the era of a
  // bare year, from the clock.
  void SetToday(Today today) {
    clock_.clock().SetLocalNow({today.year, today.month, today.day, 10, 30, 0, 0});
  }
  // gtest builds a new fixture for each test, so neither the fixed date nor the beep count carries
  // over from one test to the next.
  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScopedBeepCounter beeps_;
};

// Day 20 lies between the 10th and the 25th used below, so "--" and "//" can land in either month:
// the last 25th before it is in April, the last 10th in May. The year is Reiwa 6.
constexpr Today kMay20 = {2024, 5, 20};
constexpr const char* kWestern = "yyyy/mm/dd";
constexpr const char* kEra = "gg ee/mm/dd";

TEST_F(EraDateTest, ParseDateEntry) {
  struct Case {
    const char* text;
    bool western;
    const char* format;
    Today today;
    const char* date;
  };
  // A leading "-" steps back and "/" forward: by a month before a lone day, by a year before month
  // and day; doubled, they seek the nearest such day before or after today. Two-digit western
  // years turn at 88, since 2088 would pass the last entry year: 88 is 1988, 87 is 2087. A bare
  // era year counts from today's era: with today in 2018 (Heisei 30), 24 is 1988 + 24 = 2012.
  // Today's exact day matters: 2019-04-30 is still Heisei 31, the next day Reiwa 1.
  const Case cases[] = {
      {"2024/3/15", true, kWestern, kMay20, "2024/03/15"},
      {"20240315", true, kWestern, kMay20, "2024/03/15"},
      {"240315", true, kWestern, kMay20, "2024/03/15"},
      {"24/3/15", true, kWestern, kMay20, "2024/03/15"},
      {"3/15", true, kWestern, kMay20, "2024/03/15"},
      {"15", true, kWestern, kMay20, "2024/05/15"},
      {"5", true, kWestern, kMay20, "2024/05/05"},
      {"-15", true, kWestern, kMay20, "2024/04/15"},
      {"/15", true, kWestern, kMay20, "2024/06/15"},
      {"-3/15", true, kWestern, kMay20, "2023/03/15"},
      {"/3/15", true, kWestern, kMay20, "2025/03/15"},
      {"--25", true, kWestern, kMay20, "2024/04/25"},
      {"--10", true, kWestern, kMay20, "2024/05/10"},
      {"//10", true, kWestern, kMay20, "2024/06/10"},
      {"//25", true, kWestern, kMay20, "2024/05/25"},
      {"-15", true, kWestern, {2024, 1, 20}, "2023/12/15"},
      {"/15", true, kWestern, {2024, 12, 20}, "2025/01/15"},
      {"H1/1/8", true, kWestern, kMay20, "1989/01/08"},
      {"平成1年1月8日", true, kWestern, kMay20, "1989/01/08"},
      {"S64.1.7", true, kWestern, kMay20, "1989/01/07"},
      {"88/3/15", true, kWestern, kMay20, "1988/03/15"},
      {"87/3/15", true, kWestern, kMay20, "2087/03/15"},
      // Era entry: a bare year is one of today's era.
      {"24/3/15", false, kEra, {2018, 5, 20}, "2012/03/15"},
      {"6/3/15", false, kEra, kMay20, "2024/03/15"},
      {"31/4/30", false, kEra, {2019, 4, 30}, "2019/04/30"},
      {"1/5/1", false, kEra, {2019, 5, 1}, "2019/05/01"},
      {"240315", false, kEra, {2018, 5, 20}, "2012/03/15"},
      {"R6/3/15", false, kEra, {2018, 5, 20}, "2024/03/15"},
      {"令和6年3月15日", true, kWestern, kMay20, "2024/03/15"},
      {"ｒ1.5.1", true, kWestern, kMay20, "2019/05/01"},
      {"H31/4/30", false, kEra, kMay20, "2019/04/30"},
      {"Ｈ30/3/15", false, kEra, kMay20, "2018/03/15"},
      {"大正15年12月24日", false, kEra, kMay20, "1926/12/24"},
      {"M1/1/1", false, kEra, kMay20, "1868/01/01"},
      // The newest era whose mark the text holds wins; four digits win over any.
      {"H2/3/4 S", false, kEra, kMay20, "1990/03/04"},
      {"H2024/3/15", false, kEra, kMay20, "2024/03/15"},
      // The trail byte of 付 is "t", but no Taisho mark.
      {"3/15付", true, kWestern, kMay20, "2024/03/15"},
      // Full-width digits and separators read as half-width ones.
      {"２０２４／３／１５", true, kWestern, kMay20, "2024/03/15"},
      {"Ｒ６．３．１５", true, kWestern, kMay20, "2024/03/15"},
      {"令和６年３月１５日", true, kWestern, kMay20, "2024/03/15"},
      {"３／１５", true, kWestern, kMay20, "2024/03/15"},
      {"－１５", true, kWestern, kMay20, "2024/04/15"},
      // A format without the day never takes today's day.
      {"3", true, "yyyy/mm", kMay20, "2024/03/01"},
      {"-3", true, "yyyy/mm", kMay20, "2023/03/01"},
      // No date: nothing entered, or a year out of range.
      {"", true, kWestern, kMay20, "1867/12/31"},
      {"2088/1/1", true, kWestern, kMay20, "1867/12/31"},
      {"1867/12/31", true, kWestern, kMay20, "1867/12/31"},
      {"2023/2/30", true, kWestern, kMay20, "2023/02/28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.western ? " western, today " : " era, today ") +
                 std::to_string(c.today.year) + "-" + std::to_string(c.today.month) + "-" +
                 std::to_string(c.today.day));
    SetToday(c.today);
    const ParsedDate parsed = ParseDateEntry(EraSjis(c.text), c.western, EraSjis(c.format), false);
    // Text and Value are checked apart, so a row fails when the two name different dates.
    EXPECT_EQ(parsed.Text.bytes(), c.date);
    EXPECT_EQ(DateText(parsed.Value).bytes(), c.date);
  }
}

TEST_F(EraDateTest, NoDateAndBeeps) {
  SetToday(kMay20);
  EXPECT_TRUE(IsNoDate(ParseDateEntry(EraSjis(""), true, EraSjis(kWestern), true).Value));
  // An empty entry and a year out of range both give no date, but only the second is a mistake
  // worth a beep.
  EXPECT_EQ(beeps_.count(), 0);
  EXPECT_TRUE(IsNoDate(ParseDateEntry(EraSjis("2088/1/1"), true, EraSjis(kWestern), true).Value));
  EXPECT_EQ(beeps_.count(), 1);
  ParseDateEntry(EraSjis("2088/1/1"), true, EraSjis(kWestern), false);
  // The count runs on through the test, so an unchanged 1 shows that the last call was silent.
  EXPECT_EQ(beeps_.count(), 1);
}

TEST_F(EraDateTest, MakeEntryDate) {
  struct Case {
    int year, month, day;
    const char* date;
    bool beeps;
  };
  // A part of 0 counts as not given: 2024-0-0 becomes January 1 without a beep. Month 13 is
  // clamped to December of the same year, unlike in MakeDateText, which carries it into the next.
  const Case cases[] = {
      {2024, 3, 15, "2024/03/15", false}, {2088, 1, 1, "1867/12/31", true},
      {1867, 6, 1, "1867/12/31", true},   {2087, 12, 31, "2087/12/31", false},
      {1868, 1, 1, "1868/01/01", false},  {2023, 2, 30, "2023/02/28", true},
      {2024, 2, 30, "2024/02/29", true},  {2024, 13, 1, "2024/12/01", true},
      {2024, 4, 32, "2024/04/30", true},  {2024, 0, 0, "2024/01/01", false},
      {0, 0, 0, "1867/12/31", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    beeps_.Reset();
    const EntryDate date = MakeEntryDate(c.year, c.month, c.day, true);
    EXPECT_EQ(DateText(date.Value).bytes(), c.date);
    // The separate parts must name the same day as Value, also for no date, where they are 1867,
    // 12 and 31.
    EXPECT_EQ(DateText(Date(date.Year, date.Month, date.Day)).bytes(), c.date);
    EXPECT_EQ(beeps_.count(), c.beeps ? 1 : 0);
  }
  // The zero expected next relies on the table's last row being a silent one, because the counter
  // is reset only at the start of a row.
  MakeEntryDate(2088, 1, 1, false);
  EXPECT_EQ(beeps_.count(), 0);
}

TEST(DateTextTest, MakeDateTextAndLastDayOfMonth) {
  struct Case {
    int year, month, day;
    const char* date;
  };
  // Months carry in both directions: month 14 of 2023 is February 2024, and month -12 of 2024 lies
  // twelve months before month 0 (December 2023), so December 2022. The day is fitted only after
  // that, to the length of the resulting month.
  const Case cases[] = {
      {2024, 2, 31, "2024/02/29"}, {2023, 2, 29, "2023/02/28"},  {2023, 14, 1, "2024/02/01"},
      {2024, 0, 5, "2023/12/05"},  {2024, -12, 1, "2022/12/01"}, {2024, 3, 0, "2024/03/31"},
      {2024, 4, 31, "2024/04/30"}, {2024, 12, 31, "2024/12/31"}, {0, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(MakeDateText(c.year, c.month, c.day).bytes(), c.date);
  }
  EXPECT_EQ(LastDayOfMonthText(Cp932String("2024/2/10")).bytes(), "2024/02/29");
  // 2100 is divisible by 100 but not by 400, so its February has 28 days.
  EXPECT_EQ(LastDayOfMonthText(Cp932String("2100/02/01")).bytes(), "2100/02/28");
  // The calendar ends with this month, so its last day cannot be found by stepping back from the
  // first of the next one.
  EXPECT_EQ(LastDayOfMonthText(Cp932String("9999/12/01")).bytes(), "9999/12/31");
  EXPECT_EQ(LastDayOfMonthText(Cp932String("x/1/1")).bytes(), "");
}

TEST(EraDisplayTest, FormatsInEraAndFixesTheFirstDaysOf1989) {
  struct Case {
    TDateTime date;
    const char* format;
    const char* shown;  // after FixFirstHeiseiYear
  };
  // The pairs of neighbouring days sit on era changes, where the name and the year number must
  // switch together. January 1 and 7 of 1989 are shown as Heisei 1 only through the correction;
  // January 8 is Heisei already.
  const Case cases[] = {
      {Date(2012, 3, 15), "gg ee/mm/dd", "平成 24/03/15"},
      {Date(2012, 3, 15), "gg ee\"年\" mm\"月\" dd\"日\"", "平成 24年 03月 15日"},
      {Date(2012, 3, 5), "ge'/'m/d", "平24/3/5"},
      {Date(2019, 4, 30), "gg ee/mm/dd", "平成 31/04/30"},
      {Date(2019, 5, 1), "gg ee/mm/dd", "令和 01/05/01"},
      {Date(2024, 5, 20), "GGEE.MM.DD", "令和06.05.20"},
      {Date(1989, 1, 8), "gg ee/mm/dd", "平成 01/01/08"},
      {Date(1989, 1, 7), "gg ee/mm/dd", "平成 01/01/07"},
      {Date(1989, 1, 1), "ge/m/d", "平1/1/1"},
      {Date(1926, 12, 24), "gg ee/mm/dd", "大正 15/12/24"},
      {Date(1926, 12, 25), "gg ee/mm/dd", "昭和 01/12/25"},
      {Date(1912, 7, 29), "gg ee/mm/dd", "明治 45/07/29"},
      {Date(2024, 5, 20), "yyyy/mm/dd", "2024/05/20"},
      {Date(2008, 5, 2), "yy/m/d", "08/5/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const Cp932String format = EraSjis(c.format);
    EXPECT_EQ(FixFirstHeiseiYear(FormatDate(format, c.date), format), EraSjis(c.shown));
  }
  // Without the correction the formatter keeps Showa 64, which is what FixFirstHeiseiYear looks
  // for.
  EXPECT_EQ(FormatDate(EraSjis("gg ee/mm/dd"), Date(1989, 1, 7)), EraSjis("昭和 64/01/07"));
  EXPECT_EQ(FixFirstHeiseiYear(EraSjis("昭64/1/7"), EraSjis("ge/m/d")), EraSjis("平1/1/7"));
  // Same month and day as above, but year 63: the era name alone must not trigger the change.
  EXPECT_EQ(FixFirstHeiseiYear(EraSjis("昭和 63/01/07"), EraSjis(kEra)), EraSjis("昭和 63/01/07"));
}

// The date fields read their own era display back to the same date.
TEST_F(EraDateTest, EraDisplayParsesBack) {
  // Today is in Reiwa, so the dates of earlier eras come back right only if the era name in the
  // text outranks today's era.
  SetToday(kMay20);
  for (const char* utf8_format : {"gg ee/mm/dd", "gg ee\"年\" mm\"月\" dd\"日\""}) {
    const Cp932String format = EraSjis(utf8_format);
    // First and last enterable dates, with days at the era changes between them.
    for (const TDateTime date : {Date(1868, 1, 1), Date(1912, 7, 30), Date(1926, 12, 25),
                                 Date(1989, 1, 1), Date(1989, 1, 7), Date(1989, 1, 8),
                                 Date(2019, 4, 30), Date(2019, 5, 1), Date(2087, 12, 31)}) {
      const Cp932String shown = FixFirstHeiseiYear(FormatDate(format, date), format);
      SCOPED_TRACE(shown.ToUtf8());
      // January 1, 1989 survives although its era was rewritten: Heisei 1 also counts as 1988 + 1
      // = 1989.
      EXPECT_EQ(ParseDateEntry(shown, false, format, false).Value, date);
    }
  }
}

}  // namespace
}  // namespace app
