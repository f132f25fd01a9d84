/*
 * Checks the types of a parsed expression tree, writes result types, sizes and scales into its
 * nodes and raises the caller's error code at the first mismatch. CheckExpressionTypes puts the
 * error context into a TTypeChecker, whose Check dispatches on the node's kind and descends;
 * operands are checked first because a parent's type is worked out from theirs. The walk also
 * changes the tree: a quoted text can become a column and be turned back, and a text beside a date
 * becomes a date constant. Arguments are read from the argument lists, so the tree must not have
 * been through ConvertArgumentLists.
 */
#include "engine/foundation/expression_checker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

constexpr std::size_t kMaxMessageLength = 255;
// Held in 64 bits like the result of NodeInteger, so that a huge length is compared in full before
// it is narrowed to 32 bits.
constexpr std::int64_t kMaxCastLength = kMaxFieldSize;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The word messages use for a node's kind.
std::string KindWord(const TExpToken* node) {
  if (node == nullptr) return {};
  switch (node->Kind) {
    case kKindUnary:
    case kKindBinary:
      return "expression";
    case kKindColumn:
      return "column";
    case kKindConstant:
      return "constant";
    case kKindFunction:
      return "function";
    default:
      return {};
  }
}

// An absent argument reads as type 0, so a required argument that was left out goes through the
// same type test as one of the wrong type, and no caller has to test for null first.
std::uint8_t TypeOf(const TExpToken* node) { return node ? node->DataType : 0; }
std::string TextOf(const TExpToken* node) { return node ? node->Text : std::string(); }

bool IsStringOrMemoNode(const TExpToken* node) {
  return node != nullptr && IsStringOrMemo(node->DataType, node->SubType);
}
bool IsConstant(const TExpToken* node) { return node != nullptr && node->Kind == kKindConstant; }
bool IsNullConstant(const TExpToken* node) { return IsConstant(node) && node->IsNull; }
bool IsMemoNode(const TExpToken* node) {
  return node != nullptr && node->DataType == kFieldTypeBlob && node->SubType == kSubTypeMemo;
}

void SetType(TExpToken* node, std::uint8_t type, std::uint8_t subtype, std::uint32_t size,
             std::uint8_t scale) {
  node->DataType = type;
  node->SubType = subtype;
  // Goes through the setter because a larger size may need a larger value buffer.
  node->SetValueSize(size);
  node->Scale = scale;
}

void TakeType(TExpToken* node, const TExpToken* from) {
  SetType(node, from->DataType, from->SubType, from->ValueSize, from->Scale);
}

// A string result; memo when the argument it comes from is a memo.
void SetTextResult(TExpToken* node, const TExpToken* from) {
  if (IsMemoNode(from)) {
    SetType(node, kFieldTypeBlob, kSubTypeMemo, from->ValueSize, 0);
  } else {
    // `from` cannot be null here: the callers pass what CheckTextArgument returned, and that
    // raises for an absent argument.
    SetType(node, kFieldTypeString, 0, from->ValueSize, 0);
  }
}

void SetIntegerResult(TExpToken* node) { SetType(node, kFieldTypeInteger, 0, 4, 0); }

// Converts a string constant's text in place into the temporal type.
bool ConvertTemporalText(TExpToken* node, std::uint8_t type) {
  // A NULL constant has no text to convert. It counts as converted, so the caller goes on to give
  // it the temporal type.
  if (node->IsNull) return true;
  return TextToDateTimeField(reinterpret_cast<char*>(node->Value.data()), type);
}

// One character of one byte or of two (a double-byte character).
bool IsSingleCharacter(std::string_view text) {
  return text.size() == 1 || (text.size() == 2 && platform::IsCp932DoubleByteAt(text, 0));
}

void TurnBackIntoConstant(TExpToken* node) {
  // Undoes QuotedName, which must have filled the four Saved fields before. Text and the value
  // bytes are not touched by either of them, so they need no saving.
  node->Kind = kKindConstant;
  node->ColumnName.clear();
  node->FieldNumber = 0;
  node->SourceTable = nullptr;
  node->DataType = node->SavedType;
  node->SubType = node->SavedSubType;
  node->SetValueSize(node->SavedSize);
  node->Scale = node->SavedScale;
}

// Context of one check, shared by the methods that descend through the tree. The strings are
// views, so the caller's texts must outlive it.
struct TTypeChecker {
  std::uint16_t code;
  std::string_view database;
  std::string_view table;
  std::string_view statement;
  // May be null. Columns then stay unresolved, quoted texts stay constants and no source table is
  // created.
  TExpressionContext* resolver;
  // Permits BooleanTermRule to pass bare boolean terms to RewriteAsTrueComparison.
  bool rewrite;

