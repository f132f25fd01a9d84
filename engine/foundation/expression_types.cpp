/*
 * Decides which operand types the operators and CAST accept, and what type, subtype, size and
 * scale a result gets. The functions work on type codes alone, except SetBinaryResultType, which
 * reads two operand nodes and writes the outcome into a third. Acceptance and result are answered
 * separately: BinaryResultType calls a comparison boolean whatever its operands are, so
 * OperandTypesCompatible has to be asked as well. Type 0 means untyped, both for an operand and as
 * the answer for a pair that does not combine.
 */
#include "engine/foundation/expression_types.h"

#include <algorithm>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/field_types.h"

namespace kura {
namespace {

// Binary operator codes count by their low 7 bits, so kOpEqual | 0x80 is treated as kOpEqual.
constexpr std::uint8_t kOperatorMask = 0x7F;

// Relies on the comparison codes being numbered in one run: a code placed between the two ends
// would count as a comparison.
bool IsComparison(std::uint8_t op) { return op >= kOpEqual && op <= kOpLessOrEqual; }

bool IsSmallInteger(std::uint8_t type) {
  return type == kFieldTypeSmallInt || type == kFieldTypeInteger || type == kFieldTypeWord;
}

bool IsMemo(std::uint8_t type, std::uint8_t subtype) {
  return type == kFieldTypeBlob && subtype == kSubTypeMemo;
}

bool IsDateOrTimestamp(std::uint8_t type) {
  return type == kFieldTypeDate || type == kFieldTypeTimestamp;
}

// The left type picks the family and the right type must belong to it: a date goes with a
// timestamp, but a time only with a time. With ordered set, booleans and bytes are turned away,
// which can be equal but not less or greater. A BLOB that is not a memo matches nothing, not even
// another one.
bool EqualityCompatible(std::uint8_t lt, std::uint8_t ls, std::uint8_t rt, std::uint8_t rs,
                        bool ordered) {
  if (IsStringOrMemo(lt, ls)) return IsStringOrMemo(rt, rs);
  if (IsDateOrTimestamp(lt)) return IsDateOrTimestamp(rt);
  if (lt == kFieldTypeTime) return rt == kFieldTypeTime;
  if (IsNumericType(lt)) return IsNumericType(rt);
  if (ordered) return false;
  if (lt == kFieldTypeBoolean) return rt == kFieldTypeBoolean;
  if (lt == kFieldTypeBytes) return rt == kFieldTypeBytes;
  return false;
}

// Two numbers: float wins over BCD, BCD over largeint, largeint over the
// narrower integers, which give a 32-bit integer.
std::uint8_t NumericResultType(std::uint8_t left, std::uint8_t right) {
  if (left == kFieldTypeFloat || right == kFieldTypeFloat) return kFieldTypeFloat;
  if (left == kFieldTypeBCD || right == kFieldTypeBCD) return kFieldTypeBCD;
  if (left == kFieldTypeLargeInt || right == kFieldTypeLargeInt) return kFieldTypeLargeInt;
  return kFieldTypeInteger;
}

std::uint8_t AddResultType(std::uint8_t l, std::uint8_t r) {
  if (l == kFieldTypeString) {
    if (r == kFieldTypeString) return kFieldTypeString;
    return r == kFieldTypeBlob ? kFieldTypeBlob : 0;
  }
  if (l == kFieldTypeBlob) return IsStringOrBlob(r) ? kFieldTypeBlob : 0;
  // Only integers shift a temporal value, and from either side: date + largeint and largeint +
  // date are both dates, while date + float gives 0.
  if (IsTemporalType(l)) return IsIntegerType(r) ? l : 0;
  if (IsIntegerType(l) && IsTemporalType(r)) return r;
  if (IsNumericType(l) && IsNumericType(r)) return NumericResultType(l, r);
  return 0;
}

std::uint8_t SubtractResultType(std::uint8_t l, std::uint8_t r) {
  switch (l) {
    case kFieldTypeDate:
      if (r == kFieldTypeDate) return kFieldTypeInteger;
      return IsIntegerType(r) ? kFieldTypeDate : 0;
    case kFieldTypeTime:
      if (r == kFieldTypeTime) return kFieldTypeInteger;
      return IsIntegerType(r) ? kFieldTypeTime : 0;
    case kFieldTypeTimestamp:
      if (r == kFieldTypeDate || r == kFieldTypeTime) return kFieldTypeInteger;
      if (r == kFieldTypeTimestamp) return kFieldTypeFloat;
      return IsIntegerType(r) ? kFieldTypeTimestamp : 0;
    default:
      break;
  }
  // A temporal type on the right ends here with 0, so integer - date has no type although integer
  // + date has one.
  return IsNumericType(l) && IsNumericType(r) ? NumericResultType(l, r) : 0;
}

// Two integers divide into a float, so that 7 / 2 can hold 3.5; a BCD stays a BCD unless the other
// side is a float.
std::uint8_t DivideResultType(std::uint8_t l, std::uint8_t r) {
  if (!IsNumericType(l) || !IsNumericType(r)) return 0;
  if (l == kFieldTypeFloat || r == kFieldTypeFloat) return kFieldTypeFloat;
  if (l == kFieldTypeBCD || r == kFieldTypeBCD) return kFieldTypeBCD;
  return kFieldTypeFloat;
}

// Money on the left carries over when the right side is a number. Money on the right counts only
// with either_side set and a left subtype of 0: 2 * money is money, 2 - money and 2 / money are
// not.
std::uint8_t MoneyRule(std::uint8_t ls, std::uint8_t rt, std::uint8_t rs, bool either_side) {
  if (ls == kSubTypeMoney && IsNumericType(rt)) return kSubTypeMoney;
  if (either_side && ls == 0 && rs == kSubTypeMoney) return kSubTypeMoney;
  return 0;
}

}  // namespace

bool IsNumericType(std::uint8_t type) {
  return IsIntegerType(type) || type == kFieldTypeFloat || type == kFieldTypeBCD;
}

bool IsIntegerType(std::uint8_t type) {
  return IsSmallInteger(type) || type == kFieldTypeLargeInt;
}

bool IsTemporalType(std::uint8_t type) {
  return type == kFieldTypeDate || type == kFieldTypeTime || type == kFieldTypeTimestamp;
}

bool IsStringOrMemo(std::uint8_t type, std::uint8_t subtype) {
  return type == kFieldTypeString || IsMemo(type, subtype);
}

bool IsStringOrBlob(std::uint8_t type) {
  return type == kFieldTypeString || type == kFieldTypeBlob;
}

bool OperandTypesCompatible(std::uint8_t op, std::uint8_t lt, std::uint8_t ls, std::uint8_t rt,
                            std::uint8_t rs) {
  op &= kOperatorMask;
  // Tested before the left type and the operator, so two untyped operands pass, whatever the
  // operator code.
  if (rt == 0) return true;
  if (lt == 0) return false;
  switch (op) {
    case kOpEqual:
    case kOpNotEqual:
      return EqualityCompatible(lt, ls, rt, rs, false);
    case kOpGreater:
    case kOpLess:
    case kOpGreaterOrEqual:
    case kOpLessOrEqual:
      return EqualityCompatible(lt, ls, rt, rs, true);
    case kOpAnd:
    case kOpOr:
      return lt == kFieldTypeBoolean && rt == kFieldTypeBoolean;
    case kOpAdd:
      if (IsStringOrMemo(lt, ls)) return IsStringOrMemo(rt, rs);
      if (IsTemporalType(lt)) return IsIntegerType(rt);
      // Has to come before the general numeric test, which covers integers too and would refuse
      // integer + date.
      if (IsIntegerType(lt)) return IsNumericType(rt) || IsTemporalType(rt);
      if (IsNumericType(lt)) return IsNumericType(rt);
      return false;
    case kOpSubtract:
      switch (lt) {
        case kFieldTypeDate:
          return rt == kFieldTypeDate || IsIntegerType(rt);
        case kFieldTypeTime:
          return rt == kFieldTypeTime || IsIntegerType(rt);
        case kFieldTypeTimestamp:
          return IsTemporalType(rt) || IsIntegerType(rt);
        default:
          return IsNumericType(lt) && IsNumericType(rt);
      }
    case kOpMultiply:
    case kOpDivide:
      return IsNumericType(lt) && IsNumericType(rt);
    default:
      return false;
  }
}

bool UnaryOperandTypeValid(std::uint8_t op, std::uint8_t type) {
  switch (op) {
    case 1:
    case 2:
    case kOpNot:
      return type == kFieldTypeBoolean;
    case kOpNegate:
    case kOpUnaryPlus:
      // A word is unsigned and UnaryResultType keeps the operand's type, so a negated word would
      // have no place for its sign.
      if (type == kFieldTypeWord) return op == kOpUnaryPlus;
      return type == 0 || type == kFieldTypeDate || type == kFieldTypeTime ||
             type == kFieldTypeTimestamp || (IsNumericType(type));
    default:
      return false;
  }
}

std::uint8_t UnaryResultType(std::uint8_t op, std::uint8_t type) {
  return op == 1 || op == 2 || op == kOpNot ? kFieldTypeBoolean : type;
}

std::uint8_t UnaryResultSubtype(std::uint8_t op, std::uint8_t type, std::uint8_t subtype) {
  static_cast<void>(type);
  // A negated money value stays money; a boolean result has no subtype.
  return op == 1 || op == 2 || op == kOpNot ? 0 : subtype;
}

std::uint8_t BinaryResultType(std::uint8_t op, std::uint8_t left_type, std::uint8_t right_type) {
  op &= kOperatorMask;
  if (IsComparison(op) || op == kOpAnd || op == kOpOr) return kFieldTypeBoolean;
  switch (op) {
    case kOpAdd:
      return AddResultType(left_type, right_type);
    case kOpSubtract:
      return SubtractResultType(left_type, right_type);
    case kOpMultiply:
      return IsNumericType(left_type) && IsNumericType(right_type)
                 ? NumericResultType(left_type, right_type)
                 : 0;
    case kOpDivide:
      return DivideResultType(left_type, right_type);
    default:
      return 0;
  }
}

std::uint8_t BinaryResultSubtype(std::uint8_t op, std::uint8_t left_type,
                                 std::uint8_t left_subtype, std::uint8_t right_type,
                                 std::uint8_t right_subtype) {
  switch (op & kOperatorMask) {
    case kOpAdd:
      if ((left_type == kFieldTypeString && right_type == kFieldTypeBlob) ||
          left_type == kFieldTypeBlob) {
        return kSubTypeMemo;
      }
      return MoneyRule(left_subtype, right_type, right_subtype, true);
    case kOpMultiply:
      return MoneyRule(left_subtype, right_type, right_subtype, true);
    case kOpSubtract:
    case kOpDivide:
      return MoneyRule(left_subtype, right_type, right_subtype, false);
    default:
      return 0;
  }
}

// The type is set first because the size and the scale are chosen from it. For an untyped result
// of operands that are not both texts, FixedValueSize gives 0 and the node keeps the size it had.
void SetBinaryResultType(TExpToken* node, const TExpToken* left, const TExpToken* right) {
  const std::uint8_t op = node->Code & kOperatorMask;
  node->DataType = BinaryResultType(op, left->DataType, right->DataType);
  node->SubType =
      BinaryResultSubtype(op, left->DataType, left->SubType, right->DataType, right->SubType);
  node->Scale = 0;
  if (op == kOpAdd && IsStringOrBlob(left->DataType) && IsStringOrBlob(right->DataType)) {
    // ValueSize counts the closing NUL, so the length is one less. The max keeps a size of 0 from
    // wrapping around to a huge unsigned number: sizes 21 and 0 give 20 + 0 + 1 = 21.
    const auto length = [](const TExpToken* n) { return std::max<std::uint32_t>(n->ValueSize, 1) - 1; };
    node->SetValueSize(length(left) + length(right) + 1);
    return;
  }
  if (node->DataType == kFieldTypeString) {
    node->SetValueSize(std::max(left->ValueSize, right->ValueSize));
  } else if (const std::uint32_t size = FixedValueSize(node->DataType)) {
    node->SetValueSize(size);
  }
  // Scales 2 and 4 give 4, for a product or quotient as for a sum; other results keep the 0 set
  // above.
  if (node->DataType == kFieldTypeBCD) node->Scale = std::max(left->Scale, right->Scale);
}

std::uint32_t FixedValueSize(std::uint8_t type) {
  switch (type) {
    case kFieldTypeBoolean:
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
      return 2;
    case kFieldTypeDate:
    case kFieldTypeInteger:
    case kFieldTypeTime:
      return 4;
    case kFieldTypeFloat:
    case kFieldTypeTimestamp:
    case kFieldTypeLargeInt:
    case kFieldTypeBlob:
      return 8;
    case kFieldTypeBCD:
      return kBCDSize;
    default:
      return 0;
  }
}

bool CastTypesCompatible(std::uint8_t target_type, std::uint8_t argument_type) {
  const std::uint8_t a = argument_type;
  if (a == 0) return true;
  // Text and raw bytes are accepted for each target listed below, whatever value they hold. A BLOB
  // is not among them, so it casts only to the first four targets.
  const bool raw = a == kFieldTypeString || a == kFieldTypeBytes || a == kFieldTypeVarBytes;
  switch (target_type) {
    case kFieldTypeString:
    case kFieldTypeBlob:
    case kFieldTypeBytes:
    case kFieldTypeVarBytes:
      return true;
    case kFieldTypeDate:
      return raw || IsDateOrTimestamp(a);
    case kFieldTypeTime:
      return raw || a == kFieldTypeTime || a == kFieldTypeTimestamp;
    case kFieldTypeTimestamp:
      return raw || IsTemporalType(a);
    case kFieldTypeBoolean:
      // Boolean takes any number but a float. The reverse is narrower: only smallint and word take
      // a boolean, the wider number types do not.
      return raw || a == kFieldTypeBoolean || (IsNumericType(a) && a != kFieldTypeFloat);
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
      return raw || a == kFieldTypeBoolean || IsNumericType(a);
    case kFieldTypeInteger:
    case kFieldTypeFloat:
    case kFieldTypeBCD:
    case kFieldTypeLargeInt:
      return raw || IsNumericType(a);
    default:
      return false;
  }
}

}  // namespace kura
