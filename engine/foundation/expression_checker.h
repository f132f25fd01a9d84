#pragma once
// Type checking of a parsed expression: binds column references, decides
// which quoted texts name columns, turns date and time texts into typed
// constants, refuses operand types an operator or function does not take and
// writes the result type, subtype, size and scale into every node. The
// evaluator relies on these types and does not check them again.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kura {

class TExpToken;
class TExpressionContext;

// What CheckExpressionTypes may make of the tree besides checking it.
struct TTypeCheckOptions {
  // Boolean terms that stand alone as conditions become term = True.
  bool Rewrite = false;
  // A quoted text may stand for a column name.
  bool QuotedNames = false;
};

// Checks the subtree of `node`, whose parent becomes `parent`. Every refusal
// raises the engine error `error_code` with the database and table names and
// a message that ends with the statement text. `resolver` binds column
// references (nullptr: columns stay unbound).
void CheckExpressionTypes(std::uint16_t error_code, std::string_view database_name,
                          std::string_view table_name, std::string_view statement, TExpToken* node,
                          TExpToken* parent, TExpressionContext* resolver,
                          TTypeCheckOptions options);

// IF, IFNULL and COALESCE: the arguments from `first_index` on must not all
// be NULL constants, each must be comparable with the next, and the node
// takes the first one's type.
void CheckAlternativeArgumentTypes(std::string_view function_name, std::uint16_t error_code,
                                   std::string_view database_name, bool rewrite,
                                   TExpToken* node, std::size_t first_index,
                                   std::string_view statement, std::string_view table_name);

// The length, scale or BLOB-type arguments of a data type (CAST, column
// definitions): sets the node's value size, scale and BLOB subtype.
void CheckCastTypeArguments(std::uint16_t error_code, std::string_view database_name,
                            std::string_view table_name, TExpToken* node,
                            std::string_view statement);

}  // namespace kura
