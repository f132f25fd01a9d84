/*
 * Gives the query preparation, execution and sub-select entry points bodies that do no work;
 * Execute sets the caller's cursor to null whatever values it receives.
 */
#include "engine/sql/sql_execute.h"

#include "engine/sql/sql_model.h"
#include "engine/storage/engine_error.h"

namespace kura {

void PrepareQuery(TDataQuery&) {}
void ExecuteQuery(TDataQuery&) {}
bool BindSubSelectColumn(TDataQuery*, TExpToken*) { return false; }
void ApplySubSelectFilter(TDataQuery*, TExpToken*) {}
std::uint32_t SubSelectRecordCount(TDataQuery*) { return 0; }

void TQueryStatement::Execute(TDataCursor*& result, const std::vector<TParamValue>&) {
  result = nullptr;
}

}  // namespace kura
