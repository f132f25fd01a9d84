/*
 * Applies one operator to operand nodes whose values are already computed and writes the value and
 * NULL flag into a result node. EvaluateOperator sends comparisons and arithmetic their own ways,
 * and each then picks a path from the two operand types: text, date or time, whole number, BCD or
 * float. Pairs of types without a rule leave the result untouched, so the caller must pass a
 * prepared node with room for a value of its type. Whole numbers wrap on overflow, while BCD
 * values raise an error. Nothing is kept between calls.
 */
#include "engine/foundation/expression_operators.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "engine/foundation/collation.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

using Int128 = __int128;

// A long double, so that products with a day count are computed in that type and not in integers.
constexpr long double kMSecsPerDayFloat = kMSecsPerDay;

// The text of a node as a NUL-terminated buffer; a value without its NUL is
// copied into `spare` first.
const char* TextPointer(const TExpToken& node, std::string& spare) {
  const auto* data = reinterpret_cast<const char*>(node.Value.data());
  // The pointer leads into the node or into `spare`, so both must stay alive and unchanged while
  // it is used.
  if (std::memchr(data, 0, node.Value.size()) != nullptr) return data;
  spare.assign(data, node.Value.size());
  return spare.c_str();
}

// Gives exactly -1, 0 or 1, the values ComparisonHolds tests for. Comparing twice also avoids the
// overflow that a subtraction could cause.
int Sign(long double a, long double b) { return a < b ? -1 : (b < a ? 1 : 0); }
int Sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Goes through unsigned types to keep just the low 32 bits: 2147483648 becomes -2147483648.
std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int64_t Wrap64(std::uint64_t value) { return static_cast<std::int64_t>(value); }

// Integer arithmetic wraps as the machine's does: the value written in 4
// bytes (its low 32 bits), or in 8 when `wide` (the 64-bit sum, difference
// or product, already wrapped by its computation). A narrower result type
// reads the low end.
void PutIntegerResult(TExpToken* result, std::int64_t value, bool wide) {
  if (wide) {
    PutNodeInteger64(*result, value);
  } else {
    PutNodeInteger32(*result, Wrap32(value));
  }
}

// n / d rounded to the nearest integer, ties to even, as currency.
Currency DivideRounded(Int128 n, Int128 d, const TExpToken& node) {
  // Integer division cuts toward zero, and the remainder tells whether to step one further. For 5
  // / 2 the quotient is 2 and twice the remainder equals the divisor, a tie, and 2 is even and
  // stays; for 7 / 2 the quotient 3 is odd and becomes 4. The divisor must not be 0, which
  // IsZeroDivisor rules out beforehand.
  Int128 q = n / d;
  const Int128 r = n % d;
  const Int128 twice = (r < 0 ? -r : r) * 2;
  const Int128 divisor = d < 0 ? -d : d;
  // The direction comes from the operands because the quotient may be 0 and carry no sign: -3 / 5
  // gives 0 with remainder -3, and twice 3 exceeds 5, so the result is -1.
  const int sign = (n < 0) != (d < 0) ? -1 : 1;
  if (twice > divisor || (twice == divisor && (q % 2) != 0)) q += sign;
  // Checked while still 128 bits wide, since narrowing first would hide the overflow.
  if (q < std::numeric_limits<Currency>::min() || q > std::numeric_limits<Currency>::max()) {
    RaiseArithmeticOverflow(node);
  }
  return static_cast<Currency>(q);
}

// For sums, differences and products formed in 128 bits, where two 64-bit values cannot overflow
// before this check.
Currency CheckedCurrency(Int128 value, const TExpToken& node) {
  if (value < std::numeric_limits<Currency>::min() || value > std::numeric_limits<Currency>::max()) {
    RaiseArithmeticOverflow(node);
  }
  return static_cast<Currency>(value);
}

