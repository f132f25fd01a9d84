/*
 * Builds a new expression tree from a filter's tree, leaving the source untouched, so that
 * evaluating it per record has less to do. Prepare copies node by node and hands comparisons and
 * predicates to their own methods; operands of these that refer to no column pass through
 * EvaluateAsType, which computes them once and tries to give them the type of the value they stand
 * beside. ConvertNumericValue does that conversion, and the result is kept only if it still equals
 * the computed value. Text comparisons with trailing wildcards become string compare nodes
 * carrying the number of characters to match.
 */
#include "engine/foundation/expression_prepare.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/foundation/bcd.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_operators.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

bool IsTextConstant(const TExpToken* node) {
  return node != nullptr && node->Kind == kKindConstant && node->DataType == kFieldTypeString;
}

// Cuts the run of wildcards off the end of a text constant and returns the
// length that remains.
std::uint32_t CutTrailingWildcards(TExpToken* constant, char wildcard) {
  std::string_view text = constant->ValueText();
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == wildcard) --length;
  // The stored size counts the closing zero: "abc**" leaves length 3, a zero at index 3 and a size
  // of 4.
  constant->Value[length] = 0;
  constant->SetValueSize(static_cast<std::uint32_t>(length + 1));
  return static_cast<std::uint32_t>(length);
}

// Whether the left operand and every other one are case functions of one
// kind, the others UPPER: then the comparison ignores case.
bool CaseFunctionsOnBothSides(const TExpToken* value, const TExpToken* other) {
  return IsCaseFunctionOfColumn(value) && IsUpperFunction(other) && value->Code == other->Code;
}

// Drops the fraction toward zero, so -10.9 gives -10. The upper bound is exclusive because 2^63
// itself does not fit, and a NaN fails both tests and so clears ok.
std::int64_t TruncatedInteger(long double value, bool& ok) {
  const long double t = std::trunc(value);
  ok = t >= -9223372036854775808.0L && t < 9223372036854775808.0L;
  return ok ? static_cast<std::int64_t>(t) : 0;
}

// Carries the settings of one pass. The fields do not change after construction, so the recursive
// calls share them freely.
class TPreparer {
 public:
  TPreparer(TExpressionContext* owner, std::uint16_t language_id, std::uint16_t sort_id,
            bool case_insensitive, bool no_partial_compare)
      : owner_(owner),
        language_id_(language_id),
        sort_id_(sort_id),
        case_insensitive_(case_insensitive),
        no_partial_compare_(no_partial_compare) {}

  TExpToken* Prepare(const TExpToken* node);

 private:
  // Prepared when it refers to a column, else computed once as the model's
  // type.
  TExpToken* PrepareOrCompute(const TExpToken* model, const TExpToken* node) {
    if (node == nullptr) return nullptr;
    if (HasColumnReference(node)) return Prepare(node);
    // The model lends only its type here; its value plays no part in the computation.
    return EvaluateAsType(model, node, owner_, language_id_, sort_id_);
  }
  void Comparison(const TExpToken* node, TExpToken* copy);
  void Predicate(const TExpToken* node, TExpToken* copy);

  TExpressionContext* owner_;
  std::uint16_t language_id_;
  std::uint16_t sort_id_;
  // Turns even a plain equality with a text constant into a string compare node. The LIKE rewrite
  // does not consult it.
  bool case_insensitive_;
  // Keeps trailing asterisks as ordinary characters of the text.
  bool no_partial_compare_;
};

