/*
 * Tests the expression parser by turning short texts into trees and comparing a printed form of
 * the tree, single node fields or the exact error message with tables of expected values. Most of
 * the tests go through shared helpers that run the parser on one text. The last group gives the
 * parser an owner made of plain fake structs, reached through the SQL engine's hooks, so
 * sub-selects and parameters run without a real statement. Those hooks and one global pointer are
 * shared state, which the fixture sets before a test and clears after it.
 */
#include "engine/foundation/expression_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/date_time.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"
#include "platform/os/testing/fake_clock.h"

namespace kura {
namespace {

// The value is 4, so a text parsed with it may use LIKE, BETWEEN, IN and IS NULL, while
// aggregates, *, ? and sub-selects stay refused.
constexpr std::uint8_t kFilter = kAllowExtendedPredicates;
// The sum of the five option bits: 1 + 2 + 4 + 8 + 16.
constexpr std::uint8_t kAll = 31;

// The holder frees the tree on return, so nothing of it outlives the call but the text. The text
// is turned from CP932 into UTF-8 because the expected trees are UTF-8 literals in this source.
std::string Describe(std::string_view text, std::uint8_t options) {
  TExpTreeHolder tree = ParseTestExpression(text, options);
  return platform::Cp932ToUtf8(DescribeTree(tree.get()));
}

// From loosest to tightest the levels are OR, AND, NOT, comparison, addition and multiplication.
// In the first row Qty * 2 is taken first, + 1 goes around it, > 10 around that, then AND joins it
// with the negated LIKE, and OR comes outermost.
TEST(ExpressionParser, BuildsTreesByPrecedence) {
  // Some rows guard cases that are easily broken. The first AND after BETWEEN separates its
  // bounds, and the next one is the operator. A quoted text is a constant unless a dot follows,
  // when it names a table. Brackets make Count and NOT plain column names. '' prints as NULL. In
  // CP932 the second byte of 表, ソ and 予 is a backslash and that of ー is an opening bracket, so a
  // scan that went byte by byte would misread these names.
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"Qty * 2 + 1 > 10 AND NOT Name LIKE 'A%' OR Flag",
       "OR(AND(>(+(*(Qty,2),1),10),NOT(LIKE(Name,'A%'))),Flag)"},
      {"a OR b AND c", "OR(a,AND(b,c))"},
      {"(a OR b) AND c", "AND(OR(a,b),c)"},
      {"NOT a = 1 AND b", "AND(NOT(=(a,1)),b)"},
      {"-2 * 3", "*(-(2),3)"},
      {"2 * -3", "*(2,-(3))"},
      {"+a / b", "/(+(a),b)"},
      {"a - b - c", "-(-(a,b),c)"},
      {"a || b + c", "+(||(a,b),c)"},
      {"a = b", "=(a,b)"},
      {"a <> b", "< >(a,b)"},
      {"a < > b", "< >(a,b)"},
      {"a <= b", "< =(a,b)"},
      {"a >= b", "> =(a,b)"},
      {"a < b", "<(a,b)"},
      {"a > b", ">(a,b)"},
      {"A BETWEEN 1 AND 5 AND B = 2", "AND(BETWEEN(A,1,5),=(B,2))"},
      {"A NOT BETWEEN 1 AND 5", "NOT BETWEEN(A,1,5)"},
      {"A LIKE 'x%'", "LIKE(A,'x%')"},
      {"A NOT LIKE 'x%'", "NOT LIKE(A,'x%')"},
      {"A IN (1, 2, 3)", "IN(A,1,2,3)"},
      {"A NOT IN ('x')", "NOT IN(A,'x')"},
      {"A IS NULL", "IS NULL(A,NULL)"},
      {"A is not null", "IS NOT NULL(A,NULL)"},
      {"A = ''", "=(A,NULL)"},
      {"'abc'", "'abc'"},
      {"\"abc\" = 'T'.Name", "=('abc',T.Name)"},
      {"\"T\".Name", "T.Name"},
      {"[Order Date] > [T].[Count]", ">(Order Date,T.Count)"},
      {"[Count] = [NOT]", "=(Count,NOT)"},
      {"Foo", "Foo"},
      {"TRUE = false", "=(TRUE,false)"},
      {"A = NULL", "=(A,NULL)"},
      {"[データ] = '当初予算' AND 表.ソ > 1 AND [予] <= 2",
       "AND(AND(=(データ,'当初予算'),>(表.ソ,1)),< =(予,2))"},
  };
  // The source text is added to the failure output, since the line number is the same for every
  // row and would not tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(Describe(c.text, kFilter), c.tree) << c.text;
}