// Day number of a stored timestamp, its milliseconds rounded.
std::int64_t TimestampDay(double msecs) {
  // Floor, not truncation, so that a moment before day 0 falls on the day before: -1 millisecond
  // is day -1.
  return static_cast<std::int64_t>(std::floor(std::nearbyint(msecs) / kMSecsPerDayFloat));
}
std::int64_t TimestampTimeOfDay(double msecs) {
  const long double rounded = std::nearbyint(static_cast<long double>(msecs));
  // Takes off the whole days with the same floor, so the time of day is not negative: -1
  // millisecond gives the last millisecond of the day.
  return static_cast<std::int64_t>(rounded - std::floor(rounded / kMSecsPerDayFloat) * kMSecsPerDayFloat);
}

// -1, 0 or 1, or nothing for a pair of types that does not compare.
std::optional<int> CompareValues(const TExpToken* left, const TExpToken* right,
                                 std::uint16_t language_id, std::uint16_t sort_id) {
  // The order of these tests matters: the exact integer and BCD comparisons come before the ones
  // in floating point, which serve the mixed pairs.
  const std::uint8_t lt = left->DataType;
  const std::uint8_t rt = right->DataType;
  if (IsStringOrBlob(lt)) {
    // Text compares only with text; a number beside it has no order here.
    if (!IsStringOrBlob(rt)) return std::nullopt;
    std::string spare_left;
    std::string spare_right;
    return LocaleCompare(language_id, sort_id, TextPointer(*left, spare_left),
                         TextPointer(*right, spare_right), 0, false);
  }
  if ((lt == kFieldTypeDate && rt == kFieldTypeDate) ||
      (lt == kFieldTypeTime && rt == kFieldTypeTime)) {
    return Sign(NodeInteger(*left), NodeInteger(*right));
  }
  // A date counts as midnight of its day, so it can be compared with a timestamp in milliseconds.
  const auto as_msecs = [](const TExpToken* n) -> long double {
    if (n->DataType == kFieldTypeDate) return NodeInteger(*n) * kMSecsPerDayFloat;
    return GetStoredTimestamp(n->Value.data());
  };
  if ((lt == kFieldTypeTimestamp || lt == kFieldTypeDate) &&
      (rt == kFieldTypeTimestamp || rt == kFieldTypeDate)) {
    return Sign(as_msecs(left), as_msecs(right));
  }
  if (IsIntegerType(lt) && IsIntegerType(rt)) return Sign(NodeInteger(*left), NodeInteger(*right));
  if (!IsNumericType(lt) || !IsNumericType(rt)) return std::nullopt;
  if (lt == kFieldTypeBCD && rt == kFieldTypeBCD) {
    return Sign(NodeCurrency(*left), NodeCurrency(*right));
  }
  // The float is scaled up rather than the currency down, so the BCD side stays the whole number
  // it is stored as.
  if (lt == kFieldTypeBCD) {
    return Sign(static_cast<long double>(NodeCurrency(*left)), NodeFloat(*right) * kCurrencyScale);
  }
  if (rt == kFieldTypeBCD) {
    return Sign(NodeFloat(*left) * kCurrencyScale, static_cast<long double>(NodeCurrency(*right)));
  }
  return Sign(NodeFloat(*left), NodeFloat(*right));
}

// Takes only -1, 0 and 1. The default is less-or-equal, the one comparison code left.
bool ComparisonHolds(std::uint8_t op, int c) {
  switch (op) {
    case kOpEqual: return c == 0;
    case kOpNotEqual: return c != 0;
    case kOpGreater: return c == 1;
    case kOpLess: return c == -1;
    case kOpGreaterOrEqual: return c != -1;
    default: return c != 1;
  }
}

