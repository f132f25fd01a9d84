#include "engine/foundation/calendar_routines.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace kura {
namespace {

// Day 0 of date-time values, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t kDateTimeEpoch = -25569;
// Far beyond every date the engine stores (32-bit day numbers).
constexpr double kLargestDate = 1e10;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// The whole days of a date-time value.
std::int64_t DayNumber(double date) {
  if (!std::isfinite(date) || std::fabs(date) > kLargestDate) {
    throw std::out_of_range("The value is not a valid date");
  }
  return static_cast<std::int64_t>(std::trunc(date));
}

std::int64_t FirstDayOfYear(std::int64_t year) {
  return DaysFromCivil(year, 1, 1) - kDateTimeEpoch;
}

std::int64_t YearOf(std::int64_t day) { return CivilFromDays(day + kDateTimeEpoch).year; }

int DayOfWeek(std::int64_t day) {
  // Day 0 was a Saturday.
  std::int64_t r = (day + 5) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

std::int64_t FirstMonday(std::int64_t year) {
  std::int64_t january_1 = FirstDayOfYear(year);
  std::int64_t monday = january_1 + (8 - DayOfWeek(january_1)) % 7;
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
