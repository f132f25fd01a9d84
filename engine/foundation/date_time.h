#pragma once
// Date-time values and their time stamps.
//
// A date-time is a double: whole days since 30 December 1899 with the time of
// day as the fraction. Before that day the whole part counts backwards while
// the fraction still runs forward from midnight (-1.25 is 29 December 1899,
// 06:00). A time stamp splits the same moment into a day count, 1 January of
// year 1 being day 1, and the milliseconds since midnight: the form in which
// dates, times and timestamps are stored.

#include <cstdint>

namespace kura {

using TDateTime = double;

struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight, 0 to 86,399,999
  std::int32_t Date = 0;  // day count, day 1 = 0001-01-01
  friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Day count of 30 December 1899, date-time 0.
inline constexpr std::int32_t kDateDelta = 693594;
inline constexpr std::int32_t kMSecsPerDay = 86400000;
// Day count of 31 December 9999, the last date that has a text form.
inline constexpr std::int32_t kMaxDayCount = 3652059;

// Days before 1 January of `year`, counted from 1 January of year 1, in the
// Gregorian calendar carried back to any year (year 0 and before included).
std::int64_t DaysBeforeYear(std::int64_t year);
// The year that holds a day count (day 1 = 0001-01-01), for any day count.
std::int64_t YearOfDayCount(std::int64_t day_count);

// The date-time of midnight of a date; false for a year outside 1 to 9999 or
// a month or day that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// The fraction of a day; false unless 0-23, 0-59, 0-59, 0-999.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
// The year, month and day of a day count; false outside 1 to kMaxDayCount.
bool TryDecodeDayCount(std::int32_t day_count, int& year, int& month, int& day);
// Hours, minutes, seconds and milliseconds of milliseconds since midnight;
// false outside 0 to 86,399,999.
bool TryDecodeMSecs(std::int32_t msecs, int& hour, int& minute, int& second, int& msec);

// The time stamp of a date-time, the milliseconds rounded; false for a value
// that is not finite or whose day count does not fit 32 bits.
bool TryDateTimeToTimeStamp(TDateTime value, TTimeStamp& stamp);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// A date and a time of day joined into one date-time. Before 30 December
// 1899 the fraction is subtracted, as the date-time form requires.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The local date and time now, from the platform's clock.
TDateTime LocalNow();

// The stored timestamp form: day count x 86,400,000 + milliseconds.
double TimeStampToMSecs(const TTimeStamp& stamp);
// Splits stored timestamp milliseconds, rounded to an integer, into day count
// and time; false for a value that is not finite, is negative or whose day
// count does not fit 32 bits.
bool TryMSecsToTimeStamp(double msecs, TTimeStamp& stamp);

}  // namespace kura