TEST(ExpressionParser, FunctionsTakeTheirArgumentsInOrder) {
  // A function's name is printed as it was written, as lower(a) and count(*) show. kFieldTypeNone
  // marks functions whose type the parser leaves open, such as ABS, IF, COALESCE and the
  // aggregates. IF takes THEN and ELSE or commas between its arguments.
  const struct {
    const char* text;
    const char* tree;
    std::uint8_t code;
    std::uint8_t type;
  } cases[] = {
      {"UPPER(a || 'x')", "UPPER(||(a,'x'))", kFuncUpper, kFieldTypeString},
      {"lower(a)", "lower(a)", kFuncLower, kFieldTypeString},
      {"LENGTH(a)", "LENGTH(a)", kFuncLength, kFieldTypeInteger},
      {"SUBSTRING(a FROM 2 FOR 3)", "SUBSTRING(a,2,3)", kFuncSubstring, kFieldTypeString},
      {"SUBSTRING(a FROM 2)", "SUBSTRING(a,2)", kFuncSubstring, kFieldTypeString},
      {"REPLACE('a' WITH 'b' IN c)", "REPLACE('a','b',c)", kFuncReplace, kFieldTypeString},
      {"POS('a' IN c)", "POS('a',c)", kFuncPos, kFieldTypeInteger},
      {"OCCURS('a' IN c)", "OCCURS('a',c)", kFuncOccurs, kFieldTypeInteger},
      {"TRIM(LEADING ' ' FROM c)", "TRIM(' ',c)", kFuncTrimLeading, kFieldTypeString},
      {"TRIM(TRAILING #32 FROM c)", "TRIM(' ',c)", kFuncTrimTrailing, kFieldTypeString},
      {"TRIM(BOTH 'x' FROM c)", "TRIM('x',c)", kFuncTrimBoth, kFieldTypeString},
      {"EXTRACT(YEAR FROM d)", "EXTRACT(d)", kFuncExtractYear, kFieldTypeInteger},
      {"EXTRACT(DAYOFWEEK FROM d)", "EXTRACT(d)", kFuncExtractDayOfWeek, kFieldTypeInteger},
      {"EXTRACT(SECOND FROM d)", "EXTRACT(d)", kFuncExtractSecond, kFieldTypeInteger},
      {"ABS(-a)", "ABS(-(a))", kFuncAbs, kFieldTypeNone},
      {"IF(a > 1 THEN 'x' ELSE 'y')", "IF(>(a,1),'x','y')", kFuncIf, kFieldTypeNone},
      {"IF(a IS NULL, 1, 2)", "IF(IS NULL(a,NULL),1,2)", kFuncIf, kFieldTypeNone},
      {"IFNULL(a THEN 1 ELSE 2)", "IFNULL(a,1,2)", kFuncIfNull, kFieldTypeNone},
      {"COALESCE(a, b, 'x')", "COALESCE(a,b,'x')", kFuncCoalesce, kFieldTypeNone},
      {"TEXTSEARCH('x' IN Memo)", "TEXTSEARCH('x',Memo)", kFuncTextSearch, kFieldTypeBoolean},
      {"TEXTOCCURS('x' IN Memo)", "TEXTOCCURS('x',Memo)", kFuncTextOccurs, kFieldTypeWord},
      {"LASTAUTOINC(Vouchers)", "LASTAUTOINC(Vouchers)", kFuncLastAutoInc, kFieldTypeInteger},
      {"IDENT_CURRENT('Vouchers')", "IDENT_CURRENT('Vouchers')", kFuncIdentCurrent,
       kFieldTypeInteger},
      {"SUM(T.Amount)", "SUM(T.Amount)", kFuncSum, kFieldTypeNone},
      {"count(*)", "count(*)", kFuncCount, kFieldTypeNone},
      {"MAX(MIN(a))", "MAX(MIN(a))", kFuncMax, kFieldTypeNone},
  };
  for (const auto& c : cases) {
    // Every option is on because one table mixes plain functions with SUM and COUNT(*), which need
    // the aggregate and all-columns bits.
    TExpTreeHolder tree = ParseTestExpression(c.text, kAll);
    EXPECT_EQ(DescribeTree(tree.get()), c.tree) << c.text;
    EXPECT_EQ(tree->Kind, kKindFunction) << c.text;
    // The printed tree is not enough here: TRIM with LEADING and with TRAILING both print as
    // TRIM(' ',c), and the three EXTRACT rows all print as EXTRACT(d). Just the code tells them
    // apart.
    EXPECT_EQ(tree->Code, c.code) << c.text;
    EXPECT_EQ(tree->DataType, c.type) << c.text;
  }
}

// Both calls pass options 0. IF switches the extended predicates on for its own condition, so LIKE
// is accepted there, while IFNULL hands its options down unchanged and refuses the same condition.
TEST(ExpressionParser, IfConditionAllowsExtendedPredicatesIfNullDoesNot) {
  EXPECT_EQ(Describe("IF(a LIKE 'x' THEN 1 ELSE 2)", 0), "IF(LIKE(a,'x'),1,2)");
  // A text that parses gives an empty message, so this asks for a refusal without fixing its
  // wording.
  EXPECT_NE(ParseErrorMessage("IFNULL(a LIKE 'x' THEN 1 ELSE 2)", 0), "");
}

// ROUND copies type and size from its first argument: 1.5 is an 8-byte float, and so is the
// result. The number of places after TO may be left out.
TEST(ExpressionParser, RoundTakesItsValuesType) {
  TExpTreeHolder tree = ParseTestExpression("ROUND(1.5 TO 2)", 0);
  EXPECT_EQ(DescribeTree(tree.get()), "ROUND(1.5,2)");
  EXPECT_EQ(tree->Code, kFuncRound);
  EXPECT_EQ(tree->DataType, kFieldTypeFloat);
  EXPECT_EQ(tree->ValueSize, 8u);
  EXPECT_EQ(Describe("ROUND(a)", 0), "ROUND(a)");
}

