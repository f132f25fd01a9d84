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

#include "platform/data/date_time.h"

namespace kura {

// The calendar itself is the data-access layer's; the engine adds the time
// stamps its fields are stored as.
using TDateTime = platform::TDateTime;
using platform::DaysBeforeYear;
using platform::TryDecodeDayCount;
using platform::TryDecodeMSecs;
using platform::TryEncodeDate;
using platform::TryEncodeTime;
using platform::YearOfDayCount;

struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight, 0 to 86,399,999
  std::int32_t Date = 0;  // day count, day 1 = 0001-01-01
  friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Day count of 30 December 1899, date-time 0.
inline constexpr std::int32_t kDateDelta = platform::kDayCountOf18991230;
using platform::kMaxDayCount;
using platform::kMSecsPerDay;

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
