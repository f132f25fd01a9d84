/*
 * Computes the value of an expression tree for one record. TExpressionValue starts a TEvaluator,
 * which walks the tree recursively and puts each node's value into a node of the thread's value
 * stack, with the operands above their parent. Columns, text search and auto-increment counters
 * come from the owner context, sub-selects from the SQL engine's hooks. The tree itself is read
 * and not changed. A value lives on the stack until the TExpressionValue goes out of scope and
 * sets the stack back to its mark; EvaluateExpression hands out a copy that outlasts this.
 */
#include "engine/foundation/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/calendar_routines.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_operators.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/like_match.h"
#include "engine/foundation/rounding.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/text_routines.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

// The bytes of the text's first character: two for a lead byte that a
// further byte follows, else one; none for an empty text.
std::size_t FirstCharacterLength(std::uint16_t language_id, std::string_view text) {
  if (text.empty()) return 0;
  // A lead byte at the very end counts as one byte, so a walk that adds these lengths never steps
  // past the end of the text.
  return text.size() > 1 && IsLanguageLeadByte(language_id, static_cast<unsigned char>(text[0])) ? 2 : 1;
}

// A text result: NULL when empty.
void PutTextResult(TExpToken& result, std::string_view text) {
  if (text.empty()) {
    SetNodeNull(result);
    return;
  }
  PutNodeText(result, text);
}

// The nodes a thread's evaluations compute into, used as a stack: each
// node of a tree takes the next one for its value, its operands the ones
// above it, which are free again once its value is computed. Nodes are made
// the first time the stack reaches them and kept, so that evaluating a tree
// for record after record makes and frees none. An evaluation that a
// column read starts (a calculated field, a sub-select) works above the
// nodes the outer one holds.
struct TValueStack {
  // Held by pointer, so that growing the vector moves the pointers and not the nodes: values that
  // outer evaluations still hold keep their addresses.
  std::vector<std::unique_ptr<TExpToken>> Nodes;
  // The number of nodes in use. Setting it back to an earlier mark frees what lies above without
  // destroying it.
  std::size_t Top = 0;

  // The node still holds whatever its last use left in it, so the caller must Assign or Clear it
  // before reading it.
  TExpToken* Push() {
    if (Top == Nodes.size()) Nodes.push_back(std::make_unique<TExpToken>());
    return Nodes[Top++].get();
  }
};

// One stack per thread, so evaluations on different threads share no nodes and need no lock.
TValueStack& ThreadValueStack() {
  thread_local TValueStack stack;
  return stack;
}

// A copy of an evaluated value as a new node of the pool.
TExpToken* CopyOut(const TExpToken& value) {
  // The copy lies outside the value stack, so it stays valid when Top is set back and the value's
  // own node is used again.
  TExpToken* copy = NewExpToken();
  copy->Assign(value);
  return copy;
}

// Holds what stays the same during one walk of a tree: the record, the owner and the language and
// sort order. One evaluator serves the whole recursion, and its value stack is the thread's,
// shared with evaluations running further out.
class TEvaluator {
 public:
  TEvaluator(const std::uint8_t* record, TExpressionContext* owner, std::uint16_t language_id,
             std::uint16_t sort_id)
      : stack_(ThreadValueStack()),
        record_(record),
        owner_(owner),
        language_id_(language_id),
        sort_id_(sort_id) {}

  // The returned node is on the value stack, one place above where Top stood on entry. It is
  // overwritten once Top falls back to that place and another value is pushed, so a caller must
  // use or copy it before then.
  TExpToken* Evaluate(const TExpToken* node);

 private:
  const TExpToken* EvaluateArgument(const TExpToken* node, std::size_t i) {
    return Evaluate(node->GetArgument(i));
  }
  // The argument's value assigned, with conversion, to the result.
  void AssignFrom(TExpToken* result, const TExpToken* value) {
    result->IsNull = 0;
    AssignNodeValue(result, value);
  }
  void ReadColumn(TExpToken* result);
  void AndOr(const TExpToken* node, TExpToken* result);
  // The function's value; a replacement result when the function hands on
  // its evaluated argument as it is.
  const TExpToken* Function(const TExpToken* node, TExpToken* result);
  void Text(const TExpToken* node, TExpToken* result);
  void Extract(const TExpToken* node, TExpToken* result);
  void Abs(const TExpToken* value, TExpToken* result);
  void Round(const TExpToken* node, TExpToken* result);
  // Gives a plain bool with no third state for NULL; the negated forms simply invert the outcome
  // of the positive ones.
  bool Predicate(const TExpToken* node);
  bool InSubSelect(const TExpToken* node);
  bool Compare(std::uint8_t op, const TExpToken* left, const TExpToken* right);