// Size or precision becomes argument 1 and scale argument 2, after the value itself. The target
// type does not show in the printed tree: CHAR(10) and DECIMAL(10) both give CAST(X,10), so
// DataType and SubType are compared separately. BLOB without arguments gets the binary subtype,
// while BLOB(1, 2) leaves it 0.
TEST(ExpressionParser, CastTakesItsTargetType) {
  const struct {
    const char* text;
    const char* tree;
    std::uint8_t type;
    std::uint8_t subtype;
  } cases[] = {
      {"CAST(X AS CHAR(10))", "CAST(X,10)", kFieldTypeString, 0},
      {"CAST(X AS varchar(10))", "CAST(X,10)", kFieldTypeString, 0},
      {"CAST(X AS DECIMAL(10))", "CAST(X,10)", kFieldTypeBCD, 0},
      {"CAST(X AS NUMERIC(10, 2))", "CAST(X,10,2)", kFieldTypeBCD, 0},
      {"CAST(X AS DECIMAL)", "CAST(X)", kFieldTypeBCD, 0},
      {"CAST(X AS FLOAT(8, 2))", "CAST(X,8,2)", kFieldTypeFloat, 0},
      {"CAST(X AS MONEY)", "CAST(X)", kFieldTypeFloat, kSubTypeMoney},
      {"CAST(X AS SMALLINT)", "CAST(X)", kFieldTypeSmallInt, 0},
      {"CAST(X AS WORD)", "CAST(X)", kFieldTypeWord, 0},
      {"CAST(X AS INT)", "CAST(X)", kFieldTypeInteger, 0},
      {"CAST(X AS LARGEINT)", "CAST(X)", kFieldTypeLargeInt, 0},
      {"CAST(X AS AUTOINC)", "CAST(X)", kFieldTypeInteger, kSubTypeAutoInc},
      {"CAST(X AS BYTES(4))", "CAST(X,4)", kFieldTypeBytes, 0},
      {"CAST(X AS VARBINARY(4))", "CAST(X,4)", kFieldTypeBytes, 0},
      {"CAST(X AS DATE)", "CAST(X)", kFieldTypeDate, 0},
      {"CAST(X AS TIME)", "CAST(X)", kFieldTypeTime, 0},
      {"CAST(X AS TIMESTAMP)", "CAST(X)", kFieldTypeTimestamp, 0},
      {"CAST(X AS BIT)", "CAST(X)", kFieldTypeBoolean, 0},
      {"CAST(X AS BLOB)", "CAST(X)", kFieldTypeBlob, kSubTypeBinary},
      {"CAST(X AS BLOB(1, 2))", "CAST(X,1,2)", kFieldTypeBlob, 0},
      {"CAST(X AS LONGVARBINARY)", "CAST(X)", kFieldTypeBlob, kSubTypeBinary},
      {"CAST(X AS MEMO)", "CAST(X)", kFieldTypeBlob, kSubTypeMemo},
      {"CAST(X AS LONGVARCHAR)", "CAST(X)", kFieldTypeBlob, kSubTypeMemo},
      {"CAST(X AS GRAPHIC)", "CAST(X)", kFieldTypeBlob, kSubTypeGraphic},
  };
  for (const auto& c : cases) {
    TExpTreeHolder tree = ParseTestExpression(c.text, 0);
    EXPECT_EQ(DescribeTree(tree.get()), c.tree) << c.text;
    EXPECT_EQ(tree->Code, kFuncCast) << c.text;
    EXPECT_EQ(tree->DataType, c.type) << c.text;
    EXPECT_EQ(tree->SubType, c.subtype) << c.text;
  }
}

// An unknown word is no error when the type is optional. The node keeps the type it had before the
// call, and the parser stays on the word so that the caller can read it as something else. With a
// required type the same situation raises an error, as CAST(a AS b) does further down.
TEST(ExpressionParser, OptionalDataTypeLeavesTheNodeAlone) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText("NOT_A_TYPE");
  // SetText reads no token by itself, and ParseDataType starts from the current one, so this call
  // has to come between them.
  parser.NextToken();
  TExpToken node;
  node.DataType = kFieldTypeString;
  parser.ParseDataType(&node, 0, true);
  EXPECT_EQ(node.DataType, kFieldTypeString);
  EXPECT_TRUE(parser.IsKeyword("NOT_A_TYPE"));
}

// The size is the ValueSize expected of the constant, in bytes.
struct TConstantCase {
  const char* text;
  std::uint8_t type;
  std::uint32_t size;
};

// The rows sit on both sides of each limit. 2147483647 is the largest signed 32-bit value, so one
// more needs 8 bytes; 9223372036854775807 is the largest signed 64-bit value, so one more becomes
// a float. A fraction or an exponent gives a float whatever the size, as 2E10 shows. Text keeps
// the number as it was written.
TEST(ExpressionParser, NumbersTakeTheSmallestTypeThatHoldsThem) {
  const TConstantCase cases[] = {
      {"0", kFieldTypeInteger, 4},
      {"2147483647", kFieldTypeInteger, 4},
      {"2147483648", kFieldTypeLargeInt, 8},
      {"9223372036854775807", kFieldTypeLargeInt, 8},
      {"9223372036854775808", kFieldTypeFloat, 8},
      {"99999999999999999999", kFieldTypeFloat, 8},
      {"1.5", kFieldTypeFloat, 8},
      {".5", kFieldTypeFloat, 8},
      {"2E10", kFieldTypeFloat, 8},
  };
  for (const auto& c : cases) {
    TExpTreeHolder node = ParseTestExpression(c.text, 0);
    EXPECT_EQ(node->Kind, kKindConstant) << c.text;
    EXPECT_EQ(node->DataType, c.type) << c.text;
    EXPECT_EQ(node->ValueSize, c.size) << c.text;
    EXPECT_EQ(node->Text, c.text);
  }
  // The temporary tree lives until the whole check has been evaluated, so the pointer from data()
  // is still valid while the value is read.
  EXPECT_EQ(GetStoredInteger(ParseTestExpression("2147483647", 0)->Value.data()), 2147483647);
  EXPECT_EQ(GetStoredLargeInt(ParseTestExpression("2147483648", 0)->Value.data()), 2147483648LL);
  // Doubles near 1e20 lie 16384 apart, so twenty nines round to exactly 1e20 and the comparison
  // needs no tolerance.
  EXPECT_EQ(GetStoredFloat(ParseTestExpression("99999999999999999999", 0)->Value.data()), 1e20);
  EXPECT_EQ(GetStoredFloat(ParseTestExpression("1.5e-3", 0)->Value.data()), 1.5e-3);
  // -2147483648 is the negation of a large integer, as written.
  EXPECT_EQ(Describe("-2147483648", 0), "-(2147483648)");
}

