#pragma once
// Expression trees: the node every filter and SQL expression is held in, the
// process-wide pool nodes come from and return to, and the tree utilities
// (copy, compare, free, value assignment, argument-list conversion).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/critical_section.h"

namespace kura {

class TSourceTable;
class TDataQuery;

// Node kinds.
inline constexpr std::uint8_t kKindUnary = 1;
inline constexpr std::uint8_t kKindBinary = 2;
inline constexpr std::uint8_t kKindStringCompare = 3;
inline constexpr std::uint8_t kKindColumn = 4;
inline constexpr std::uint8_t kKindConstant = 5;
inline constexpr std::uint8_t kKindSubSelect = 6;
inline constexpr std::uint8_t kKindFunction = 10;
inline constexpr std::uint8_t kKindPredicate = 12;

// Operator codes (unary and binary nodes).
inline constexpr std::uint8_t kOpEqual = 3;
inline constexpr std::uint8_t kOpNotEqual = 4;
inline constexpr std::uint8_t kOpGreater = 5;
inline constexpr std::uint8_t kOpLess = 6;
inline constexpr std::uint8_t kOpGreaterOrEqual = 7;
inline constexpr std::uint8_t kOpLessOrEqual = 8;
inline constexpr std::uint8_t kOpNot = 9;
inline constexpr std::uint8_t kOpAnd = 10;
inline constexpr std::uint8_t kOpOr = 11;
inline constexpr std::uint8_t kOpNegate = 15;
inline constexpr std::uint8_t kOpUnaryPlus = 16;
inline constexpr std::uint8_t kOpAdd = 17;  // also concatenation
inline constexpr std::uint8_t kOpSubtract = 18;
inline constexpr std::uint8_t kOpMultiply = 19;
inline constexpr std::uint8_t kOpDivide = 20;

// Predicate codes, with their arguments.
inline constexpr std::uint8_t kPredLike = 32;          // value, pattern
inline constexpr std::uint8_t kPredIn = 33;            // value, list values...
inline constexpr std::uint8_t kPredInSelect = 34;      // value, sub-select node
inline constexpr std::uint8_t kPredBetween = 41;       // value, low, high
inline constexpr std::uint8_t kPredNotBetween = 42;    // value, low, high
inline constexpr std::uint8_t kPredNotLike = 43;       // value, pattern
inline constexpr std::uint8_t kPredNotIn = 44;         // value, list values...
inline constexpr std::uint8_t kPredNotInSelect = 45;   // value, sub-select node

// Function codes, with their arguments.
inline constexpr std::uint8_t kFuncSum = 23;
inline constexpr std::uint8_t kFuncRunSum = 24;
inline constexpr std::uint8_t kFuncCount = 25;     // value or "*"
inline constexpr std::uint8_t kFuncMin = 26;
inline constexpr std::uint8_t kFuncMax = 27;
inline constexpr std::uint8_t kFuncAvg = 28;
inline constexpr std::uint8_t kFuncUpper = 36;
inline constexpr std::uint8_t kFuncLower = 37;
inline constexpr std::uint8_t kFuncSubstring = 46;     // string, start[, length]
inline constexpr std::uint8_t kFuncReplace = 47;       // search, replacement, string
inline constexpr std::uint8_t kFuncPos = 48;           // search, string
inline constexpr std::uint8_t kFuncOccurs = 49;        // search, string
inline constexpr std::uint8_t kFuncTrimLeading = 50;   // character, string
inline constexpr std::uint8_t kFuncTrimTrailing = 51;  // character, string
inline constexpr std::uint8_t kFuncTrimBoth = 52;      // character, string
inline constexpr std::uint8_t kFuncLength = 53;
inline constexpr std::uint8_t kFuncCast = 54;  // value[, size[, scale]]; target in DataType
inline constexpr std::uint8_t kFuncExtractYear = 55;
inline constexpr std::uint8_t kFuncExtractMonth = 56;
inline constexpr std::uint8_t kFuncExtractWeek = 57;
inline constexpr std::uint8_t kFuncExtractDay = 58;
inline constexpr std::uint8_t kFuncExtractDayOfWeek = 59;
inline constexpr std::uint8_t kFuncExtractDayOfYear = 60;
inline constexpr std::uint8_t kFuncExtractHour = 61;
inline constexpr std::uint8_t kFuncExtractMinute = 62;
inline constexpr std::uint8_t kFuncExtractSecond = 63;
inline constexpr std::uint8_t kFuncIf = 64;        // condition, then, else
inline constexpr std::uint8_t kFuncCoalesce = 65;  // values...
inline constexpr std::uint8_t kFuncIfNull = 66;    // tested value, then, else
inline constexpr std::uint8_t kFuncAbs = 67;
inline constexpr std::uint8_t kFuncRound = 68;  // value[, places]
inline constexpr std::uint8_t kFuncTextSearch = 69;  // search text, column
inline constexpr std::uint8_t kFuncTextOccurs = 70;  // search text, column
inline constexpr std::uint8_t kFuncLastAutoInc = 71;    // table name
inline constexpr std::uint8_t kFuncIdentCurrent = 72;   // table name

// The value buffer of a node never holds fewer bytes than this, and grows in
// blocks of kValueBlockSize.
inline constexpr std::size_t kMinValueCapacity = 251;
inline constexpr std::size_t kValueBlockSize = 256;

// Trees deeper than this are refused, by the parser and by the serial
// reader alike, so that the recursive walks over a tree stay well within the
// stack whatever text or stream they came from.
inline constexpr int kMaxExpressionDepth = 1000;

// One node of an expression tree. Children and arguments belong to their
// node; Parent, SourceTable and SubQuery are references only.
class TExpToken {
 public:
  TExpToken();
  TExpToken(const TExpToken&) = delete;
  TExpToken& operator=(const TExpToken&) = delete;