  TValueStack& stack_;
  // May be nullptr; it is not read here but handed on to the owner's ReadColumnValue.
  const std::uint8_t* record_;
  TExpressionContext* owner_;
  std::uint16_t language_id_;
  std::uint16_t sort_id_;
};

// Takes a result node first, then evaluates the operands above it, and finally sets Top to one
// past the result, which frees the operands. With Top at 4, the result is node 4, a binary node's
// operands are nodes 5 and 6, and Top ends at 5. An exception skips that last step; the
// TExpressionValue constructor makes up for it.
TExpToken* TEvaluator::Evaluate(const TExpToken* node) {
  const std::size_t mark = stack_.Top;
  TExpToken* result = stack_.Push();
  if (node == nullptr) {
    // A missing operand counts as NULL.
    result->Clear();
    result->Kind = kKindConstant;
    result->IsNull = 1;
    return result;
  }
  // Brings over type, size, scale, column names and, for a constant, the value itself. The links
  // to the operands are dropped after it, since the result is a single value and must not refer
  // into the tree.
  result->Assign(*node);
  result->Left = nullptr;
  result->Right = nullptr;
  result->Arguments.clear();
  switch (node->Kind) {
    case kKindUnary: {
      const TExpToken* operand = Evaluate(node->Left);
      EvaluateUnary(node->Code, operand, result);
      break;
    }
    case kKindBinary: {
      // AND and OR go their own way because the operands must not both be evaluated up front.
      // AndOr leaves a finished result, as this branch returns before the common ending.
      if (node->Code == kOpAnd || node->Code == kOpOr) {
        AndOr(node, result);
        stack_.Top = mark + 1;
        return result;
      }
      const TExpToken* left = Evaluate(node->Left);
      const TExpToken* right = Evaluate(node->Right);
      // The type comes from the evaluated operands, and must be set before the operator writes its
      // value into the result.
      SetBinaryResultType(result, left, right);
      EvaluateOperator(node->Code, left, right, result, language_id_, sort_id_);
      break;
    }
    case kKindStringCompare: {
      const TExpToken* left = Evaluate(node->Left);
      const TExpToken* right = Evaluate(node->Right);
      // The match length and case option apply to text and blobs; for other types the node is an
      // ordinary comparison.
      if (IsStringOrBlob(left->DataType)) {
        EvaluateStringComparison(node->Code, node->MatchLength, node->CaseInsensitive != 0,
                                 left, right, result, language_id_, sort_id_);
      } else {
        EvaluateOperator(node->Code, left, right, result, language_id_,
                         sort_id_);
      }
      break;
    }
    case kKindColumn:
      ReadColumn(result);
      break;
    case kKindFunction:
      // The replacement lies above the result on the stack, so it has to be copied down before Top
      // is set back below.
      if (const TExpToken* replacement = Function(node, result)) result->Assign(*replacement);
      break;
    case kKindPredicate:
      PutNodeBoolean(*result, Predicate(node));
      break;
    // A constant already has its value from the Assign above. A sub-select also passes through
    // here without being run.
    default:
      break;
  }
  // A sub-select comes out as a column reference, not a constant; InSubSelect depends on this to
  // build a condition that is read anew for each row of the sub-query.
  result->Kind = node->Kind == kKindSubSelect ? kKindColumn : kKindConstant;
  result->Left = nullptr;
  result->Right = nullptr;
  result->Arguments.clear();
  stack_.Top = mark + 1;
  return result;
}