TEST(ExpressionParser, ConstantsOfOtherKinds) {
  // The value is the one character A and a NUL byte, hence size 2, while Text keeps the digits
  // without the #.
  TExpTreeHolder a = ParseTestExpression("#65", 0);
  EXPECT_EQ(a->DataType, kFieldTypeString);
  EXPECT_EQ(a->ValueSize, 2u);
  EXPECT_EQ(a->ValueText(), "A");
  EXPECT_EQ(a->Text, "65");

  // The character itself is NUL here, so its presence shows in ValueSize, which stays 2, and not
  // in a search for the end of the string.
  TExpTreeHolder zero = ParseTestExpression("#0", 0);
  EXPECT_EQ(zero->ValueSize, 2u);
  EXPECT_EQ(zero->Value[0], 0);

  TExpTreeHolder yes = ParseTestExpression("True", 0);
  EXPECT_EQ(yes->DataType, kFieldTypeBoolean);
  EXPECT_EQ(yes->ValueSize, 2u);
  EXPECT_EQ(GetStoredBoolean(yes->Value.data()), 1);
  EXPECT_EQ(GetStoredBoolean(ParseTestExpression("FALSE", 0)->Value.data()), 0);

  // The keyword NULL carries no type, in contrast to the empty text '' below, which is also null
  // but keeps the string type. Code that looks at IsNull alone cannot tell the two apart.
  TExpTreeHolder null = ParseTestExpression("NULL", 0);
  EXPECT_EQ(null->IsNull, 1);
  EXPECT_EQ(null->DataType, kFieldTypeNone);

  // Two double-byte characters and a NUL byte make 2 * 2 + 1 = 5. Both characters end in the
  // backslash byte, which must not be taken for an escape or a separator.
  TExpTreeHolder text = ParseTestExpression("'表ソ'", 0);
  EXPECT_EQ(text->ValueSize, 5u);
  EXPECT_EQ(text->ValueText(), platform::Utf8ToCp932("表ソ"));

  TExpTreeHolder empty = ParseTestExpression("''", 0);
  EXPECT_EQ(empty->IsNull, 1);
  EXPECT_EQ(empty->DataType, kFieldTypeString);

  TExpTreeHolder parameter = ParseTestExpression("?", kAllowParameters);
  EXPECT_EQ(parameter->IsParameter, 1);
  EXPECT_EQ(parameter->Text, "?");

  // A star after a table name is a column reference whose ColumnName is "*", so the table name is
  // kept beside it.
  TExpTreeHolder all = ParseTestExpression("T.*", kAllowAllColumns);
  EXPECT_EQ(all->ColumnName, "*");
  EXPECT_EQ(all->TableName, "T");
}

// The fake clock has to be set before the first parse, because the parser stores the current
// moment in the constant as it builds it. Empty parentheses after the keyword are optional and may
// contain blanks.
TEST(ExpressionParser, CurrentDateAndTimeAreTakenWhenParsed) {
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2024, 4, 1, 9, 30, 15, 250});
  TDateTime day = 0;
  ASSERT_TRUE(TryEncodeDate(2024, 4, 1, day));
  // The encoded date is a whole number of days, so the cast loses nothing. kDateDelta moves it to
  // the day count that stored dates use.
  const std::int32_t day_count = static_cast<std::int32_t>(day) + kDateDelta;
  // Worked out, 9:30 is 570 minutes, with the seconds 34215 seconds, and with the fraction
  // 34215250 milliseconds since midnight.
  const std::int32_t msecs = ((9 * 60 + 30) * 60 + 15) * 1000 + 250;

  TExpTreeHolder date = ParseTestExpression("CURRENT_DATE", 0);
  TExpTreeHolder time = ParseTestExpression("current_time()", 0);
  TExpTreeHolder stamp = ParseTestExpression("CURRENT_TIMESTAMP ( )", 0);
  EXPECT_EQ(date->DataType, kFieldTypeDate);
  EXPECT_EQ(date->ValueSize, 4u);
  EXPECT_EQ(GetStoredDate(date->Value.data()), day_count);
  EXPECT_EQ(time->DataType, kFieldTypeTime);
  EXPECT_EQ(time->ValueSize, 4u);
  EXPECT_EQ(GetStoredTime(time->Value.data()), msecs);
  EXPECT_EQ(stamp->DataType, kFieldTypeTimestamp);
  EXPECT_EQ(stamp->ValueSize, 8u);
  // The day count is made a double before it is multiplied: even 25 days come to 2160000000
  // milliseconds, more than a signed 32-bit integer holds. A double represents whole numbers of
  // this size exactly, so plain equality works.
  EXPECT_EQ(GetStoredTimestamp(stamp->Value.data()),
            static_cast<double>(day_count) * kMSecsPerDay + msecs);
}

// A table may be named by its file. The folder is cut off and a .dat extension dropped in either
// case, while .txt stays part of the name. The backslash that ends the CP932 bytes of 表 and 予 must
// not count as a folder separator, or these names would come out empty.
TEST(ExpressionParser, CorrelationNamesKeepTheirFileNamePart) {
  const struct {
    const char* text;
    const char* table;
    const char* column;
  } cases[] = {
      {"T.Amount", "T", "Amount"},
      {"'C:\\Books\\Vouchers.dat'.Amount", "Vouchers", "Amount"},
      {"\"Vouchers.DAT\".Amount", "Vouchers", "Amount"},
      {"\"Vouchers.txt\".Amount", "Vouchers.txt", "Amount"},
      {"表.ソ", "表", "ソ"},
      {"[予].'当初予算'", "予", "当初予算"},
  };
  for (const auto& c : cases) {
    TExpTreeHolder node = ParseTestExpression(c.text, 0);
    EXPECT_EQ(node->Kind, kKindColumn) << c.text;
    EXPECT_EQ(platform::Cp932ToUtf8(node->TableName), c.table) << c.text;
    EXPECT_EQ(platform::Cp932ToUtf8(node->ColumnName), c.column) << c.text;
  }
}

