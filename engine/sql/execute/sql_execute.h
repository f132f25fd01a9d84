#pragma once
// Preparing and executing the parsed queries of a statement.

#include <cstdint>

namespace kura {

class TDataCursor;
class TDataQuery;
class TExpToken;

// The executor's working state for one query.
struct TQueryExecution {
  virtual ~TQueryExecution() = default;
};

// Opens the query's tables and checks its names and types before it runs.
void PrepareQuery(TDataQuery& query);
// Runs one prepared query; for a SELECT the result cursor is left in the
// query's ResultCursor.
void ExecuteQuery(TDataQuery& query);

// The sub-select services the expression language calls.
bool BindSubSelectColumn(TDataQuery* query, TExpToken* node);
void ApplySubSelectFilter(TDataQuery* query, TExpToken* condition);
std::uint32_t SubSelectRecordCount(TDataQuery* query);

}  // namespace kura
