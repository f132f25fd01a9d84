/*
 * Checks how a text is cut into tokens, mostly by printing each token's class and text and
 * comparing the line as a whole. The case tables are UTF-8 and are converted to CP932 for the
 * parser, then back for comparing. Further tests cover error messages, keyword and name checks,
 * and the marked text, which depends on the order of NextToken and MarkStart calls. Each test
 * starts with a parser of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/expression_parser.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// The tokens of a UTF-8 text as "class:text", blank-separated, in UTF-8.
std::string Tokens(std::string_view utf8) {
  // The end token is not printed, so an empty text gives an empty string.
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText(platform::Utf8ToCp932(utf8));
  std::string result;
  while (parser.NextToken() != kTokenEnd) {
    if (!result.empty()) result += " ";
    result += std::to_string(parser.TokenClass) + ":" + platform::Cp932ToUtf8(parser.GetTokenText());
  }
  return result;
}

TEST(ExpressionLexer, CutsTextsIntoTokens) {
  // Classes 1 to 7 are the kinds of names, quoted texts, character codes and numbers; larger ones
  // are the symbol's character code, such as 42 for '*'.
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"Amount>=100", "1:Amount 62:> 61:= 6:100"},
      {"_x1 Amount$ a!b@c", "1:_x1 1:Amount$ 1:a!b@c"},
      {"'it''s'", "3:it's"},
      {"'a''''b'", "3:a''b"},
      {"\"\"", "4:"},
      {"\"say \"\"hi\"\"\"", "4:say \"hi\""},
      {"[Order Date]", "2:Order Date"},
      {"[a''b\"\"c]", "2:a'b\"c"},
      {"1e-5", "7:1e-5"},
      {"2E+3*x", "7:2E+3 42:* 1:x"},
      {"1-5", "6:1 45:- 6:5"},
      {"5.x", "7:5. 1:x"},
      {"1.2.3", "7:1.2.3"},
      {".5.5", "7:.5 7:.5"},
      {"a.b", "1:a 46:. 1:b"},
      {"#65 #", "5:#65 5:#"},
      {"a/b", "1:a 47:/ 1:b"},
      {"A /* note */ B", "1:A 1:B"},
      {"A/*x*//*y*/\t\r\nB", "1:A 1:B"},
      {"(?,|)", "40:( 63:? 44:, 124:| 41:)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

// A double-byte character is one character of a name wherever it stands;
// its trail byte ('[' in ー, ']' in ゾ, '\' in 表, ソ and 予, '|' in ポ)
// never ends or splits the token.
TEST(ExpressionLexer, KeepsDoubleByteCharactersWhole) {
  // A half-width katakana such as ｱ is a single byte in CP932, yet it must form names just as the
  // double-byte characters do.
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"データ", "1:データ"},
      {"当初予算>=1", "1:当初予算 62:> 61:= 6:1"},
      {"表.ソ", "1:表 46:. 1:ソ"},
      {"予|ポ", "1:予 124:| 1:ポ"},
      {"[データ]", "2:データ"},
      {"[表] [ソ] [予] [ゾ] [ゼ]", "2:表 2:ソ 2:予 2:ゾ 2:ゼ"},
      {"'当初予算' \"表\"", "3:当初予算 4:表"},
      {"ｱｲ = 'ｳ'", "1:ｱｲ 61:= 3:ｳ"},
      {"/* 表ソ */ 予", "1:予"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(ExpressionLexer, StraySymbolsAreTokensNotErrors) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  // The byte 0xFF starts no CP932 character and must come through as class 255, not as a negative
  // number.
  parser.SetText(std::string("\xFF]~", 3));
  EXPECT_EQ(parser.NextToken(), 255);
  EXPECT_EQ(parser.NextToken(), ']');
  EXPECT_EQ(parser.NextToken(), '~');
  // The end stays the end.
  EXPECT_EQ(parser.NextToken(), kTokenEnd);
  EXPECT_EQ(parser.NextToken(), kTokenEnd);
  // The end token has no length, so its text is empty and leaves out the terminator.
  EXPECT_EQ(parser.GetTokenText(), "");
}

TEST(ExpressionLexer, TextEndsAtItsFirstNul) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  // The explicit length is needed to get the NUL and the B into the string; the plain literal
  // would end at the A.
  parser.SetText(std::string("A\0B", 3));
  // A and the parser's own terminator; nothing after the NUL is counted.
  EXPECT_EQ(parser.TextSize, 2u);
  EXPECT_EQ(parser.NextToken(), kTokenIdentifier);
  EXPECT_EQ(parser.NextToken(), kTokenEnd);
}

