/*
 * Answers weekday, day-of-year and week-number questions by integer arithmetic on day numbers.
 * Each function taking a date first passes it through DayNumber, which rejects unusable values and
 * drops the time; the week functions then rest on FirstMonday, the start of a year's week 1.
 */
#include "engine/foundation/calendar_routines.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "engine/foundation/date_time.h"

namespace kura {
namespace {

// Far beyond every date the engine stores (32-bit day numbers).
constexpr double kLargestDate = 1e10;

// The whole days of a date-time value.
std::int64_t DayNumber(double date) {
  // NaN compares false with any limit, so it needs its own test. Both tests must precede the
  // integer cast, which is undefined for values out of range.
  if (!std::isfinite(date) || std::fabs(date) > kLargestDate) {
    throw std::out_of_range("The value is not a valid date");
  }
  return static_cast<std::int64_t>(std::trunc(date));
}

// The date-time day of 1 January of the year.
std::int64_t FirstDayOfYear(std::int64_t year) { return DaysBeforeYear(year) + 1 - kDateDelta; }

std::int64_t YearOf(std::int64_t day) { return YearOfDayCount(day + kDateDelta); }

int DayOfWeek(std::int64_t day) {
  // Day 0 was a Saturday.
  std::int64_t r = (day + 5) % 7;
  // The remainder of a negative day can be negative: day -6 gives -1, then 6, so 7 for Sunday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

std::int64_t FirstMonday(std::int64_t year) {
  std::int64_t january_1 = FirstDayOfYear(year);
  std::int64_t monday = january_1 + (8 - DayOfWeek(january_1)) % 7;
  // Week 1 holds 4 January. If 1 January is a Thursday, the next Monday is the 5th, so the week
  // began on 29 December.
  if (monday > january_1 + 3) monday -= 7;
  return monday;
}

}  // namespace

int DayOfWeekFromMonday(double date) { return DayOfWeek(DayNumber(date)); }

int DayOfYear(double date) {
  std::int64_t day = DayNumber(date);
  return static_cast<int>(day - FirstDayOfYear(YearOf(day)) + 1);
}

double FirstMondayOfWeekOne(int year) { return static_cast<double>(FirstMonday(year)); }

int WeekOfYear(double date) {
  std::int64_t day = DayNumber(date);
  std::int64_t year = YearOf(day);
  std::int64_t days;
  // The next year is tried first, because its week 1 can begin in late December.
  if (day >= FirstMonday(year + 1)) {
    days = day - FirstMonday(year + 1);
  } else if (day >= FirstMonday(year)) {
    days = day - FirstMonday(year);
  } else {
    days = day - FirstMonday(year - 1);
  }
  return static_cast<int>((days + 1 + 6) / 7);
}

}  // namespace kura
