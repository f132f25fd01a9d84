/*
 * Moves values between expression nodes and C++ types, using the stored byte layout of the data
 * types. NodeInteger, NodeFloat and NodeHeldTrue choose the layout from DataType; the writers do
 * not look at it, so the caller has to pick the one that matches the node. Currency results that
 * do not fit end in RaiseArithmeticOverflow, which does not return.
 */
#include "engine/foundation/expression_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/bcd.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {

std::int64_t NodeInteger(const TExpToken& node) {
  const std::uint8_t* p = node.Value.data();
  switch (node.DataType) {
    case kFieldTypeSmallInt:
      return GetStoredSmallInt(p);
    case kFieldTypeWord:
    case kFieldTypeBoolean:
      return GetStoredWord(p);
    case kFieldTypeLargeInt:
      return GetStoredLargeInt(p);
    case kFieldTypeFloat:
    case kFieldTypeTimestamp: {
      const double value = GetStoredFloat(p);
      // Casting a double outside the 64-bit range is undefined, so such values read as 0. The
      // negated test also catches NaN, which fails both comparisons.
      if (!(value > -9.2e18 && value < 9.2e18)) return 0;
      return static_cast<std::int64_t>(value);
    }
    default:
      return GetStoredInteger(p);
  }
}

long double NodeFloat(const TExpToken& node) {
  switch (node.DataType) {
    case kFieldTypeFloat:
    case kFieldTypeTimestamp:
      return GetStoredFloat(node.Value.data());
    case kFieldTypeBCD:
      // Currency counts ten-thousandths: a held 12345 reads as 1.2345.
      return static_cast<long double>(NodeCurrency(node)) / kCurrencyScale;
    default:
      return static_cast<long double>(NodeInteger(node));
  }
}

Currency NodeCurrency(const TExpToken& node) { return BCDToCurrency(ReadBcd(node.Value.data())); }

bool NodeHeldTrue(const TExpToken& node) {
  if (node.DataType == kFieldTypeBoolean) return GetStoredBoolean(node.Value.data()) != 0;
  // Looks at 2 bytes at least, even when ValueSize is 0, but not past the end of the buffer.
  const std::size_t n = std::min<std::size_t>(std::max<std::uint32_t>(node.ValueSize, 2),
                                              node.Value.size());
  return std::any_of(node.Value.begin(), node.Value.begin() + static_cast<std::ptrdiff_t>(n),
                     [](std::uint8_t b) { return b != 0; });
}

std::string_view NodeText(const TExpToken& node) { return node.ValueText(); }

void PutNodeInteger32(TExpToken& node, std::int64_t value) {
  // Keeps only the low 32 bits, so the range has to be checked before the call.
  PutStoredInteger(node.Value.data(), static_cast<std::int32_t>(value));
}

void PutNodeInteger64(TExpToken& node, std::int64_t value) {
  PutStoredLargeInt(node.Value.data(), value);
}

void PutNodeFloat(TExpToken& node, long double value) {
  PutStoredFloat(node.Value.data(), static_cast<double>(value));
}

void PutNodeBoolean(TExpToken& node, bool value) {
  PutStoredBoolean(node.Value.data(), value);
  // The integer and float writers leave the NULL flag alone; this one clears it.
  node.IsNull = 0;
}

void PutNodeCurrency(TExpToken& node, Currency value, std::uint8_t scale) {
  TBcd bcd;
  if (!CurrencyToBCD(value, scale, bcd)) RaiseArithmeticOverflow(node);
  WriteBcd(bcd, node.Value.data());
}

void PutNodeText(TExpToken& node, std::string_view text) {
  // Sizes the buffer before the copy. The text must not lie in this node's own value, which is
  // resized and overwritten here.
  node.SetValueSize(static_cast<std::uint32_t>(text.size() + 1));
  std::memcpy(node.Value.data(), text.data(), text.size());
  node.Value[text.size()] = 0;
}

void SetNodeNull(TExpToken& node) {
  node.IsNull = 1;
  std::fill_n(node.Value.begin(), std::min<std::size_t>(node.ValueSize, node.Value.size()), 0);
}

void RaiseArithmeticOverflow(const TExpToken& node) {
  const std::string message = "Arithmetic overflow: the result of '" + node.Text +
                              "' does not fit its data type";
  RaiseEngineError(KURA_SQLPARSE, {.message = message});
}

Currency RoundToCurrency(long double ten_thousandths, const TExpToken& node) {
  const long double scaled = std::nearbyint(ten_thousandths);
  // In the default rounding mode 2.5 has become 2 and 3.5 has become 4. The upper bound is
  // exclusive because 2^63 itself no longer fits; NaN fails the test and raises as well.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) {
    RaiseArithmeticOverflow(node);
  }
  return static_cast<Currency>(scaled);
}

}  // namespace kura
