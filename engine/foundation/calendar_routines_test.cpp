/*
 * Pins the calendar functions to known dates, chosen around year ends, where the week can belong
 * to a neighbouring year, and around day 0, where day numbers turn negative. Values that are no
 * date must raise instead of giving a number.
 */
#include "engine/foundation/calendar_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kura {
namespace {

struct DateCase {
  const char* name;
  double date;  // days since 1899-12-30
  int day_of_week;
  int day_of_year;
  int week;
};

TEST(CalendarRoutines, AnswersDayAndWeekQuestions) {
  // The first row falls before its own year's week 1, so it counts from Monday 4 January 1999, day
  // 36164: 362 days later is week 52.
  const DateCase cases[] = {
      {"2000-01-01 Sat", 36526, 6, 1, 52},  // last week of 1999
      {"2000-01-02 Sun", 36527, 7, 2, 52},
      {"2000-01-03 Mon", 36528, 1, 3, 1},
      {"2000-12-31 Sun", 36891, 7, 366, 52},
      {"2002-12-31 Tue", 37621, 2, 365, 1},  // first week of 2003
      {"2009-12-31 Thu", 40178, 4, 365, 53},
      {"2010-01-03 Sun", 40181, 7, 3, 53},
      {"2010-01-04 Mon", 40182, 1, 4, 1},
      {"2000-01-02 18:00", 36527.75, 7, 2, 52},  // the time of day does not count
      {"1899-12-30 Sat", 0, 6, 364, 52},
      {"1899-12-29 Fri", -1, 5, 363, 52},
      {"1899-12-29 12:00", -1.5, 5, 363, 52},  // whole days truncated toward zero
      {"0001-01-01 Mon", -693593, 1, 1, 1},
      {"9999-12-31 Fri", 2958465, 5, 365, 52},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DayOfWeekFromMonday(c.date), c.day_of_week);
    EXPECT_EQ(DayOfYear(c.date), c.day_of_year);
    EXPECT_EQ(WeekOfYear(c.date), c.week);
  }
}

// Covers both sides of the year boundary: week 1 may start in late December or as late as 4
// January.
TEST(CalendarRoutines, FindsTheMondayOfWeekOne) {
  EXPECT_EQ(FirstMondayOfWeekOne(2000), 36528);  // 2000-01-03
  EXPECT_EQ(FirstMondayOfWeekOne(2004), 37984);  // 2003-12-29: 1 January is a Thursday
  EXPECT_EQ(FirstMondayOfWeekOne(2009), 39811);  // 2008-12-29
  EXPECT_EQ(FirstMondayOfWeekOne(2010), 40182);  // 2010-01-04: 4 January is a Monday
}

TEST(CalendarRoutines, RefusesValuesThatAreNoDate) {
  EXPECT_THROW(DayOfWeekFromMonday(std::nan("")), std::out_of_range);
  EXPECT_THROW(WeekOfYear(std::numeric_limits<double>::infinity()), std::out_of_range);
  // This value is finite, so only the size limit can refuse it.
  EXPECT_THROW(DayOfYear(1e300), std::out_of_range);
}

}  // namespace
}  // namespace kura