// Comparisons do not chain as a - b - c does. The parser builds =(a,b), stops on the second = and
// raises nothing, so a caller that wants the whole text taken must check for its end.
TEST(ExpressionParser, StopsAfterOneComparison) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText("a = b = c");
  parser.NextToken();
  TExpTreeHolder tree(parser.ParseExpression(kFilter));
  EXPECT_EQ(DescribeTree(tree.get()), "=(a,b)");
  EXPECT_TRUE(parser.IsTokenClass('='));
}

// The options come first here, unlike in the tables above. The struct stores bare pointers, so the
// strings behind them must live until the cases have been checked.
struct TErrorCase {
  std::uint8_t options;
  const char* text;
  const char* message;  // " in filter expression" follows
};

// Messages are compared whole, blanks included: a message that itself ends in a blank has two
// before "in". The expected text is converted to CP932, the encoding of the parser's own texts.
void ExpectMessages(const std::vector<TErrorCase>& cases) {
  for (const TErrorCase& c : cases) {
    EXPECT_EQ(ParseErrorMessage(c.text, c.options),
              platform::Utf8ToCp932(std::string(c.message) + " in filter expression"))
        << c.text;
  }
}

// Each row lacks one permission and expects the message for it. A NOT x is refused at NOT, before
// x is looked at. Count without brackets is the aggregate, even in front of an = sign. COUNT(*)
// with options 1 passes the aggregate check and then fails on the star, which needs bit 2 as well.
TEST(ExpressionParser, RefusesWhatTheOptionsDoNotAllow) {
  ExpectMessages({
      {0, "A LIKE 'x'", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed"},
      {0, "A NOT x", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed"},
      {0, "A BETWEEN 1 AND 2", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed"},
      {0, "A IN (1)", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed"},
      {0, "A IS NULL", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed"},
      {0, "SUM(A)", "Aggregate functions are not allowed"},
      {4, "Count = 1", "Aggregate functions are not allowed"},
      {1, "COUNT(*)", "* (all columns) symbol is not allowed"},
      {0, "T.*", "* (all columns) symbol is not allowed"},
      {0, "A = ?", "Parameters are not allowed"},
      {4, "A IN (SELECT B FROM T)", "Sub-select queries are not allowed"},
      // A filter's parser has no statement to run a sub-select.
      {20, "A IN (SELECT B FROM T)", "Sub-select queries are not allowed"},
  });
}

// At the end of the text the token reported as found is empty. An operand takes one sign, so - - 2
// fails on the second. #256 is a valid integer outside the character range, while #99999999999
// does not fit an integer at all and gets a different message. 1e999 has the form of a number but
// exceeds what a double can hold. Aggregate names are quoted as typed, so avg stays in lower case.
TEST(ExpressionParser, RaisesOneMessagePerSyntaxError) {
  ExpectMessages({
      {4, "", "Unknown or unexpected symbol '' found"},
      {4, "- - 2", "Unknown or unexpected symbol '-' found"},
      {4, "A = )", "Unknown or unexpected symbol ')' found"},
      {4, "Foo(1)", "Unknown or unexpected function 'Foo' found"},
      {4, "A NOT = 1", "Unknown or unexpected symbol '='"},
      {4, "A IS 1", "Unknown or unexpected symbol '1' found"},
      {4, "A IS NOT 1", "Unknown or unexpected symbol '1' found"},
      {4, "A BETWEEN 1 OR 2", "Expected AND operator in BETWEEN operator, instead found 'OR'"},
      {4, "A NOT BETWEEN 1 OR 2", "Expected AND operator in NOT BETWEEN operator, instead found 'OR'"},
      {4, "A IN 1", "Expected left parentheses for IN operator, instead found '1'"},
      {4, "A NOT IN 1", "Expected left parentheses for NOT IN operator, instead found '1'"},
      {4, "A IN (1, 2", "Expected right parentheses after IN operator, instead found ''"},
      {4, "A NOT IN (1 2)", "Expected right parentheses after NOT IN operator, instead found '2'"},
      {4, "(A", "Right parentheses expected, instead found ''"},
      {4, "A | B", "Second concatenation symbol '|' expected after first concatentation symbol, instead found 'B'"},
      {4, "1.2.3", "Constant '1.2.3' is not a valid number "},
      {4, "2E", "Constant '2E' is not a valid number "},
      {4, "1e999", "Constant '1e999' is not a valid number "},
      {4, "#256", "Character constants (#) must be within the range of 0 to 255"},
      {4, "#", "'' is not a valid integer value"},
      {4, "#99999999999", "'99999999999' is not a valid integer value"},
      {4, "T.", "Symbol or string expression expected after table correlation name separator '.', instead found ''"},
      {4, "T.(", "Symbol or string expression expected after table correlation name separator '.', instead found '('"},
      {1, "SUM A", "Left parentheses expected after aggregate function 'SUM', instead found 'A'"},
      {1, "avg(A", "Right parentheses expected after aggregate avg function argument, instead found ''"},
      {0, "CURRENT_DATE(x", "Right parentheses expected after first CURRENT_DATE function parentheses, instead found 'x'"},
      {0, "CURRENT_TIME(x", "Right parentheses expected after first CURRENT_TIME function parentheses, instead found 'x'"},
      {0, "CURRENT_TIMESTAMP(x", "Right parentheses expected after first CURRENT_TIMESTAMP function parentheses, instead found 'x'"},
  });
}

// The first half builds one case per function from its name, as the wording is the same for all of
// them. The second half is written out because the endings differ between functions.
TEST(ExpressionParser, FunctionsNameTheirMissingParentheses) {
  const char* names[] = {"LOWER",   "UPPER", "LENGTH",   "SUBSTRING",  "REPLACE",
                         "POS",     "OCCURS", "CAST",    "TRIM",       "EXTRACT",
                         "ABS",     "ROUND", "IF",       "IFNULL",     "COALESCE",
                         "TEXTSEARCH", "TEXTOCCURS", "LASTAUTOINC", "IDENT_CURRENT"};
  std::vector<TErrorCase> missing_left;
  std::vector<std::string> messages;
  for (const char* name : names) {
    messages.push_back(std::string("Left parentheses expected after ") + name + " keyword, instead found 'x'");
  }
  std::vector<std::string> texts;
  for (const char* name : names) texts.push_back(std::string(name) + " x");
  // The pointers are taken in a separate loop, after both vectors are full. A vector that grows
  // moves its strings, and a short one such as "IF x" may keep its characters inside the string
  // object, so a pointer taken earlier could dangle.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    missing_left.push_back({0, texts[i].c_str(), messages[i].c_str()});
  }
  ExpectMessages(missing_left);

  // Each text is correct up to the point where the parenthesis should close, and one extra word
  // stands there instead. That word is the one the message must quote.
  ExpectMessages({
      {0, "LOWER(a b", "Right parentheses expected after LOWER function argument, instead found 'b'"},
      {0, "UPPER(a b", "Right parentheses expected after UPPER function argument, instead found 'b'"},
      {0, "LENGTH(a b", "Right parentheses expected after LENGTH function argument, instead found 'b'"},
      {0, "SUBSTRING(a FROM 1 b", "Right parentheses expected after SUBSTRING function arguments, instead found 'b'"},
      {0, "REPLACE(a WITH b IN c d", "Right parentheses expected after REPLACE function arguments, instead found 'd'"},
      {0, "POS(a IN b c", "Right parentheses expected after POS function arguments, instead found 'c'"},
      {0, "OCCURS(a IN b c", "Right parentheses expected after OCCURS function arguments, instead found 'c'"},
      {0, "CAST(a AS INTEGER b", "Right parentheses expected after CAST function arguments, instead found 'b'"},
      {0, "TRIM(BOTH 'x' FROM a b", "Right parentheses expected after TRIM function arguments, instead found 'b'"},
      {0, "EXTRACT(YEAR FROM a b", "Right parentheses expected after EXTRACT function arguments, instead found 'b'"},
      {0, "ABS(a b", "Right parentheses expected after ABS function argument, instead found 'b'"},
      {0, "ROUND(a b", "Right parentheses expected after ROUND function arguments, instead found 'b'"},
      {0, "IF(a THEN 1 ELSE 2 b", "Right parentheses expected after IF function arguments, instead found 'b'"},
      {0, "IFNULL(a THEN 1 ELSE 2 b", "Right parentheses expected after IFNULL function arguments, instead found 'b'"},
      {0, "COALESCE(a b", "Expected right parentheses after COALESCE expression arguments, instead found 'b'"},
      {0, "TEXTSEARCH('x' IN a b", "Right parentheses expected after TEXTSEARCH function argument, instead found 'b'"},
      {0, "TEXTOCCURS('x' IN a b", "Right parentheses expected after TEXTOCCURS function argument, instead found 'b'"},
      {0, "LASTAUTOINC(T b", "Right parentheses expected after LASTAUTOINC function argument, instead found 'b'"},
      {0, "IDENT_CURRENT(T b", "Right parentheses expected after IDENT_CURRENT function argument, instead found 'b'"},
  });
}

// The word quoted is the one standing where the keyword belongs. The separators of IF and IFNULL
// are checked one by one: after a comma in first place, the second may still be ELSE or a comma,
// and the message names both.
TEST(ExpressionParser, FunctionsNameTheirMissingKeywords) {
  ExpectMessages({
      {0, "SUBSTRING(a b", "FROM keyword expected after first SUBSTRING function argument, instead found 'b'"},
      {0, "REPLACE(a b", "WITH keyword expected after first REPLACE function argument, instead found 'b'"},
      {0, "REPLACE(a WITH b c", "IN keyword expected after second REPLACE function argument, instead found 'c'"},
      {0, "POS(a b", "IN keyword expected after first POS function argument, instead found 'b'"},
      {0, "OCCURS(a b", "IN keyword expected after first OCCURS function argument, instead found 'b'"},
      {0, "CAST(a b", "AS keyword expected after first CAST function argument, instead found 'b'"},
      {0, "CAST(a AS b)", "SQL data type keyword expected, instead found 'b'"},
      {0, "TRIM(a)", "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found 'a'"},
      {0, "TRIM(BOTH 'x' a)", "FROM keyword expected after second TRIM function argument, instead found 'a'"},
      {0, "EXTRACT(a)", "YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead found 'a'"},
      {0, "EXTRACT(YEAR a)", "FROM keyword expected after second EXTRACT function argument, instead found 'a'"},
      {0, "IF(a 1)", "THEN keyword or comma expected after first IF function argument, instead found '1'"},
      {0, "IF(a, 1 2)", "ELSE keyword or comma expected after second IF function argument, instead found '2'"},
      {0, "IFNULL(a 1)", "THEN keyword or comma expected after first IFNULL function argument, instead found '1'"},
      {0, "IFNULL(a, 1 2)", "ELSE keyword or comma expected after second IFNULL function argument, instead found '2'"},
      {0, "TEXTSEARCH('x' a)", "IN keyword expected after first TEXTSEARCH function argument, instead found 'a'"},
      {0, "TEXTOCCURS('x' a)", "IN keyword expected after first TEXTOCCURS function argument, instead found 'a'"},
  });
}

// DECIMAL and NUMERIC may stand without arguments or with a precision alone, so a comma is asked
// for when something other than a closing parenthesis follows the first. CHAR and VARBYTES cannot
// do without their size. The type is named in capitals even when typed as varchar.
TEST(ExpressionParser, DataTypesNameTheirMissingSymbols) {
  ExpectMessages({
      {0, "CAST(a AS DECIMAL(10 2))", "Comma expected after first DECIMAL argument, instead found '2'"},
      {0, "CAST(a AS NUMERIC(10, 2 3))", "Right parentheses expected after NUMERIC data type arguments, instead found '3'"},
      {0, "CAST(a AS FLOAT(10 2))", "Comma expected after first FLOAT argument, instead found '2'"},
      {0, "CAST(a AS FLOAT(10, 2 3))", "Right parentheses expected after FLOAT data type arguments, instead found '3'"},
      {0, "CAST(a AS CHAR 10)", "Left parentheses expected after CHAR data type, instead found '10'"},
      {0, "CAST(a AS varchar(10 x", "Right parentheses expected after VARCHAR data type arguments, instead found 'x'"},
      {0, "CAST(a AS VARBYTES 4)", "Left parentheses expected after VARBYTES data type, instead found '4'"},
      {0, "CAST(a AS BLOB(1 2))", "Comma expected after first BLOB argument, instead found '2'"},
      {0, "CAST(a AS BLOB(1, 2 3))", "Right parentheses expected after BLOB data type arguments, instead found '3'"},
  });
}

// The fields are set by hand instead of by the helper, so the test can show where each one ends
// up: the code, database and table in fields of their own, and the clause name at the end of the
// message.
TEST(ExpressionParser, SyntaxErrorsCarryTheParsersContext) {
  TExpressionParser parser;
  parser.ErrorCode = KURA_SQLPARSE;
  parser.DatabaseName = "Books";
  parser.TableName = "Vouchers";
  parser.ClauseName = "WHERE clause";
  parser.SetText("A = ");
  parser.NextToken();
  try {
    TExpTreeHolder tree(parser.ParseExpression(kFilter));
    // Reached when nothing was thrown; without it a parser that accepted the text would pass the
    // test.
    FAIL();
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
    EXPECT_EQ(e.Database, "Books");
    EXPECT_EQ(e.Table, "Vouchers");
    EXPECT_EQ(e.Message, "Unknown or unexpected symbol '' found in WHERE clause");
    EXPECT_EQ(std::string(e.what()),
              "Kura Engine Error # 11949 SQL error - Unknown or unexpected symbol '' found in "
              "WHERE clause");
  }
}

// Two separate limits share one message: how deep the parser recurses while reading, and how high
// the finished tree becomes.
TEST(ExpressionParser, NestingAndHeightAreBounded) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "1" +
           std::string(static_cast<std::size_t>(depth), ')');
  };
  // The number inside the parentheses is a primary too. 255 pairs around it make 256 nested
  // primaries, which is the limit, and one more pair exceeds it.
  EXPECT_EQ(ParseErrorMessage(nested(TExpressionParser::kMaxNesting - 1), 0), "");
  EXPECT_EQ(ParseErrorMessage(nested(TExpressionParser::kMaxNesting), 0),
            "Expression nested too deeply in filter expression");
  // The text is flat, so the nesting limit does not apply, but the tree leans left and grows by
  // one level per operator. One operator gives height 2, hence kMaxExpressionDepth - 1 operators
  // are the most that fit.
  const auto chain = [](int operators) {
    std::string text = "1";
    for (int i = 0; i < operators; ++i) text += " + 1";
    return text;
  };
  EXPECT_EQ(ParseErrorMessage(chain(kMaxExpressionDepth - 1), 0), "");
  EXPECT_EQ(ParseErrorMessage(chain(kMaxExpressionDepth), 0),
            "Expression nested too deeply in filter expression");
}

// --- Sub-selects and parameters through the SQL engine's hooks -------------

// Stands in for the SQL engine: a statement owns the parser, its queries
// and its parameter list.
struct TParserFakeQuery {
  // Both fields hold what the hooks were told: whether the query was marked as a sub-select, and
  // the nested argument of ParseStatement.
  bool sub_select = false;
  int nested = 0;
};

struct TFakeStatement {
  TExpressionParser* parser = nullptr;
  // All four queries exist from the start because their addresses are handed out as TDataQuery
  // pointers, and growing the vector would invalidate them. A test can therefore create at most
  // four sub-selects.
  std::vector<TParserFakeQuery> queries = std::vector<TParserFakeQuery>(4);
  std::size_t query_count = 0;
  std::vector<TDataQuery*> added;
  // The nodes belong to the parsed tree, so these pointers are good as long as the test keeps its
  // tree.
  std::vector<TExpToken*> parameters;
};

// The ParseStatement hook receives a query and no statement, so this is its way to the parser. The
// fixture has to set it before a sub-select is parsed.
TFakeStatement* current_statement = nullptr;

// The pointer started out as a TFakeStatement and is cast back to that type before it is used.
// Nothing may treat it as a real TQueryStatement, since no such object is behind it.
TFakeStatement* Fake(TQueryStatement* statement) {
  return reinterpret_cast<TFakeStatement*>(statement);
}
TParserFakeQuery* Fake(TDataQuery* query) { return reinterpret_cast<TParserFakeQuery*>(query); }

const TSqlEngineHooks kFakeHooks = {
    .CreateQuery =
        [](TQueryStatement* statement) {
          TFakeStatement* fake = Fake(statement);
          return reinterpret_cast<TDataQuery*>(&fake->queries[fake->query_count++]);
        },
    .AddQuery = [](TQueryStatement* statement,
                   TDataQuery* query) { Fake(statement)->added.push_back(query); },
    .MarkSubSelect = [](TDataQuery* query) { Fake(query)->sub_select = true; },
    // Takes the statement's tokens up to the parenthesis that closes it.
    .ParseStatement =
        [](TDataQuery* query, int nested) {
          Fake(query)->nested = nested;
          // This is the same parser that is in the middle of the outer expression. Tokens read
          // here are consumed for it too, and it goes on from wherever this hook stops.
          TExpressionParser& parser = *current_statement->parser;
          if (!parser.IsKeyword("SELECT")) parser.SyntaxError("SELECT expected");
          int open = 0;
          // Stops on the closing parenthesis without passing it, so that the expression parser can
          // check it. In "select B FROM T WHERE C IN (1, 2)) OR D" the inner pair raises open to 1
          // and lowers it to 0 again, and the next parenthesis ends the loop. A text that ends
          // early stops it as well.
          while (!parser.IsTokenClass(kTokenEnd) && !(open == 0 && parser.IsTokenClass(')'))) {
            if (parser.IsTokenClass('(')) ++open;
            if (parser.IsTokenClass(')')) --open;
            parser.NextToken();
          }
        },
    .AddParameter = [](TQueryStatement* statement,
                       TExpToken* node) { Fake(statement)->parameters.push_back(node); },
};

class ExpressionParserWithStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    statement_.parser = &parser_;
    current_statement = &statement_;
    PrepareTestParser(parser_);
    InstallSqlEngineHooks(&kFakeHooks);
  }
  // The hooks are global, so they are removed to keep later tests from reaching this fixture's
  // statement after it is gone.
  void TearDown() override {
    InstallSqlEngineHooks(nullptr);
    current_statement = nullptr;
  }

  // ParseExpression does not look at what follows the expression, so the end of the text is
  // checked here.
  TExpTreeHolder Parse(std::string_view text, std::uint8_t options) {
    parser_.SetText(text);
    parser_.NextToken();
    TExpTreeHolder tree(parser_.ParseExpression(options));
    EXPECT_TRUE(parser_.IsTokenClass(kTokenEnd));
    return tree;
  }

  // Declared before the parser, so it exists when the parser is given its address and is destroyed
  // after it.
  TFakeStatement statement_;
  TExpressionParser parser_{reinterpret_cast<TQueryStatement*>(&statement_)};
};