  [[noreturn]] void Fail(std::string_view message) const {
    // A statement can be of any length, so the message is held to 255 bytes, with a cut that knows
    // double-byte text. FailIn puts the statement last, behind the words that name the mismatch.
    const std::string text = platform::Cp932Cut(message, kMaxMessageLength);
    RaiseEngineError(code, {.database = database, .table = table, .message = text});
  }
  // The message followed by " in " and the statement.
  [[noreturn]] void FailIn(std::string_view message) const {
    Fail(std::string(message) + " in " + std::string(statement));
  }
  [[noreturn]] void FailDateExpected(const TExpToken* node) const {
    FailIn("Date, time, or timestamp expression expected, instead found '" + TextOf(node) + "'");
  }
  [[noreturn]] void FailInvalidColumn(const TExpToken* node) const {
    Fail("Invalid column name '" + node->ColumnName + "'" + " or table correlation name " + "'" +
         node->TableName + "'" + " specified in " + std::string(statement));
  }

  void Check(TExpToken* node, TExpToken* parent, bool quoted);
  // Returns null for an absent argument without raising, because only the caller knows whether the
  // argument is optional. A present one has its final type on return.
  TExpToken* CheckArgument(TExpToken* node, std::size_t i, bool quoted) {
    TExpToken* argument = node->GetArgument(i);
    if (argument != nullptr) Check(argument, node, quoted);
    return argument;
  }
  // Checks argument i, which must be a string or memo, else fails with the
  // message.
  const TExpToken* CheckTextArgument(TExpToken* node, std::size_t i, bool quoted,
                                     const std::string& message) {
    const TExpToken* argument = CheckArgument(node, i, quoted);
    if (!IsStringOrMemoNode(argument)) FailIn(message);
    return argument;
  }
  void QuotedName(TExpToken* node);
  void CheckUnary(TExpToken* node, bool quoted);
  void CheckBinary(TExpToken* node, bool quoted);
  void CheckColumn(TExpToken* node);
  void CheckSubSelect(TExpToken* node);
  void CheckFunction(TExpToken* node, bool quoted);
  void CheckPredicate(TExpToken* node, bool quoted);
  void BooleanTermRule(TExpToken* node) const;
  void CheckTextSearch(TExpToken* node, bool quoted, const std::string& name);
  void CheckTableNameFunction(TExpToken* node, const std::string& name);
};

void TTypeChecker::Check(TExpToken* node, TExpToken* parent, bool quoted) {
  // Set before the dispatch because BooleanTermRule looks at the parent while the node itself is
  // being checked.
  node->Parent = parent;
  // `quoted` says that a string constant at this place may be a column name; a node can also ask
  // for it by its own flag. This comes before the switch so that a text that became a column goes
  // on to CheckColumn. Parameters are values and are left out.
  if ((quoted || node->QuotedName != 0) && node->Kind == kKindConstant &&
      node->DataType == kFieldTypeString && !node->IsParameter) {
    QuotedName(node);
  }
  switch (node->Kind) {
    case kKindUnary:
      CheckUnary(node, quoted);
      break;
    case kKindBinary:
      CheckBinary(node, quoted);
      break;
    case kKindColumn:
      CheckColumn(node);
      break;
    case kKindSubSelect:
      CheckSubSelect(node);
      break;
    case kKindFunction:
      CheckFunction(node, quoted);
      break;
    case kKindPredicate:
      CheckPredicate(node, quoted);
      break;
    default:
      break;
  }
}

void TTypeChecker::QuotedName(TExpToken* node) {
  node->ColumnName = node->Text;
  // Neither an empty text nor "*" can be looked up as a column. The return comes before the type
  // is saved, so the constant stays as it was.
  if (node->ColumnName.empty() || node->ColumnName == "*") {
    node->ColumnName.clear();
    return;
  }
  // Resolving a column gives the node the column's type, so the constant's own is kept for
  // TurnBackIntoConstant, which is used below and again by CheckBinary.
  node->SavedType = node->DataType;
  node->SavedSubType = node->SubType;
  node->SavedSize = node->ValueSize;
  node->SavedScale = node->Scale;
  if (resolver != nullptr && resolver->ResolveColumn(*node)) {
    node->Kind = kKindColumn;
    // Tells CheckBinary that this column was written as a quoted text and may still be meant as
    // one.
    node->WasStringConstant = 1;
    return;
  }
  TurnBackIntoConstant(node);
}

