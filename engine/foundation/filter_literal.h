#pragma once
// Filter texts take no parameters: a caller that filters on a value writes
// the value into the text. These write any value as a literal of the filter
// language that reads back as exactly that value and nothing more, so that a
// quote or a keyword inside a value can never change what the filter says.

#include <string>
#include <string_view>

namespace kura {

class TExpToken;

// The literal of a constant node's value: NULL; TRUE or FALSE; numbers in
// the locale-independent form (negative ones in parentheses); texts, dates,
// times and timestamps in single quotes with every quote doubled, dates as
// year-month-day. CP932 texts are kept whole, double-byte characters
// included. A value no literal can hold (an infinite or undefined float, a
// BLOB that is no text, a date beyond the text forms) raises
// KURA_INVALIDFILTER.
std::string FilterLiteral(const TExpToken& value);
// The literal of a CP932 text. A text ending in "*" is written as a sum, so
// that the partial comparison of a filter does not read the "*" as a
// wildcard.
std::string FilterLiteral(std::string_view text);

}  // namespace kura