// Options 28 are 4 + 8 + 16: extended predicates, parameters and sub-selects. That OR D ends up
// outside the predicate proves that parsing resumed right after the closing parenthesis.
TEST_F(ExpressionParserWithStatement, SubSelectGoesToTheStatementsQuery) {
  TExpTreeHolder tree = Parse("A NOT IN (select B FROM T WHERE C IN (1, 2)) OR D", 28);
  EXPECT_EQ(DescribeTree(tree.get()), "OR(NOT IN(A,(select)),D)");
  const TExpToken* predicate = tree->Left;
  EXPECT_EQ(predicate->Code, kPredNotInSelect);
  // Argument 0 is the value being tested, A, and the sub-select follows it.
  const TExpToken* sub_select = predicate->GetArgument(1);
  EXPECT_EQ(sub_select->Kind, kKindSubSelect);
  ASSERT_EQ(statement_.added.size(), 1u);
  EXPECT_EQ(sub_select->SubQuery, statement_.added[0]);
  EXPECT_TRUE(Fake(sub_select->SubQuery)->sub_select);
  EXPECT_EQ(Fake(sub_select->SubQuery)->nested, 1);

  TExpTreeHolder in = Parse("A IN (SELECT B FROM T)", 20);
  EXPECT_EQ(in->Code, kPredInSelect);
}