void TTypeChecker::CheckUnary(TExpToken* node, bool quoted) {
  if (node->Left == nullptr) FailIn("Type mismatch between '" + node->Text + "' operator");
  Check(node->Left, node, quoted);
  const TExpToken* operand = node->Left;
  if (!UnaryOperandTypeValid(node->Code, operand->DataType)) {
    FailIn("Type mismatch between '" + node->Text + "'" + " operator and " + "'" + operand->Text +
           "'");
  }
  SetType(node, UnaryResultType(node->Code, operand->DataType),
          UnaryResultSubtype(node->Code, operand->DataType, operand->SubType), operand->ValueSize,
          operand->Scale);
}

void TTypeChecker::CheckBinary(TExpToken* node, bool quoted) {
  if (node->Left == nullptr || node->Right == nullptr) {
    FailIn("Type mismatch between expression '" + node->Text + "'");
  }
  Check(node->Left, node, quoted);
  Check(node->Right, node, quoted);
  // Read only after both sides were checked, since the rules below need their final kinds and
  // types.
  TExpToken* left = node->Left;
  TExpToken* right = node->Right;
  // Only the low seven bits name the operator for the rules below: a code of 0x85 is treated as
  // 0x05.
  const std::uint8_t op = node->Code & 0x7F;

  const auto column_or_function = [](const TExpToken* n) {
    return (n->Kind == kKindColumn || n->Kind == kKindFunction) && HasColumnReference(n);
  };
  // When both sides of a comparison or an addition refer to columns, a column that was written in
  // quotes is taken as text after all. With columns City and Name, City = "Name" thus compares
  // City with the text Name. This comes before the date step so that a restored text can still
  // become a date constant.
  if (column_or_function(left) && column_or_function(right) &&
      ((op >= kOpEqual && op <= kOpLessOrEqual) || op == kOpAdd) && node->SqlFlag2 == 0) {
    TExpToken* left_column = FindColumnToken(left);
    TExpToken* right_column = FindColumnToken(right);
    // Only one side is turned back. The right one goes first, and the left one only when the right
    // was not written in quotes.
    if (right_column->WasStringConstant) {
      TurnBackIntoConstant(right_column);
    } else if (left_column->WasStringConstant) {
      TurnBackIntoConstant(left_column);
    }
  }

  // A date, time or timestamp beside a quoted text: the text is a literal of
  // that type. Only a constant text is converted; a text column stays what
  // it is and meets the type rules below.
  if (IsConstant(left) || IsConstant(right)) {
    TExpToken* temporal = nullptr;
    TExpToken* text = nullptr;
    if (IsTemporalType(left->DataType) && right->DataType == kFieldTypeString) {
      temporal = left;
      text = right;
    } else if (left->DataType == kFieldTypeString && IsTemporalType(right->DataType)) {
      temporal = right;
      text = left;
    }
    if (text != nullptr && IsConstant(text)) {
      if (!ConvertTemporalText(text, temporal->DataType)) FailDateExpected(text);
      // The value bytes are already converted, so type, size and scale must follow. Without this
      // the type rule below would still see a string beside a date.
      SetType(text, temporal->DataType, text->SubType, temporal->ValueSize, temporal->Scale);
    }
  }

  if (!OperandTypesCompatible(op, left->DataType, left->SubType, right->DataType,
                              right->SubType)) {
    FailIn("Type mismatch between " + KindWord(left) + " '" + left->Text + "' and " +
           KindWord(right) + " '" + right->Text + "'");
  }
  SetBinaryResultType(node, left, right);
}

void TTypeChecker::CheckColumn(TExpToken* node) {
  // "*", as in COUNT(*), names no single column to look up.
  if (node->ColumnName == "*" || resolver == nullptr) return;
  if (!resolver->ResolveColumn(*node)) FailInvalidColumn(node);
  // Has to follow the lookup, which supplies the type that the rule tests.
  BooleanTermRule(node);
}

void TTypeChecker::CheckSubSelect(TExpToken* node) {
  const TSqlEngineHooks* hooks = SqlEngineHooks();
  if (hooks == nullptr || hooks->SelectedColumnCount == nullptr ||
      hooks->BindSubSelectColumn == nullptr || node->SubQuery == nullptr) {
    FailIn("Sub-select queries are not available without the SQL engine");
  }
  // The sub-select stands for a single value, so it may select only one column. Binding must
  // happen here because the enclosing operator or IN compares this node's type next.
  if (hooks->SelectedColumnCount(node->SubQuery) > 1) {
    Fail("More than 1 column for sub-select  specified in " + std::string(statement));
  }
  if (!hooks->BindSubSelectColumn(node->SubQuery, node)) FailInvalidColumn(node);
}