void TEvaluator::ReadColumn(TExpToken* result) {
  // "*" (COUNT(*)) stands for the record, not for a value.
  if (result->ColumnName == "*") return;
  if (owner_ != nullptr) {
    owner_->ReadColumnValue(record_, *result);
    return;
  }
  // Without an owner, a column node made from a string constant can still be evaluated: its saved
  // type, size and scale are put back, and the value is the one copied from the node. Other
  // columns raise an error.
  if (result->WasStringConstant) {
    result->DataType = result->SavedType;
    result->SubType = result->SavedSubType;
    result->SetValueSize(result->SavedSize);
    result->Scale = result->SavedScale;
    return;
  }
  RaiseEngineError(KURA_SQLPARSE, {.message = "Internal error: Column '" + result->ColumnName +
                                              "'" + " specified illegally"});
}

// The right operand first: when it alone decides, the left one is never
// evaluated and the right one is the result, NULL flag included.
void TEvaluator::AndOr(const TExpToken* node, TExpToken* result) {
  const TExpToken* right = Evaluate(node->Right);
  const bool held = NodeHeldTrue(*right);
  if ((node->Code == kOpAnd && !held) || (node->Code == kOpOr && held)) {
    result->Assign(*right);
    return;
  }
  // Reached when the right operand leaves the outcome open: it held true for AND, or did not hold
  // true for OR.
  const TExpToken* left = Evaluate(node->Left);
  EvaluateOperator(node->Code, left, right, result, language_id_, sort_id_);
  result->Kind = kKindConstant;
  result->Left = nullptr;
  result->Right = nullptr;
}

// Reduces a comparison to whether it held true. The outcome node is taken and given back here, so
// the operands, which lie below it, stay untouched.
bool TEvaluator::Compare(std::uint8_t op, const TExpToken* left, const TExpToken* right) {
  const std::size_t mark = stack_.Top;
  TExpToken* outcome = stack_.Push();
  // The node may carry the type and value of an earlier use, so it is emptied and typed as a
  // boolean before the operator fills it.
  outcome->Clear();
  outcome->DataType = kFieldTypeBoolean;
  outcome->SetValueSize(2);
  EvaluateOperator(op, left, right, outcome, language_id_, sort_id_);
  const bool held = NodeHeldTrue(*outcome);
  stack_.Top = mark;
  return held;
}

const TExpToken* TEvaluator::Function(const TExpToken* node, TExpToken* result) {
  switch (node->Code) {
    case kFuncSum: case kFuncRunSum: case kFuncCount: case kFuncMin: case kFuncMax:
    case kFuncAvg:
      // Accumulating is the SQL engine's: here the argument's own value.
      return EvaluateArgument(node, 0);
    case kFuncUpper: case kFuncLower: case kFuncSubstring: case kFuncReplace: case kFuncPos:
    case kFuncOccurs: case kFuncTrimLeading: case kFuncTrimTrailing: case kFuncTrimBoth:
    case kFuncLength:
      Text(node, result);
      break;
    case kFuncCast:
      // The target type is that of the function node itself, which Evaluate has already copied
      // into the result.
      AssignFrom(result, EvaluateArgument(node, 0));
      break;
    case kFuncExtractYear: case kFuncExtractMonth: case kFuncExtractWeek:
    case kFuncExtractDay: case kFuncExtractDayOfWeek: case kFuncExtractDayOfYear:
    case kFuncExtractHour: case kFuncExtractMinute: case kFuncExtractSecond:
      Extract(node, result);
      break;
    case kFuncIf: {
      // Just the chosen branch is evaluated, so a column read or an error in the other one does
      // not happen.
      const bool condition = NodeHeldTrue(*EvaluateArgument(node, 0));
      AssignFrom(result, EvaluateArgument(node, condition ? 1 : 2));
      break;
    }
    case kFuncIfNull: {
      // The first argument is merely tested: the second is the value when it is NULL, the third
      // when it is not.
      const bool tested_null = EvaluateArgument(node, 0)->IsNull != 0;
      AssignFrom(result, EvaluateArgument(node, tested_null ? 1 : 2));
      break;
    }
    case kFuncCoalesce:
      // Stops at the first argument that is not NULL; the later ones are not evaluated. With no
      // such argument, the result is NULL.
      for (std::size_t i = 0; i < node->ArgumentCount(); ++i) {
        const TExpToken* value = EvaluateArgument(node, i);
        if (!value->IsNull) {
          AssignFrom(result, value);
          return nullptr;
        }
      }
      SetNodeNull(*result);
      break;
    case kFuncAbs:
      Abs(EvaluateArgument(node, 0), result);
      break;
    case kFuncRound:
      Round(node, result);
      break;
    case kFuncTextSearch:
    case kFuncTextOccurs: {
      // The unevaluated node is needed as well as its value: the context uses it to tell which
      // table the column belongs to, while the evaluated node supplies the text.
      const TExpToken* column = node->GetArgument(1);
      const TExpToken* search = EvaluateArgument(node, 0);
      const TExpToken* text = EvaluateArgument(node, 1);
      // Stays negative without an owner or a column, which gives false for TEXTSEARCH and 0 for
      // TEXTOCCURS, the same as a context that cannot search.
      std::int32_t found = -1;
      if (owner_ != nullptr && column != nullptr) {
        found = owner_->TextSearch(*column, search->ValueText(), text->ValueText(),
                                   node->Code == kFuncTextOccurs);
      }
      result->IsNull = 0;
      if (node->Code == kFuncTextSearch) {
        PutNodeBoolean(*result, found > 0);
      } else {
        PutNodeInteger32(*result, found > 0 ? found : 0);
      }
      break;
    }
    case kFuncLastAutoInc:
    case kFuncIdentCurrent: {
      // The counter stays 0 when there is no owner or the node was given no source table. The
      // result is a number in either case, not NULL.
      std::uint32_t counter = 0;
      if (owner_ != nullptr && node->SourceTable != nullptr) {
        counter = owner_->AutoIncCounter(node->SourceTable);
      }
      result->IsNull = 0;
      PutNodeInteger32(*result, counter);
      break;
    }
    default:
      break;
  }
  return nullptr;
}