TExpToken* TPreparer::Prepare(const TExpToken* node) {
  if (node == nullptr) return nullptr;
  TExpTreeHolder copy(NewExpToken());
  copy->Assign(*node);
  // The links are cleared so that the copy cannot share children with the source tree, and the
  // argument slots are sized so that the cases below can fill them by index.
  copy->Left = nullptr;
  copy->Right = nullptr;
  copy->Arguments.assign(node->Arguments.size(), nullptr);
  switch (node->Kind) {
    case kKindUnary:
      copy->Left = Prepare(node->Left);
      break;
    case kKindBinary:
      // Relies on the comparison operators having consecutive codes, from kOpEqual to
      // kOpLessOrEqual.
      if (node->Code >= kOpEqual && node->Code <= kOpLessOrEqual) {
        Comparison(node, copy.get());
      } else {
        copy->Left = Prepare(node->Left);
        copy->Right = Prepare(node->Right);
      }
      break;
    case kKindFunction:
      for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
        // Each argument is its own model, so a computed one is fitted to the type recorded in its
        // own node.
        copy->Arguments[i] = PrepareOrCompute(node->Arguments[i], node->Arguments[i]);
      }
      break;
    case kKindStringCompare:
      // A tree prepared once already.
      copy->Left = Prepare(node->Left);
      copy->Right = Prepare(node->Right);
      break;
    case kKindPredicate:
      Predicate(node, copy.get());
      break;
    default:
      copy->Left = CopyExpressionTree(node->Left);
      copy->Right = CopyExpressionTree(node->Right);
      for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
        copy->Arguments[i] = CopyExpressionTree(node->Arguments[i]);
      }
      break;
  }
  return copy.release();
}

void TPreparer::Comparison(const TExpToken* node, TExpToken* copy) {
  // Tested on the source node, because the right side of UPPER(Name) = UPPER('abc') is a plain
  // constant once it has been computed.
  if (CaseFunctionsOnBothSides(node->Left, node->Right)) copy->CaseInsensitive = 1;
  copy->Left = Prepare(node->Left);
  // Only the right side is computed, and the left side is its model; a left side without columns
  // is just copied in prepared form.
  copy->Right = PrepareOrCompute(node->Left, node->Right);
  TExpToken* right = copy->Right;
  if (!IsTextConstant(right) || (node->Code != kOpEqual && node->Code != kOpNotEqual)) return;
  // The wildcard is a shorthand of a text written as it stands; a text an
  // expression computes is compared whole, so that a value can be written
  // into a filter as exactly itself (FilterLiteral).
  const bool written = IsTextConstant(node->Right);
  const bool trailing = written && HasOnlyTrailingWildcards(right->ValueText(), '*');
  // Name = 'Smith' stays an ordinary comparison unless case is ignored, while Name = 'Sm*' goes on
  // to become a string compare.
  if (!trailing && !case_insensitive_) return;
  copy->Kind = kKindStringCompare;
  // This cannot lose the flag set at the top: that needs a function on the right, which is not a
  // written constant, so such a node gets here only when case_insensitive_ is set.
  copy->CaseInsensitive = case_insensitive_ ? 1 : 0;
  copy->MatchLength = 0;
  if (no_partial_compare_ || !written) return;
  // Must be read before the cut, which shortens the same text. 'Smi**' goes from 5 to 3 and
  // matches 3 characters; 'Smith' stays at 5 and gets 0, a comparison of the whole text.
  const std::size_t before = right->ValueText().size();
  const std::uint32_t remaining = CutTrailingWildcards(right, '*');
  copy->MatchLength = remaining < before ? remaining : 0;
}