void TTypeChecker::BooleanTermRule(TExpToken* node) const {
  if (!rewrite || node->DataType != kFieldTypeBoolean) return;
  // Comparisons and predicates are conditions by themselves and are not listed; these are the
  // nodes that merely have a boolean value.
  const bool term =
      node->Kind == kKindColumn ||
      (node->Kind == kKindFunction &&
       (node->Code == kFuncCast || node->Code == kFuncTextSearch || node->Code == kFuncIf ||
        node->Code == kFuncIfNull || node->Code == kFuncCoalesce));
  if (!term) return;
  const TExpToken* parent = node->Parent;
  // A term counts as a condition when it is the whole expression or an operand of an operator from
  // kOpNot to kOpOr. In Flag AND A = 1 the column Flag is rewritten; in Flag = TRUE its parent is
  // a comparison, so it stays.
  if (parent == nullptr || ((parent->Kind == kKindUnary || parent->Kind == kKindBinary) &&
                            parent->Code >= kOpNot && parent->Code <= kOpOr)) {
    RewriteAsTrueComparison(node);
  }
}

void TTypeChecker::CheckTextSearch(TExpToken* node, bool quoted, const std::string& name) {
  // The search text is checked with false so that it stays text even if a column has that name.
  // The column argument passes `quoted` on, since there a quoted name is a column.
  const TExpToken* search = CheckTextArgument(
      node, 0, false, "Type mismatch between " + name + " function and search text function argument");
  if (!IsConstant(search)) FailIn(name + " search text function argument must be a string constant");
  const TExpToken* column = CheckArgument(node, 1, quoted);
  if (column == nullptr || column->Kind != kKindColumn) {
    FailIn(name + " function column argument must be a valid column name");
  }
  if (!IsStringOrMemoNode(column)) {
    FailIn("Type mismatch between " + name + " function and column function argument");
  }
  // One function code yields a boolean and can be a condition of its own, so the term rule applies
  // once the type is set. The other yields a count.
  if (node->Code == kFuncTextSearch) {
    SetType(node, kFieldTypeBoolean, 0, 2, 0);
    BooleanTermRule(node);
  } else {
    SetIntegerResult(node);
  }
}

void TTypeChecker::CheckTableNameFunction(TExpToken* node, const std::string& name) {
  const TExpToken* table_name = CheckArgument(node, 0, false);
  if (TypeOf(table_name) != kFieldTypeString) {
    FailIn("Type mismatch between " + name + " function and " + "table name function argument");
  }
  if (!IsConstant(table_name)) {
    FailIn(name + " table name function argument must " + "be a string constant");
  }
  // The name is read from the constant's value. If the resolver gives no table, the node keeps the
  // SourceTable it had.
  if (resolver != nullptr) {
    TSourceTable* source = resolver->CreateSourceTable(table_name->ValueText());
    if (source != nullptr) node->SourceTable = source;
  }
  SetIntegerResult(node);
}