void TEvaluator::Text(const TExpToken* node, TExpToken* result) {
  switch (node->Code) {
    case kFuncUpper:
    case kFuncLower: {
      const TExpToken* value = EvaluateArgument(node, 0);
      if (value->IsNull) {
        SetNodeNull(*result);
        return;
      }
      // The text goes into the result first because the case routines change the bytes in place.
      PutNodeText(*result, value->ValueText());
      char* text = reinterpret_cast<char*>(result->Value.data());
      if (node->Code == kFuncUpper) {
        LocaleUpperCase(language_id_, sort_id_, text);
      } else {
        LocaleLowerCase(language_id_, sort_id_, text);
      }
      return;
    }
    // Start and length count bytes, with the start counted from 1; a NULL or lower start becomes
    // 1. Without a third argument the rest of the text is taken, while a NULL or negative length
    // takes nothing and so gives NULL.
    case kFuncSubstring: {
      const TExpToken* value = EvaluateArgument(node, 0);
      const TExpToken* from = EvaluateArgument(node, 1);
      const std::string_view text = value->ValueText();
      const std::int64_t length_of_text = static_cast<std::int64_t>(text.size());
      std::int64_t start = from->IsNull ? 1 : NodeInteger(*from);
      if (start < 1) start = 1;
      std::int64_t length = length_of_text - start + 1;
      if (node->GetArgument(2) != nullptr) {
        const TExpToken* count = EvaluateArgument(node, 2);
        length = count->IsNull ? 0 : NodeInteger(*count);
      }
      if (length < 0) length = 0;
      if (start > length_of_text) {
        SetNodeNull(*result);
        return;
      }
      // Limiting the length to what is left keeps the end within the text and the sum from
      // overflowing. For "abcdef" from 3 for 2, available is 4, first is 2 and end is 4, which
      // yields "cd".
      const std::int64_t available = length_of_text - start + 1;
      const std::size_t first = static_cast<std::size_t>(start - 1);
      const std::size_t end = first + static_cast<std::size_t>(std::min(length, available));
      // Characters are taken whole, those whose first byte lies in the range
      // of bytes: a start inside a character moves past it and an end
      // inside one moves behind it, so that adjacent ranges share no
      // character and lose none.
      std::size_t begin = 0;
      while (begin < first) begin += FirstCharacterLength(language_id_, text.substr(begin));
      // With two characters of two bytes each, start 2 and length 2 give first 1 and end 3: begin
      // moves to 2, stop to 4, and the second character is returned whole.
      std::size_t stop = begin;
      while (stop < end) stop += FirstCharacterLength(language_id_, text.substr(stop));
      PutTextResult(*result, text.substr(begin, stop - begin));
      return;
    }
    case kFuncReplace: {
      // The arguments come in the order search text, replacement, text to change. A result with
      // nothing left in it becomes NULL.
      const TExpToken* search = EvaluateArgument(node, 0);
      const TExpToken* replacement = EvaluateArgument(node, 1);
      const TExpToken* value = EvaluateArgument(node, 2);
      PutTextResult(*result, PCharReplace(search->ValueText(), replacement->ValueText(),
                                          value->ValueText()));
      return;
    }
    case kFuncPos:
    case kFuncOccurs: {
      const TExpToken* search = EvaluateArgument(node, 0);
      const TExpToken* value = EvaluateArgument(node, 1);
      // A NULL text gives 0, not NULL, for both the position and the count.
      std::size_t n = 0;
      if (!value->IsNull) {
        n = node->Code == kFuncPos ? PCharPos(search->ValueText(), value->ValueText())
                                   : PCharCount(search->ValueText(), value->ValueText());
      }
      result->IsNull = 0;
      PutNodeInteger32(*result, static_cast<std::int64_t>(n));
      return;
    }
    case kFuncTrimLeading:
    case kFuncTrimTrailing:
    case kFuncTrimBoth: {
      // Read straight from the tree without evaluation, so the trim character has to be a constant
      // there. Just its first character counts: "xy" trims "x".
      const TExpToken* constant = node->GetArgument(0);
      std::string_view character = constant != nullptr ? constant->ValueText() : std::string_view();
      character = character.substr(0, FirstCharacterLength(language_id_, character));
      const TExpToken* value = EvaluateArgument(node, 1);
      std::string_view text = value->ValueText();
      // Each side is skipped for the opposite one-sided form, so the form for both sides runs the
      // two trims in turn.
      if (node->Code != kFuncTrimTrailing) text = TrimCharacterLeft(text, character);
      if (node->Code != kFuncTrimLeading) text = TrimCharacterRight(text, character);
      PutTextResult(*result, text);
      return;
    }
    default: {  // LENGTH
      const TExpToken* value = EvaluateArgument(node, 0);
      if (value->IsNull) {
        SetNodeNull(*result);
        return;
      }
      result->IsNull = 0;
      // Counts bytes, not characters: a two-byte character adds 2.
      PutNodeInteger32(*result, static_cast<std::int64_t>(value->ValueText().size()));
      return;
    }
  }
}

