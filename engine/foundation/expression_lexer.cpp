// The lexer half of TExpressionParser.
//
// Texts are CP932: a double-byte character is one character wherever it
// stands. Its trail byte can equal '[', ']', '\', '|', '@' or a letter, so
// the scanner always steps over a lead byte and its trail byte together; a
// name such as [表] or ソ then never ends or splits inside a character.

#include <string>

#include "engine/foundation/char_classes.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/text_routines.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// Counted in bytes, not characters.
constexpr std::size_t kLexerMaxMessageLength = 255;

// Leaves out 0, so that skipping blanks stops at the terminator; tab, carriage return and line
// feed fall within 1 to 32.
bool IsBlankChar(unsigned char c) { return c >= 1 && c <= 32; }

bool IsExponentChar(unsigned char c) { return c == 'E' || c == 'e'; }

}  // namespace

TExpressionParser::TExpressionParser(TExpressionOwner owner) : Owner(owner) {}

// Reads 0 past the end, so looking one character ahead needs no bounds check. The cast keeps bytes
// from 0x80 up positive for comparisons and for use as a token class.
unsigned char TExpressionParser::CharAt(std::size_t pos) const {
  return pos < TextBuffer.size() ? static_cast<unsigned char>(TextBuffer[pos]) : 0;
}

std::size_t TExpressionParser::CharLength(std::size_t pos) const {
  return platform::IsCp932DoubleByteAt(TextBuffer, pos) ? 2 : 1;
}

void TExpressionParser::SetText(std::string_view text) {
  // The text ends at its first NUL, as the callers' character buffers do.
  text = text.substr(0, text.find('\0'));
  TextBuffer.assign(text);
  TextBuffer.push_back('\0');
  // The size includes the added NUL, so the text "A" has size 2.
  TextSize = static_cast<std::uint32_t>(TextBuffer.size());
  Position = 0;
  TokenStart = 0;
  TokenEnd = 0;
  TokenClass = kTokenEnd;
  // Marks of an earlier text would point into the wrong buffer; clearing them lets one parser take
  // text after text.
  MarkPosition = kNone;
  PreviousEnd = kNone;
  heights_.clear();
}

// Must not return. The scanning loops call it at the terminator with no exit of their own and
// would run on past the end.
void TExpressionParser::SyntaxError(std::string_view message) const {
  const std::string text = platform::Cp932Cut(message, kLexerMaxMessageLength);
  RaiseEngineError(ErrorCode, {.database = DatabaseName, .table = TableName, .message = text});
}

// Loops because blanks and comments may follow each other in any number.
void TExpressionParser::SkipBlanksAndComments() {
  for (;;) {
    while (IsBlankChar(CharAt(Position))) ++Position;
    if (CharAt(Position) != '/' || CharAt(Position + 1) != '*') return;
    Position += 2;
    for (;;) {
      const unsigned char c = CharAt(Position);
      if (c == 0) SyntaxError("Missing ending comment slash and asterisk in " + ClauseName);
      if (c == '*' && CharAt(Position + 1) == '/') {
        Position += 2;
        break;
      }
      Position += CharLength(Position);
    }
  }
}

// Expects Position on the opening delimiter and leaves Position and TokenEnd just after the
// closing one. The error quotes what followed the opening delimiter up to the end of the text.
void TExpressionParser::ScanEnclosed(char closing, bool doubled_closing_is_literal,
                                     std::string_view missing) {
  const std::size_t content = Position + 1;
  Position = content;
  for (;;) {
    const unsigned char c = CharAt(Position);
    if (c == 0) {
      const std::string after = TextBuffer.substr(content, Position - content);
      SyntaxError(std::string(missing) + after + "'" + " in " + ClauseName);
    }
    if (c == static_cast<unsigned char>(closing)) {
      // A doubled quote stands for one quote inside the text: 'it''s' is a single token. Both
      // characters stay in the buffer until GetTokenText collapses them. Brackets pass false, so
      // their first ']' closes.
      if (doubled_closing_is_literal && CharAt(Position + 1) == c) {
        Position += 2;
        continue;
      }
      ++Position;
      TokenEnd = Position;
      return;
    }
    Position += CharLength(Position);
  }
}

// The caller has set the class to kTokenInteger, which stays if only digits follow. A sign belongs
// to the number only after an E: "1e-5" is one token, while "1-5" stops before the minus.
void TExpressionParser::ScanNumber() {
  // Digits, full stops, E or e, and a sign right after E or e; anything but
  // a digit makes it a number with a fraction or exponent.
  for (;;) {
    const unsigned char c = CharAt(Position);
    if (IsDigitChar(c)) {
      ++Position;
    } else if (c == '.' || IsExponentChar(c)) {
      TokenClass = kTokenNumber;
      ++Position;
    } else if ((c == '+' || c == '-') && Position > TokenStart &&
               IsExponentChar(CharAt(Position - 1))) {
      TokenClass = kTokenNumber;
      ++Position;
    } else {
      return;
    }
  }
}

