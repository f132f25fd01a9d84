/*
 * Turns SQL literal texts into dates, times, booleans and numbers, and back. The date and time
 * readers split the text at its separators, pass the pieces through the strict integer reader and
 * leave range checks to the encoders; the public readers turn a false result into EConvertError
 * quoting the text as given. The writers go through a time stamp or a 15-digit scientific form.
 * Reader and writer share conventions, such as milliseconds written as a plain count, so a change
 * on one side needs the same change on the other.
 */
#include "engine/foundation/literal_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/foundation/collation.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// "%s" stands for the refused text, or for the number's text when a writer refuses a value.
constexpr std::string_view kInvalidDate = "'%s' is not a valid date";
constexpr std::string_view kInvalidTime = "'%s' is not a valid time";
constexpr std::string_view kInvalidDateTime = "'%s' is not a valid date and time";
constexpr std::string_view kInvalidBoolean = "'%s' is not a valid boolean";
constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";

bool IsLiteralDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool TryTextToInt(std::string_view text, int& value) {
  std::int64_t wide = 0;
  if (!TryTextToInteger(text, wide)) return false;
  // A number such as 3000000000 fits 64 bits but not int; it is refused here rather than cut down.
  // On failure value keeps what it had.
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
    return false;
  }
  value = static_cast<int>(wide);
  return true;
}