void TEvaluator::Extract(const TExpToken* node, TExpToken* result) {
  const TExpToken* value = EvaluateArgument(node, 0);
  if (value->IsNull) {
    SetNodeNull(*result);
    return;
  }
  TTimeStamp stamp{0, 0};
  bool has_date = true;
  bool has_time = true;
  switch (value->DataType) {
    case kFieldTypeDate:
      stamp.Date = GetStoredDate(value->Value.data());
      has_time = false;
      break;
    case kFieldTypeTime:
      // A time alone gets kDateDelta as its date, so that the stamp is complete for the conversion
      // below. Since has_date is false, its year, month and day stay 0.
      stamp = TTimeStamp{GetStoredTime(value->Value.data()), kDateDelta};
      has_date = false;
      break;
    case kFieldTypeTimestamp:
      // A stored timestamp that cannot be converted gives NULL instead of an error.
      if (!TryMSecsToTimeStamp(GetStoredTimestamp(value->Value.data()), stamp)) {
        SetNodeNull(*result);
        return;
      }
      break;
    default:
      SetNodeNull(*result);
      return;
  }
  const TDateTime date_time = TimeStampToDateTime(stamp);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  // A part the value does not have, or one that fails to decode, comes out as 0: the hour of a
  // date is 0, not NULL.
  if (has_date && !TryDecodeDayCount(stamp.Date, year, month, day)) year = month = day = 0;
  if (has_time && !TryDecodeMSecs(stamp.Time, hour, minute, second, msec)) hour = minute = second = 0;
  int part = 0;
  switch (node->Code) {
    case kFuncExtractYear: part = year; break;
    case kFuncExtractMonth: part = month; break;
    case kFuncExtractDay: part = day; break;
    case kFuncExtractHour: part = hour; break;
    case kFuncExtractMinute: part = minute; break;
    case kFuncExtractSecond: part = second; break;
    case kFuncExtractDayOfWeek: part = DayOfWeekFromMonday(date_time); break;
    case kFuncExtractDayOfYear: part = DayOfYear(date_time); break;
    default: part = WeekOfYear(date_time); break;
  }
  result->IsNull = 0;
  PutNodeInteger32(*result, part);
}

