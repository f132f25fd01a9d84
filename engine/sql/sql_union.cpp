// UNION: each part fills a result table of its own (with its own grouping
// or DISTINCT) before the master runs; the master appends the part's rows
// to its own, column by column in the master's types, and removes the
// duplicates by a unique sort unless the UNION is ALL. A part that is
// itself a master has taken its own part's rows already, so a chain
// A UNION B UNION ALL C appends C to B as they are and B's rows to A
// without duplicates.

#include "engine/sql/sql_union.h"

#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/sql/sql_query_state.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/record_sort.h"

namespace kura {
namespace {

[[noreturn]] void UnionError(const TDataQuery& master, const std::string& message) {
  RaiseEngineError(KURA_SQLPARSE,
                   {.database = master.Statement->Directory->GetDatabaseName(), .message = message});
}

std::string UnionColumnText(const TSqlColumn& column) {
  if (column.Aggregate == kAggregateNone && column.Tree != nullptr && !column.Tree->Text.empty()) {
    return column.Tree->Text;
  }
  return column.Name;
}

}  // namespace

void CheckUnionColumns(TDataQuery& master) {
  TDataQuery& part = *master.UnionQuery;
  const std::vector<TSqlColumn>& ours = StateOf(master).Columns;
  const std::vector<TSqlColumn>& theirs = StateOf(part).Columns;
  const std::string word = master.UnionAll ? "UNION ALL" : "UNION";
  if (ours.size() != theirs.size()) {
    UnionError(master, "The number of columns  in the " + word + " query must match the " +
                           " number of columns in the master query");
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].Type != theirs[i].Type) {
      UnionError(master, "Type mismatch between column expression '" + UnionColumnText(theirs[i]) + "'" +
                             " in the " + word + " query and " + "column expression " + "'" +
                             UnionColumnText(ours[i]) + "'" + " in the master query");
    }
  }
}

void AppendUnionRows(TDataQuery& master) {
  TSqlQueryState& state = StateOf(master);
  TDataCursor& to = *state.Result;
  TDataCursor& from = *master.UnionQuery->ResultCursor;
  std::vector<std::uint8_t> image(from.GetRecordBufferSize());
  state.ResultRecord.resize(to.GetRecordBufferSize());
  std::uint8_t* record = state.ResultRecord.data();
  from.SetToBegin();
  while (from.GetNextRecord(image.data()) == 0) {
    to.InitRecord(record);
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      TExpTreeHolder value(ReadSqlResultField(from, image.data(), static_cast<std::uint16_t>(i + 1)));
      PutSqlResultValue(to, i, record, state.Columns[i], *value);
    }
    to.AppendRecord(record, false);
  }
  if (master.UnionAll) return;
  TSortRequest request;
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    TFieldDescriptor desc = to.GetFieldDesc(static_cast<std::uint16_t>(i + 1));
    desc.Descending = 0;
    request.KeyFields.push_back(desc);
  }
  request.Distinct = true;
  to.SortRecords(request);
}

}  // namespace kura