// The position of the two ASCII letters `mark` (upper case) in `text` under
// any case, starting on a character; npos when absent. Double-byte characters
// are stepped over whole so that a trail byte never starts a match.
std::size_t FindMark(std::string_view text, std::string_view mark) {
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (AsciiUpper(text[i]) == mark[0] && AsciiUpper(text[i + 1]) == mark[1]) return i;
    // The step relies on i standing on a character's first byte. In 0x92 0x41 "M" the step of two
    // passes over the 0x41, so no "AM" is seen.
    i += platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

// Drops spaces only, not tabs. The result is a view into the caller's text and lives no longer
// than it.
std::string_view TrimLiteralBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool TryTextToDate(std::string_view text, TDateTime& date) {
  // The first "-" ends the year, so a text starting with "-" has an empty year and is refused.
  // Blanks are not trimmed either: "2024-3-7 " fails on its day.
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = text.substr(first + 1);
  const std::size_t second = rest.find('-');
  if (second == std::string_view::npos) return false;
  int year = 0;
  int month = 0;
  int day = 0;
  return TryTextToInt(text.substr(0, first), year) &&
         TryTextToInt(rest.substr(0, second), month) &&
         TryTextToInt(rest.substr(second + 1), day) && TryEncodeDate(year, month, day, date);
}

bool TryTextToTime(std::string_view text, TDateTime& time) {
  std::string work(text);
  bool twelve_hour = false;
  bool afternoon = false;
  // "PM" is looked for only when there is no "AM". One mark is removed; a second one stays in the
  // text and makes a number unreadable.
  std::size_t mark = FindMark(work, "AM");
  if (mark == std::string::npos) {
    mark = FindMark(work, "PM");
    afternoon = mark != std::string::npos;
  }
  if (mark != std::string::npos) {
    work.erase(mark, 2);
    twelve_hour = true;
  }
  // trimmed and the views cut from it point into work, so the mark has to be erased before this
  // line and work must not change after it.
  const std::string_view trimmed = TrimLiteralBlanks(work);
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return false;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  if (!TryTextToInt(trimmed.substr(0, colon), hour)) return false;
  const std::string_view rest = trimmed.substr(colon + 1);
  const std::size_t second_colon = rest.find(':');
  if (second_colon == std::string_view::npos) {
    if (!TryTextToInt(rest, minute)) return false;
  } else {
    if (!TryTextToInt(rest.substr(0, second_colon), minute)) return false;
    const std::string_view seconds = rest.substr(second_colon + 1);
    const std::size_t point = seconds.find('.');
    // Without a point the position is npos and substr takes the whole rest. A fourth part, as in
    // "1:2:3:4", leaves "3:4" here, which is no integer.
    if (!TryTextToInt(seconds.substr(0, point), second)) return false;
    // The digits after the point are a count of milliseconds, not a decimal fraction: ".5" is 5 ms
    // and ".500" is 500 ms. A point with nothing after it is refused.
    if (point != std::string_view::npos && !TryTextToInt(seconds.substr(point + 1), msec)) {
      return false;
    }
  }
  if (twelve_hour) {
    // 12 AM is hour 0 and 12 PM stays 12; other PM hours move up by 12, so "1:05 pm" gives 13.
    // "13:00 PM" becomes 25, which TryEncodeTime refuses.
    if (hour == 12) {
      if (!afternoon) hour = 0;
    } else if (afternoon) {
      hour += 12;
    }
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

// The time stamp of a value that must have a text form.
TTimeStamp TextStampOf(TDateTime value, std::string_view message) {
  TTimeStamp stamp;
  int year = 0;
  int month = 0;
  int day = 0;
  // The day count is decoded just to see that it has a calendar date, since a value can convert to
  // a stamp and still lie outside the calendar. DayCountText relies on this check.
  if (!TryDateTimeToTimeStamp(value, stamp) || !TryDecodeDayCount(stamp.Date, year, month, day)) {
    RaiseConvertError(message, {FloatToText(value)});
  }
  return stamp;
}

std::string DayCountText(std::int32_t day_count) {
  int year = 0;
  int month = 0;
  int day = 0;
  // The result is not looked at, so callers must pass a day count that TextStampOf has accepted.
  TryDecodeDayCount(day_count, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string MSecsText(std::int32_t msecs) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  TryDecodeMSecs(msecs, hour, minute, second, msec);
  char text[24];
  // A zero second drops the milliseconds as well: 10:00:00.500 is written "10:00".
  if (second == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  } else if (msec == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  } else {
    // Milliseconds are not padded, to suit the reader's plain count: 5 is written ".5" and read
    // back as 5.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", hour, minute, second, msec);
  }
  return text;
}

// Digits, an optional point and digits (one digit at least), an optional
// exponent: the only texts handed to the number reader.
bool IsFloatSyntax(std::string_view text) {
  // Digits on both sides of the point add to one count, so "-.5" and "2." pass while "." fails. An
  // exponent needs digits of its own, so "1e+" fails. Range is not checked here: "1e999" passes
  // and is refused later by std::from_chars.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsLiteralDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == kSystemDecimalSeparator) {
    ++i;
    while (i < text.size() && IsLiteralDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsLiteralDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

}  // namespace

bool TryTextToInteger(std::string_view text, std::int64_t& value) {
  // std::from_chars takes "-" but not "+", so the plus is removed first. Without the second test
  // "+-1" would then read as -1.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // Both conditions count: "1.0" reads as 1 without an error but stops at the point. In that case
  // value has already been written, so callers must go by the result alone.
  return error == std::errc() && stop == end;
}

TDateTime TextToDate(std::string_view text) {
  TDateTime date = 0;
  if (!TryTextToDate(text, date)) RaiseConvertError(kInvalidDate, {text});
  return date;
}

TDateTime TextToTime(std::string_view text) {
  TDateTime time = 0;
  if (!TryTextToTime(text, time)) RaiseConvertError(kInvalidTime, {text});
  return time;
}

TDateTime TextToDateTime(std::string_view text) {
  TDateTime date = 0;
  TDateTime time = 0;
  // The first blank decides the split: what stands before it has to be a date, and the rest,
  // further blanks included, goes to the time reader, which trims it. "2024-3-7 1:05 PM" splits
  // into "2024-3-7" and "1:05 PM". A part that is not given stays 0.
  const std::size_t blank = text.find(' ');
  bool ok = false;
  if (blank != std::string_view::npos) {
    ok = TryTextToDate(text.substr(0, blank), date) &&
         TryTextToTime(text.substr(blank + 1), time);
  } else if (text.find(':') != std::string_view::npos) {
    ok = TryTextToTime(text, time);
  } else {
    ok = TryTextToDate(text, date);
  }
  if (!ok) RaiseConvertError(kInvalidDateTime, {text});
  return ComposeDateTime(date, time);
}

bool TextToBoolean(std::string_view text) {
  if (SameTextIgnoringCase(text, "TRUE")) return true;
  if (SameTextIgnoringCase(text, "FALSE")) return false;
  RaiseConvertError(kInvalidBoolean, {text});
}

double TextToFloat(std::string_view text) {
  // These three are matched exactly, in upper case, before the syntax check, which refuses letters
  // other than the exponent's. That check also keeps "inf" and "nan" from std::from_chars, which
  // would accept them.
  if (text == "INF") return std::numeric_limits<double>::infinity();
  if (text == "-INF") return -std::numeric_limits<double>::infinity();
  if (text == "NAN") return std::numeric_limits<double>::quiet_NaN();
  std::string local(text);
  for (char& c : local) {
    if (c == '.') c = kSystemDecimalSeparator;
  }
  std::string_view digits = local;
  // Checking the whole syntax first means the sign can be removed without letting "+-1" through,
  // and digits is not empty when front() is read.
  if (!IsFloatSyntax(digits)) RaiseConvertError(kInvalidFloat, {text});
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc() || stop != end) RaiseConvertError(kInvalidFloat, {text});
  return value;
}

Currency TextToCurrency(std::string_view text) {
  std::string local(text);
  for (char& c : local) {
    if (c == '.') c = kSystemDecimalSeparator;
  }
  Currency value = 0;
  // A Currency counts ten-thousandths, so "-12.3456" gives -123456. The error quotes the caller's
  // text, not the copy with its separators replaced.
  if (!TryTextToCurrencyValue(local, kSystemDecimalSeparator, value)) {
    RaiseConvertError(kInvalidFloat, {text});
  }
  return value;
}

std::string DateToText(TDateTime date) {
  // The time of day is dropped; only the stamp's day is written.
  return DayCountText(TextStampOf(date, kInvalidDate).Date);
}

std::string TimeToText(TDateTime time) {
  TTimeStamp stamp;
  // Only the conversion to a stamp is checked, not the calendar date, because the day does not
  // appear in the text.
  if (!TryDateTimeToTimeStamp(time, stamp)) RaiseConvertError(kInvalidTime, {FloatToText(time)});
  return MSecsText(stamp.Time);
}

std::string DateTimeToText(TDateTime value) {
  const TTimeStamp stamp = TextStampOf(value, kInvalidDateTime);
  return DayCountText(stamp.Date) + " " + MSecsText(stamp.Time);
}

std::string BooleanToText(bool value) { return value ? "True" : "False"; }

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero compares equal to 0 and so loses its sign.
  if (value == 0) return "0";
  // d.dddddddddddddde±x: 15 significant digits, rounded once.
  char scientific[40];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific, 14);
  const std::string_view form(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const bool negative = form.front() == '-';
  const std::size_t e = form.find('e');
  std::string digits;
  for (char c : form.substr(0, e)) {
    // Leaves the 15 significant digits without sign and point; the value is then d.ddd times ten
    // to the exponent read below.
    if (IsLiteralDigit(c)) digits += c;
  }
  int exponent = 0;
  // std::from_chars does not take "+", so the sign of "e+20" is skipped, while that of "e-06" is
  // kept and gives -6.
  std::from_chars(form.data() + e + 1 + (form[e + 1] == '+' ? 1 : 0), form.data() + form.size(),
                  exponent);
  // Within half a unit of the 15th digit of the largest double, rounding
  // would write a number beyond every double, which could not be read back:
  // cut such values instead.
  constexpr std::string_view kLargestDigits = "179769313486231";
  // The text comparison orders the numbers correctly only while both have 15 digits, so it has to
  // come before trailing zeros are dropped.
  if (exponent == 308 && digits > kLargestDigits) digits = kLargestDigits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    text += digits[0];
    if (digits.size() > 1) {
      text += kSystemDecimalSeparator;
      text += digits.substr(1);
    }
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent < 0) {
    text += "0";
    text += kSystemDecimalSeparator;
    // The first digit stands -exponent places after the point: 0.0000123 has digits "123" and
    // exponent -5, so four zeros follow "0.".
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else {
    // The number of digits before the point. 1000 has digits "1" and exponent 3, so three zeros
    // are added; 1.5 has "15" and exponent 0, so the point goes after the first digit.
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      text += digits;
      text.append(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole);
      text += kSystemDecimalSeparator;
      text += digits.substr(whole);
    }
  }
  // The engine's texts use "." whatever the system's separator.
  for (char& c : text) {
    if (c == kSystemDecimalSeparator) c = '.';
  }
  return text;
}

namespace {

// Runs the reader and drops its value, so a validity test cannot drift from what the reader takes.
// Exceptions other than EConvertError pass through.
template <typename Reader>
bool Accepts(Reader read, std::string_view text) {
  try {
    read(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

bool IsValidBooleanText(std::string_view text) { return Accepts(TextToBoolean, text); }
bool IsValidFloatText(std::string_view text) { return Accepts(TextToFloat, text); }
bool IsValidCurrencyText(std::string_view text) { return Accepts(TextToCurrency, text); }
bool IsValidDateText(std::string_view text) {
  TDateTime date = 0;
  return TryTextToDate(text, date);
}
bool IsValidTimeText(std::string_view text) {
  TDateTime time = 0;
  return TryTextToTime(text, time);
}
bool IsValidDateTimeText(std::string_view text) { return Accepts(TextToDateTime, text); }

}  // namespace kura