void TPreparer::Predicate(const TExpToken* node, TExpToken* copy) {
  const TExpToken* value = node->GetArgument(0);
  switch (node->Code) {
    case kPredIn: case kPredNotIn: case kPredBetween: case kPredNotBetween: {
      // The size test keeps a predicate without further operands from passing merely because the
      // loop finds nothing to reject. One operand that is not UPPER clears the flag for the whole
      // predicate.
      bool all_upper = IsCaseFunctionOfColumn(value) && node->Arguments.size() > 1;
      for (std::size_t i = 1; i < node->Arguments.size() && all_upper; ++i) {
        all_upper = CaseFunctionsOnBothSides(value, node->Arguments[i]);
      }
      if (all_upper) copy->CaseInsensitive = 1;
      copy->Arguments[0] = Prepare(value);
      for (std::size_t i = 1; i < node->Arguments.size(); ++i) {
        // Every item is fitted to the tested value separately, so items of one list may end up
        // with different types.
        copy->Arguments[i] = PrepareOrCompute(value, node->Arguments[i]);
      }
      return;
    }
    case kPredInSelect:
    case kPredNotInSelect:
      for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
        copy->Arguments[i] = Prepare(node->Arguments[i]);
      }
      return;
    case kPredLike:
    case kPredNotLike: {
      const TExpToken* pattern = node->GetArgument(1);
      if (CaseFunctionsOnBothSides(value, pattern)) copy->CaseInsensitive = 1;
      copy->Arguments[0] = Prepare(value);
      if (node->Arguments.size() > 1) copy->Arguments[1] = PrepareOrCompute(value, pattern);
      TExpToken* prepared = copy->GetArgument(1);
      // A pattern that depends on a column, or is null, has no fixed prefix, so the node stays a
      // LIKE.
      if (!IsTextConstant(prepared) || prepared->IsNull) return;
      const std::string_view mask = prepared->ValueText();
      // 'Sm%' passes; 'S_%', '%th', 'a%b' and 'Smith' do not and are left to the general LIKE.
      if (!HasOnlyTrailingWildcards(mask, '%') || mask.find('_') != std::string_view::npos) return;
      copy->Kind = kKindStringCompare;
      copy->Code = node->Code == kPredLike ? kOpEqual : kOpNotEqual;
      // Both subtrees move from the argument list to the operand links, and the list is then
      // emptied so that each has a single place in the tree.
      copy->Left = copy->Arguments[0];
      copy->Right = prepared;
      copy->Arguments.clear();
      // At least 1, since the mask cannot begin with a wildcard: 'Sm%%' gives 2. The view in mask
      // is not read after this cut.
      copy->MatchLength = CutTrailingWildcards(prepared, '%');
      return;
    }
    default:
      for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
        copy->Arguments[i] = CopyExpressionTree(node->Arguments[i]);
      }
      return;
  }
}

}  // namespace

// The caller owns the returned tree; a null node gives null.
TExpToken* PrepareExpression(const TExpToken* node, TExpressionContext* owner,
                             std::uint16_t language_id, std::uint16_t sort_id,
                             TPrepareOptions options) {
  return TPreparer(owner, language_id, sort_id, options.CaseInsensitive, options.NoPartialCompare)
      .Prepare(node);
}

// The expression must not refer to a column, as it is evaluated without a record. The caller owns
// the result.
TExpToken* EvaluateAsType(const TExpToken* model, const TExpToken* expression,
                          TExpressionContext* owner, std::uint16_t language_id,
                          std::uint16_t sort_id) {
  TExpTreeHolder value(EvaluateExpression(expression, nullptr, owner, language_id, sort_id));
  // Nulls and texts are returned as computed, whatever the model's type.
  if (value->IsNull || value->DataType == kFieldTypeString || model == nullptr ||
      value->DataType == model->DataType) {
    return value.release();
  }
  TExpTreeHolder converted(NewExpToken());
  converted->Assign(*value);
  converted->DataType = model->DataType;
  converted->SubType = model->SubType;
  // The buffer must have the model's size before the conversion writes into it.
  converted->SetValueSize(model->ValueSize);
  converted->Scale = model->Scale;
  if (!ConvertNumericValue(value.get(), value->Value.data(), model, converted->Value.data())) {
    return value.release();
  }
  // A value the model's type cannot hold exactly (70000 beside a smallint,
  // 10.5 beside an integer, a timestamp with a time beside a date) keeps its
  // own type: the comparison then decides on the true value.
  TExpTreeHolder same(NewExpToken());
  same->DataType = kFieldTypeBoolean;
  same->SetValueSize(2);
  EvaluateOperator(kOpEqual, converted.get(), value.get(), same.get(), language_id, sort_id);
  if (!NodeHeldTrue(*same)) return value.release();
  return converted.release();
}

