#pragma once
// A one-line text of what the parser recorded in a statement's queries, so
// that tests compare the parsed model against a golden text.

#include <string>

namespace kura {
class TExpToken;
class TQueryStatement;
}  // namespace kura

namespace kura::testing {

// The tree in prefix form: columns as [t.]c, constants as written, operators
// and functions with their operands in parentheses.
std::string DumpTree(const TExpToken* node);
// Every query of the statement, master first, separated by " || ".
std::string DumpStatement(const TQueryStatement& statement);

}  // namespace kura::testing
