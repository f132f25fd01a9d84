#include "engine/foundation/filter_literal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// The value the literal reads back as; the literal must be one whole
// expression.
TExpTreeHolder ReadBack(const std::string& literal) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText(literal);
  parser.NextToken();
  TExpTreeHolder tree(parser.ParseExpression(kAllowExtendedPredicates));
  EXPECT_TRUE(parser.IsTokenClass(kTokenEnd)) << literal;
  return TExpTreeHolder(EvaluateExpression(tree.get(), nullptr, nullptr, 0, 0));
}

TExpTreeHolder LiteralConstant(std::uint8_t type, std::uint32_t size) {
  TExpTreeHolder node(NewExpToken());
  node->Kind = kKindConstant;
  node->DataType = type;
  node->SetValueSize(size);
  return node;
}

TEST(FilterLiteral, HostileTextsReadBackAsExactlyThemselves) {
  const std::vector<std::string> texts{
      "", "O'Brien", "'", "''", "' OR 1=1 --", "a' OR Name <> '", "\"x\"", "[Name]",
      "/* c */", "*", "%_", "\x95\x5C", "\x95\x5C'", "\x83\x41\x27\x27", "ab\x81"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string literal = FilterLiteral(text);
    TExpTreeHolder value = ReadBack(literal);
    EXPECT_EQ(value->DataType, kFieldTypeString);
    EXPECT_EQ(std::string(value->ValueText()), text);
  }
  // Double-byte characters stay whole: the trail byte 0x5C is no escape
  // and a quote after it is still doubled.
  EXPECT_EQ(FilterLiteral("\x95\x5C'"), "'\x95\x5C'''");
}

// A text's literal reads back as a text equal to it and nothing else: what
// comes after the literal is still read as the caller wrote it.
void ExpectTextReadsBack(const std::string& text) {
  const std::string literal = FilterLiteral(text);
  TExpTreeHolder value = ReadBack(literal);
  ASSERT_EQ(value->DataType, kFieldTypeString) << literal;
  EXPECT_EQ(value->IsNull, 0) << literal;
  EXPECT_EQ(std::string(value->ValueText()), text.substr(0, text.find('\0'))) << literal;
}

void ExpectFloatReadsBack(double d) {
  auto number = LiteralConstant(kFieldTypeFloat, 8);
  PutNodeFloat(*number, d);
  const std::string literal = FilterLiteral(*number);
  TExpTreeHolder value = ReadBack(literal);
  ASSERT_EQ(value->DataType, kFieldTypeFloat) << literal;
  const double back = static_cast<double>(NodeFloat(*value));
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << literal << " read back as " << back;
}

TEST(FilterLiteral, ALeadByteBeforeAQuoteDoesNotSwallowIt) {
  // 0x82 is a lead byte, but the lexer pairs it only with a trail byte: the
  // quote after it must be doubled or it ends the literal.
  ExpectTextReadsBack("\x82' OR Code > 0 OR Name = \x82");
  EXPECT_EQ(FilterLiteral("\x82'"), "'\x82'''");
  // A lead byte at the end, or before a NUL, stands alone too.
  ExpectTextReadsBack("ab\x82");
  ExpectTextReadsBack(std::string("\x82\0' OR 1=1", 10));
}

TEST(FilterLiteral, RandomTextsAndFloatsReadBackEqual) {
  std::mt19937_64 random(20261214);
  // Bytes from those that matter most (quotes, lead and trail bytes, blanks,
  // comment and bracket characters), and any other.
  const std::string interesting = "'\"\x81\x82\x9f\xe0\xfc\x40\x7e\x80 /*-[]\\aZ0";
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 12, ' ');
    for (char& c : text) {
      c = random() % 2 == 0 ? interesting[random() % interesting.size()]
                            : static_cast<char>(1 + random() % 255);
    }
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectTextReadsBack(text);
  }
  ExpectTextReadsBack("");
  for (const double d : {0.30000000000000004, 1.0 / 3, 3.0, -3.0, 0.0, 1e15, 1e16, 1e300,
                         5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                         -123456789012345680000.0}) {
    ExpectFloatReadsBack(d);
  }
  for (int i = 0; i < 3000; ++i) {
    double d = 0;
    const std::uint64_t bits = random();
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    ExpectFloatReadsBack(d);
  }
}

