#pragma once
// Date-time values of the data-access layer and their stored field forms.
//
// A TDateTime is a double: days since 30 December 1899 with the time of day
// as the fraction. Fields keep dates as a 32-bit day count (1 January of year
// 1 = day 1), times as 32-bit milliseconds since midnight, and date-times as
// a double of milliseconds (day count x 86,400,000 + milliseconds of the day).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using TDateTime = double;

inline constexpr std::int32_t kDayCountOf18991230 = 693594;
inline constexpr std::int32_t kMSecsPerDay = 86400000;
// Day count of 31 December 9999, the last date that has a text form.
inline constexpr std::int32_t kMaxDayCount = 3652059;

// The one calendar of the program and its engine: the Gregorian calendar
// carried back to any year, day 1 being 1 January of year 1.
// Days before 1 January of `year` (year 0 and before included).
std::int64_t DaysBeforeYear(std::int64_t year);
// The year that holds a day count, for any day count.
std::int64_t YearOfDayCount(std::int64_t day_count);
// The year, month and day of a day count; false outside 1 to kMaxDayCount.
bool TryDecodeDayCount(std::int32_t day_count, int& year, int& month, int& day);
// Hours, minutes, seconds and milliseconds of milliseconds since midnight;
// false outside 0 to 86,399,999.
bool TryDecodeMSecs(std::int32_t msecs, int& hour, int& minute, int& second, int& msec);

// Midnight of a date; false for a year outside 1 to 9999 or a day that does
// not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// The time of day as a fraction; false unless 0-23, 0-59, 0-59, 0-999.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
// Year, month and day; false for a value outside years 1 to 9999.
bool TryDecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Stored forms. The ones from a TDateTime are false when it lies outside the
// years 1 to 9999.
bool TryDateTimeToDayCount(TDateTime value, std::int32_t& days);
TDateTime DayCountToDateTime(std::int32_t days);
std::int32_t DateTimeToMSecsOfDay(TDateTime value);
TDateTime MSecsOfDayToDateTime(std::int32_t msecs);
bool TryDateTimeToMSecs(TDateTime value, double& msecs);
TDateTime MSecsToDateTime(double msecs);

// The platform's short date format is "yyyy/mm/dd", the long time format
// "h:nn:ss".
inline constexpr std::string_view kShortDateFormat = "yyyy/mm/dd";
inline constexpr std::string_view kLongTimeFormat = "h:nn:ss";

// Formats with yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss, zzz and "c"
// (date, and the time when it is not midnight); text in double or single
// quotes and every other character (double-byte CP932 characters whole) is
// copied. The result has the format's encoding.
std::string FormatDateTime(std::string_view format, TDateTime value);

// Reads "y/m/d" (the short date order), "h:n[:s[.z]]", or a date, a blank and
// a time. Blanks around the text are allowed.
bool TryTextToDate(std::string_view text, TDateTime& value);
bool TryTextToTime(std::string_view text, TDateTime& value);
bool TryTextToDateTime(std::string_view text, TDateTime& value);

}  // namespace platform
