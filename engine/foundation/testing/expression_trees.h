#pragma once
// Expression trees for tests: parsing a UTF-8 text, and a one-line picture
// of a tree to compare with.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_parser.h"

namespace kura {

// The syntax errors of a test parser raise this code, and their messages end
// with this clause name.
inline constexpr std::uint16_t kTestParserErrorCode = 10051;
inline constexpr std::string_view kTestClauseName = "filter expression";

// A parser with the error code and clause name above.
void PrepareTestParser(TExpressionParser& parser);

// The tree of the whole text (UTF-8, converted to CP932); nothing may follow
// the expression.
TExpTreeHolder ParseTestExpression(std::string_view utf8, std::uint8_t options);

// The message of the syntax error parsing the text raises; empty when none.
std::string ParseErrorMessage(std::string_view utf8, std::uint8_t options);

// Operators as CODE(operands...) with the node text, columns as their text,
// string constants quoted, NULL, parameters as ?, other constants as text:
// OR(AND(>(Qty,10),LIKE(Name,'A%')),Flag).
std::string DescribeTree(const TExpToken* node);

}  // namespace kura
