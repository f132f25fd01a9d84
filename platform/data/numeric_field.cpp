/*
 * Converts numeric fields between their stored buffers and integers, floats, currency and text. In
 * each class the setters here funnel into one that checks limits and calls SetData:
 * DoSetAsLargeInt for integers, DoSetAsFloat for floats, DoSetAsCurrency for BCD. Values that
 * don't fit fail through RangeError on writing and AccessError on reading. Null reads as 0 in the
 * numeric getters but as empty text in the string ones, so callers that must tell null from 0 need
 * IsNull.
 */
#include "platform/data/numeric_field.h"

#include <cmath>
#include <cstring>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/number_format.h"

namespace platform {

namespace {

// Reads "[-]digits[.digits]" into ten-thousandths, rounding the fifth decimal
// half away from zero.
bool TryTextToCurrency(std::string_view text, TCurrency& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Wider than the result, so a step past INT64_MAX is seen before it can wrap, and the later
  // scaling by up to 10,000 still fits.
  unsigned __int128 v = 0;
  // -1 means no point has been met yet; a second point is then refused as a bad character.
  // Counting digits separately rejects texts such as "-" followed by ".".
  int decimals = -1, digits = 0;
  bool round_up = false;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (decimals < 0) {
        v = v * 10 + (c - '0');
      } else if (decimals < 4) {
        v = v * 10 + (c - '0');
        ++decimals;
      } else if (decimals == 4) {
        // Only the fifth decimal decides the rounding; further digits are checked but ignored.
        // "1.23456" collects 12345, then the 6 makes it 12346.
        round_up = c >= '5';
        ++decimals;
      }
      if (v > static_cast<unsigned __int128>(INT64_MAX)) return false;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // Fills up to four decimals: "1.5" has collected 15 with one decimal, so three steps give 15000.
  for (int d = decimals < 0 ? 0 : std::min(decimals, 4); d < 4; ++d) v *= 10;
  if (round_up) ++v;
  if (v > static_cast<unsigned __int128>(INT64_MAX)) return false;
  value = negative ? -static_cast<TCurrency>(v) : static_cast<TCurrency>(v);
  return true;
}

std::string CurrencyToText(TCurrency value) {
  // Negated as unsigned, because the magnitude of INT64_MIN does not fit a signed 64-bit value.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  std::string text = std::to_string(magnitude / kCurrencyScale);
  unsigned long long fraction = magnitude % kCurrencyScale;
  if (fraction != 0) {
    // Adding the scale keeps the fraction's leading zeros: for 10500 the fraction 500 becomes
    // "10500", then "0500", then "05", giving "1.05".
    std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return value < 0 ? "-" + text : text;
}

// The upper bound is exclusive because 2^63 is itself out of range, and INT64_MAX has no exact
// double. NaN fails both comparisons, so it is refused too.
bool FitsInt64(double value) { return value >= -9.2233720368547758e18 && value < 9.2233720368547758e18; }

}  // namespace

// ---- TNumericField ----

Cp932String TNumericField::GetText(bool display) const {
  if (IsNull()) return Cp932String();
  const Cp932String& format = display ? DisplayFormat : EditFormat;
  if (format.empty()) {
    // Only display text gets this default grouping; edit text stays plain, without thousands
    // separators.
    if (display && DataType() == ftCurrency) return FormatValue(Cp932String("#,0"));
    return GetAsString();
  }
  return FormatValue(format);
}

void TNumericField::RangeError(std::string_view value, std::string_view min,
                               std::string_view max) const {
  // Callers go on to narrow or store the value right after this call, so they rely on it not
  // returning.
  DatabaseError(FormatMessage(SFieldRangeError, {value, DisplayName(), min, max}));
}

// ---- TIntegerField ----

void TIntegerField::Range(std::int64_t& min, std::int64_t& max) const {
  switch (DataType()) {
    case ftSmallint: min = INT16_MIN; max = INT16_MAX; break;
    case ftWord: min = 0; max = UINT16_MAX; break;
    case ftLargeint: min = INT64_MIN; max = INT64_MAX; break;
    default: min = INT32_MIN; max = INT32_MAX; break;
  }
  // Two zeros mean no limits; once either is non-zero, both apply. They can only narrow the type's
  // own range: a maximum of 100000 on a smallint still stops at 32767.
  if (MinValue != 0 || MaxValue != 0) {
    min = std::max(min, MinValue);
    max = std::min(max, MaxValue);
  }
}

std::int64_t TIntegerField::GetAsLargeInt() const {
  std::uint8_t buffer[8] = {};
  if (!GetData(buffer)) return 0;
  // The width and signedness must match what DoSetAsLargeInt writes; the default branch serves the
  // 32-bit types.
  switch (DataType()) {
    case ftSmallint: { std::int16_t v; std::memcpy(&v, buffer, 2); return v; }
    case ftWord: { std::uint16_t v; std::memcpy(&v, buffer, 2); return v; }
    case ftLargeint: { std::int64_t v; std::memcpy(&v, buffer, 8); return v; }
    default: { std::int32_t v; std::memcpy(&v, buffer, 4); return v; }
  }
}

void TIntegerField::DoSetAsLargeInt(std::int64_t value) {
  std::int64_t min, max;
  Range(min, max);
  // Must come before the casts below, which would silently cut a value that is too wide.
  if (value < min || value > max)
    RangeError(std::to_string(value), std::to_string(min), std::to_string(max));
  std::uint8_t buffer[8] = {};
  switch (DataType()) {
    case ftSmallint: { auto v = static_cast<std::int16_t>(value); std::memcpy(buffer, &v, 2); break; }
    case ftWord: { auto v = static_cast<std::uint16_t>(value); std::memcpy(buffer, &v, 2); break; }
    case ftLargeint: std::memcpy(buffer, &value, 8); break;
    default: { auto v = static_cast<std::int32_t>(value); std::memcpy(buffer, &v, 4); break; }
  }
  SetData(buffer);
}

void TIntegerField::DoSetAsFloat(double value) {
  double rounded = std::round(value);
  // Converting an out-of-range double to an integer is undefined, so it is stopped here, before
  // the cast and the normal range check.
  if (!FitsInt64(rounded)) {
    std::int64_t min, max;
    Range(min, max);
    RangeError(FloatToText(value), std::to_string(min), std::to_string(max));
  }
  DoSetAsLargeInt(static_cast<std::int64_t>(rounded));
}

TCurrency TIntegerField::GetAsCurrency() const {
  std::int64_t value = GetAsLargeInt();
  // Dividing the limits avoids overflowing in the test itself; whole values beyond 922337203685477
  // either way fail.
  if (value > INT64_MAX / kCurrencyScale || value < INT64_MIN / kCurrencyScale)
    AccessError("Currency");
  return value * kCurrencyScale;
}

void TIntegerField::DoSetAsCurrency(TCurrency value) {
  TCurrency whole = value / kCurrencyScale, rest = value % kCurrencyScale;
  // Division truncates and the rest keeps the sign, so halves go away from zero: 25000 gives 2
  // rest 5000, then 3, and -25000 gives -3.
  if (rest >= kCurrencyScale / 2) ++whole;
  if (rest <= -kCurrencyScale / 2) --whole;
  DoSetAsLargeInt(whole);
}

Cp932String TIntegerField::GetAsString() const {
  if (IsNull()) return Cp932String();
  return Cp932String(std::to_string(GetAsLargeInt()));
}

void TIntegerField::DoSetAsString(const Cp932String& value) {
  std::int64_t v;
  if (ReadText(value, TryTextToInt64, SInvalidIntegerValue, v)) DoSetAsLargeInt(v);
}

Cp932String TIntegerField::FormatValue(const Cp932String& format) const {
  return Cp932String(FormatFloat(format.bytes(), static_cast<double>(GetAsLargeInt())));
}

// ---- TFloatField ----

double TFloatField::GetAsFloat() const {
  double value = 0;
  if (!GetData(&value)) return 0;
  return value;
}

void TFloatField::DoSetAsFloat(double value) {
  // NaN has to be caught first: its comparisons are all false, so the limit test below would let
  // it through.
  if (!std::isfinite(value)) RangeError(FloatToText(value), "", "");
  if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
    RangeError(FloatToText(value), FloatToText(MinValue), FloatToText(MaxValue));
  SetData(&value);
}

std::int64_t TFloatField::GetAsLargeInt() const {
  double value = std::round(GetAsFloat());
  if (!FitsInt64(value)) AccessError("Integer");
  return static_cast<std::int64_t>(value);
}

TCurrency TFloatField::GetAsCurrency() const {
  // Scaled before rounding, so four decimals survive: 1.23456 becomes 12346 ten-thousandths.
  double value = std::round(GetAsFloat() * kCurrencyScale);
  if (!FitsInt64(value)) AccessError("Currency");
  return static_cast<TCurrency>(value);
}

void TFloatField::DoSetAsCurrency(TCurrency value) {
  DoSetAsFloat(static_cast<double>(value) / kCurrencyScale);
}

Cp932String TFloatField::GetAsString() const {
  if (IsNull()) return Cp932String();
  return Cp932String(FloatToText(GetAsFloat()));
}

void TFloatField::DoSetAsString(const Cp932String& value) {
  double v;
  if (ReadText(value, TryTextToFloat, SInvalidFloatValue, v)) DoSetAsFloat(v);
}

Cp932String TFloatField::FormatValue(const Cp932String& format) const {
  return Cp932String(FormatFloat(format.bytes(), GetAsFloat()));
}

// ---- TBCDField ----

TCurrency TBCDField::GetAsCurrency() const {
  TCurrency value = 0;
  if (!GetData(&value)) return 0;
  return value;
}

void TBCDField::DoSetAsCurrency(TCurrency value) {
  // Size is the number of decimals kept. With 2, unit is 100: 12345 has rest 45 and becomes 12300,
  // while 12350 has rest 50 and becomes 12400. Sizes outside 0 to 3 leave the value as it is.
  if (Size() >= 0 && Size() < 4) {
    TCurrency unit = 1;
    for (int i = Size(); i < 4; ++i) unit *= 10;
    TCurrency rest = value % unit;
    value -= rest;
    if (rest >= unit / 2) value += unit;
    if (rest <= -unit / 2) value -= unit;
  }
  // Limits are tested on the rounded value: with Size 2 and a maximum of 10000, 10040 passes
  // because it has become 10000.
  if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
    RangeError(CurrencyToText(value), CurrencyToText(MinValue), CurrencyToText(MaxValue));
  SetData(&value);
}

std::int64_t TBCDField::GetAsLargeInt() const {
  TCurrency value = GetAsCurrency();
  TCurrency whole = value / kCurrencyScale, rest = value % kCurrencyScale;
  if (rest >= kCurrencyScale / 2) ++whole;
  if (rest <= -kCurrencyScale / 2) --whole;
  return whole;
}

void TBCDField::DoSetAsLargeInt(std::int64_t value) {
  // Tested before multiplying, since the product could overflow.
  if (value > INT64_MAX / kCurrencyScale || value < INT64_MIN / kCurrencyScale)
    RangeError(std::to_string(value), CurrencyToText(INT64_MIN), CurrencyToText(INT64_MAX));
  DoSetAsCurrency(value * kCurrencyScale);
}

double TBCDField::GetAsFloat() const {
  return static_cast<double>(GetAsCurrency()) / kCurrencyScale;
}

void TBCDField::DoSetAsFloat(double value) {
  double scaled = std::round(value * kCurrencyScale);
  if (!FitsInt64(scaled))
    RangeError(FloatToText(value), CurrencyToText(INT64_MIN), CurrencyToText(INT64_MAX));
  // Goes on through the currency setter, so Size rounding and the limits apply to floats as well.
  DoSetAsCurrency(static_cast<TCurrency>(scaled));
}

Cp932String TBCDField::GetAsString() const {
  if (IsNull()) return Cp932String();
  return Cp932String(CurrencyToText(GetAsCurrency()));
}

void TBCDField::DoSetAsString(const Cp932String& value) {
  TCurrency v;
  if (ReadText(value, TryTextToCurrency, SInvalidFloatValue, v)) DoSetAsCurrency(v);
}

Cp932String TBCDField::FormatValue(const Cp932String& format) const {
  return Cp932String(FormatFloat(format.bytes(), GetAsFloat()));
}

}  // namespace platform
