/*
 * Goes both ways between text and tree: a parser with a known error code and clause name builds
 * the tree, and a recursive walk flattens it into one line. The first token has to be loaded
 * before the expression is parsed, and the token left over shows whether the whole text was used.
 */
#include "engine/foundation/testing/expression_trees.h"

#include <gtest/gtest.h>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"

namespace kura {

void PrepareTestParser(TExpressionParser& parser) {
  parser.ErrorCode = kTestParserErrorCode;
  parser.ClauseName = std::string(kTestClauseName);
}

TExpTreeHolder ParseTestExpression(std::string_view utf8, std::uint8_t options) {
  TExpressionParser parser;
  PrepareTestParser(parser);
  parser.SetText(platform::Utf8ToCp932(utf8));
  parser.NextToken();
  TExpTreeHolder root(parser.ParseExpression(options));
  // EXPECT_EQ notes the failure and carries on, so the caller still receives the tree of the part
  // that was parsed.
  EXPECT_EQ(parser.TokenClass, kTokenEnd) << utf8 << ": stopped at " << parser.GetTokenText();
  return root;
}

std::string ParseErrorMessage(std::string_view utf8, std::uint8_t options) {
  try {
    ParseTestExpression(utf8, options);
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, kTestParserErrorCode);
    return e.Message;
  }
  return {};
}

std::string DescribeTree(const TExpToken* node) {
  if (node == nullptr) return "~";
  switch (node->Kind) {
    case kKindColumn:
      return node->Text;
    case kKindConstant:
      // Tested before IsNull, so a parameter shows as ? even while it has no value.
      if (node->IsParameter) return "?";
      if (node->IsNull) return "NULL";
      if (node->DataType == kFieldTypeString) return "'" + std::string(node->ValueText()) + "'";
      return node->Text;
    case kKindSubSelect:
      return "(" + node->Text + ")";
    default:
      break;
  }
  std::string text = node->Text + "(";
  bool first = true;
  const auto add = [&](const TExpToken* child) {
    if (!first) text += ",";
    first = false;
    text += DescribeTree(child);
  };
  // An absent operand is left out, so a node with one operand looks the same whichever side holds
  // it.
  if (node->Left) add(node->Left);
  if (node->Right) add(node->Right);
  for (const TExpToken* argument : node->Arguments) add(argument);
  return text + ")";
}

}  // namespace kura
