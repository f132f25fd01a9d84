#pragma once
// The services of the SQL engine that the expression language calls: the
// parser hands IN (SELECT ...) sub-selects and ? parameters to the statement
// that owns it, and type checking and evaluation bind and run those
// sub-selects. The SQL engine sits above this layer, so it installs these
// hooks at start instead of the engine library linking to it; without them a
// sub-select is refused with a clear error.

#include <cstdint>

namespace kura {

class TQueryStatement;
class TDataQuery;
class TExpToken;

struct TSqlEngineHooks {
  // A new, empty parsed query belonging to the statement.
  TDataQuery* (*CreateQuery)(TQueryStatement* statement) = nullptr;
  // Appends the query to the statement's queries; the statement owns it.
  void (*AddQuery)(TQueryStatement* statement, TDataQuery* query) = nullptr;
  // Sets the query's sub-select mark.
  void (*MarkSubSelect)(TDataQuery* query) = nullptr;
  // Parses one statement into the query from the current token (SELECT) of
  // the statement's own expression parser, leaving that parser on the first
  // token after it; raises KURA_SQLPARSE on a syntax error.
  void (*ParseStatement)(TDataQuery* query, int nested) = nullptr;
  // Appends a parameter node to the statement's parameters, in order of
  // appearance; the statement binds values through it later. The node
  // belongs to the tree being parsed: when the parse fails, that tree is
  // freed, and the statement must drop its parameters with it.
  void (*AddParameter)(TQueryStatement* statement, TExpToken* node) = nullptr;

  // The number of columns the query selects.
  int (*SelectedColumnCount)(TDataQuery* query) = nullptr;
  // Binds a sub-select node to the query's single selected column (its
  // FieldNumber, TableName, DataType, SubType, ValueSize, Scale and, for a
  // query over several tables, SourceTable); false when the column cannot
  // be found.
  bool (*BindSubSelectColumn)(TDataQuery* query, TExpToken* node) = nullptr;
  // Makes the query's result cursor show only the rows that satisfy the
  // condition (an = node: the outer row's value on the left, the query's
  // column on the right); the first call installs the filter, later calls
  // replace its expression.
  void (*ApplySubSelectFilter)(TDataQuery* query, TExpToken* condition) = nullptr;
  // The number of records the query's result cursor shows.
  std::uint32_t (*ResultRecordCount)(TDataQuery* query) = nullptr;
};

// Installs the hooks (nullptr removes them); the hooks must outlive their
// installation.
void InstallSqlEngineHooks(const TSqlEngineHooks* hooks);
// The installed hooks, or nullptr.
const TSqlEngineHooks* SqlEngineHooks();

}  // namespace kura
