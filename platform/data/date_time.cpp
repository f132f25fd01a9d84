/*
 * Converts dates and times between TDateTime, day counts, milliseconds and text. A TDateTime
 * counts days from 1899-12-30 with the time of day as its fraction, while a day count is 1 on
 * 0001-01-01; a fixed offset links the two. Decoding goes through Split, which separates day and
 * time, and parsing ends in the range checks of the encode functions. For negative values the
 * fraction still runs forward, so code that joins a date and a time must subtract the time.
 */
#include "platform/data/date_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/os/cp932.h"

namespace platform {

namespace {

bool ValidDayCount(double days) { return days >= 1 && days <= kMaxDayCount; }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, as it indexes the table; TryEncodeDate checks it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// a / b rounded toward minus infinity (b > 0).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Plain division rounds toward zero: -1 / 4 gives 0 with remainder -1, which is corrected to -1.
  return a / b - (a % b < 0 ? 1 : 0);
}

// Splits into whole days and milliseconds of the day. Before 1899-12-30 the
// whole part counts backwards while the fraction runs forward.
void Split(TDateTime value, double& day_part, std::int32_t& msecs) {
  // For example, -1.25 gives day -1 and a fraction of 0.25, which is 06:00 on 1899-12-29.
  double whole = std::trunc(value);
  double fraction = std::fabs(value - whole);
  double ms = std::round(fraction * kMSecsPerDay);
  // Rounding can reach a full day: 2.9999999999 becomes day 3 at 0 ms. This keeps msecs below a
  // day, as TryDecodeMSecs requires.
  if (ms >= kMSecsPerDay) {
    ms = 0;
    whole += value < 0 ? -1 : 1;
  }
  day_part = whole;
  msecs = static_cast<std::int32_t>(ms);
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// Stops after max_digits and leaves the rest to the caller, which also rules out overflow. In
// "20240/1/1" the year takes 2024 and the leftover 0 fails the check for a slash.
bool ReadNumber(std::string_view text, std::size_t& pos, int max_digits, int& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
         static_cast<int>(pos - start) < max_digits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// Month and day may have one digit, and the year is taken as written: "24/1/5" is in the year 24.
bool ReadDate(std::string_view text, std::size_t& pos, TDateTime& value) {
  int y, m, d;
  if (!ReadNumber(text, pos, 4, y) || pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  if (!ReadNumber(text, pos, 2, m) || pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  if (!ReadNumber(text, pos, 2, d)) return false;
  return TryEncodeDate(y, m, d, value);
}

// Seconds and milliseconds may be left out. Digits after the dot are a count of milliseconds, so
// ".5" means 5 ms.
bool ReadTime(std::string_view text, std::size_t& pos, TDateTime& value) {
  int h, n, s = 0, z = 0;
  if (!ReadNumber(text, pos, 2, h) || pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(text, pos, 2, n)) return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, 2, s)) return false;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (!ReadNumber(text, pos, 3, z)) return false;
    }
  }
  return TryEncodeTime(h, n, s, z, value);
}

// Takes the position by value, so the caller's own position stays in front of the blanks;
// TryTextToDateTime depends on that.
bool AtEnd(std::string_view text, std::size_t pos) {
  SkipBlanks(text, pos);
  return pos == text.size();
}

// As "%0*d" prints it: at least `width` digits, zeros in front.
void AppendNumber(std::string& out, int value, int width) {
  // The sign uses up one place of the width: -5 with width 3 gives "-05".
  if (value < 0) {
    out += '-';
    AppendNumber(out, -value, width > 1 ? width - 1 : 1);
    return;
  }
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int count = static_cast<int>(end - digits);
  if (count < width) out.append(static_cast<std::size_t>(width - count), '0');
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// The count of `c` (either case) starting at `pos`.
std::size_t RunLength(std::string_view format, std::size_t pos, char c) {
  // Setting bit 0x20 turns a capital into its small letter, so `c` must be passed in lower case.
  std::size_t n = 0;
  while (pos + n < format.size() && (format[pos + n] | 0x20) == c) ++n;
  return n;
}

}  // namespace

// Year 1 gives 0 and year 5 gives 4 * 365 + 1 = 1461, the first leap day falling in year 4.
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
  // Here DaysBeforeYear(year) < day_count <= DaysBeforeYear(year + 1). Day 366 is first estimated
  // as year 1, then moved to year 2, because only 365 days come before that.
  return year;
}

bool TryDecodeDayCount(std::int32_t day_count, int& year, int& month, int& day) {
  if (day_count < 1 || day_count > kMaxDayCount) return false;
  const int y = static_cast<int>(YearOfDayCount(day_count));
  // The day of the year, counted from 1. Day 60 of a common year loses 31 and then 28, which
  // leaves 1 in month 3: March 1.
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

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  auto count = static_cast<std::int32_t>(DaysBeforeYear(year));
  for (int m = 1; m < month; ++m) count += DaysInMonth(year, m);
  value = DayCountToDateTime(count + day);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  // The largest result, for 23:59:59.999, is 86399999, well within 32 bits.
  value = MSecsOfDayToDateTime(((hour * 60 + minute) * 60 + second) * 1000 + msec);
  return true;
}

