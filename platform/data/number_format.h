#pragma once
// Number texts of the data-access layer: plain texts of integers and floats,
// and display formats such as "#,0" or "#,0;△#,#".

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The value with up to 15 significant digits and no exponent for ordinary
// magnitudes ("1.5", "-0.25", "1000000").
std::string FloatToText(double value);

// A format has up to three sections separated by ";": positive, negative
// (shown without its minus sign) and zero. In a section "0" is a digit that
// is always shown, "#" a digit shown when significant, "." the decimal point
// and "," anywhere in the integer part groups the thousands; text before the
// first and after the last digit placeholder is copied, quoted text without
// its quotes, double-byte CP932 characters whole. Decimals round half away
// from zero. An empty format gives FloatToText.
std::string FormatFloat(std::string_view format, double value);

// Optional blanks and sign, then decimal digits; false for anything else or
// a value outside 64 bits.
bool TryTextToInt64(std::string_view text, std::int64_t& value);
// Optional blanks and sign, digits with an optional point and an optional
// exponent; false for anything else.
bool TryTextToFloat(std::string_view text, double& value);

}  // namespace platform