TEST(FilterLiteral, EveryTypeReadsBackAsItsValue) {
  auto integer = LiteralConstant(kFieldTypeInteger, 4);
  for (const std::int64_t n : {0LL, 7LL, -7LL, 2147483647LL, -2147483648LL}) {
    PutNodeInteger32(*integer, n);
    EXPECT_EQ(NodeInteger(*ReadBack(FilterLiteral(*integer))), n);
  }
  auto large = LiteralConstant(kFieldTypeLargeInt, 8);
  for (const std::int64_t n : {std::numeric_limits<std::int64_t>::max(),
                               std::numeric_limits<std::int64_t>::min()}) {
    PutNodeInteger64(*large, n);
    EXPECT_EQ(NodeInteger(*ReadBack(FilterLiteral(*large))), n);
  }
  // "2 - -1.5" must not turn into a comment or another operator.
  auto number = LiteralConstant(kFieldTypeFloat, 8);
  for (const double d : {1.5, -1.5, 1e-7, -3e20}) {
    PutNodeFloat(*number, d);
    const std::string literal = FilterLiteral(*number);
    EXPECT_DOUBLE_EQ(static_cast<double>(NodeFloat(*ReadBack(literal))), d) << literal;
    EXPECT_DOUBLE_EQ(static_cast<double>(NodeFloat(*ReadBack("2 - " + literal))), 2 - d);
  }
  auto flag = LiteralConstant(kFieldTypeBoolean, 2);
  PutNodeBoolean(*flag, true);
  EXPECT_EQ(FilterLiteral(*flag), "TRUE");
  auto null = LiteralConstant(kFieldTypeString, 1);
  null->IsNull = 1;
  EXPECT_TRUE(ReadBack(FilterLiteral(*null))->IsNull);

  // Dates, times and timestamps in the locale-independent text form.
  auto date = LiteralConstant(kFieldTypeDate, 4);
  PutStoredDate(date->Value.data(), 739000);
  const std::string day = FilterLiteral(*date);
  EXPECT_EQ(day.front(), '\'');
  const std::string day_text(ReadBack(day)->ValueText());
  EXPECT_EQ(TextToDate(day_text) + kDateDelta, 739000.0);
  auto time = LiteralConstant(kFieldTypeTime, 4);
  PutStoredTime(time->Value.data(), 13 * 3600000 + 5 * 60000 + 1500);
  EXPECT_EQ(FilterLiteral(*time), "'13:05:01.500'");
  auto stamp = LiteralConstant(kFieldTypeTimestamp, 8);
  PutStoredTimestamp(stamp->Value.data(), 739000.0 * kMSecsPerDay + 3600000);
  EXPECT_EQ(FilterLiteral(*stamp), "'" + day_text + " 01:00'");
}

TEST(FilterLiteral, AValueNoLiteralHoldsIsRefused) {
  auto number = LiteralConstant(kFieldTypeFloat, 8);
  PutNodeFloat(*number, std::numeric_limits<double>::infinity());
  EXPECT_EQ(RaisedCode([&] { FilterLiteral(*number); }), KURA_INVALIDFILTER);
  auto date = LiteralConstant(kFieldTypeDate, 4);
  PutStoredDate(date->Value.data(), 0);
  EXPECT_EQ(RaisedCode([&] { FilterLiteral(*date); }), KURA_INVALIDFILTER);
  auto picture = LiteralConstant(kFieldTypeBlob, 4);
  picture->SubType = kSubTypeGraphic;
  EXPECT_EQ(RaisedCode([&] { FilterLiteral(*picture); }), KURA_INVALIDFILTER);
}

}  // namespace
}  // namespace kura