// The fake statement parser stops quietly at the end of the text, so the error has to come from
// the expression parser's own check. The second text goes to the same parser object after the
// first error, since SetText starts over.
TEST_F(ExpressionParserWithStatement, SubSelectNeedsItsClosingParenthesis) {
  parser_.SetText("A NOT IN (SELECT B FROM T");
  parser_.NextToken();
  try {
    TExpTreeHolder tree(parser_.ParseExpression(20));
    FAIL();
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.Message,
              "Expected right parentheses for NOT IN operator, instead found '' in filter expression");
  }
  parser_.SetText("A IN (SELECT B FROM T WHERE");
  parser_.NextToken();
  EXPECT_THROW(TExpTreeHolder(parser_.ParseExpression(20)), EKuraEngineError);
}

// The option bit is given and the parser has a statement, so the missing hooks are the sole reason
// for the refusal, and the message differs from the one for a forbidden sub-select.
TEST_F(ExpressionParserWithStatement, WithoutTheSqlEngineSubSelectsAreRefused) {
  InstallSqlEngineHooks(nullptr);
  parser_.SetText("A IN (SELECT B FROM T)");
  parser_.NextToken();
  try {
    TExpTreeHolder tree(parser_.ParseExpression(20));
    FAIL();
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, kTestParserErrorCode);
    EXPECT_EQ(e.Message,
              "Sub-select queries are not available without the SQL engine in filter expression");
  }
  EXPECT_TRUE(statement_.added.empty());
}

// Options 12 are 4 + 8. The nodes must be registered in the order of the question marks in the
// text: first the right side of A = ?, then the lower bound of BETWEEN, which is argument 1 after
// B. The list holds the tree's own nodes, not copies.
TEST_F(ExpressionParserWithStatement, ParametersAreNumberedInOrder) {
  TExpTreeHolder tree = Parse("A = ? AND B BETWEEN ? AND 3", 12);
  ASSERT_EQ(statement_.parameters.size(), 2u);
  EXPECT_EQ(statement_.parameters[0], tree->Left->Right);
  EXPECT_EQ(statement_.parameters[1], tree->Right->GetArgument(1));
}

}  // namespace
}  // namespace kura
