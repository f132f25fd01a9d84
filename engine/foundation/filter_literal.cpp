#include "engine/foundation/filter_literal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/foundation/collation.h"
#include "engine/foundation/currency.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

[[noreturn]] void RaiseNoLiteral() {
  RaiseEngineError(KURA_INVALIDFILTER,
                   {.message = "the value cannot be written in a filter expression"});
}

// Negative numbers stand in parentheses, so that the literal is one operand
// wherever it is put (after a minus sign too).
std::string Signed(std::string text) {
  return !text.empty() && text[0] == '-' ? "(" + text + ")" : text;
}

std::string DayText(std::int32_t day_count) {
  if (day_count < 1 || day_count > kMaxDayCount) RaiseNoLiteral();
  return DateToText(static_cast<TDateTime>(day_count - kDateDelta));
}

std::string TimeText(std::int32_t msecs) {
  if (msecs < 0 || msecs >= kMSecsPerDay) RaiseNoLiteral();
  return TimeToText(static_cast<TDateTime>(msecs) / kMSecsPerDay);
}

// The shortest text that reads back as exactly `d`, always in the form of a
// float (a whole number gets ".0", or it would read back as an integer).
std::string ShortestFloatText(double d) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
  if (error != std::errc()) RaiseNoLiteral();
  std::string text(buffer.data(), end);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string FilterLiteral(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // texts end at their NUL, as the lexer reads them
  // Without a character the lexer reads an empty text as NULL; a text made
  // of two empty ones is an empty text that is not NULL.
  if (text.empty()) return "('' + '')";
  std::string literal = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A double-byte character is copied as a pair, exactly where the lexer
    // takes the two bytes as one character: a lead byte before anything but
    // a trail byte (a quote, say) stands alone, and that quote is doubled.
    if (platform::IsCp932DoubleByteAt(text, i)) {
      literal += c;
      literal += text[++i];
      continue;
    }
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  // A text written with a trailing "*" asks for the texts that begin so
  // (partial comparison); a computed text is compared whole.
  if (text.back() == '*') return "(" + literal + " + '')";
  return literal;
}

std::string FilterLiteral(const TExpToken& value) {
  if (value.IsNull) return "NULL";
  const std::uint8_t* bytes = value.Value.data();
  switch (value.DataType) {
    case kFieldTypeString:
      return FilterLiteral(value.ValueText());
    case kFieldTypeBlob:
      if (value.SubType != kSubTypeMemo) RaiseNoLiteral();
      return FilterLiteral(value.ValueText());
    case kFieldTypeBoolean:
      return NodeHeldTrue(value) ? "TRUE" : "FALSE";
    case kFieldTypeSmallInt:
    case kFieldTypeInteger:
    case kFieldTypeWord:
    case kFieldTypeLargeInt: {
      const std::int64_t n = NodeInteger(value);
      // The lowest 64-bit value has no positive counterpart to negate.
      if (n == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807 - 1)";
      return Signed(std::to_string(n));
    }
    case kFieldTypeFloat: {
      const double d = GetStoredFloat(bytes);
      if (!std::isfinite(d)) RaiseNoLiteral();
      return Signed(ShortestFloatText(d));
    }
    case kFieldTypeBCD:
      return Signed(CurrencyToDecimalText(NodeCurrency(value), '.'));
    case kFieldTypeDate:
      return FilterLiteral(DayText(GetStoredDate(bytes)));
    case kFieldTypeTime:
      return FilterLiteral(TimeText(GetStoredTime(bytes)));
    case kFieldTypeTimestamp: {
      TTimeStamp stamp;
      if (!TryMSecsToTimeStamp(GetStoredTimestamp(bytes), stamp)) RaiseNoLiteral();
      return FilterLiteral(DayText(stamp.Date) + " " + TimeText(stamp.Time));
    }
    default:
      RaiseNoLiteral();
  }
}

}  // namespace kura