void TTypeChecker::CheckFunction(TExpToken* node, bool quoted) {
  // The third parameter of CheckArgument differs by position: the operand worked on inherits
  // `quoted`, search strings, lengths and similar literals get false so that they stay text, and
  // the alternatives of IF and IFNULL get true.
  const std::string name = Upper(node->Text);
  switch (node->Code) {
    case kFuncSum:
    case kFuncRunSum: {
      const TExpToken* value = CheckArgument(node, 0, quoted);
      if (!IsNumericType(TypeOf(value))) {
        FailIn(name + " aggregate function " + "must contain a numeric expression");
      }
      // Integer sums get a wider type because a total outgrows its column: 2,000,000,000 twice is
      // 4,000,000,000, too much for four bytes but not for eight. Other numeric types keep theirs.
      if (value->DataType == kFieldTypeSmallInt || value->DataType == kFieldTypeWord) {
        SetType(node, kFieldTypeInteger, 0, 4, 0);
      } else if (value->DataType == kFieldTypeInteger) {
        SetType(node, kFieldTypeLargeInt, 0, 8, 0);
      } else {
        TakeType(node, value);
      }
      break;
    }
    case kFuncCount:
      CheckArgument(node, 0, quoted);
      SetIntegerResult(node);
      break;
    case kFuncMin:
    case kFuncMax:
    case kFuncAvg: {
      const TExpToken* value = CheckArgument(node, 0, quoted);
      const std::uint8_t type = TypeOf(value);
      if (!IsNumericType(type) && !IsTemporalType(type)) {
        FailIn(name + " aggregate function " +
               "must contain a numeric, date, time, or timestamp expression");
      }
      // The average of integers is in general a fraction, 1.5 for 1 and 2, so it becomes a float.
      // The other results keep the argument's type but lose the auto-increment subtype, as they
      // are plain numbers.
      if (node->Code == kFuncAvg && IsIntegerType(type)) {
        SetType(node, kFieldTypeFloat, 0, 8, 0);
      } else {
        TakeType(node, value);
        if (node->SubType == kSubTypeAutoInc) node->SubType = 0;
      }
      break;
    }
    case kFuncUpper:
    case kFuncLower: {
      SetTextResult(node, CheckTextArgument(node, 0, quoted,
                                            std::string("Type mismatch between ") +
                                                (node->Code == kFuncUpper ? "UPPER" : "LOWER") +
                                                " function and function argument"));
      break;
    }
    case kFuncSubstring: {
      const TExpToken* value = CheckTextArgument(
          node, 0, quoted, "Expression argument of SUBSTRING function must be a string or memo");
      const TExpToken* from = CheckArgument(node, 1, false);
      if (!IsIntegerType(TypeOf(from))) {
        FailIn("FROM argument of SUBSTRING function must be an integer value");
      }
      // The length may be left out, so null passes here. FROM is required and fails the test above
      // when it is absent.
      const TExpToken* length = CheckArgument(node, 2, false);
      if (length != nullptr && !IsIntegerType(length->DataType)) {
        FailIn("FOR argument of SUBSTRING function must be an integer value");
      }
      // The result keeps the full size of the text, because start and length need not be constants
      // and their values are not looked at here.
      SetTextResult(node, value);
      break;
    }
    case kFuncReplace: {
      // The arguments lie in the order they are written, REPLACE(search WITH replacement IN text),
      // so the text that gives the result type is argument 2.
      const TExpToken* text = CheckTextArgument(
          node, 2, quoted, "IN argument of REPLACE function must be a string or memo");
      if (TypeOf(CheckArgument(node, 0, false)) != kFieldTypeString) {
        FailIn("Type mismatch between REPLACE function and search string argument");
      }
      if (TypeOf(CheckArgument(node, 1, false)) != kFieldTypeString) {
        FailIn("Type mismatch between REPLACE function and replacement string argument");
      }
      SetTextResult(node, text);
      break;
    }
    case kFuncPos:
    case kFuncOccurs: {
      CheckTextArgument(node, 1, quoted, "Type mismatch between " + name + " function and IN argument");
      if (TypeOf(CheckArgument(node, 0, false)) != kFieldTypeString) {
        FailIn("Type mismatch between " + name + " function and search string argument");
      }
      SetIntegerResult(node);
      break;
    }
    case kFuncTrimLeading:
    case kFuncTrimTrailing:
    case kFuncTrimBoth: {
      const TExpToken* text = CheckTextArgument(
          node, 1, quoted, "FROM argument of TRIM function must be a string or memo");
      // Must be a constant because its length is tested here. A double-byte character takes two
      // bytes and still counts as one.
      const TExpToken* character = CheckArgument(node, 0, false);
      if (!IsConstant(character) || character->DataType != kFieldTypeString ||
          !IsSingleCharacter(character->ValueText())) {
        FailIn("Trim character argument of TRIM function must be a single character constant");
      }
      SetTextResult(node, text);
      break;
    }
    case kFuncLength: {
      CheckTextArgument(node, 0, quoted, "Type mismatch between LENGTH function and function argument");
      SetIntegerResult(node);
      break;
    }
    case kFuncCast: {
      const TExpToken* value = CheckArgument(node, 0, quoted);
      // The node already has the type named after AS. A NULL constant may be cast to any type, so
      // its own type is not compared.
      if (value != nullptr && !IsNullConstant(value) &&
          !CastTypesCompatible(node->DataType, value->DataType)) {
        FailIn("Type mismatch between " + KindWord(value) + " '" + value->Text + "'" +
               " and AS argument");
      }
      // Sets the size and scale of the target type; its type arguments are arguments 1 and 2 of
      // the node.
      CheckCastTypeArguments(code, database, table, node, statement);
      BooleanTermRule(node);
      break;
    }
    case kFuncExtractYear: case kFuncExtractMonth: case kFuncExtractWeek:
    case kFuncExtractDay: case kFuncExtractDayOfWeek: case kFuncExtractDayOfYear:
    case kFuncExtractHour: case kFuncExtractMinute: case kFuncExtractSecond: {
      TExpToken* value = CheckArgument(node, 0, quoted);
      if (IsConstant(value) && value->DataType == kFieldTypeString && !value->IsNull) {
        // The text is tried as each type in turn; a failed try overwrites it.
        std::array<std::uint8_t, kValueBufferSize> text{};
        // One byte fewer than the array holds is copied, so the last stays zero and the text is
        // terminated.
        std::copy_n(value->Value.begin(), text.size() - 1, text.begin());
        for (const std::uint8_t type : {kFieldTypeDate, kFieldTypeTime, kFieldTypeTimestamp}) {
          std::copy(text.begin(), text.end(), value->Value.begin());
          if (ConvertTemporalText(value, type)) {
            SetType(value, type, 0, type == kFieldTypeTimestamp ? 8 : 4, 0);
            break;
          }
          // Restores the text after the last failed try as well, so a constant that fits no type
          // is left unchanged and is refused by the type test below.
          std::copy(text.begin(), text.end(), value->Value.begin());
        }
      }
      if (!IsTemporalType(TypeOf(value))) {
        FailIn("FROM argument of EXTRACT function must be a date, time, or timestamp");
      }
      SetIntegerResult(node);
      break;
    }
    case kFuncIf: {
      if (TypeOf(CheckArgument(node, 0, quoted)) != kFieldTypeBoolean) {
        FailIn("First expression argument of IF function must be a boolean type");
      }
      // The alternatives start at index 1; the condition before them takes no part in the result
      // type. They must be checked first, since CheckAlternativeArgumentTypes only compares types
      // that are already set.
      CheckArgument(node, 1, true);
      CheckArgument(node, 2, true);
      CheckAlternativeArgumentTypes("IF", code, database, rewrite, node, 1, statement, table);
      break;
    }
    case kFuncCoalesce:
      // Every argument is an alternative, so the comparison starts at index 0. Quoted texts stay
      // texts here, unlike in IF and IFNULL.
      for (std::size_t i = 0; i < node->ArgumentCount(); ++i) CheckArgument(node, i, false);
      CheckAlternativeArgumentTypes("COALESCE", code, database, rewrite, node, 0, statement,
                                    table);
      break;
    case kFuncIfNull:
      CheckArgument(node, 0, quoted);
      CheckArgument(node, 1, true);
      CheckArgument(node, 2, true);
      CheckAlternativeArgumentTypes("IFNULL", code, database, rewrite, node, 1, statement, table);
      break;
    case kFuncAbs: {
      const TExpToken* value = CheckArgument(node, 0, quoted);
      if (!IsNumericType(TypeOf(value))) {
        FailIn("Expression argument of ABS function must be an integer, floating-point, or BCD type");
      }
      TakeType(node, value);
      break;
    }
    case kFuncRound: {
      const TExpToken* value = CheckArgument(node, 0, quoted);
      if (TypeOf(value) != kFieldTypeFloat && TypeOf(value) != kFieldTypeBCD) {
        FailIn("Expression argument of ROUND function must be a floating-point or BCD type");
      }
      const TExpToken* places = CheckArgument(node, 1, false);
      if (places != nullptr) {
        if (!IsConstant(places) || !IsIntegerType(places->DataType)) {
          FailIn("Decimal places argument of ROUND function must be an integer constant");
        }
        // Can be read at this point only because the argument was just found to be a constant.
        // Both 0 and 32 are allowed.
        const std::int64_t n = NodeInteger(*places);
        if (n < 0 || n > 32) {
          FailIn("Decimal places argument of ROUND function must be an integer constant between 0 "
                 "and 32");
        }
      }
      node->DataType = value->DataType;
      node->SetValueSize(value->ValueSize);
      node->Scale = value->Scale;
      break;
    }
    case kFuncTextSearch:
    case kFuncTextOccurs:
      CheckTextSearch(node, quoted,
                      node->Code == kFuncTextOccurs ? "TEXTOCCURS" : "TEXTSEARCH");
      break;
    case kFuncLastAutoInc:
      CheckTableNameFunction(node, "LASTAUTOINC");
      break;
    case kFuncIdentCurrent:
      CheckTableNameFunction(node, "IDENT_CURRENT");
      break;
    default:
      break;
  }
}