TEST(ExpressionLexer, UnterminatedTextsRaiseTheirMessages) {
  // The quoted part of each message is the raw source, so a doubled quote in it stays doubled.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"A /* open", "Missing ending comment slash and asterisk in filter expression"},
      {"'abc", "Missing single quote after 'abc' in filter expression"},
      {"'it''s", "Missing single quote after 'it''s' in filter expression"},
      {"\"abc", "Missing double quote after 'abc' in filter expression"},
      {"[Order Date", "Missing right bracket after 'Order Date' in filter expression"},
      // The ']' trail byte of ゾ does not close the name.
      {"[ゾ", "Missing right bracket after 'ゾ' in filter expression"},
  };
  for (const auto& c : cases) {
    TExpressionParser parser;
    PrepareTestParser(parser);
    parser.DatabaseName = "C:\\Books";
    parser.TableName = "Vouchers";
    parser.SetText(platform::Utf8ToCp932(c.text));
    try {
      // Tokens ahead of the broken one must still be read: in the first case A comes out before
      // the open comment raises.
      while (parser.NextToken() != kTokenEnd) {
      }
      ADD_FAILURE() << c.text << " raised nothing";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, kTestParserErrorCode);
      EXPECT_EQ(e.Message, platform::Utf8ToCp932(c.message)) << c.text;
      EXPECT_EQ(e.Database, "C:\\Books");
      EXPECT_EQ(e.Table, "Vouchers");
    }
  }
}

TEST(ExpressionLexer, LongMessagesAreCutAtACharacterBoundary) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  // 'x then 200 double-byte characters: the message passes 255 bytes.
  std::string text = "'x";
  // Each pair is the character 表, whose trail byte equals a backslash.
  for (int i = 0; i < 200; ++i) text += "\x95\x5C";
  parser.SetText(text);
  try {
    parser.NextToken();
    FAIL();
  } catch (const EKuraEngineError& e) {
    EXPECT_LE(e.Message.size(), 255u);
    // One byte of slack, because a cut that would split a character has to give up its lead byte
    // as well.
    EXPECT_GE(e.Message.size(), 254u);
    EXPECT_TRUE(platform::IsCp932CharBoundary(e.Message, e.Message.size()));
  }
}

TEST(ExpressionLexer, KeywordsAreUnquotedIdentifiersInAnyCase) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText("NOT Not not 'NOT' [NOT] \"NOT\" NOTE");
  std::vector<bool> keyword;
  while (parser.NextToken() != kTokenEnd) keyword.push_back(parser.IsKeyword("NOT"));
  // The last entry is NOTE: the whole token must match, not just its beginning.
  EXPECT_EQ(keyword, (std::vector<bool>{true, true, true, false, false, false, false}));
}

TEST(ExpressionLexer, NameTokensAreIdentifiersBracketsAndQuotes) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText("a [b] 'c' \"d\" #1 2 .3 (");
  std::vector<bool> names;
  while (parser.NextToken() != kTokenEnd) names.push_back(parser.IsNameToken());
  // A character code, the two numbers and the bracket are no names.
  EXPECT_EQ(names, (std::vector<bool>{true, true, true, true, false, false, false, false}));
}

TEST(ExpressionLexer, MarkedTextRunsToTheLastTokenPassed) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText("SELECT  Amount *\r\n 2   AS Total");
  // Nothing has been marked yet.
  EXPECT_EQ(parser.GetMarkedText(), "");
  parser.NextToken();
  parser.NextToken();
  // The current token is now Amount, so the mark leaves out SELECT and the blanks after it.
  parser.MarkStart();
  parser.NextToken();  // *
  parser.NextToken();  // 2
  parser.NextToken();  // AS: the mark ends after 2, blanks excluded
  // The line break is taken out, and the blank that began the next line remains between * and 2.
  EXPECT_EQ(parser.GetMarkedText(), "Amount * 2");
}

}  // namespace
}  // namespace kura