std::uint8_t TExpressionParser::NextToken() {
  // Taken before blanks are skipped, so it is the end of the token just passed, as GetMarkedText
  // needs it.
  PreviousEnd = Position;
  SkipBlanksAndComments();
  TokenStart = Position;
  const unsigned char c = CharAt(Position);
  if (IsIdentStartChar(c)) {
    Position += CharLength(Position);
    for (;;) {
      const unsigned char next = CharAt(Position);
      if (!IsIdentChar(next) && !IsSpecialChar(next)) break;
      Position += CharLength(Position);
    }
    TokenClass = kTokenIdentifier;
  } else if (c == '#') {
    // The digits are optional; a lone '#' is also a character code token.
    ++Position;
    while (IsDigitChar(CharAt(Position))) ++Position;
    TokenClass = kTokenCharCode;
  } else if (c == '\'') {
    TokenClass = kTokenSingleQuoted;
    ScanEnclosed('\'', true, "Missing single quote after '");
  } else if (c == '"') {
    TokenClass = kTokenDoubleQuoted;
    ScanEnclosed('"', true, "Missing double quote after '");
  } else if (c == '[') {
    TokenClass = kTokenBracketName;
    ScanEnclosed(']', false, "Missing right bracket after '");
  } else if (IsDigitChar(c)) {
    TokenClass = kTokenInteger;
    ScanNumber();
  } else if (c == '.' && IsDigitChar(CharAt(Position + 1))) {
    // Unlike ScanNumber, this loop takes no further full stop, so ".5.5" gives two tokens.
    TokenClass = kTokenNumber;
    ++Position;
    for (;;) {
      const unsigned char next = CharAt(Position);
      if (IsDigitChar(next) || IsExponentChar(next) ||
          ((next == '+' || next == '-') && IsExponentChar(CharAt(Position - 1)))) {
        ++Position;
      } else {
        break;
      }
    }
  } else if (c == 0) {
    // Position stays on the terminator, so further calls keep returning the end token.
    TokenClass = kTokenEnd;
  } else {
    // A symbol's class is its own byte value. Operators of two characters arrive as two tokens:
    // ">=" gives 62, then 61.
    ++Position;
    TokenClass = c;
  }
  return TokenClass;
}

std::string TExpressionParser::GetTokenText() const {
  std::string text;
  char quote = 0;  // both kinds
  switch (TokenClass) {
    case kTokenSingleQuoted:
      quote = '\'';
      [[fallthrough]];
    case kTokenDoubleQuoted:
      if (TokenClass == kTokenDoubleQuoted) quote = '"';
      [[fallthrough]];
    case kTokenBracketName:
      // Drops the delimiters: for 'abc' at position 0, TokenEnd is 5 and three characters are
      // taken from position 1.
      text = TextBuffer.substr(TokenStart + 1, TokenEnd - 1 - (TokenStart + 1));
      break;
    default:
      text = TextBuffer.substr(TokenStart, Position - TokenStart);
      break;
  }
  // With no quote character given, as for a bracketed name, doubled quotes of both kinds collapse:
  // [a''b""c] gives a'b"c.
  CollapseDoubledQuotes(quote, text);
  return text;
}

bool TExpressionParser::IsNameToken() const {
  // Relies on the order of the token classes: identifier, bracketed, single-quoted and
  // double-quoted names are 1 to 4.
  return TokenClass >= kTokenIdentifier && TokenClass <= kTokenDoubleQuoted;
}

bool TExpressionParser::IsKeyword(std::string_view word) const {
  // Quoting a word takes away its keyword meaning, so [NOT] can name a column.
  if (TokenClass != kTokenIdentifier) return false;
  const std::string_view text(TextBuffer.data() + TokenStart, Position - TokenStart);
  return SameTextIgnoringCase(text, word);
}

void TExpressionParser::MarkStart() { MarkPosition = TokenStart; }

std::string TExpressionParser::GetMarkedText() const {
  // Empty without a mark, and also while the marked token is still the current one, since
  // PreviousEnd then lies before it.
  if (MarkPosition == kNone || PreviousEnd == kNone || PreviousEnd <= MarkPosition) return {};
  return RemoveLineBreaks(std::string_view(TextBuffer).substr(MarkPosition, PreviousEnd - MarkPosition));
}

}  // namespace kura