void EvaluateComparison(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                        TExpToken* result, std::uint16_t language_id, std::uint16_t sort_id) {
  // Relies on the codes of = and <> coming before kOpGreater.
  const bool ordered = op >= kOpGreater;
  // = and <> always decide on the NULL flags; an ordered comparison of texts
  // compares the texts the nodes hold.
  if ((!ordered || !IsStringOrBlob(left->DataType)) && (left->IsNull || right->IsNull)) {
    // Two NULLs are equal, and a NULL differs from any value. An ordered comparison with one NULL
    // is False; with two it goes on and compares the values the nodes hold.
    const bool both = left->IsNull && right->IsNull;
    if (op == kOpEqual) return PutNodeBoolean(*result, both);
    if (op == kOpNotEqual) return PutNodeBoolean(*result, !both);
    if (!both) return PutNodeBoolean(*result, false);
  }
  const std::uint8_t lt = left->DataType;
  if (lt == kFieldTypeBoolean || lt == kFieldTypeBytes) {
    // Booleans and bytes have no order and compare only with their own type; otherwise the result
    // stays as the caller left it.
    if (ordered || right->DataType != lt) return;
    bool same = false;
    if (lt == kFieldTypeBoolean) {
      same = NodeHeldTrue(*left) == NodeHeldTrue(*right);
    } else {
      // The length is limited by both buffers, so memcmp reads past neither.
      const std::size_t n = std::min<std::size_t>(
          left->ValueSize, std::min(left->Value.size(), right->Value.size()));
      same = std::memcmp(left->Value.data(), right->Value.data(), n) == 0;
    }
    return PutNodeBoolean(*result, op == kOpEqual ? same : !same);
  }
  const std::optional<int> c = CompareValues(left, right, language_id, sort_id);
  // No value means the types do not compare, and the result is then left alone.
  if (c) PutNodeBoolean(*result, ComparisonHolds(op, *c));
}

void Concatenate(const TExpToken* left, const TExpToken* right, TExpToken* result) {
  const std::string text = std::string(left->ValueText()) + std::string(right->ValueText());
  // Grows the result only when the joined text and its NUL do not fit: 'abc' and 'nana' need 8
  // bytes. A larger buffer is kept.
  if (result->ValueSize < text.size() + 1) result->SetValueSize(static_cast<std::uint32_t>(text.size() + 1));
  std::memcpy(result->Value.data(), text.data(), text.size());
  // Clearing the rest both ends the text and removes bytes of an earlier, longer value when a node
  // is used again.
  std::fill(result->Value.begin() + static_cast<std::ptrdiff_t>(text.size()),
            result->Value.begin() + result->ValueSize, 0);
}

// Date, time or timestamp with a count of days (milliseconds for a time).
void ShiftTemporal(std::uint8_t op, const TExpToken* temporal, std::int64_t amount,
                   TExpToken* result) {
  // Turning the sign here lets one addition serve both operators.
  if (op == kOpSubtract) amount = -amount;
  if (temporal->DataType == kFieldTypeTimestamp) {
    // The stored milliseconds are rounded to a whole number first, then the days are added as
    // milliseconds.
    const long double msecs = std::nearbyint(static_cast<long double>(
                                  GetStoredTimestamp(temporal->Value.data()))) +
                              amount * kMSecsPerDayFloat;
    PutNodeFloat(*result, msecs);
    return;
  }
  // 32-bit day numbers and milliseconds, wrapping like any integer sum.
  PutNodeInteger32(*result, Wrap32(Wrap64(static_cast<std::uint64_t>(NodeInteger(*temporal)) +
                                          static_cast<std::uint64_t>(amount))));
}

void SubtractTemporals(const TExpToken* left, const TExpToken* right, TExpToken* result) {
  const std::uint8_t lt = left->DataType;
  const std::uint8_t rt = right->DataType;
  // The right operand decides the unit: less a timestamp gives milliseconds as a float, less a
  // date gives whole days, and less a time gives milliseconds within the day.
  if (lt == kFieldTypeTimestamp) {
    const double msecs = GetStoredTimestamp(left->Value.data());
    if (rt == kFieldTypeTimestamp) {
      PutNodeFloat(*result, static_cast<long double>(msecs) - GetStoredTimestamp(right->Value.data()));
      return;
    }
    const std::int64_t own = rt == kFieldTypeDate ? TimestampDay(msecs) : TimestampTimeOfDay(msecs);
    PutIntegerResult(result, own - NodeInteger(*right), false);
    return;
  }
  // Two dates give a number of days, two times a number of milliseconds.
  PutIntegerResult(result, NodeInteger(*left) - NodeInteger(*right), false);
}