void TTypeChecker::CheckPredicate(TExpToken* node, bool quoted) {
  const char* word = nullptr;
  switch (node->Code) {
    case kPredLike: word = "LIKE"; break;
    case kPredNotLike: word = "NOT LIKE"; break;
    case kPredIn: case kPredInSelect: word = "IN"; break;
    case kPredNotIn: case kPredNotInSelect: word = "NOT IN"; break;
    case kPredBetween: word = "BETWEEN"; break;
    case kPredNotBetween: word = "NOT BETWEEN"; break;
    default: return;
  }
  // Ends in FailIn, which raises, so the code after a call can rely on what was tested. A null
  // operand shows as an empty text in the message.
  const auto mismatch = [&](const TExpToken* offending) {
    FailIn(std::string("Type mismatch between ") + word + " operator and expression '" +
           TextOf(offending) + "'");
  };
  TExpToken* value = CheckArgument(node, 0, quoted);
  if (value == nullptr) mismatch(nullptr);
  switch (node->Code) {
    case kPredLike:
    case kPredNotLike: {
      const TExpToken* pattern = CheckArgument(node, 1, false);
      if (!IsStringOrMemoNode(value)) mismatch(value);
      // The pattern must be a plain string; a memo is accepted only as the value it is matched
      // against.
      if (TypeOf(pattern) != kFieldTypeString) mismatch(pattern);
      break;
    }
    case kPredInSelect:
    case kPredNotInSelect: {
      const TExpToken* select = CheckArgument(node, 1, quoted);
      if (select == nullptr ||
          !OperandTypesCompatible(kOpEqual, value->DataType, value->SubType, select->DataType,
                                  select->SubType)) {
        mismatch(select);
      }
      break;
    }
    default:
      for (std::size_t i = 1; i < node->ArgumentCount(); ++i) {
        // List entries and bounds are checked with false: in Name IN ('City') the text stays a
        // text even if there is a column City.
        TExpToken* argument = CheckArgument(node, i, false);
        if (argument == nullptr) mismatch(nullptr);
        // Same rule as in CheckBinary, but in one direction only: a text constant follows a
        // temporal value, while a text value does not follow a temporal entry. Each entry is
        // converted before it is compared.
        if (IsTemporalType(value->DataType) && IsConstant(argument) &&
            argument->DataType == kFieldTypeString) {
          if (!ConvertTemporalText(argument, value->DataType)) FailDateExpected(argument);
          SetType(argument, value->DataType, argument->SubType, value->ValueSize, value->Scale);
        }
        if (!OperandTypesCompatible(kOpEqual, value->DataType, value->SubType,
                                    argument->DataType, argument->SubType)) {
          mismatch(argument);
        }
      }
      break;
  }
  SetType(node, kFieldTypeBoolean, 0, 2, 0);
}

}  // namespace

