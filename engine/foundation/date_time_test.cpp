/*
 * Checks the calendar helpers against the standard library's civil calendar, then the conversions
 * between date-times, time stamps and stored milliseconds. The fixed cases concentrate on the days
 * around date-time 0, where the sign of the fraction is easily mistaken, and on values that must
 * be refused.
 */
#include "engine/foundation/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace kura {
namespace {

TEST(DateTime, DayCountsMatchTheCivilCalendar) {
  using namespace std::chrono;
  // Day 1 is 0001-01-01; the standard library counts from 1970-01-01.
  constexpr int kUnixDay = 719163;
  // Every seventh day of the supported range is decoded, compared and encoded again, so both
  // directions must agree.
  for (std::int32_t count = 1; count <= kMaxDayCount; count += 7) {
    // Count 1 becomes day -719162 of the library's calendar, which is 0001-01-01.
    const year_month_day civil{sys_days{days{count - kUnixDay}}};
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(TryDecodeDayCount(count, y, m, d)) << count;
    ASSERT_EQ(y, static_cast<int>(civil.year())) << count;
    ASSERT_EQ(m, static_cast<int>(static_cast<unsigned>(civil.month()))) << count;
    ASSERT_EQ(d, static_cast<int>(static_cast<unsigned>(civil.day()))) << count;
    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDate(y, m, d, date));
    ASSERT_EQ(date, count - kDateDelta);
  }
  // The year helpers serve every day count, before year 1 and after 9999 too.
  for (std::int64_t count = -800000; count <= 4500000; count += 997) {
    const year_month_day civil{sys_days{days{count - kUnixDay}}};
    const std::int64_t year = static_cast<int>(civil.year());
    ASSERT_EQ(YearOfDayCount(count), year) << count;
    const year_month_day january_1{civil.year() / January / 1};
    // DaysBeforeYear excludes 1 January itself, hence the 1 added to reach that day's count.
    ASSERT_EQ(DaysBeforeYear(year) + 1, sys_days{january_1}.time_since_epoch().count() + kUnixDay)
        << count;
  }
  int y = 0, m = 0, d = 0;
  // The decodable range starts at 1 and ends at kMaxDayCount; one step outside either end is
  // refused.
  EXPECT_FALSE(TryDecodeDayCount(0, y, m, d));
  EXPECT_FALSE(TryDecodeDayCount(kMaxDayCount + 1, y, m, d));
  TDateTime date = 0;
  EXPECT_TRUE(TryEncodeDate(2000, 1, 1, date));
  EXPECT_EQ(date + kDateDelta, 730120);
  // 1900 is divisible by 100 but not by 400 and has no 29 February; 2000 has one.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, date));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, date));
}

TEST(DateTime, TimeStampsOfDateTimes) {
  struct Case {
    TDateTime value;
    TTimeStamp stamp;
  };
  const Case cases[] = {
      {0.0, {0, kDateDelta}},
      {0.5, {43200000, kDateDelta}},
      {-1.25, {21600000, kDateDelta - 1}},  // 1899-12-29 06:00
      {-0.5, {43200000, kDateDelta}},       // the whole part is 0: 1899-12-30 noon
      {36526.999999999999, {0, 730121}},    // rounds up to the next midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TTimeStamp stamp;
    ASSERT_TRUE(TryDateTimeToTimeStamp(c.value, stamp));
    EXPECT_EQ(stamp, c.stamp);
  }
  // The way back subtracts the quarter day from -1, instead of adding it and giving -0.75.
  EXPECT_EQ(TimeStampToDateTime({21600000, kDateDelta - 1}), -1.25);
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(1, 0.25), 1.25);
  TTimeStamp stamp;
  EXPECT_FALSE(TryDateTimeToTimeStamp(std::numeric_limits<double>::quiet_NaN(), stamp));
  // Finite, but its day count does not fit 32 bits.
  EXPECT_FALSE(TryDateTimeToTimeStamp(1e12, stamp));
}

TEST(DateTime, StoredTimestampMilliseconds) {
  TTimeStamp stamp;
  // The extra 0.4 ms is rounded away, leaving noon of day 730120.
  ASSERT_TRUE(TryMSecsToTimeStamp(730120.0 * 86400000 + 43200000.4, stamp));
  EXPECT_EQ(stamp, (TTimeStamp{43200000, 730120}));
  EXPECT_EQ(TimeStampToMSecs(stamp), 730120.0 * 86400000 + 43200000);
  EXPECT_FALSE(TryMSecsToTimeStamp(-1, stamp));
  EXPECT_FALSE(TryMSecsToTimeStamp(1e300, stamp));
  EXPECT_FALSE(TryMSecsToTimeStamp(std::numeric_limits<double>::infinity(), stamp));
  int h = 0, m = 0, s = 0, ms = 0;
  EXPECT_TRUE(TryDecodeMSecs(86399999, h, m, s, ms));
  // Packs the four parts into one number, so a single comparison covers 23:59:59.999.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 235959999);
  EXPECT_FALSE(TryDecodeMSecs(86400000, h, m, s, ms));
  EXPECT_FALSE(TryDecodeMSecs(-1, h, m, s, ms));
}

}  // namespace
}  // namespace kura