void IntegerArithmetic(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                       TExpToken* result) {
  // One 64-bit operand is enough to make the result 64 bits wide. 2147483647 + 1 is -2147483648
  // for two 32-bit integers, but 2147483648 when either is a LargeInt.
  const bool wide = left->DataType == kFieldTypeLargeInt || right->DataType == kFieldTypeLargeInt;
  const std::int64_t a = NodeInteger(*left);
  const std::int64_t b = NodeInteger(*right);
  // In unsigned arithmetic, which wraps without undefined behaviour.
  const auto ua = static_cast<std::uint64_t>(a);
  const auto ub = static_cast<std::uint64_t>(b);
  std::uint64_t value = 0;
  switch (op) {
    case kOpAdd: value = ua + ub; break;
    case kOpSubtract: value = ua - ub; break;
    // Multiplication is the only operator left: EvaluateArithmetic sends every division to
    // floating point.
    default: value = ua * ub; break;
  }
  PutIntegerResult(result, Wrap64(value), wide);
}

void BcdArithmetic(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                   TExpToken* result) {
  const bool left_bcd = left->DataType == kFieldTypeBCD;
  const bool right_bcd = right->DataType == kFieldTypeBCD;
  // At least one side is BCD. Which side it is still matters below, where subtraction and division
  // must keep their order.
  const TExpToken* bcd = left_bcd ? left : right;
  const TExpToken* other = left_bcd ? right : left;
  // A float beside a BCD: the result is a float.
  if (other->DataType == kFieldTypeFloat) {
    // A currency is held as its value times kCurrencyScale. Sums bring the float up to that scale
    // and divide once at the end; a product carries the factor once and is divided once.
    const long double currency = NodeCurrency(*bcd);
    const long double f = NodeFloat(*other);
    long double value = 0;
    switch (op) {
      case kOpAdd: value = (currency + f * kCurrencyScale) / kCurrencyScale; break;
      case kOpSubtract:
        value = left_bcd ? (currency - f * kCurrencyScale) / kCurrencyScale
                         : (f * kCurrencyScale - currency) / kCurrencyScale;
        break;
      case kOpMultiply: value = currency * f / kCurrencyScale; break;
      default:
        value = left_bcd ? currency / f / kCurrencyScale : f / currency * kCurrencyScale;
        break;
    }
    PutNodeFloat(*result, value);
    return;
  }
  // From here on the arithmetic is exact, in 128 bits, and rounds only where a division is needed.
  const Int128 c = NodeCurrency(*bcd);
  if (left_bcd && right_bcd) {
    const Int128 r = NodeCurrency(*right);
    Currency value = 0;
    switch (op) {
      case kOpAdd: value = CheckedCurrency(c + r, *result); break;
      case kOpSubtract: value = CheckedCurrency(c - r, *result); break;
      // Both factors carry the scale, so the product carries it twice and is divided by it once:
      // (a·S)(b·S) / S = ab·S.
      case kOpMultiply: value = DivideRounded(c * r, kCurrencyScale, *result); break;
      // Dividing would cancel the scale, so the dividend is multiplied by it first.
      default: value = DivideRounded(c * kCurrencyScale, r, *result); break;
    }
    PutNodeCurrency(*result, value, left->Scale);
    return;
  }
  const Int128 n = NodeInteger(*other);
  Currency value = 0;
  switch (op) {
    // A whole number carries no scale and must get it before it can be added or subtracted.
    case kOpAdd: value = CheckedCurrency(c + n * kCurrencyScale, *result); break;
    case kOpSubtract:
      value = CheckedCurrency(left_bcd ? c - n * kCurrencyScale : n * kCurrencyScale - c, *result);
      break;
    // Here the product already has the right scale, so nothing needs rounding.
    case kOpMultiply: value = CheckedCurrency(c * n, *result); break;
    default:
      // A whole number over a BCD needs the scale twice, once to match the divisor and once more
      // for the quotient: n·S·S / (b·S) = (n / b)·S.
      value = left_bcd ? DivideRounded(c, n, *result)
                       : DivideRounded(n * kCurrencyScale * kCurrencyScale, c, *result);
      break;
  }
  // The number of decimals shown comes from the BCD operand, as a whole number has none.
  PutNodeCurrency(*result, value, bcd->Scale);
}

