// GROUP BY through the record sort. The row loop writes one record per
// joined row: plain columns hold the row's values, aggregate columns the
// row's input (COUNT 1 or NULL). The sort brings each group's records
// together; the first starts the group's output record, the others are
// accumulated into it, and when the group is complete its aggregates are
// written and HAVING decides whether it stays. Only the open group's
// accumulation is held in memory, and the groups of the first rows up to a
// bound: those are folded as the rows come and reach the sort as one record
// each (COUNT then holds a count, SUM a sum), which the sort folds alike.

#include "engine/sql/execute/sql_grouping.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/record_layout.h"
#include "engine/sql/execute/sql_query_state.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/record_sort.h"

namespace kura {
namespace {

// Writes a count into a record's hidden count field.
void PutGroupCount(TDataCursor& table, std::uint16_t field, std::uint8_t* record, std::int64_t count) {
  TExpTreeHolder value(SqlCountValue(count));
  table.PutTableField(field, record, value->Value.data());
}

TExpToken* GroupCountOne() {
  TExpToken* one = NewExpToken();
  one->Kind = kKindConstant;
  one->DataType = kFieldTypeInteger;
  one->SetValueSize(4);
  PutNodeInteger32(*one, 1);
  return one;
}

// What a joined row puts into a group table column.
TExpToken* GroupRowInput(TDataQuery& q, const TSqlColumn& column) {
  if (column.CountAll) return GroupCountOne();
  TExpToken* value = EvaluateSqlColumn(column.Tree, q);
  if (column.Aggregate == kAggregateCount && value->IsNull == 0) {
    FreeExpToken(value);
    return GroupCountOne();
  }
  return value;
}

// The accumulation of the group the sort has open, and the callbacks'
// work on the record images it hands over.
class TSqlGroupFold {
 public:
  TSqlGroupFold(TSqlQueryState& state, TDataCursor& table) : state_(state), table_(table) {
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      if (state.Columns[i].Aggregate == kAggregateNone) continue;
      aggregates_.push_back(i);
      fields_.push_back(table.GetFieldDesc(static_cast<std::uint16_t>(i + 1)));
    }
    sums_.resize(aggregates_.size());
  }

  void Start(const std::uint8_t* record) {
    for (std::size_t k = 0; k < aggregates_.size(); ++k) {
      // A running sum goes on from group to group.
      if (!started_ || state_.Columns[aggregates_[k]].Aggregate != kAggregateRunSum) {
        sums_[k] = TSqlAccumulator{};
      }
    }
    started_ = true;
    Add(record);
  }

  void Add(const std::uint8_t* record) {
    for (std::size_t k = 0; k < aggregates_.size(); ++k) {
      const std::size_t i = aggregates_[k];
      TExpTreeHolder value(ReadSqlResultField(table_, record, fields_[k]));
      const TSqlColumn& column = state_.Columns[i];
      if (column.Aggregate == kAggregateCount) {
        // A row holds 1, a group folded before the sort its count.
        if (value->IsNull == 0) sums_[k].Count += NodeInteger(*value);
      } else {
        AccumulateSqlValue(column, *value, sums_[k]);
      }
    }
  }

  void Finish(std::uint8_t* record) {
    for (std::size_t k = 0; k < aggregates_.size(); ++k) {
      const std::size_t i = aggregates_[k];
      const TSqlColumn& column = state_.Columns[i];
      TExpTreeHolder value(SqlAggregateValue(column, sums_[k]));
      PutSqlResultValue(table_, i, record, column, *value);
      if (column.CountField != 0) PutGroupCount(table_, column.CountField, record, sums_[k].Count);
    }
  }

  bool Keep(const std::uint8_t* record) {
    TExpTreeHolder bound(BindHaving(state_.Having.get(), record));
    return SqlConditionHolds(bound.get(), &state_.Context);
  }

 private:
  // HAVING with its aggregates and columns read from the group's record,
  // whose aggregates are finished.
  TExpToken* BindHaving(const TExpToken* node, const std::uint8_t* record) {
    if (node == nullptr) return nullptr;
    if (const std::size_t column = SqlHavingColumn(state_, node); column != std::string::npos) {
      return ReadField(record, column);
    }
    TExpToken* copy = NewExpToken();
    copy->Assign(*node);
    copy->Left = BindHaving(node->Left, record);
    copy->Right = BindHaving(node->Right, record);
    for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
      copy->Arguments[i] = BindHaving(node->Arguments[i], record);
    }
    return copy;
  }

  TExpToken* ReadField(const std::uint8_t* record, std::size_t column) {
    TExpToken* value = ReadSqlResultField(table_, record, static_cast<std::uint16_t>(column + 1));
    value->SetValueSize(std::max<std::uint32_t>(value->ValueSize, 256));
    return value;
  }

  TSqlQueryState& state_;
  TDataCursor& table_;
  std::vector<std::size_t> aggregates_;  // group table columns
  std::vector<TFieldDescriptor> fields_;  // their fields
  std::vector<TSqlAccumulator> sums_;
  bool started_ = false;
};

// The bytes of the record's key fields: equal bytes are one group.
std::string GroupKeyBytes(const TSqlQueryState& state, const std::uint8_t* record) {
  std::string key;
  for (const auto& [offset, size] : state.GroupKeySpans) {
    key.append(reinterpret_cast<const char*>(record + offset), size);
  }
  return key;
}

