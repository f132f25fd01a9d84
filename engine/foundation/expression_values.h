#pragma once
// Reading and writing the values held in expression nodes, in the stored
// forms of their data types.

#include <cstdint>
#include <string_view>

#include "engine/foundation/currency.h"

namespace kura {

class TExpToken;

// An integer-typed value (smallint and integer sign-extended, word and
// boolean zero-extended, largeint; dates and times as their 32-bit count).
std::int64_t NodeInteger(const TExpToken& node);
// A numeric value as an extended-precision float: integer types exactly,
// floats and timestamps as held, BCD in units (not ten-thousandths).
long double NodeFloat(const TExpToken& node);
// A BCD value as currency.
Currency NodeCurrency(const TExpToken& node);
// Whether the value held is non-zero, whatever its NULL flag says.
bool NodeHeldTrue(const TExpToken& node);
// The value as a NUL-terminated text (strings and memo texts).
std::string_view NodeText(const TExpToken& node);

void PutNodeInteger32(TExpToken& node, std::int64_t value);
void PutNodeInteger64(TExpToken& node, std::int64_t value);
void PutNodeFloat(TExpToken& node, long double value);
void PutNodeBoolean(TExpToken& node, bool value);
// Stored as a BCD with the given decimals.
void PutNodeCurrency(TExpToken& node, Currency value, std::uint8_t scale);
// The text and a NUL; ValueSize becomes its length + 1.
void PutNodeText(TExpToken& node, std::string_view text);
// NULL with the value cleared over ValueSize.
void SetNodeNull(TExpToken& node);

// Integer and currency arithmetic never wraps: a result beyond its type is
// refused with this error.
[[noreturn]] void RaiseArithmeticOverflow(const TExpToken& node);
// A count of ten-thousandths rounded to the nearest integer (ties to even);
// beyond the currency range the overflow error above.
Currency RoundToCurrency(long double ten_thousandths, const TExpToken& node);

}  // namespace kura
