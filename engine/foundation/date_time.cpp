#include "engine/foundation/date_time.h"

#include <cmath>
#include <limits>

#include "platform/os/clock.h"

namespace kura {
namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// a / b rounded toward minus infinity (b > 0).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

}  // namespace

std::int64_t DaysBeforeYear(std::int64_t year) {
  const std::int64_t y = year - 1;
  return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

std::int64_t YearOfDayCount(std::int64_t day_count) {
  // Cycles of 400 years have a fixed number of days; estimate the year from
  // them and correct it.
  std::int64_t year = FloorDiv((day_count - 1) * 400, 146097) + 1;
  while (DaysBeforeYear(year + 1) < day_count) ++year;
  while (DaysBeforeYear(year) >= day_count) --year;
  return year;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  auto count = static_cast<std::int32_t>(DaysBeforeYear(year));
  for (int m = 1; m < month; ++m) count += DaysInMonth(year, m);
  count += day;
  date = static_cast<TDateTime>(count - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999) {
    return false;
  }
  const std::int32_t msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  time = static_cast<TDateTime>(msecs) / kMSecsPerDay;
  return true;
}

bool TryDecodeDayCount(std::int32_t day_count, int& year, int& month, int& day) {
  if (day_count < 1 || day_count > kMaxDayCount) return false;
  const int y = static_cast<int>(YearOfDayCount(day_count));
  int remaining = static_cast<int>(day_count - DaysBeforeYear(y));
  int m = 1;
  while (remaining > DaysInMonth(y, m)) remaining -= DaysInMonth(y, m++);
  year = y;
  month = m;
  day = remaining;
  return true;
}

bool TryDecodeMSecs(std::int32_t msecs, int& hour, int& minute, int& second, int& msec) {
  if (msecs < 0 || msecs >= kMSecsPerDay) return false;
  msec = msecs % 1000;
  second = msecs / 1000 % 60;
  minute = msecs / 60000 % 60;
  hour = msecs / 3600000;
  return true;
}

bool TryDateTimeToTimeStamp(TDateTime value, TTimeStamp& stamp) {
  if (!std::isfinite(value)) return false;
  const double days = std::trunc(value);
  const double date = days + kDateDelta;
  if (date < std::numeric_limits<std::int32_t>::min() ||
      date > std::numeric_limits<std::int32_t>::max() - 1) {
    return false;
  }
  std::int32_t time = static_cast<std::int32_t>(std::round(std::fabs(value - days) * kMSecsPerDay));
  std::int32_t day_count = static_cast<std::int32_t>(date);
  if (time >= kMSecsPerDay) {  // rounded up to the next midnight
    time = 0;
    ++day_count;
  }
  stamp = TTimeStamp{time, day_count};
  return true;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const double date = static_cast<double>(stamp.Date) - kDateDelta;
  const double time = static_cast<double>(stamp.Time) / kMSecsPerDay;
  return date < 0 ? date - time : date + time;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

bool TryMSecsToTimeStamp(double msecs, TTimeStamp& stamp) {
  if (!std::isfinite(msecs) || msecs < 0) return false;
  const double whole = std::nearbyint(msecs);
  const double date = std::floor(whole / kMSecsPerDay);
  if (date > std::numeric_limits<std::int32_t>::max()) return false;
  const double time = whole - date * kMSecsPerDay;
  stamp = TTimeStamp{static_cast<std::int32_t>(time), static_cast<std::int32_t>(date)};
  return true;
}

TDateTime LocalNow() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  TDateTime date = 0;
  TDateTime time = 0;
  TryEncodeDate(now.Year, now.Month, now.Day, date);
  TryEncodeTime(now.Hour, now.Minute, now.Second, now.Millisecond, time);
  return ComposeDateTime(date, time);
}

}  // namespace kura