void TEvaluator::Abs(const TExpToken* value, TExpToken* result) {
  if (value->IsNull) {
    SetNodeNull(*result);
    return;
  }
  result->IsNull = 0;
  switch (value->DataType) {
    case kFieldTypeFloat:
      PutNodeFloat(*result, std::fabs(GetStoredFloat(value->Value.data())));
      return;
    case kFieldTypeBCD: {
      const Currency c = NodeCurrency(*value);
      // The lowest Currency has no positive counterpart, so negating it would overflow; it is
      // reported as an error, unlike the integer types below, which wrap.
      if (c == std::numeric_limits<Currency>::min()) RaiseArithmeticOverflow(*result);
      PutNodeCurrency(*result, c < 0 ? -c : c, value->Scale);
      return;
    }
    case kFieldTypeWord:
      PutStoredWord(result->Value.data(), GetStoredWord(value->Value.data()));
      return;
    // The absolute value wraps in the argument's width: the lowest value
    // stays as it is.
    case kFieldTypeSmallInt: {
      const std::int64_t v = NodeInteger(*value);
      // Negated in 64 bits and then cut to 16: -5 gives 5, but -32768 gives 32768, whose 16 bits
      // read back as -32768.
      PutStoredSmallInt(result->Value.data(),
                        static_cast<std::int16_t>(static_cast<std::uint16_t>(v < 0 ? -v : v)));
      return;
    }
    case kFieldTypeLargeInt: {
      const std::int64_t v = NodeInteger(*value);
      // Negated as unsigned, because negating the lowest signed 64-bit value is undefined in C++,
      // while unsigned arithmetic wraps back to the same bits.
      const auto u = static_cast<std::uint64_t>(v);
      PutNodeInteger64(*result, static_cast<std::int64_t>(v < 0 ? 0 - u : u));
      return;
    }
    default: {
      const std::int64_t v = NodeInteger(*value);
      PutNodeInteger32(*result, static_cast<std::int32_t>(static_cast<std::uint32_t>(v < 0 ? -v : v)));
      return;
    }
  }
}

void TEvaluator::Round(const TExpToken* node, TExpToken* result) {
  const TExpToken* value = EvaluateArgument(node, 0);
  if (value->IsNull) {
    SetNodeNull(*result);
    return;
  }
  int places = 0;
  if (node->GetArgument(1) != nullptr) {
    // Clamped while still 64 bits wide, so that a huge count cannot wrap when it is narrowed to
    // int: 5000000000 becomes 32, and -7 becomes -1.
    places = static_cast<int>(std::clamp<std::int64_t>(NodeInteger(*EvaluateArgument(node, 1)), -1, 32));
  }
  result->IsNull = 0;
  if (value->DataType == kFieldTypeFloat) {
    PutNodeFloat(*result, RoundExtended(places, GetStoredFloat(value->Value.data())));
  } else if (value->DataType == kFieldTypeBCD) {
    PutNodeCurrency(*result, RoundCurrency(places, NodeCurrency(*value)), result->Scale);
  } else {
    // Other types are handed on unrounded, whatever the number of places.
    AssignFrom(result, value);
  }
}