void CheckExpressionTypes(std::uint16_t error_code, std::string_view database_name,
                          std::string_view table_name, std::string_view statement, TExpToken* node,
                          TExpToken* parent, TExpressionContext* resolver,
                          TTypeCheckOptions options) {
  // No tree is no error. A null `parent` makes the node a whole condition for BooleanTermRule;
  // passing the real parent lets a subtree be checked as it stands in its place.
  if (node == nullptr) return;
  TTypeChecker checker{error_code, database_name, table_name, statement, resolver, options.Rewrite};
  checker.Check(node, parent, options.QuotedNames);
}

void CheckAlternativeArgumentTypes(std::string_view function_name, std::uint16_t error_code,
                                   std::string_view database_name, bool rewrite,
                                   TExpToken* node, std::size_t first_index,
                                   std::string_view statement, std::string_view table_name) {
  // Only raises errors and applies the term rule, so it needs no resolver. The term rule reads
  // node->Parent, which must be set by now.
  const TTypeChecker checker{error_code, database_name, table_name, statement, nullptr, rewrite};
  const std::string name(function_name);
  const std::size_t count = node->ArgumentCount();
  // Stays true when there is no argument from `first_index` on, so an empty list is refused here
  // too and the first alternative can be read further down.
  bool all_null = true;
  for (std::size_t i = first_index; i < count; ++i) {
    if (!IsNullConstant(node->GetArgument(i))) all_null = false;
  }
  if (all_null) {
    checker.Fail("At least one of the " + name + " expression " + "arguments in " +
                 std::string(statement) + " must be a non-NULL value");
  }
  bool has_blob = false;
  for (std::size_t i = first_index; i < count; ++i) {
    const TExpToken* argument = node->GetArgument(i);
    if (TypeOf(argument) == kFieldTypeBlob) has_blob = true;
    // Only neighbours are compared: three alternatives give the pairs first and second, second and
    // third.
    if (i + 1 < count) {
      const TExpToken* next = node->GetArgument(i + 1);
      if (argument == nullptr || next == nullptr ||
          !OperandTypesCompatible(kOpEqual, argument->DataType, argument->SubType,
                                  next->DataType, next->SubType)) {
        checker.FailIn("Type mismatch between " + name + " expression arguments");
      }
    }
  }
  const TExpToken* first = node->GetArgument(first_index);
  TakeType(node, first);
  // The result must hold the longest alternative: strings of sizes 11 and 21 give 21. With a BLOB
  // among them, or with another type, the size and scale of the first argument stay.
  if (node->DataType == kFieldTypeString && !has_blob) {
    std::uint32_t size = 0;
    std::uint8_t scale = 0;
    for (std::size_t i = first_index; i < count; ++i) {
      size = std::max(size, node->GetArgument(i)->ValueSize);
      scale = std::max(scale, node->GetArgument(i)->Scale);
    }
    node->SetValueSize(size);
    node->Scale = scale;
  }
  checker.BooleanTermRule(node);
}