  // Makes a used node equal to a new one, except that KeyEstimate and
  // IndexCost become -1 (unknown). A grown value buffer is given up.
  void Clear();
  // Copies every field of the source but Third and the serial positions;
  // children and arguments are shared, not copied.
  void Assign(const TExpToken& source);
  // Makes room for n value bytes (new bytes zero) and sets ValueSize; the
  // buffer only grows.
  void SetValueSize(std::uint32_t n);
  // Bytes allocated for Value.
  std::int32_t ValueCapacity() const { return static_cast<std::int32_t>(Value.size()); }

  // Argument i, or nullptr past the end of the list.
  TExpToken* GetArgument(std::size_t i) const;
  // Stores node at i, extending the list with empty entries when needed.
  void SetArgument(std::size_t i, TExpToken* node);
  std::size_t ArgumentCount() const { return Arguments.size(); }

  // The value bytes as a NUL-terminated text (strings).
  std::string_view ValueText() const;

  std::string Text;
  std::uint8_t Kind = 0;
  std::uint8_t Code = 0;
  std::uint8_t IndexLevel = 0;
  std::uint8_t RangeTooLarge = 0;
  std::int32_t KeyEstimate = 0;
  std::int32_t IndexCost = 0;
  std::uint32_t AndDepth = 0;
  std::uint8_t SqlFlag1 = 0;
  std::uint8_t SqlFlag2 = 0;
  std::string ColumnName;
  std::uint16_t FieldNumber = 0;
  std::string TableName;
  TSourceTable* SourceTable = nullptr;
  TDataQuery* SubQuery = nullptr;
  std::vector<std::uint8_t> Value;
  std::uint8_t IsNull = 0;
  std::uint8_t IsParameter = 0;
  std::uint32_t MatchLength = 0;
  std::uint8_t CaseInsensitive = 0;
  std::uint8_t DataType = 0;
  std::uint8_t SubType = 0;
  std::uint32_t ValueSize = 0;
  std::uint8_t Scale = 0;
  std::uint8_t WasStringConstant = 0;
  // A double-quoted text of an SQL statement: the type check reads it as a
  // column name when it names a column in scope, else as the text.
  std::uint8_t QuotedName = 0;
  std::uint8_t SavedType = 0;
  std::uint8_t SavedSubType = 0;
  std::uint32_t SavedSize = 0;
  std::uint8_t SavedScale = 0;
  TExpToken* Parent = nullptr;
  TExpToken* Left = nullptr;
  TExpToken* Right = nullptr;
  TExpToken* Third = nullptr;
  std::vector<TExpToken*> Arguments;
  std::uint32_t LeftOffset = 0;
  std::uint32_t RightOffset = 0;
  std::uint32_t ThirdOffset = 0;
  std::uint32_t ArgumentsOffset = 0;
  std::uint32_t WritePosition = 0;
  std::uint32_t ReadPosition = 0;
};

// The pool of free nodes, so that expressions parsed and evaluated again and
// again do not allocate. Each engine library keeps one.
class TExpTokenStack {
 public:
  static constexpr std::size_t kCapacity = 256;

  TExpTokenStack();
  ~TExpTokenStack();
  TExpTokenStack(const TExpTokenStack&) = delete;
  TExpTokenStack& operator=(const TExpTokenStack&) = delete;

  // The last pooled node, cleared, or a new node.
  TExpToken* Pop();
  // Pools the node while fewer than kCapacity are pooled, else destroys it.
  // The node is cleared when it is taken again.
  void Push(TExpToken* node);
  std::size_t Count();

 private:
  TOwnedCriticalSection lock_;
  std::vector<TExpToken*> free_;
};

// Through the running engine library's pool; without a running library the
// node is simply created or destroyed.
TExpToken* NewExpToken();
// Returns the node (if any) and clears the variable.
void FreeExpToken(TExpToken*& node);

// Frees the whole tree (Left, Right, arguments; never Third, SubQuery or
// SourceTable) into the pool and clears the variable.
void FreeExpressionTree(TExpToken*& root);

// Frees the tree it holds when it goes out of scope, so that a failure while
// a tree is being built leaves nothing behind.
struct TExpTreeDeleter {
  void operator()(TExpToken* root) const { FreeExpressionTree(root); }
};
using TExpTreeHolder = std::unique_ptr<TExpToken, TExpTreeDeleter>;

// A deep copy taken from the pool (nullptr for nullptr); Third is not copied
// and empty argument entries stay empty.
TExpToken* CopyExpressionTree(const TExpToken* root);
// Whether two trees are the same node by node: names compare without case,
// texts are not compared, values only for constants.
bool SameExpressionTree(const TExpToken* a, const TExpToken* b);
// The first column reference of the tree, depth first, or nullptr.
TExpToken* FindColumnToken(TExpToken* root);
// Copies the source's value into the destination, converted to the
// destination's type. A NULL source only sets the destination's IsNull; a
// conversion that fails zeroes the destination's value and sets IsNull. A
// successful assignment leaves IsNull as it was.
void AssignNodeValue(TExpToken* destination, const TExpToken* source);

// 23 to 28 for SUM, RUNSUM, COUNT, MIN, MAX, AVG in any case; otherwise 0.
std::uint8_t AggregateFunctionCode(std::string_view name);

// Rewrites function and predicate nodes from argument lists into Left,
// Right and Third links, as the compact serial form needs.
void ConvertArgumentLists(TExpToken* root);

}  // namespace kura