// Folds the row into its group when the group is folded before the sort
// (or can start to be); false when the row is to be written.
bool FoldRowEarly(TSqlQueryState& state, TDataCursor& table, const std::uint8_t* record,
                  const std::vector<const TExpToken*>& values) {
  TSqlGroupCache& cache = state.GroupCache;
  std::string key = GroupKeyBytes(state, record);
  auto found = cache.Index.find(key);
  if (found == cache.Index.end()) {
    if (cache.Records.size() >= kSqlFoldedGroups) return false;
    found = cache.Index.emplace(std::move(key), cache.Records.size()).first;
    cache.Records.emplace_back(record, record + table.GetRecordBufferSize());
    cache.Sums.emplace_back(values.size());
  }
  std::vector<TSqlAccumulator>& sums = cache.Sums[found->second];
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TSqlColumn& column = state.Columns[i];
    if (column.Aggregate != kAggregateNone) AccumulateSqlValue(column, *values[i], sums[i]);
  }
  return true;
}

// The groups folded so far, one record each, into the group table.
void WriteFoldedGroups(TSqlQueryState& state, TDataCursor& table) {
  TSqlGroupCache& cache = state.GroupCache;
  for (std::size_t g = 0; g < cache.Records.size(); ++g) {
    std::uint8_t* record = cache.Records[g].data();
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      const TSqlColumn& column = state.Columns[i];
      if (column.Aggregate == kAggregateNone) continue;
      TExpTreeHolder value(SqlAggregateValue(column, cache.Sums[g][i]));
      PutSqlResultValue(table, i, record, column, *value);
    }
    table.AppendRecord(record, false);
  }
  state.GroupCache = TSqlGroupCache{};
}

}  // namespace

TExpToken* ReadSqlResultField(TDataCursor& cursor, const std::uint8_t* record, std::uint16_t field) {
  return ReadSqlResultField(cursor, record, cursor.GetFieldDesc(field));
}

TExpToken* ReadSqlResultField(TDataCursor& cursor, const std::uint8_t* record, const TFieldDescriptor& desc) {
  TExpToken* value = NewExpToken();
  value->Kind = kKindColumn;
  value->FieldNumber = desc.FieldNumber;
  value->DataType = desc.FieldType;
  value->SubType = desc.SubType;
  value->Scale = desc.PhysicalDecimals;
  cursor.ReadColumnValue(record, *value);
  value->Kind = kKindConstant;
  return value;
}

bool SqlDistinctRowSeen(TSqlExecution& state, const TDataCursor& result, const std::uint8_t* record) {
  for (const TSqlColumn& column : state.Columns) {
    // The row's BLOB is written already; the sort drops the row.
    if (column.Type == kFieldTypeBlob) return false;
  }
  std::string fields(reinterpret_cast<const char*>(record) + kRecordHeaderSize,
                     result.GetRecordSize() - kRecordHeaderSize);
  if (state.DistinctRows.contains(fields)) return true;
  if (state.DistinctRows.size() < kSqlFoldedGroups) state.DistinctRows.insert(std::move(fields));
  return false;
}

void PrepareGroupTable(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& table = *state.Result;
  state.GroupKeySpans.clear();
  for (const std::uint16_t field : state.GroupKeyFields) {
    const TFieldDescriptor desc = table.GetFieldDesc(field);
    state.GroupKeySpans.emplace_back(desc.Offset, static_cast<std::uint16_t>(1u + desc.PhysicalSize));
  }
  state.FoldsGroups = true;
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    const TSqlColumn& column = state.Columns[i];
    if (column.Aggregate == kAggregateAvg || column.Type == kFieldTypeBlob) state.FoldsGroups = false;
  }
}

void WriteGroupRow(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& table = *state.Result;
  std::uint8_t* record = state.StartResultRecord();
  // Plain columns are copied from their source records where they can be,
  // and an aggregate of a plain column reads it into the column's own node:
  // a row then makes no value nodes for them.
  std::vector<TExpTreeHolder>& owned = state.GroupRowOwned;
  std::vector<const TExpToken*>& values = state.GroupRowValues;
  owned.resize(state.Columns.size());
  values.assign(state.Columns.size(), nullptr);
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    TSqlColumn& column = state.Columns[i];
    owned[i].reset();
    if (column.Aggregate == kAggregateNone && SqlPutDirectField(state, i, record)) continue;
    if (column.CountAll || column.Aggregate == kAggregateCount) {
      owned[i].reset(GroupRowInput(q, column));
      values[i] = owned[i].get();
    } else {
      values[i] = &SqlColumnValue(q, column, owned[i]);
    }
    PutSqlResultValue(table, i, record, column, *values[i]);
  }
  if (state.FoldsGroups && FoldRowEarly(state, table, record, values)) return;
  table.AppendRecord(record, false);
}

void ApplyGroupBy(TDataQuery& q, std::int64_t limit) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& table = *state.Result;
  WriteFoldedGroups(state, table);
  TSqlGroupFold fold(state, table);
  TSortRequest request;
  for (const std::uint16_t field : state.GroupKeyFields) {
    TFieldDescriptor desc = table.GetFieldDesc(field);
    desc.Descending = 0;
    request.KeyFields.push_back(desc);
  }
  request.Group = true;
  request.Combine = [&fold](bool new_group, std::uint8_t* a, std::uint8_t* b) {
    if (new_group) {
      fold.Start(b);
    } else {
      fold.Add(a);
    }
  };
  request.CallFinish = true;
  request.Finish = [&fold](bool, std::uint8_t* output, std::uint8_t*) { fold.Finish(output); };
  if (state.Having) {
    request.CallFilter = true;
    request.Filter = [&fold](bool, std::uint8_t* output, std::uint8_t*) { return fold.Keep(output); };
  }
  request.MaxRecords = limit;
  table.SortRecords(request);
}

}  // namespace kura