bool TryDecodeDate(TDateTime value, int& year, int& month, int& day) {
  std::int32_t day_count;
  return TryDateTimeToDayCount(value, day_count) && TryDecodeDayCount(day_count, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  // The result can be ignored: the milliseconds passed in are within one day, so the four values
  // are set.
  TryDecodeMSecs(DateTimeToMSecsOfDay(value), hour, minute, second, msec);
}

bool TryDateTimeToDayCount(TDateTime value, std::int32_t& day_count) {
  if (!std::isfinite(value)) return false;
  double whole;
  std::int32_t msecs;
  Split(value, whole, msecs);
  double count = whole + kDayCountOf18991230;
  // Checked while still a double, because converting a value that does not fit into 32 bits is
  // undefined.
  if (!ValidDayCount(count)) return false;
  day_count = static_cast<std::int32_t>(count);
  return true;
}

TDateTime DayCountToDateTime(std::int32_t day_count) {
  return static_cast<double>(day_count) - kDayCountOf18991230;
}

std::int32_t DateTimeToMSecsOfDay(TDateTime value) {
  // NaN and infinity count as midnight.
  if (!std::isfinite(value)) return 0;
  double whole;
  std::int32_t msecs;
  Split(value, whole, msecs);
  return msecs;
}

TDateTime MSecsOfDayToDateTime(std::int32_t msecs) {
  return static_cast<double>(msecs) / kMSecsPerDay;
}

bool TryDateTimeToMSecs(TDateTime value, double& msecs) {
  std::int32_t day_count;
  if (!TryDateTimeToDayCount(value, day_count)) return false;
  // Both parts come from the same Split, so a time rounded up to midnight is matched by the next
  // day.
  msecs = static_cast<double>(day_count) * kMSecsPerDay + DateTimeToMSecsOfDay(value);
  return true;
}

TDateTime MSecsToDateTime(double msecs) {
  // Floor rather than truncation keeps the time part from going negative.
  double day_count = std::floor(msecs / kMSecsPerDay);
  double time = (msecs - day_count * kMSecsPerDay) / kMSecsPerDay;
  double date = day_count - kDayCountOf18991230;
  // The reverse of Split: day -1 at 06:00 becomes -1 - 0.25 = -1.25.
  return date >= 0 ? date + time : date - time;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  // The date starts as zeros because decoding leaves it alone when the value is out of range; such
  // a value prints as zeros.
  int year = 0, month = 0, day = 0, hour, minute, second, msec;
  TryDecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    char lower = static_cast<char>(c | 0x20);
    // Must come before the letter tests, since the second byte of a double-byte character can
    // equal an ASCII letter and would be taken for a format code.
    if (IsCp932LeadByte(static_cast<unsigned char>(c)) && i + 1 < format.size()) {
      out.append(format.substr(i, 2));
      i += 2;
    } else if (c == '"' || c == '\'') {
      std::size_t end = format.find(c, i + 1);
      // A missing closing quote makes the rest of the format literal text.
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (lower == 'y') {
      std::size_t n = RunLength(format, i, 'y');
      // For 2024, one or two letters print "24" and longer runs print "2024".
      if (n <= 2) AppendNumber(out, year % 100, 2);
      else AppendNumber(out, year, 4);
      i += n;
    } else if (lower == 'm' || lower == 'd' || lower == 'h' || lower == 'n' || lower == 's') {
      std::size_t n = RunLength(format, i, lower);
      // Here `m` is the month in any position; minutes need `n`.
      int v = lower == 'm' ? month : lower == 'd' ? day : lower == 'h' ? hour
              : lower == 'n' ? minute : second;
      AppendNumber(out, v, n >= 2 ? 2 : 1);
      i += n;
    } else if (lower == 'z') {
      std::size_t n = RunLength(format, i, 'z');
      // 7 ms prints as "007" with three letters and as "7" with fewer.
      AppendNumber(out, msec, n >= 3 ? 3 : 1);
      i += n;
    } else if (lower == 'c' && RunLength(format, i, 'c') == 1) {
      out += FormatDateTime(kShortDateFormat, value);
      // At midnight only the date is printed.
      if (DateTimeToMSecsOfDay(value) != 0) {
        out += ' ';
        out += FormatDateTime(kLongTimeFormat, value);
      }
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

bool TryTextToDate(std::string_view text, TDateTime& value) {
  std::size_t pos = 0;
  SkipBlanks(text, pos);
  // The value may already be set when trailing text makes this return false, so use it only on
  // success.
  return ReadDate(text, pos, value) && AtEnd(text, pos);
}

bool TryTextToTime(std::string_view text, TDateTime& value) {
  std::size_t pos = 0;
  SkipBlanks(text, pos);
  return ReadTime(text, pos, value) && AtEnd(text, pos);
}

bool TryTextToDateTime(std::string_view text, TDateTime& value) {
  std::size_t pos = 0;
  SkipBlanks(text, pos);
  TDateTime date;
  if (!ReadDate(text, pos, date)) return false;
  // A date on its own is accepted and means midnight.
  if (AtEnd(text, pos)) {
    value = date;
    return true;
  }
  // At least one blank must separate date and time.
  if (pos >= text.size() || text[pos] != ' ') return false;
  SkipBlanks(text, pos);
  TDateTime time;
  if (!ReadTime(text, pos, time) || !AtEnd(text, pos)) return false;
  // The value is written only once both parts are valid; before 1899-12-30 the time is subtracted,
  // as in MSecsToDateTime.
  value = date >= 0 ? date + time : date - time;
  return true;
}

}  // namespace platform