// Must run before a division: the BCD path divides integers, where a zero divisor is undefined
// behaviour.
bool IsZeroDivisor(const TExpToken* right) {
  switch (right->DataType) {
    case kFieldTypeFloat: return GetStoredFloat(right->Value.data()) == 0.0;
    case kFieldTypeBCD: return NodeCurrency(*right) == 0;
    default: return NodeInteger(*right) == 0;
  }
}

void EvaluateArithmetic(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                        TExpToken* result) {
  const std::uint8_t lt = left->DataType;
  const std::uint8_t rt = right->DataType;
  // Comes before the NULL test, so joining texts does not turn NULL merely because one operand is
  // NULL.
  if (op == kOpAdd && IsStringOrBlob(lt) && IsStringOrBlob(rt)) {
    Concatenate(left, right, result);
    return;
  }
  // An operand without a type counts as NULL too.
  if (left->IsNull || right->IsNull || lt == 0 || rt == 0) {
    SetNodeNull(*result);
    return;
  }
  // Division by zero gives NULL rather than an error, for integers, BCD and floats alike.
  if (op == kOpDivide && IsNumericType(lt) && IsNumericType(rt) && IsZeroDivisor(right)) {
    result->IsNull = 1;
    return;
  }
  if (op == kOpAdd || op == kOpSubtract) {
    if (IsTemporalType(lt) && IsIntegerType(rt)) return ShiftTemporal(op, left, NodeInteger(*right), result);
    // A number may stand before a date only in a sum, where the order makes no difference; a
    // number less a date has no rule.
    if (op == kOpAdd && IsIntegerType(lt) && IsTemporalType(rt)) {
      return ShiftTemporal(op, right, NodeInteger(*left), result);
    }
    if (op == kOpSubtract && IsTemporalType(lt) && IsTemporalType(rt)) {
      return SubtractTemporals(left, right, result);
    }
  }
  // What is left without a rule, such as a text and a number, leaves the result as the caller
  // prepared it.
  if (!IsNumericType(lt) || !IsNumericType(rt)) return;
  // Must come before the float branch, because BcdArithmetic handles a float beside a BCD itself.
  if (lt == kFieldTypeBCD || rt == kFieldTypeBCD) return BcdArithmetic(op, left, right, result);
  // Two integers divide as floats too: 7 / 2 is 3.5, not 3.
  if (op == kOpDivide || lt == kFieldTypeFloat || rt == kFieldTypeFloat) {
    const long double a = NodeFloat(*left);
    const long double b = NodeFloat(*right);
    long double value = 0;
    switch (op) {
      case kOpAdd: value = a + b; break;
      case kOpSubtract: value = a - b; break;
      case kOpMultiply: value = a * b; break;
      default: value = a / b; break;
    }
    PutNodeFloat(*result, value);
    return;
  }
  IntegerArithmetic(op, left, right, result);
}

}  // namespace

void EvaluateOperator(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                      TExpToken* result, std::uint16_t language_id, std::uint16_t sort_id) {
  // Drops the top bit of the code, as EvaluateStringComparison does, so that codes with and
  // without it mean the same operator.
  op &= 0x7F;
  // The range tests here and below depend on the numbering of the operator codes.
  if (op >= kOpEqual && op <= kOpLessOrEqual) {
    EvaluateComparison(op, left, right, result, language_id, sort_id);
  } else if (op == kOpAnd) {
    // Both operands are already evaluated here, so leaving one out must happen in the caller.
    PutNodeBoolean(*result, NodeHeldTrue(*left) && NodeHeldTrue(*right));
  } else if (op == kOpOr) {
    PutNodeBoolean(*result, NodeHeldTrue(*left) || NodeHeldTrue(*right));
  } else if (op >= kOpAdd && op <= kOpDivide) {
    EvaluateArithmetic(op, left, right, result);
  }
}

