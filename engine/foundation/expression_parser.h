#pragma once
// The lexer and recursive-descent parser of the expression language that
// table filters and SQL statements share. The lexer cuts a CP932 text into
// tokens; the grammar turns them into TExpToken trees. Option bits passed
// down through every level decide which constructs a caller allows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "engine/foundation/exp_token.h"

namespace kura {

class TQueryStatement;
class TDataCursor;

// Token classes; any other class is a single symbol character, the class
// being its code ('(' 40, '=' 61, ...).
inline constexpr std::uint8_t kTokenEnd = 0;
inline constexpr std::uint8_t kTokenIdentifier = 1;
inline constexpr std::uint8_t kTokenBracketName = 2;
inline constexpr std::uint8_t kTokenSingleQuoted = 3;
inline constexpr std::uint8_t kTokenDoubleQuoted = 4;
inline constexpr std::uint8_t kTokenCharCode = 5;  // # and digits
inline constexpr std::uint8_t kTokenInteger = 6;
inline constexpr std::uint8_t kTokenNumber = 7;  // with a fraction or exponent

// Option bits of the grammar.
inline constexpr std::uint8_t kAllowAggregates = 1;
inline constexpr std::uint8_t kAllowAllColumns = 2;      // *
inline constexpr std::uint8_t kAllowExtendedPredicates = 4;  // LIKE, BETWEEN, IN, IS NULL
inline constexpr std::uint8_t kAllowParameters = 8;      // ?
inline constexpr std::uint8_t kAllowSubSelects = 16;     // IN (SELECT ...)

// The object that owns a parser: an SQL statement, a cursor (filters), or
// nothing.
using TExpressionOwner = std::variant<std::monostate, TQueryStatement*, TDataCursor*>;

class TExpressionParser {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The deepest nesting of parentheses and function arguments a text may
  // have; each level recurses through every precedence level.
  static constexpr int kMaxNesting = 256;
  // The share of kMaxNesting one IN (SELECT ...) takes: sub-selects nest
  // 63 deep at most, fewer where their own expressions nest.
  static constexpr int kSubSelectNesting = 4;

  explicit TExpressionParser(TExpressionOwner owner = {});
  TExpressionParser(const TExpressionParser&) = delete;
  TExpressionParser& operator=(const TExpressionParser&) = delete;

  // --- Lexer ---------------------------------------------------------------

  // Starts a new text; the first token is read by NextToken. The text ends
  // at its first NUL byte.
  void SetText(std::string_view text);
  // Skips blanks and comments, reads one token and returns its class; at the
  // end of the text 0, again and again.
  std::uint8_t NextToken();
  // The current token's text: quoted texts and bracketed names without their
  // quotes or brackets and with doubled quotes made single.
  std::string GetTokenText() const;
  bool IsTokenClass(std::uint8_t c) const { return TokenClass == c; }
  // Identifier, bracketed name or quoted text.
  bool IsNameToken() const;
  // An identifier equal to the word without regard to case; quoted and
  // bracketed tokens are never keywords.
  bool IsKeyword(std::string_view word) const;
  // Marks the current token's start.
  void MarkStart();
  // From the mark through the last token passed, without CR and LF.
  std::string GetMarkedText() const;

  // Raises the parser's syntax error (ErrorCode, with the message, the
  // database and the table as context); the message is cut to 255 bytes.
  [[noreturn]] void SyntaxError(std::string_view message) const;

  // --- Grammar -------------------------------------------------------------
  // Each reads from the current token on, leaves the parser on the first
  // token after what it took and returns the tree it built (the caller owns
  // it). ParseExpression does not check what follows the expression.

  TExpToken* ParseExpression(std::uint8_t options);
  TExpToken* ParseAnd(std::uint8_t options);
  TExpToken* ParseNot(std::uint8_t options);
  TExpToken* ParseComparison(std::uint8_t options);
  TExpToken* ParseAdditive(std::uint8_t options);
  TExpToken* ParseMultiplicative(std::uint8_t options);
  TExpToken* ParseUnary(std::uint8_t options);
  TExpToken* ParsePrimary(std::uint8_t options);
  // Parses an SQL data type into the node: DataType, SubType, and arguments
  // 1 (size or precision) and 2 (scale). Without a type keyword an optional
  // type leaves everything as it was.
  void ParseDataType(TExpToken* node, std::uint8_t options, bool type_optional);

  TExpressionOwner Owner;
  std::uint16_t ErrorCode = 0;
  std::string DatabaseName;
  std::string TableName;
  std::string ClauseName;
  std::uint32_t TextSize = 0;
  // The text and a NUL byte.
  std::string TextBuffer;
  // Byte offsets into TextBuffer.
  std::size_t Position = 0;
  std::size_t TokenStart = 0;
  std::uint8_t TokenClass = kTokenEnd;
  std::size_t TokenEnd = 0;
  std::size_t MarkPosition = kNone;
  std::size_t PreviousEnd = kNone;

 private:
  friend class TNestingGuard;

  unsigned char CharAt(std::size_t pos) const;
  // The byte length of the character at pos: 2 for a CP932 double-byte
  // character whose trail byte is present, else 1.
  std::size_t CharLength(std::size_t pos) const;
  void SkipBlanksAndComments();
  // Scans a quoted text or bracketed name from the opening character on.
  void ScanEnclosed(char closing, bool doubled_closing_is_literal, std::string_view missing);
  void ScanNumber();

  // "..., instead found '<token>' in <clause>".
  [[noreturn]] void ExpectedError(std::string_view message) const;
  void NeedOption(std::uint8_t options, std::uint8_t bit) const;
  void Expect(std::uint8_t token_class, std::string_view message);
  void ExpectKeyword(std::string_view word, std::string_view message);

  // operand { word operand }, left to right, as boolean binary nodes.
  TExpToken* ParseKeywordChain(std::string_view word, std::uint8_t code,
                               TExpToken* (TExpressionParser::*operand)(std::uint8_t),
                               std::uint8_t options);
  TExpToken* ParseComparisonTail(TExpToken* left, std::uint8_t options);
  TExpToken* ParseInList(TExpTreeHolder value, bool negated, std::uint8_t options);
  TExpToken* ParseSubSelect(bool negated, std::uint8_t options);
  TExpToken* ParseNumberConstant();
  TExpToken* ParseCharCodeConstant();
  TExpToken* ParseColumnReference(std::string name, std::uint8_t options);
  TExpToken* ParseAggregate(std::uint8_t options);
  TExpToken* ParseFunction(std::uint8_t code, std::uint8_t options);
  TExpToken* ParseCurrentDateTime(std::uint8_t type);
  bool ParseKeywordPrimary(std::uint8_t options, TExpToken*& result);

  // Records the height of a node just built and hands it over; refuses a
  // tree higher than kMaxExpressionDepth.
  TExpToken* Finish(TExpTreeHolder& node);
  TExpToken* MakeBinary(std::uint8_t code, std::string text, TExpTreeHolder& left,
                        TExpToken* right, std::uint8_t type);

  // How deep the primaries being parsed are nested.
  int depth_ = 0;
  // The heights of the trees built since the text was set.
  std::unordered_map<const TExpToken*, int> heights_;
};

}  // namespace kura