void CheckCastTypeArguments(std::uint16_t error_code, std::string_view database_name,
                            std::string_view table_name, TExpToken* node,
                            std::string_view statement) {
  const TTypeChecker checker{error_code, database_name, table_name, statement, nullptr, false};
  const TExpToken* value = node->GetArgument(0);
  const TExpToken* size = node->GetArgument(1);
  const TExpToken* scale = node->GetArgument(2);
  switch (node->DataType) {
    case kFieldTypeString:
    case kFieldTypeBytes:
    case kFieldTypeVarBytes: {
      // A string's size includes its terminating zero, so CHAR(10) takes 11 bytes, while the byte
      // types take exactly the length given.
      const std::uint32_t terminator = node->DataType == kFieldTypeString ? 1 : 0;
      // Without a length the result is as large as the value it comes from, or 10 when there is no
      // value.
      if (size == nullptr) {
        node->SetValueSize(value != nullptr ? value->ValueSize : 10);
        break;
      }
      if (!IsIntegerType(size->DataType)) checker.FailIn("Length argument must be an integer");
      const std::int64_t length = NodeInteger(*size);
      if (length < 1 || length > kMaxCastLength) {
        checker.FailIn(
            "Length argument must be an integer greater than 0 and less than or equal to " +
            std::to_string(kMaxCastLength));
      }
      node->SetValueSize(static_cast<std::uint32_t>(length) + terminator);
      break;
    }
    case kFieldTypeBCD:
      node->SetValueSize(kBCDSize);
      // The scale counts only when a precision comes with it, as in DECIMAL(10, 2), which sets
      // Scale to 2. The precision itself is not used; the size is the same for every BCD.
      if (size != nullptr && scale != nullptr) {
        if (!IsIntegerType(scale->DataType)) checker.FailIn("Scale argument must be an integer");
        const std::int64_t places = NodeInteger(*scale);
        if (places < 0 || places > 4) {
          checker.Fail(
              "Scale argument must be an integer less than or equal to 4 but greater than or "
              "equal to 0 for the BCD data type " +
              std::string(statement));
        }
        node->Scale = static_cast<std::uint8_t>(places);
      }
      break;
    case kFieldTypeBlob: {
      if (value != nullptr) node->SetValueSize(value->ValueSize);
      // A subtype that is already set decides the kind of BLOB, and the two type arguments are
      // then not looked at.
      if (node->SubType != 0) break;
      if (size == nullptr || !IsIntegerType(size->DataType)) {
        checker.FailIn("First BLOB type argument must be an integer");
      }
      if (scale == nullptr || !IsIntegerType(scale->DataType)) {
        checker.FailIn("BLOB type argument must be an integer");
      }
      const std::int64_t kind = NodeInteger(*scale);
      if (kind != 1 && kind != 2 && kind != 3 && kind != 5 && kind != 7) {
        checker.FailIn("BLOB type argument must be an integer with a value of 1,2,3,5, or 7");
      }
      // The accepted kinds 1, 2, 3, 5 and 7 become the subtypes 22, 23, 24, 26 and 28.
      node->SubType = static_cast<std::uint8_t>(21 + kind);
      break;
    }
    default:
      // A result of 0 means that the type has no fixed size, and the node keeps the one it has.
      if (const std::uint32_t size = FixedValueSize(node->DataType)) node->SetValueSize(size);
      break;
  }
}

}  // namespace kura
