// The grammar half of TExpressionParser: precedence levels from OR down to
// the primaries, each building TExpToken nodes. Every tree under
// construction sits in a TExpTreeHolder, so a syntax error anywhere frees
// what was built for the failed text.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/foundation/convert_error.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"

namespace kura {

// Counts primaries nested inside one another (parentheses, function
// arguments), each a round of recursion through every precedence level, and
// refuses a text that nests past kMaxNesting.
class TNestingGuard {
 public:
  // The step count is the weight of the construct being entered: one for an ordinary primary, more
  // for a sub-select, whose statement runs through many more calls per level.
  explicit TNestingGuard(TExpressionParser& parser, int steps = 1) : parser_(parser) {
    Add(steps);
  }
  // Gives back what this guard took, so only nesting adds up. In (a) + (b) the second group starts
  // from the same depth as the first.
  ~TNestingGuard() { parser_.depth_ -= added_; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

  void Add(int steps = 1) {
    parser_.depth_ += steps;
    added_ += steps;
    if (parser_.depth_ > TExpressionParser::kMaxNesting) {
      parser_.SyntaxError("Expression nested too deeply in " + parser_.ClauseName);
    }
  }

 private:
  TExpressionParser& parser_;
  // Running total of the steps taken, so that the destructor can undo several Add calls at once.
  int added_ = 0;
};

namespace {

constexpr std::size_t kParserMaxNameLength = 255;

// Shortens names for ColumnName and TableName only. The node's Text keeps the name in full, so the
// two can differ for a name over 255 bytes.
std::string ShortName(std::string_view name) { return platform::Cp932Cut(name, kParserMaxNameLength); }

// The result type is left for the caller to set, because many nodes, columns among them, have none
// that the syntax could tell. The holder owns the node until Finish releases it.
TExpTreeHolder NewNode(std::uint8_t kind, std::uint8_t code, std::string text) {
  TExpTreeHolder node(NewExpToken());
  node->Kind = kind;
  node->Code = code;
  node->Text = std::move(text);
  return node;
}

// The buffer is one byte longer than the text for the closing zero, so "abc" gets a value size of
// 4 and an empty text a size of 1. The size has to be set before the copy, as it provides the room
// written to.
void SetStringValue(TExpToken& node, std::string_view text) {
  node.DataType = kFieldTypeString;
  node.SetValueSize(static_cast<std::uint32_t>(text.size() + 1));
  if (!text.empty()) std::memcpy(node.Value.data(), text.data(), text.size());
  node.Value[text.size()] = 0;
}

// The functions of the primary level, with the end of the message for a
// missing closing parenthesis.
struct TFunctionEntry {
  std::string_view name;
  // For TRIM and EXTRACT this is only a starting code, which ParseFunction replaces once it has
  // read LEADING, TRAILING or the date part.
  std::uint8_t code;
  std::string_view closing;  // follows "Right parentheses expected after " + name
};

// ParseKeywordPrimary walks this table to recognise a function. A new function needs a row here, a
// case in ParseFunction unless it takes a single primary, and a type in FunctionResultType. The
// closing text of COALESCE is empty because ParseFunction words that message itself.
constexpr TFunctionEntry kFunctions[] = {
    {"LOWER", kFuncLower, " function argument"},
    {"UPPER", kFuncUpper, " function argument"},
    {"LENGTH", kFuncLength, " function argument"},
    {"SUBSTRING", kFuncSubstring, " function arguments"},
    {"REPLACE", kFuncReplace, " function arguments"},
    {"POS", kFuncPos, " function arguments"},
    {"OCCURS", kFuncOccurs, " function arguments"},
    {"CAST", kFuncCast, " function arguments"},
    {"TRIM", kFuncTrimBoth, " function arguments"},
    {"EXTRACT", kFuncExtractYear, " function arguments"},
    {"ABS", kFuncAbs, " function argument"},
    {"ROUND", kFuncRound, " function arguments"},
    {"IF", kFuncIf, " function arguments"},
    {"IFNULL", kFuncIfNull, " function arguments"},
    {"COALESCE", kFuncCoalesce, {}},
    {"TEXTSEARCH", kFuncTextSearch, " function argument"},
    {"TEXTOCCURS", kFuncTextOccurs, " function argument"},
    {"LASTAUTOINC", kFuncLastAutoInc, " function argument"},
    {"IDENT_CURRENT", kFuncIdentCurrent, " function argument"},
};

// Gives null for a code without a row, such as kFuncTrimLeading. ParseFunction dereferences the
// result unchecked, which holds because ParseKeywordPrimary passes it codes taken from the same
// table.
const TFunctionEntry* FindFunction(std::uint8_t code) {
  for (const TFunctionEntry& entry : kFunctions) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// EXTRACT's parts, codes 55 to 63 in this order.
constexpr std::string_view kExtractParts[] = {"YEAR",      "MONTH",     "WEEK",
                                              "DAY",       "DAYOFWEEK", "DAYOFYEAR",
                                              "HOUR",      "MINUTE",    "SECOND"};

// The result type the syntax alone decides.
std::uint8_t FunctionResultType(std::uint8_t code) {
  // IF, IFNULL, COALESCE and ABS fall through to kFieldTypeNone, since their type depends on
  // arguments that may be columns of a type not known while parsing.
  switch (code) {
    case kFuncUpper: case kFuncLower: case kFuncSubstring: case kFuncReplace:
    case kFuncTrimLeading: case kFuncTrimTrailing: case kFuncTrimBoth:
      return kFieldTypeString;
    case kFuncPos: case kFuncOccurs: case kFuncLength: case kFuncLastAutoInc:
    case kFuncIdentCurrent:
      return kFieldTypeInteger;
    case kFuncTextSearch:
      return kFieldTypeBoolean;
    case kFuncTextOccurs:
      return kFieldTypeWord;
    default:
      // Depends on the EXTRACT codes being consecutive, as does the index arithmetic in
      // ParseFunction.
      if (code >= kFuncExtractYear && code <= kFuncExtractSecond) return kFieldTypeInteger;
      return kFieldTypeNone;
  }
}

// Data-type keywords: what arguments follow them.
enum class TTypeArguments { kNone, kPrecision, kSize, kBlob };

struct TDataTypeEntry {
  std::string_view name;
  std::uint8_t type;
  std::uint8_t subtype;
  // Chooses the branch in ParseDataType: nothing follows, an optional precision with an optional
  // scale, a compulsory size, or an optional pair of BLOB arguments.
  TTypeArguments arguments;
};

// Synonyms are separate rows with the same type, and the first row that matches wins. The subtype
// tells apart names that share a type, as with FLOAT and MONEY or the BLOB family.
constexpr TDataTypeEntry kDataTypes[] = {
    {"SMALLINT", kFieldTypeSmallInt, 0, TTypeArguments::kNone},
    {"WORD", kFieldTypeWord, 0, TTypeArguments::kNone},
    {"INTEGER", kFieldTypeInteger, 0, TTypeArguments::kNone},
    {"INT", kFieldTypeInteger, 0, TTypeArguments::kNone},
    {"LARGEINT", kFieldTypeLargeInt, 0, TTypeArguments::kNone},
    {"AUTOINC", kFieldTypeInteger, kSubTypeAutoInc, TTypeArguments::kNone},
    {"DECIMAL", kFieldTypeBCD, 0, TTypeArguments::kPrecision},
    {"NUMERIC", kFieldTypeBCD, 0, TTypeArguments::kPrecision},
    {"FLOAT", kFieldTypeFloat, 0, TTypeArguments::kPrecision},
    {"MONEY", kFieldTypeFloat, kSubTypeMoney, TTypeArguments::kNone},
    {"CHARACTER", kFieldTypeString, 0, TTypeArguments::kSize},
    {"CHAR", kFieldTypeString, 0, TTypeArguments::kSize},
    {"VARCHAR", kFieldTypeString, 0, TTypeArguments::kSize},
    {"BYTES", kFieldTypeBytes, 0, TTypeArguments::kSize},
    {"VARBYTES", kFieldTypeBytes, 0, TTypeArguments::kSize},
    {"BINARY", kFieldTypeBytes, 0, TTypeArguments::kSize},
    {"VARBINARY", kFieldTypeBytes, 0, TTypeArguments::kSize},
    {"DATE", kFieldTypeDate, 0, TTypeArguments::kNone},
    {"TIME", kFieldTypeTime, 0, TTypeArguments::kNone},
    {"TIMESTAMP", kFieldTypeTimestamp, 0, TTypeArguments::kNone},
    {"BOOLEAN", kFieldTypeBoolean, 0, TTypeArguments::kNone},
    {"BOOL", kFieldTypeBoolean, 0, TTypeArguments::kNone},
    {"BIT", kFieldTypeBoolean, 0, TTypeArguments::kNone},
    {"BLOB", kFieldTypeBlob, kSubTypeBinary, TTypeArguments::kBlob},
    {"LONGVARBINARY", kFieldTypeBlob, kSubTypeBinary, TTypeArguments::kNone},
    {"LONGVARCHAR", kFieldTypeBlob, kSubTypeMemo, TTypeArguments::kNone},
    {"MEMO", kFieldTypeBlob, kSubTypeMemo, TTypeArguments::kNone},
    {"GRAPHIC", kFieldTypeBlob, kSubTypeGraphic, TTypeArguments::kNone},
};

// Takes ownership of the new argument and frees the one it displaces. Callers parse the new
// argument while evaluating the call, so a syntax error in it is raised before the old one is
// touched.
void ReplaceArgument(TExpToken& node, std::size_t i, TExpToken* argument) {
  TExpToken* old = node.GetArgument(i);
  FreeExpressionTree(old);
  node.SetArgument(i, argument);
}

}  // namespace

// --- Helpers -----------------------------------------------------------------

TExpToken* TExpressionParser::Finish(TExpTreeHolder& node) {
  // Every node passes through here once its children are attached. Its height is one more than
  // that of its tallest child: in a + b * c the columns have 1, the product 2 and the sum 3.
  // Limiting the height bounds the recursion of code that later walks the tree.
  int height = 0;
  const auto child = [&](const TExpToken* c) {
    if (c == nullptr) return;
    // The children's heights were stored when they were finished, so no subtree is walked again. A
    // child without an entry counts as a leaf.
    const auto found = heights_.find(c);
    height = std::max(height, found != heights_.end() ? found->second : 1);
  };
  child(node->Left);
  child(node->Right);
  for (const TExpToken* argument : node->Arguments) child(argument);
  ++height;
  // Must come before the release below: while the holder still owns the node, the error frees the
  // whole subtree.
  if (height > kMaxExpressionDepth) SyntaxError("Expression nested too deeply in " + ClauseName);
  // Assigns rather than inserts, so a node allocated at the address of one freed earlier replaces
  // the stale height.
  heights_[node.get()] = height;
  return node.release();
}

// Takes over both operands and leaves the caller's left holder empty, so a loop has to put the
// returned node back into it. The right operand goes into a holder first, because creating the
// node may throw while it is still a bare pointer.
TExpToken* TExpressionParser::MakeBinary(std::uint8_t code, std::string text, TExpTreeHolder& left,
                                         TExpToken* right, std::uint8_t type) {
  TExpTreeHolder right_holder(right);
  TExpTreeHolder node = NewNode(kKindBinary, code, std::move(text));
  node->DataType = type;
  node->Left = left.release();
  node->Right = right_holder.release();
  return Finish(node);
}

// The message must end with an opening quote, which is closed here after the current token: "Right
// parentheses expected, instead found '" becomes "... found ',' in" and the clause name. Call it
// before NextToken, or it names the wrong token.
void TExpressionParser::ExpectedError(std::string_view message) const {
  SyntaxError(std::string(message) + GetTokenText() + "'" + " in " + ClauseName);
}

// The cases need no break because SyntaxError does not return. The default serves
// kAllowSubSelects, so a new option bit needs a case of its own or it would get the sub-select
// message.
void TExpressionParser::NeedOption(std::uint8_t options, std::uint8_t bit) const {
  if ((options & bit) != 0) return;
  switch (bit) {
    case kAllowAggregates:
      SyntaxError("Aggregate functions are not allowed in " + ClauseName);
    case kAllowAllColumns:
      SyntaxError("* (all columns) symbol is not allowed in " + ClauseName);
    case kAllowExtendedPredicates:
      SyntaxError("Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in " +
                  ClauseName);
    case kAllowParameters:
      SyntaxError("Parameters are not allowed in " + ClauseName);
    default:
      SyntaxError("Sub-select queries are not allowed in " + ClauseName);
  }
}

// Tests before it advances, so a mismatch is reported with the offending token. On success the
// parser stands on the token after the expected one.
void TExpressionParser::Expect(std::uint8_t token_class, std::string_view message) {
  if (!IsTokenClass(token_class)) ExpectedError(message);
  NextToken();
}

void TExpressionParser::ExpectKeyword(std::string_view word, std::string_view message) {
  if (!IsKeyword(word)) ExpectedError(message);
  NextToken();
}

// --- Precedence levels ---------------------------------------------------------

TExpToken* TExpressionParser::ParseExpression(std::uint8_t options) {
  // OR binds loosest. Each level calls the next tighter one for its operands, then looks for its
  // own operator, so a OR b AND c becomes OR(a, AND(b, c)).
  return ParseKeywordChain("OR", kOpOr, &TExpressionParser::ParseAnd, options);
}

TExpToken* TExpressionParser::ParseAnd(std::uint8_t options) {
  return ParseKeywordChain("AND", kOpAnd, &TExpressionParser::ParseNot, options);
}

// Builds left-associative chains by a loop instead of recursion: a AND b AND c becomes AND(AND(a,
// b), c). The left tree stays in its holder while the next operand is parsed, so an error there
// frees it.
TExpToken* TExpressionParser::ParseKeywordChain(std::string_view word, std::uint8_t code,
                                                TExpToken* (TExpressionParser::*operand)(std::uint8_t),
                                                std::uint8_t options) {
  TExpTreeHolder left((this->*operand)(options));
  while (IsKeyword(word)) {
    std::string text = GetTokenText();
    NextToken();
    TExpToken* node = MakeBinary(code, std::move(text), left, (this->*operand)(options), kFieldTypeBoolean);
    left.reset(node);
  }
  return left.release();
}

// The operand is a whole comparison, so NOT a = 1 AND b = 2 negates only a = 1. The AND is left to
// the caller, ParseAnd.
TExpToken* TExpressionParser::ParseNot(std::uint8_t options) {
  if (!IsKeyword("NOT")) return ParseComparison(options);
  TExpTreeHolder node = NewNode(kKindUnary, kOpNot, GetTokenText());
  node->DataType = kFieldTypeBoolean;
  NextToken();
  node->Left = ParseComparison(options);
  return Finish(node);
}

TExpToken* TExpressionParser::ParseComparison(std::uint8_t options) {
  return ParseComparisonTail(ParseAdditive(options), options);
}

// Takes ownership of the left operand and returns it unchanged if no comparison follows. At most
// one comparison is read: in a = b = c the second = is left for the caller, while (a = b) = c
// parses because the parentheses make a primary.
TExpToken* TExpressionParser::ParseComparisonTail(TExpToken* left_node, std::uint8_t options) {
  TExpTreeHolder left(left_node);
  if (IsTokenClass('=')) {
    NextToken();
    return MakeBinary(kOpEqual, "=", left, ParseAdditive(options), kFieldTypeBoolean);
  }
  if (IsTokenClass('<')) {
    NextToken();
    std::uint8_t code = kOpLess;
    std::string text = "<";
    // Two-character operators arrive as two tokens, so the second sign is looked for only after
    // the first is consumed. That is also why the node text is spelled with a space between them.
    if (IsTokenClass('>')) {
      NextToken();
      code = kOpNotEqual;
      text = "< >";
    } else if (IsTokenClass('=')) {
      NextToken();
      code = kOpLessOrEqual;
      text = "< =";
    }
    return MakeBinary(code, std::move(text), left, ParseAdditive(options), kFieldTypeBoolean);
  }
  if (IsTokenClass('>')) {
    NextToken();
    std::uint8_t code = kOpGreater;
    std::string text = ">";
    if (IsTokenClass('=')) {
      NextToken();
      code = kOpGreaterOrEqual;
      text = "> =";
    }
    return MakeBinary(code, std::move(text), left, ParseAdditive(options), kFieldTypeBoolean);
  }

  bool negated = false;
  if (IsKeyword("NOT")) {
    // This NOT stands between operand and predicate, as in a NOT LIKE b, and is separate from the
    // prefix NOT of ParseNot. After it only BETWEEN, LIKE and IN are accepted.
    NeedOption(options, kAllowExtendedPredicates);
    NextToken();
    if (!IsKeyword("BETWEEN") && !IsKeyword("LIKE") && !IsKeyword("IN")) {
      SyntaxError("Unknown or unexpected symbol '" + GetTokenText() + "'" + " in " + ClauseName);
    }
    negated = true;
  }
  const std::string prefix = negated ? "NOT " : "";
  if (IsKeyword("LIKE")) {
    NeedOption(options, kAllowExtendedPredicates);
    NextToken();
    TExpTreeHolder node = NewNode(kKindPredicate, negated ? kPredNotLike : kPredLike, prefix + "LIKE");
    node->DataType = kFieldTypeBoolean;
    node->SetArgument(0, left.release());
    node->SetArgument(1, ParseAdditive(options));
    return Finish(node);
  }
  if (IsKeyword("BETWEEN")) {
    NeedOption(options, kAllowExtendedPredicates);
    NextToken();
    TExpTreeHolder node =
        NewNode(kKindPredicate, negated ? kPredNotBetween : kPredBetween, prefix + "BETWEEN");
    node->DataType = kFieldTypeBoolean;
    node->SetArgument(0, left.release());
    // Both bounds are parsed at the additive level, below AND, so that the separating AND is not
    // swallowed as an operator. In x BETWEEN 1 AND 5 AND y the first AND splits the bounds and the
    // second goes back to ParseAnd.
    node->SetArgument(1, ParseAdditive(options));
    ExpectKeyword("AND", "Expected AND operator in " + prefix + "BETWEEN operator, instead found '");
    node->SetArgument(2, ParseAdditive(options));
    return Finish(node);
  }
  if (IsKeyword("IN")) {
    NeedOption(options, kAllowExtendedPredicates);
    NextToken();
    return ParseInList(std::move(left), negated, options);
  }
  if (IsKeyword("IS")) {
    NeedOption(options, kAllowExtendedPredicates);
    NextToken();
    // IS NULL becomes an ordinary = with a NULL constant on the right, and IS NOT NULL a <>. Only
    // the node text shows which form was written.
    std::uint8_t code = kOpEqual;
    std::string text = "IS NULL";
    if (IsKeyword("NOT")) {
      NextToken();
      code = kOpNotEqual;
      text = "IS NOT NULL";
    }
    if (!IsKeyword("NULL")) {
      SyntaxError("Unknown or unexpected symbol '" + GetTokenText() + "'" + " found in " +
                  ClauseName);
    }
    NextToken();
    TExpTreeHolder null_constant = NewNode(kKindConstant, 0, "NULL");
    null_constant->IsNull = 1;
    return MakeBinary(code, std::move(text), left, Finish(null_constant), kFieldTypeBoolean);
  }
  return left.release();
}

// Argument 0 is the tested value and the list starts at 1, so x IN (1, 2, 3) has four arguments.
// An empty list is a syntax error, because the first element is parsed unconditionally and a
// closing parenthesis cannot start a primary.
TExpToken* TExpressionParser::ParseInList(TExpTreeHolder value, bool negated,
                                          std::uint8_t options) {
  const std::string name = negated ? "NOT IN" : "IN";
  if (!IsTokenClass('(')) ExpectedError("Expected left parentheses for " + name + " operator, instead found '");
  NextToken();
  // SELECT as the first word after the parenthesis decides the form. ParseSubSelect consumes the
  // closing parenthesis itself, so this branch must not look for it.
  if (IsKeyword("SELECT")) {
    TExpTreeHolder sub_select(ParseSubSelect(negated, options));
    TExpTreeHolder node =
        NewNode(kKindPredicate, negated ? kPredNotInSelect : kPredInSelect, name);
    node->DataType = kFieldTypeBoolean;
    node->SetArgument(0, value.release());
    node->SetArgument(1, sub_select.release());
    return Finish(node);
  }
  TExpTreeHolder node = NewNode(kKindPredicate, negated ? kPredNotIn : kPredIn, name);
  node->DataType = kFieldTypeBoolean;
  node->SetArgument(0, value.release());
  node->SetArgument(1, ParseAdditive(options));
  while (IsTokenClass(',')) {
    NextToken();
    // Using the current count as the index appends the argument.
    node->SetArgument(node->ArgumentCount(), ParseAdditive(options));
  }
  if (!IsTokenClass(')')) ExpectedError("Expected right parentheses after " + name + " operator, instead found '");
  NextToken();
  return Finish(node);
}

// All requirements are checked before a query is created: the option, an owner that is a
// statement, and the hooks of the SQL engine. A refusal therefore leaves the statement without a
// half-made query.
TExpToken* TExpressionParser::ParseSubSelect(bool negated, std::uint8_t options) {
  NeedOption(options, kAllowSubSelects);
  TQueryStatement* const* statement = std::get_if<TQueryStatement*>(&Owner);
  if (statement == nullptr || *statement == nullptr) {
    SyntaxError("Sub-select queries are not allowed in " + ClauseName);
  }
  const TSqlEngineHooks* hooks = SqlEngineHooks();
  if (hooks == nullptr || !hooks->CreateQuery || !hooks->AddQuery || !hooks->MarkSubSelect ||
      !hooks->ParseStatement) {
    SyntaxError("Sub-select queries are not available without the SQL engine in " + ClauseName);
  }
  // A sub-select recurses through the SQL parser and every precedence level
  // again, so it counts as several levels of nesting.
  TNestingGuard nesting(*this, kSubSelectNesting);
  TExpTreeHolder node = NewNode(kKindSubSelect, 0, GetTokenText());
  TDataQuery* query = hooks->CreateQuery(*statement);
  // The order matters: the query is added to its statement and marked as a sub-select before its
  // text is parsed, so both facts hold during the parse.
  hooks->AddQuery(*statement, query);
  node->SubQuery = query;
  hooks->MarkSubSelect(query);
  hooks->ParseStatement(query, 1);
  const std::string name = negated ? "NOT IN" : "IN";
  // The nested parse reads from the same token position, so when it returns the current token
  // should be the parenthesis that closes the list.
  if (!IsTokenClass(')')) ExpectedError("Expected right parentheses for " + name + " operator, instead found '");
  NextToken();
  return Finish(node);
}

// Consumes + and - from left to right, so a - b - c is (a - b) - c. Products are complete before
// they get here: Qty - Two * 4 subtracts 8 from 7 and gives -1.
TExpToken* TExpressionParser::ParseAdditive(std::uint8_t options) {
  TExpTreeHolder left(ParseMultiplicative(options));
  for (;;) {
    std::uint8_t code;
    std::string text;
    if (IsTokenClass('+')) {
      code = kOpAdd;
      text = "+";
    } else if (IsTokenClass('-')) {
      code = kOpSubtract;
      text = "-";
    } else if (IsTokenClass('|')) {
      // The tokenizer delivers || as two single bars, and a lone one is an error. Concatenation
      // shares its code with +, so operand types, not the spelling, decide what it does; the text
      // keeps "||".
      NextToken();
      if (!IsTokenClass('|')) {
        ExpectedError(
            "Second concatenation symbol '|' expected after first concatentation symbol, "
            "instead found '");
      }
      code = kOpAdd;
      text = "||";
    } else {
      break;
    }
    NextToken();
    // Read now because MakeBinary empties the holder. The left type is only provisional: in 1 +
    // Day it marks the sum as an integer, although the expression evaluates to a date.
    const std::uint8_t type = left->DataType;
    TExpToken* node = MakeBinary(code, std::move(text), left, ParseMultiplicative(options), type);
    left.reset(node);
  }
  return left.release();
}

TExpToken* TExpressionParser::ParseMultiplicative(std::uint8_t options) {
  TExpTreeHolder left(ParseUnary(options));
  while (IsTokenClass('*') || IsTokenClass('/')) {
    // Code and text have to be taken from the operator token before NextToken replaces it.
    const std::uint8_t code = IsTokenClass('*') ? kOpMultiply : kOpDivide;
    std::string text = GetTokenText();
    NextToken();
    const std::uint8_t type = left->DataType;
    TExpToken* node = MakeBinary(code, std::move(text), left, ParseUnary(options), type);
    left.reset(node);
  }
  return left.release();
}

// A sign binds tighter than * and /, so -a * b is (-a) * b. Only one sign is read here, and its
// operand must be a primary.
TExpToken* TExpressionParser::ParseUnary(std::uint8_t options) {
  if (!IsTokenClass('-') && !IsTokenClass('+')) return ParsePrimary(options);
  TExpTreeHolder node = NewNode(kKindUnary, IsTokenClass('-') ? kOpNegate : kOpUnaryPlus, GetTokenText());
  NextToken();
  node->Left = ParsePrimary(options);
  node->DataType = node->Left->DataType;
  return Finish(node);
}

// --- Primaries -------------------------------------------------------------------

TExpToken* TExpressionParser::ParsePrimary(std::uint8_t options) {
  // Parentheses leave no node behind, so ((((a)))) has a tree height of 1 and the check in Finish
  // would not notice it. This guard counts the recursion itself: in ((a)) the depth has risen by 3
  // when a is read.
  TNestingGuard nesting(*this);
  switch (TokenClass) {
    case kTokenInteger:
    case kTokenNumber:
      return ParseNumberConstant();
    case kTokenCharCode:
      return ParseCharCodeConstant();
    case '(': {
      NextToken();
      TExpTreeHolder inner(ParseExpression(options));
      Expect(')', "Right parentheses expected, instead found '");
      return inner.release();
    }
    case '*': {
      // An asterisk gets here only where an operand is expected, as in the argument of an
      // aggregate. Between two operands ParseMultiplicative has already taken it as a
      // multiplication.
      NeedOption(options, kAllowAllColumns);
      TExpTreeHolder node = NewNode(kKindColumn, 0, "*");
      node->ColumnName = "*";
      NextToken();
      return Finish(node);
    }
    case '?': {
      NeedOption(options, kAllowParameters);
      TExpTreeHolder node = NewNode(kKindConstant, 0, "?");
      // A parameter is a constant without a type or value at this point. It is registered as soon
      // as it is read, so a statement receives its parameters in the order they stand in the text.
      node->IsParameter = 1;
      NextToken();
      TQueryStatement* const* statement = std::get_if<TQueryStatement*>(&Owner);
      const TSqlEngineHooks* hooks = SqlEngineHooks();
      if (statement != nullptr && *statement != nullptr && hooks != nullptr && hooks->AddParameter) {
        hooks->AddParameter(*statement, node.get());
      }
      return Finish(node);
    }
    case kTokenSingleQuoted:
    case kTokenDoubleQuoted: {
      // Class and text are saved first, because the dot test needs the next token and the class is
      // asked for again below. A quoted text followed by a dot is a table name, so "Orders".Qty is
      // a column reference.
      const std::uint8_t token_class = TokenClass;
      std::string text = GetTokenText();
      NextToken();
      if (IsTokenClass('.')) return ParseColumnReference(std::move(text), options);
      TExpTreeHolder node = NewNode(kKindConstant, 0, text);
      SetStringValue(*node, text);
      // An empty text counts as NULL, though it keeps its string type and a one-byte value.
      if (text.empty()) node->IsNull = 1;
      // In SQL a double-quoted name stands for a column where one of that
      // name is in scope; filters have their own rule for quoted texts.
      if (token_class == kTokenDoubleQuoted && std::holds_alternative<TQueryStatement*>(Owner)) {
        node->QuotedName = 1;
      }
      return Finish(node);
    }
    case kTokenBracketName: {
      // Bracketed names skip the keyword test, so [LOWER] can name a column while a bare LOWER
      // starts a function.
      std::string name = GetTokenText();
      NextToken();
      return ParseColumnReference(std::move(name), options);
    }
    case kTokenIdentifier: {
      TExpToken* keyword_node = nullptr;
      // Keywords are tried first. When none matches, the token has not been consumed and is read
      // below as a name.
      if (ParseKeywordPrimary(options, keyword_node)) return keyword_node;
      std::string name = GetTokenText();
      NextToken();
      // Known functions were handled above, so a name followed by a parenthesis can only be an
      // unknown one. Without this test it would be taken for a column.
      if (IsTokenClass('(')) {
        SyntaxError("Unknown or unexpected function '" + name + "'" + " found in " + ClauseName);
      }
      return ParseColumnReference(std::move(name), options);
    }
    default:
      SyntaxError("Unknown or unexpected symbol '" + GetTokenText() + "'" + " found in " +
                  ClauseName);
  }
}

TExpToken* TExpressionParser::ParseNumberConstant() {
  const std::string text = GetTokenText();
  TExpTreeHolder node = NewNode(kKindConstant, 0, text);
  std::int64_t integer = 0;
  // The smallest type that fits is chosen: 2147483647 becomes a 4-byte integer and 2147483648 an
  // 8-byte largeint. A text that TryTextToInteger refuses goes on to the float branch, even when
  // its token class is integer.
  if (TokenClass == kTokenInteger && TryTextToInteger(text, integer)) {
    if (integer >= std::numeric_limits<std::int32_t>::min() &&
        integer <= std::numeric_limits<std::int32_t>::max()) {
      node->DataType = kFieldTypeInteger;
      node->SetValueSize(4);
      PutStoredInteger(node->Value.data(), static_cast<std::int32_t>(integer));
    } else {
      node->DataType = kFieldTypeLargeInt;
      node->SetValueSize(8);
      PutStoredLargeInt(node->Value.data(), integer);
    }
  } else {
    double value = 0;
    // Turns the conversion failure into a syntax error, so callers get one kind of error, and one
    // that names the constant and the clause.
    try {
      value = TextToFloat(text);
    } catch (const EConvertError&) {
      SyntaxError("Constant '" + text + "'" + " is not a valid number " + " in " + ClauseName);
    }
    node->DataType = kFieldTypeFloat;
    node->SetValueSize(8);
    PutStoredFloat(node->Value.data(), value);
  }
  NextToken();
  return Finish(node);
}

TExpToken* TExpressionParser::ParseCharCodeConstant() {
  // Drops the leading # of the token: #65 leaves "65" and yields the one-byte text "A".
  const std::string digits = GetTokenText().substr(1);
  std::int64_t code = 0;
  // Digits that are no 32-bit integer are a syntax error of the text like
  // any other, not a conversion failure of the caller's.
  if (!TryTextToInteger(digits, code) || code < std::numeric_limits<std::int32_t>::min() ||
      code > std::numeric_limits<std::int32_t>::max()) {
    SyntaxError("'" + digits + "' is not a valid integer value in " + ClauseName);
  }
  if (code < 0 || code > 255) {
    SyntaxError("Character constants (#) must be within the range of " + std::to_string(0) +
                " to " + std::to_string(255) + " in " + ClauseName);
  }
  TExpTreeHolder node = NewNode(kKindConstant, 0, digits);
  node->DataType = kFieldTypeString;
  // One byte of text and the closing zero. #0 is therefore a one-byte text that is not flagged
  // NULL, unlike an empty quoted text.
  node->SetValueSize(2);
  node->Value[0] = static_cast<std::uint8_t>(code);
  node->Value[1] = 0;
  NextToken();
  return Finish(node);
}

// Expects the first name to be consumed already, with the parser on the token after it. A dot
// there makes that name the table and the next token the column. The type stays unset, since the
// syntax does not tell it.
TExpToken* TExpressionParser::ParseColumnReference(std::string name, std::uint8_t options) {
  if (!IsTokenClass('.')) {
    TExpTreeHolder node = NewNode(kKindColumn, 0, name);
    node->ColumnName = ShortName(name);
    return Finish(node);
  }
  NextToken();
  std::string column;
  if (IsNameToken()) {
    column = GetTokenText();
  } else if (IsTokenClass('*')) {
    NeedOption(options, kAllowAllColumns);
    column = "*";
  } else {
    ExpectedError(
        "Symbol or string expression expected after table correlation name separator '.', "
        "instead found '");
  }
  TExpTreeHolder node = NewNode(kKindColumn, 0, name + "." + column);
  node->ColumnName = ShortName(column);
  node->TableName = ShortName(ExtractTableName(name, ".DAT"));
  // Moves past the column name or asterisk for both branches above, so neither of them may advance
  // on its own.
  NextToken();
  return Finish(node);
}

// Returns false without consuming anything when the word is no keyword, and ParsePrimary relies on
// that. On true the result is a finished node that the caller owns.
bool TExpressionParser::ParseKeywordPrimary(std::uint8_t options, TExpToken*& result) {
  const std::string word = GetTokenText();
  if (AggregateFunctionCode(word) != 0) {
    result = ParseAggregate(options);
    return true;
  }
  for (const TFunctionEntry& entry : kFunctions) {
    if (IsKeyword(entry.name)) {
      result = ParseFunction(entry.code, options);
      return true;
    }
  }
  if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
    TExpTreeHolder node = NewNode(kKindConstant, 0, word);
    node->DataType = kFieldTypeBoolean;
    node->SetValueSize(2);
    // The keyword is tested again here to tell TRUE from FALSE, so this has to happen before
    // NextToken.
    PutStoredBoolean(node->Value.data(), IsKeyword("TRUE"));
    NextToken();
    result = Finish(node);
    return true;
  }
  if (IsKeyword("NULL")) {
    TExpTreeHolder node = NewNode(kKindConstant, 0, word);
    node->IsNull = 1;
    NextToken();
    result = Finish(node);
    return true;
  }
  if (IsKeyword("CURRENT_DATE")) {
    result = ParseCurrentDateTime(kFieldTypeDate);
    return true;
  }
  if (IsKeyword("CURRENT_TIME")) {
    result = ParseCurrentDateTime(kFieldTypeTime);
    return true;
  }
  if (IsKeyword("CURRENT_TIMESTAMP")) {
    result = ParseCurrentDateTime(kFieldTypeTimestamp);
    return true;
  }
  return false;
}

// The argument is parsed with the caller's options, so an asterisk in it needs kAllowAllColumns as
// well. It is read at the additive level, and the node is left without a result type.
TExpToken* TExpressionParser::ParseAggregate(std::uint8_t options) {
  NeedOption(options, kAllowAggregates);
  const std::string name = GetTokenText();
  TExpTreeHolder node = NewNode(kKindFunction, AggregateFunctionCode(name), name);
  NextToken();
  if (!IsTokenClass('(')) {
    ExpectedError("Left parentheses expected after aggregate function '" + name + "'" +
                  ", instead found '");
  }
  NextToken();
  node->SetArgument(0, ParseAdditive(options));
  if (!IsTokenClass(')')) {
    ExpectedError("Right parentheses expected after aggregate " + name +
                  " function argument, instead found '");
  }
  NextToken();
  return Finish(node);
}

TExpToken* TExpressionParser::ParseFunction(std::uint8_t code, std::uint8_t options) {
  const TFunctionEntry& entry = *FindFunction(code);
  // Messages use the table's spelling of the name, while the node text keeps the word as it was
  // typed.
  const std::string name(entry.name);
  TExpTreeHolder node = NewNode(kKindFunction, code, GetTokenText());
  NextToken();
  Expect('(', "Left parentheses expected after " + name + " keyword, instead found '");
  // Most arguments stop at the additive level so that the separating keyword survives. In POS(a IN
  // b), parsing a as a comparison would take IN as the start of a list predicate.
  const auto sum = [&] { return ParseAdditive(options); };
  switch (code) {
    case kFuncLower: case kFuncUpper: case kFuncLength: case kFuncAbs:
      node->SetArgument(0, sum());
      break;
    case kFuncSubstring:
      node->SetArgument(0, sum());
      ExpectKeyword("FROM", "FROM keyword expected after first SUBSTRING function argument, instead found '");
      node->SetArgument(1, sum());
      // FOR is optional, so a SUBSTRING node has either two or three arguments.
      if (IsKeyword("FOR")) {
        NextToken();
        node->SetArgument(2, sum());
      }
      break;
    case kFuncReplace:
      node->SetArgument(0, sum());
      ExpectKeyword("WITH", "WITH keyword expected after first REPLACE function argument, instead found '");
      node->SetArgument(1, sum());
      ExpectKeyword("IN", "IN keyword expected after second REPLACE function argument, instead found '");
      node->SetArgument(2, sum());
      break;
    case kFuncPos: case kFuncOccurs:
      node->SetArgument(0, sum());
      ExpectKeyword("IN", "IN keyword expected after first " + name + " function argument, instead found '");
      node->SetArgument(1, sum());
      break;
    case kFuncCast:
      node->SetArgument(0, sum());
      ExpectKeyword("AS", "AS keyword expected after first CAST function argument, instead found '");
      ParseDataType(node.get(), options, false);
      break;
    case kFuncTrimBoth:
      if (IsKeyword("LEADING")) {
        // One of the three words is compulsory. BOTH needs no assignment because the node was
        // created with that code.
        node->Code = kFuncTrimLeading;
      } else if (IsKeyword("TRAILING")) {
        node->Code = kFuncTrimTrailing;
      } else if (!IsKeyword("BOTH")) {
        ExpectedError("LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found '");
      }
      NextToken();
      node->SetArgument(0, ParsePrimary(options));
      ExpectKeyword("FROM", "FROM keyword expected after second TRIM function argument, instead found '");
      node->SetArgument(1, sum());
      break;
    case kFuncExtractYear: {
      // Zero means that no part was found, which works because real codes start at 55. The
      // position in the list gives the code: DAY has index 3, so it becomes 55 + 3 = 58.
      std::uint8_t part_code = 0;
      for (std::size_t i = 0; i < std::size(kExtractParts); ++i) {
        if (IsKeyword(kExtractParts[i])) part_code = static_cast<std::uint8_t>(kFuncExtractYear + i);
      }
      if (part_code == 0) {
        ExpectedError(
            "YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, or SECOND keyword "
            "expected after EXTRACT keyword, instead found '");
      }
      node->Code = part_code;
      NextToken();
      ExpectKeyword("FROM", "FROM keyword expected after second EXTRACT function argument, instead found '");
      node->SetArgument(0, sum());
      break;
    }
    case kFuncRound: {
      node->SetArgument(0, sum());
      if (IsKeyword("TO")) {
        NextToken();
        node->SetArgument(1, ParsePrimary(options));
      }
      // ROUND takes type, size and scale from its first argument as known at this moment; for a
      // column the type is still unset. The reference stays valid because the node owns the
      // argument.
      const TExpToken& value = *node->GetArgument(0);
      node->DataType = value.DataType;
      node->SetValueSize(value.ValueSize);
      node->Scale = value.Scale;
      break;
    }
    case kFuncIf: case kFuncIfNull: {
      // The condition of IF may use LIKE, BETWEEN, IN and IS NULL even where the surrounding
      // clause forbids them. The wider options apply to the condition alone; the two results are
      // parsed with the caller's options.
      const std::uint8_t condition_options =
          code == kFuncIf ? static_cast<std::uint8_t>(options | kAllowExtendedPredicates) : options;
      node->SetArgument(0, ParseExpression(condition_options));
      if (!IsKeyword("THEN") && !IsTokenClass(',')) {
        ExpectedError("THEN keyword or comma expected after first " + name + " function argument, instead found '");
      }
      NextToken();
      node->SetArgument(1, sum());
      if (!IsKeyword("ELSE") && !IsTokenClass(',')) {
        ExpectedError("ELSE keyword or comma expected after second " + name + " function argument, instead found '");
      }
      NextToken();
      node->SetArgument(2, sum());
      break;
    }
    case kFuncCoalesce:
      node->SetArgument(0, sum());
      // Accepts any number of arguments from one upwards.
      while (IsTokenClass(',')) {
        NextToken();
        node->SetArgument(node->ArgumentCount(), sum());
      }
      break;
    case kFuncTextSearch: case kFuncTextOccurs:
      node->SetArgument(0, sum());
      ExpectKeyword("IN", "IN keyword expected after first " + name + " function argument, instead found '");
      node->SetArgument(1, ParsePrimary(options));
      break;
    default:  // LASTAUTOINC, IDENT_CURRENT
      node->SetArgument(0, ParsePrimary(options));
      break;
  }
  if (!IsTokenClass(')')) {
    if (code == kFuncCoalesce) {
      ExpectedError("Expected right parentheses after COALESCE expression arguments, instead found '");
    }
    ExpectedError("Right parentheses expected after " + name + std::string(entry.closing) +
                  ", instead found '");
  }
  NextToken();
  // CAST and ROUND have their types already.
  if (code != kFuncCast && code != kFuncRound) node->DataType = FunctionResultType(node->Code);
  return Finish(node);
}

// The clock is read while parsing and the result stored as a plain constant, so a parsed
// expression keeps that moment however often it is evaluated.
TExpToken* TExpressionParser::ParseCurrentDateTime(std::uint8_t type) {
  const std::string name = type == kFieldTypeDate   ? "CURRENT_DATE"
                           : type == kFieldTypeTime ? "CURRENT_TIME"
                                                    : "CURRENT_TIMESTAMP";
  TExpTreeHolder node = NewNode(kKindConstant, 0, GetTokenText());
  node->DataType = type;
  TTimeStamp now;
  // If the local time cannot be converted, a default-constructed time stamp is used and parsing
  // goes on.
  if (!TryDateTimeToTimeStamp(LocalNow(), now)) now = TTimeStamp{};
  // A timestamp is one 8-byte count of milliseconds, while a date or a time alone is a 4-byte
  // integer.
  if (type == kFieldTypeTimestamp) {
    node->SetValueSize(8);
    PutStoredTimestamp(node->Value.data(), TimeStampToMSecs(now));
  } else {
    node->SetValueSize(4);
    PutStoredInteger(node->Value.data(), type == kFieldTypeDate ? now.Date : now.Time);
  }
  NextToken();
  // Parentheses are optional but must be empty, so CURRENT_DATE and CURRENT_DATE() mean the same.
  if (IsTokenClass('(')) {
    NextToken();
    if (!IsTokenClass(')')) {
      ExpectedError("Right parentheses expected after first " + name +
                    " function parentheses, instead found '");
    }
    NextToken();
  }
  return Finish(node);
}

// Writes type and subtype into the given node and its size arguments into slots 1 and 2, leaving
// slot 0 to the value that CAST converts. With type_optional set, a missing type keyword returns
// with the node and the token position unchanged.
void TExpressionParser::ParseDataType(TExpToken* node, std::uint8_t options, bool type_optional) {
  const TDataTypeEntry* found = nullptr;
  for (const TDataTypeEntry& entry : kDataTypes) {
    if (IsKeyword(entry.name)) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) {
    if (type_optional) return;
    ExpectedError("SQL data type keyword expected, instead found '");
  }
  const std::string type_name(found->name);
  node->DataType = found->type;
  node->SubType = found->subtype;
  NextToken();
  switch (found->arguments) {
    case TTypeArguments::kNone:
      break;
    case TTypeArguments::kPrecision:
      // DECIMAL alone is enough. DECIMAL(10,2) puts 10 into slot 1 and 2 into slot 2, and
      // DECIMAL(10) leaves slot 2 as it was. The arguments stay nodes here; their values are not
      // checked.
      if (!IsTokenClass('(')) break;
      NextToken();
      ReplaceArgument(*node, 1, ParsePrimary(options));
      if (IsTokenClass(',')) {
        NextToken();
        ReplaceArgument(*node, 2, ParsePrimary(options));
      } else if (!IsTokenClass(')')) {
        ExpectedError("Comma expected after first " + type_name + " argument, instead found '");
      }
      Expect(')', "Right parentheses expected after " + type_name + " data type arguments, instead found '");
      break;
    case TTypeArguments::kSize:
      // Unlike the precision, the size is compulsory, so CHAR without parentheses is a syntax
      // error.
      Expect('(', "Left parentheses expected after " + type_name + " data type, instead found '");
      ReplaceArgument(*node, 1, ParsePrimary(options));
      Expect(')', "Right parentheses expected after " + type_name + " data type arguments, instead found '");
      break;
    case TTypeArguments::kBlob:
      if (!IsTokenClass('(')) break;
      // A bare BLOB keeps the binary subtype of its table row. Once arguments follow, that default
      // is cleared, and both of them are required.
      node->SubType = 0;
      NextToken();
      ReplaceArgument(*node, 1, ParsePrimary(options));
      Expect(',', "Comma expected after first BLOB argument, instead found '");
      ReplaceArgument(*node, 2, ParsePrimary(options));
      Expect(')', "Right parentheses expected after BLOB data type arguments, instead found '");
      break;
  }
}

}  // namespace kura