void EvaluateUnary(std::uint8_t op, const TExpToken* operand, TExpToken* result) {
  switch (op) {
    // Codes 1 and 2 test the NULL flag itself, 1 holding for NULL and 2 for a value. They must be
    // answered before the NULL test below, which would turn them into NULL.
    case 1:
      PutNodeBoolean(*result, operand->IsNull != 0);
      return;
    case 2:
      PutNodeBoolean(*result, operand->IsNull == 0);
      return;
    case kOpNot:
      PutNodeBoolean(*result, !NodeHeldTrue(*operand));
      return;
    case kOpNegate:
    case kOpUnaryPlus:
      break;
    default:
      return;
  }
  // Only negation and unary plus get this far, and both pass a NULL on.
  if (operand->IsNull) {
    SetNodeNull(*result);
    return;
  }
  result->IsNull = 0;
  const bool negate = op == kOpNegate;
  switch (operand->DataType) {
    case kFieldTypeFloat:
    case kFieldTypeTimestamp: {
      const double value = GetStoredFloat(operand->Value.data());
      PutStoredFloat(result->Value.data(), negate ? -value : value);
      return;
    }
    case kFieldTypeBCD: {
      const Currency value = NodeCurrency(*operand);
      // The lowest value has no positive counterpart in 64 bits, so negating it is an overflow,
      // raised here as in the other BCD arithmetic.
      if (negate && value == std::numeric_limits<Currency>::min()) RaiseArithmeticOverflow(*result);
      PutNodeCurrency(*result, negate ? -value : value, operand->Scale);
      return;
    }
    case kFieldTypeSmallInt:
    case kFieldTypeInteger:
    case kFieldTypeDate:
    case kFieldTypeTime:
    case kFieldTypeWord:
    case kFieldTypeLargeInt: {
      // Negation wraps in the operand's width (the lowest value stays).
      const std::int64_t value = NodeInteger(*operand);
      // Subtracting from 0 in unsigned arithmetic avoids the undefined negation of the lowest
      // 64-bit value.
      const std::int64_t out = negate ? Wrap64(0 - static_cast<std::uint64_t>(value)) : value;
      switch (operand->DataType) {
        case kFieldTypeSmallInt:
        case kFieldTypeWord:
          // Only the low 16 bits are written, so a Word of 1 negates to 65535.
          PutStoredWord(result->Value.data(), static_cast<std::uint16_t>(out));
          break;
        case kFieldTypeLargeInt:
          PutNodeInteger64(*result, out);
          break;
        default:
          PutNodeInteger32(*result, Wrap32(out));
          break;
      }
      return;
    }
    default:
      // Other types are copied unchanged, even under negation. The copy is limited by both
      // buffers, whatever size the operand claims.
      result->SetValueSize(operand->ValueSize);
      std::memcpy(result->Value.data(), operand->Value.data(),
                  std::min<std::size_t>(operand->ValueSize,
                                        std::min(operand->Value.size(), result->Value.size())));
      return;
  }
}

void EvaluateStringComparison(std::uint8_t op, std::uint32_t match_length, bool case_insensitive,
                              const TExpToken* left, const TExpToken* right, TExpToken* result,
                              std::uint16_t language_id, std::uint16_t sort_id) {
  // Any code other than = is treated as <>, so callers should pass only these two.
  const bool equal_op = (op & 0x7F) == kOpEqual;
  // The same rule as in EvaluateComparison: two NULLs are equal, one NULL is not equal to
  // anything.
  if (left->IsNull || right->IsNull) {
    const bool both = left->IsNull && right->IsNull;
    PutNodeBoolean(*result, equal_op ? both : !both);
    return;
  }
  // Stays false when either operand is not text, so = gives False and <> gives True instead of
  // leaving the result unset.
  bool equal = false;
  if (IsStringOrBlob(left->DataType) && IsStringOrBlob(right->DataType)) {
    std::string spare_left;
    std::string spare_right;
    // Unlike the plain comparison, which passes 0 and false, this one hands on the caller's match
    // length and case rule.
    equal = LocaleCompare(language_id, sort_id, TextPointer(*left, spare_left),
                          TextPointer(*right, spare_right), match_length, case_insensitive) == 0;
  }
  PutNodeBoolean(*result, equal_op ? equal : !equal);
}

}  // namespace kura