// Returns false, with the destination not yet written, when the pair of types has no conversion or
// the value is out of range. True does not mean exact: fractions, times of day and high bits may
// be lost, which EvaluateAsType detects by comparing afterwards.
bool ConvertNumericValue(const TExpToken* source, const std::uint8_t* source_value,
                         const TExpToken* model, std::uint8_t* destination) {
  // The source node's reading helpers work on its own buffer; a separate
  // source value is read through a scratch node.
  TExpTreeHolder scratch(NewExpToken());
  scratch->DataType = source->DataType;
  scratch->SetValueSize(source->ValueSize);
  scratch->Scale = source->Scale;
  // Asks for at least 8 bytes even when the recorded size is smaller, limited by the scratch
  // buffer, so source_value must be readable that far.
  std::copy_n(source_value, std::min<std::size_t>(scratch->Value.size(), std::max<std::uint32_t>(source->ValueSize, 8)),
              scratch->Value.begin());
  const TExpToken& s = *scratch;
  const std::uint8_t from = source->DataType;
  const std::uint8_t to = model->DataType;
  bool ok = true;
  const auto integer_of_source = [&]() -> std::int64_t {
    if (from == kFieldTypeFloat) return TruncatedInteger(GetStoredFloat(s.Value.data()), ok);
    if (from == kFieldTypeBCD) return NodeCurrency(s) / kCurrencyScale;
    return NodeInteger(s);
  };
  const bool numeric_source = IsNumericType(from);
  switch (to) {
    case kFieldTypeDate: {
      if (from != kFieldTypeTimestamp) return false;
      TTimeStamp stamp;
      // The time of day is dropped here.
      if (!TryMSecsToTimeStamp(GetStoredTimestamp(s.Value.data()), stamp)) return false;
      PutStoredDate(destination, stamp.Date);
      return true;
    }
    case kFieldTypeTimestamp:
      if (from != kFieldTypeDate) return false;
      // The day count becomes milliseconds at midnight of that day.
      PutStoredTimestamp(destination, static_cast<double>(GetStoredDate(s.Value.data())) * kMSecsPerDay);
      return true;
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
    case kFieldTypeInteger:
    case kFieldTypeLargeInt: {
      if (!numeric_source) return false;
      const std::int64_t value = integer_of_source();
      if (!ok) return false;
      // The low bits of the value, as wide as the target.
      if (to == kFieldTypeLargeInt) {
        PutStoredLargeInt(destination, value);
      } else if (to == kFieldTypeInteger) {
        PutStoredInteger(destination, static_cast<std::int32_t>(value));
      } else {
        // Shared by both 16-bit types: 70000 is stored as 4464, which no longer equals the source.
        PutStoredWord(destination, static_cast<std::uint16_t>(value));
      }
      return true;
    }
    case kFieldTypeFloat:
      if (!numeric_source) return false;
      PutStoredFloat(destination, static_cast<double>(NodeFloat(s)));
      return true;
    case kFieldTypeBCD: {
      if (!numeric_source) return false;
      const long double scaled = std::nearbyint(NodeFloat(s) * kCurrencyScale);
      // Written as a negated range so that a NaN is refused too, before the cast to an integer.
      if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return false;
      TBcd bcd;
      if (!CurrencyToBCD(static_cast<Currency>(scaled), model->Scale, bcd)) return false;
      WriteBcd(bcd, destination);
      return true;
    }
    default:
      return false;
  }
}

bool HasOnlyTrailingWildcards(std::string_view text, char wildcard) {
  if (text.empty() || text.front() == wildcard) return false;
  const std::size_t first = text.find(wildcard);
  if (first == std::string_view::npos) return false;
  // In "ab**" the first wildcard is at 2 and nothing else follows, so it passes; in "a*b*" the
  // search from 1 finds the b and it fails.
  return text.find_first_not_of(wildcard, first) == std::string_view::npos;
}

}  // namespace kura
