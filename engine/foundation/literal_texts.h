#pragma once
// The locale-independent texts of dates, times, timestamps, booleans and
// numbers that the engine writes and reads in SQL literals, default values and
// converted values: dates year-month-day with "-", 24-hour times, "." as the
// decimal separator.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/convert_error.h"
#include "engine/foundation/currency.h"
#include "engine/foundation/date_time.h"

namespace kura {

// Readers; each raises EConvertError on a text that is not such a value.
//
// "2024-3-7": year, month and day, each an integer, joined by "-".
TDateTime TextToDate(std::string_view text);
// "13:05", "1:05 pm", "10:00:00.5" (5 ms): hours, minutes, optional seconds
// and milliseconds; "AM" or "PM" anywhere (any case) makes a 12-hour time.
TDateTime TextToTime(std::string_view text);
// A date, a blank and a time; a time alone (on 1899-12-30); a date alone.
TDateTime TextToDateTime(std::string_view text);
// "True" or "False" in any case, nothing around them.
bool TextToBoolean(std::string_view text);
// An optional sign, digits with an optional "." and an optional exponent;
// also "INF", "-INF" and "NAN" as FloatToText writes them.
double TextToFloat(std::string_view text);
// An optional sign, digits and an optional "." with more digits; decimals
// beyond the fourth round half away from zero.
Currency TextToCurrency(std::string_view text);

// Writers.
//
// "2024-03-07"; the year has at least four digits.
std::string DateToText(TDateTime date);
// "10:00", "10:00:01", "10:00:01.5" (5 ms); milliseconds only with seconds.
std::string TimeToText(TDateTime time);
// DateToText, a blank, TimeToText.
std::string DateTimeToText(TDateTime value);
std::string BooleanToText(bool value);
// 15 significant digits in the shortest form; an exponent ("1.5E-6", "1E20")
// below 0.00001 and from 10^15 on. TextToFloat reads back every text this
// writes to the same value.
std::string FloatToText(double value);

// A decimal integer with an optional sign and nothing else, within 64 bits.
bool TryTextToInteger(std::string_view text, std::int64_t& value);

// Whether the matching reader above takes the text; never raise.
bool IsValidBooleanText(std::string_view text);
bool IsValidFloatText(std::string_view text);
bool IsValidCurrencyText(std::string_view text);
bool IsValidDateText(std::string_view text);
bool IsValidTimeText(std::string_view text);
bool IsValidDateTimeText(std::string_view text);

}  // namespace kura
