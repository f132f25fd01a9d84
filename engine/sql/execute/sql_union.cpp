// UNION: each part fills a result table of its own (with its own grouping
// or DISTINCT) before the first query runs. A chain A op1 B op2 C ... reads
// A op1 (B op2 (C ...)): a plain UNION removes the duplicates of everything
// after it, and UNION ALL keeps the rows as they are. So the first query
// takes the rows of the parts after it one by one up to the first plain
// UNION, whose left part has gathered the rest of the chain itself and
// removed its duplicates; a chain whose first UNION is plain is gathered
// by the first query alone. Every row is copied at most twice, however
// long the chain. A value passes through the column types of the parts
// between its own part and the query that takes it, as if each part had
// taken the next one's rows.

#include "engine/sql/execute/sql_union.h"

#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/execute/sql_query_state.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/files/record_sort.h"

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

bool GathersUnionParts(const TDataQuery& query) {
  if (!query.HasUnion) return false;
  if (!query.IsUnionPart) return true;
  if (query.UnionAll) return false;
  for (const TDataQuery* before = query.ParentQuery; before != nullptr; before = before->ParentQuery) {
    if (!before->UnionAll) return false;
  }
  return true;
}

namespace {

bool SameColumnShapes(const std::vector<TSqlColumn>& a, const std::vector<TSqlColumn>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Type != b[i].Type || a[i].SubType != b[i].SubType || a[i].Size != b[i].Size ||
        a[i].Scale != b[i].Scale) {
      return false;
    }
  }
  return true;
}

// A part between the taking query and the part whose rows it takes, with
// columns of another shape than the next one nearer the taking query: the
// values are put into a record of its result table and read back, which is
// what its taking the rows did to them.
struct TUnionStep {
  TDataQuery* part;
  std::vector<std::uint8_t> record;
};

void AppendPartRows(TDataQuery& master, TDataQuery& part, std::vector<TUnionStep>& steps) {
  TSqlQueryState& state = StateOf(master);
  TDataCursor& to = *state.Result;
  TDataCursor& from = *part.ResultCursor;
  std::vector<std::uint8_t> image(from.GetRecordBufferSize());
  state.ResultRecord.resize(to.GetRecordBufferSize());
  std::uint8_t* record = state.ResultRecord.data();
  from.SetToBegin();
  while (from.GetNextRecord(image.data()) == 0) {
    to.InitRecord(record);
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      TExpTreeHolder value(ReadSqlResultField(from, image.data(), static_cast<std::uint16_t>(i + 1)));
      if (state.Columns[i].Type != kFieldTypeBlob) {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
          TSqlQueryState& through = StateOf(*step->part);
          through.Result->InitRecord(step->record.data());
          PutSqlResultValue(*through.Result, i, step->record.data(), through.Columns[i], *value);
          value.reset(ReadSqlResultField(*through.Result, step->record.data(), static_cast<std::uint16_t>(i + 1)));
        }
      }
      PutSqlResultValue(to, i, record, state.Columns[i], *value);
    }
    to.AppendRecord(record, false);
  }
}

}  // namespace

void AppendUnionRows(TDataQuery& master) {
  TSqlQueryState& state = StateOf(master);
  TDataCursor& to = *state.Result;
  std::vector<TUnionStep> steps;
  const std::vector<TSqlColumn>* nearer = &state.Columns;
  for (TDataQuery* part = master.UnionQuery; part != nullptr; part = part->UnionQuery) {
    AppendPartRows(master, *part, steps);
    // A part that gathered the rest of the chain holds its rows already.
    if (!part->HasUnion || GathersUnionParts(*part)) break;
    const std::vector<TSqlColumn>& columns = StateOf(*part).Columns;
    if (!SameColumnShapes(columns, *nearer)) {
      steps.push_back({part, std::vector<std::uint8_t>(StateOf(*part).Result->GetRecordBufferSize())});
      nearer = &columns;
    }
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