bool TEvaluator::Predicate(const TExpToken* node) {
  switch (node->Code) {
    case kPredLike:
    case kPredNotLike: {
      const TExpToken* value = EvaluateArgument(node, 0);
      const TExpToken* pattern = EvaluateArgument(node, 1);
      bool like = false;
      // A NULL value or pattern counts as no match, so LIKE gives false and NOT LIKE gives true.
      if (!value->IsNull && !pattern->IsNull) {
        // MatchLike takes C strings, and a string view need not end in a zero byte, so both texts
        // are copied.
        const std::string text(value->ValueText());
        const std::string mask(pattern->ValueText());
        like = MatchLike(language_id_, sort_id_, text.c_str(), mask.c_str());
      }
      return node->Code == kPredLike ? like : !like;
    }
    case kPredIn:
    case kPredNotIn: {
      const TExpToken* value = EvaluateArgument(node, 0);
      bool found = false;
      // Ends at the first match: for 3 in the list (1, 3, 5), the 5 is never evaluated. The tested
      // value lies below the mark and so survives each reset.
      for (std::size_t i = 1; i < node->ArgumentCount() && !found; ++i) {
        // Each list value's node is free again for the next one.
        const std::size_t mark = stack_.Top;
        found = Compare(kOpEqual, value, EvaluateArgument(node, i));
        stack_.Top = mark;
      }
      return node->Code == kPredIn ? found : !found;
    }
    case kPredInSelect:
    case kPredNotInSelect: {
      const bool found = InSubSelect(node);
      return node->Code == kPredInSelect ? found : !found;
    }
    case kPredBetween:
    case kPredNotBetween: {
      const TExpToken* value = EvaluateArgument(node, 0);
      // Both bounds belong to the range, so 5 lies between 1 and 5. The upper bound is evaluated
      // only if the value reaches the lower one.
      bool between = Compare(kOpGreaterOrEqual, value, EvaluateArgument(node, 1));
      if (between) between = Compare(kOpLessOrEqual, value, EvaluateArgument(node, 2));
      return node->Code == kPredBetween ? between : !between;
    }
    default:
      return false;
  }
}

// Turns the test into a filter on the sub-query's result: the value, evaluated for the current
// record, must equal the sub-query's column. The value is found when at least one row is left.
bool TEvaluator::InSubSelect(const TExpToken* node) {
  const TSqlEngineHooks* hooks = SqlEngineHooks();
  const TExpToken* select = node->GetArgument(1);
  if (hooks == nullptr || hooks->ApplySubSelectFilter == nullptr ||
      hooks->ResultRecordCount == nullptr || select == nullptr || select->SubQuery == nullptr) {
    RaiseEngineError(KURA_SQLPARSE,
                     {.message = "Sub-select queries are not available without the SQL engine"});
  }
  TExpTreeHolder condition(NewExpToken());
  condition->Kind = kKindBinary;
  condition->Code = kOpEqual;
  condition->Text.assign(1, '=');
  condition->DataType = kFieldTypeBoolean;
  condition->SetValueSize(2);
  // Copies are needed here because the condition is a tree of pool nodes, while the evaluated
  // operands belong to the value stack and are reused.
  condition->Left = CopyOut(*EvaluateArgument(node, 0));
  // Evaluating the sub-select yields a column reference. With 7 as the tested value, the condition
  // therefore reads 7 = column.
  condition->Right = CopyOut(*Evaluate(select));
  // The filter must be set before the rows are counted, and the condition stays alive until the
  // count has been taken.
  hooks->ApplySubSelectFilter(select->SubQuery, condition.get());
  return hooks->ResultRecordCount(select->SubQuery) > 0;
}

}  // namespace

TExpToken* EvaluateExpression(const TExpToken* node, const std::uint8_t* record,
                              TExpressionContext* owner, std::uint16_t language_id,
                              std::uint16_t sort_id) {
  TExpressionValue value(node, record, owner, language_id, sort_id);
  // The copy is made before the local value's destructor sets the stack back, so the returned node
  // does not depend on the stack.
  return CopyOut(*value);
}

// Remembers the height of the stack before the evaluation and keeps the result on the stack,
// without a copy. The value may be read until this object is destroyed.
TExpressionValue::TExpressionValue(const TExpToken* node, const std::uint8_t* record,
                                   TExpressionContext* owner, std::uint16_t language_id,
                                   std::uint16_t sort_id)
    : mark_(ThreadValueStack().Top) {
  // A constructor that throws gets no destructor call, so the nodes taken up to the error must be
  // given back here, or the thread's stack would stay raised.
  try {
    value_ = TEvaluator(record, owner, language_id, sort_id).Evaluate(node);
  } catch (...) {
    ThreadValueStack().Top = mark_;
    throw;
  }
}

// Frees the result and everything pushed after it. Objects that overlap must therefore be
// destroyed in reverse order of their making, and on the thread that made them, since the stack is
// that thread's own.
TExpressionValue::~TExpressionValue() { ThreadValueStack().Top = mark_; }

}  // namespace kura
