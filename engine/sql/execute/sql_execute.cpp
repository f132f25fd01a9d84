// Preparing and executing parsed queries: source tables are opened and
// their names bound, the WHERE is split into conditions per table (handed
// to each table's cursor as a filter, so that the cursor's index ranges
// serve them) and a residue checked per joined row, the joined rows are
// enumerated by nested loops whose inner filters are replaced per outer row,
// and each row becomes a result row in a result table of the session's
// private folder (or the INTO table), or the one cursor of a live result;
// the rows of an INSERT's plain copy go straight into its target.

#include "engine/sql/execute/sql_execute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/currency.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_prepare.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/language_list.h"
#include "engine/foundation/name_text.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/text_routines.h"
#include "engine/sql/execute/sql_blob_writes.h"
#include "engine/sql/execute/sql_change_rows.h"
#include "engine/sql/execute/sql_define.h"
#include "engine/sql/execute/sql_grouping.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/plan/sql_constant_fold.h"
#include "engine/sql/plan/sql_levels.h"
#include "engine/sql/plan/sql_pushdown.h"
#include "engine/sql/execute/sql_query_state.h"
#include "engine/sql/execute/sql_union.h"
#include "engine/sql/sql_value_checks.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/cursor/filter.h"
#include "platform/os/clock.h"

namespace kura {
namespace {

[[noreturn]] void SqlError(const TDataQuery& q, std::string_view message) {
  RaiseEngineError(KURA_SQLPARSE,
                   {.database = q.Statement->Directory->GetDatabaseName(), .message = message});
}

// Items an ORDER BY, GROUP BY or DISTINCT sorts on at most.
constexpr std::size_t kSqlMaxSortColumns = 1024;
// Columns a result has at most.
constexpr std::size_t kSqlMaxResultColumns = 1024;

}  // namespace

TSqlExecution::~TSqlExecution() {
  Result.reset();
  if (!MemoryResultName.empty() && ResultDirectory != nullptr) {
    // A copy of the result's cursor still open keeps the table.
    DropFailure([&] { ResultDirectory->DeleteTable(MemoryResultName, true); });
  }
  if (Session != nullptr) {
    if (ResultDirectory != nullptr) Session->CloseDataDirectory(ResultDirectory);
  }
}

namespace {

bool IsTrue(const TExpToken* node, TExpressionContext* context) {
  const TExpressionValue value(node, nullptr, context, 0, 0);
  return value->IsNull == 0 && value->DataType == kFieldTypeBoolean && NodeHeldTrue(*value);
}

}  // namespace

namespace {

TExpToken* Evaluate(const TExpToken* tree, TDataQuery& q) {
  return EvaluateExpression(tree, nullptr, &StateOf(q).Context, 0, 0);
}

void OpenSourceTables(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataSession* session = q.Statement->Directory->Session();
  state.Session = session;
  for (auto& table : q.SourceTables) {
    if (table->Cursor && table->Cursor->IsOpen()) continue;
    TDataDirectory* dir = q.Statement->Directory;
    if (table->InMemory) {
      dir = session->OpenDataDirectory("Memory", "");
    } else if (table->DatabaseDirectory != q.Statement->DatabaseFolder()) {
      dir = session->OpenDataDirectory("", table->DatabaseDirectory);
    } else {
      dir = session->OpenDataDirectory(dir->Name(), dir->Path());
    }
    table->Directory = dir;
    table->Cursor = std::make_unique<TDataCursor>(dir);
    table->Cursor->SetTableName(table->TableName);
    table->Cursor->SetReadOnly(!q.RequestLive);
    table->Cursor->SetInMemory(table->InMemory);
    table->Cursor->SetQuerySource(true);
    if (q.Statement->PasswordHandler()) table->Cursor->SetPasswordEvent(q.Statement->PasswordHandler());
    table->Cursor->Open();
    table->Cursor->SetPasswordEvent(nullptr);
    table->RecordBuffer.assign(table->Cursor->GetRecordBufferSize(), 0);
  }
}

std::string DefaultColumnName(std::uint8_t aggregate, const std::string& column) {
  static constexpr std::string_view kPrefixes[] = {"",         "Sum Of ", "Running Sum Of ",
                                                   "Min Of ",  "Max Of ", "Average Of ",
                                                   "Count Of "};
  if (column.empty()) {
    return aggregate == kAggregateNone ? std::string("Expression")
                                       : std::string(kPrefixes[aggregate]) + "Expr";
  }
  return std::string(kPrefixes[aggregate]) + column;
}

std::string LastBytes(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;
  return RightChars(text, n);
}

// Each name made unique against the columns before it, compared without
// regard to case: while it clashes it becomes the base's last characters,
// "_" and a counter from 1 up, 30 characters at most.
void MakeNamesUnique(std::vector<TSqlColumn>& columns) {
  const auto folded = [](std::string name) {
    LocaleUpperCase(kAnsiStandardLanguageId, 0, name.data());
    return name;
  };
  std::unordered_set<std::string> taken;
  // Per base, the counter to try first: every name below it is taken (a
  // list of one expression repeated would otherwise try them all again for
  // each column, its naming growing with the cube of its length).
  std::unordered_map<std::string, int> next_counter;
  for (TSqlColumn& column : columns) {
    const std::string& base = column.Name;
    std::string name = LastBytes(base, 30);
    if (taken.contains(folded(name))) {
      int& counter = next_counter.try_emplace(base, 1).first->second;
      for (;; ++counter) {
        const std::string suffix = "_" + std::to_string(counter);
        name = LastBytes(base, 30 - suffix.size()) + suffix;
        if (!taken.contains(folded(name))) break;
      }
      ++counter;
    }
    taken.insert(folded(name));
    column.Name = std::move(name);
  }
}

void SetColumnType(TSqlColumn& column, const TExpToken& tree) {
  column.Type = tree.DataType;
  column.SubType = tree.SubType == kSubTypeAutoInc ? 0 : tree.SubType;
  column.Scale = 0;
  column.Size = 0;
  if (column.Type == kFieldTypeString) {
    const std::uint32_t size = tree.ValueSize <= 1 ? 251 : std::min<std::uint32_t>(tree.ValueSize, 251);
    column.Size = static_cast<std::uint8_t>(size - 1);
  } else if (column.Type == kFieldTypeBytes || column.Type == kFieldTypeVarBytes) {
    column.Size = static_cast<std::uint8_t>(std::min<std::uint32_t>(tree.ValueSize == 0 ? 250 : tree.ValueSize, 250));
  } else if (column.Type == kFieldTypeBCD) {
    column.Scale = tree.Scale;
  }
}

void CheckTree(TDataQuery& q, TExpToken* node, std::string_view context, bool rewrite) {
  CheckExpressionTypes(KURA_SQLPARSE, q.Statement->Directory->GetDatabaseName(), "", context, node,
                       nullptr, &StateOf(q).Context, {.Rewrite = rewrite});
}

// A select item written as a double-quoted name that the check bound to a
// column is that column, and is named after it like a plain column.
void TakeQuotedColumnName(TResultField& field, const TExpToken* tree) {
  if (tree == nullptr || tree->Kind != kKindColumn || tree->QuotedName == 0 || !field.ColumnName.empty()) {
    return;
  }
  field.ColumnName = tree->ColumnName;
  if (field.Aggregate == kAggregateNone && field.DefaultName) field.ResultName = field.ColumnName;
}

// The columns of the select list, each "*" counted as the fields it stands
// for.
std::size_t ResultColumnCount(const TDataQuery& q) {
  std::size_t count = 0;
  for (const auto& field : q.ResultFields) {
    if (field->Aggregate != kAggregateNone || field->ColumnName != "*") {
      ++count;
      continue;
    }
    for (const auto& table : q.SourceTables) {
      if (field->TableCorrelation.empty() ||
          SameTextIgnoringCase(field->TableCorrelation, table->CorrelationName)) {
        count += table->Cursor->GetFieldCount();
      }
    }
  }
  return count;
}

void BuildResultColumns(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  state.Columns.clear();
  // Refused before a column is checked or named.
  if (ResultColumnCount(q) > kSqlMaxResultColumns) {
    SqlError(q, "Maximum number of columns (" + std::to_string(kSqlMaxResultColumns) +
                    ") in result set exceeded");
  }
  for (const auto& field : q.ResultFields) {
    if (field->Aggregate == kAggregateNone && field->ColumnName == "*") {
      for (const auto& table : q.SourceTables) {
        if (!field->TableCorrelation.empty() &&
            !SameTextIgnoringCase(field->TableCorrelation, table->CorrelationName)) {
          continue;
        }
        for (std::uint16_t n = 1; n <= table->Cursor->GetFieldCount(); ++n) {
          const TFieldDescriptor desc = table->Cursor->GetTableFieldDesc(n);
          TSqlColumn column;
          column.OwnedTree.reset(NewExpToken());
          column.OwnedTree->Kind = kKindColumn;
          column.OwnedTree->ColumnName = desc.Name;
          column.OwnedTree->TableName = table->CorrelationName;
          column.OwnedTree->Text = desc.Name;
          CheckTree(q, column.OwnedTree.get(), "source columns", false);
          column.Tree = column.OwnedTree.get();
          column.Name = desc.Name;
          SetColumnType(column, *column.Tree);
          state.Columns.push_back(std::move(column));
        }
      }
      continue;
    }
    TSqlColumn column;
    column.Aggregate = field->Aggregate;
    TExpToken* tree = field->Expression.get();
    CheckTree(q, tree, "source columns", false);
    if (tree->Kind == kKindConstant && tree->IsNull) {
      SqlError(q, "Column expression cannot be a NULL constant, use the CAST() function to specify a data type");
    }
    TakeQuotedColumnName(*field, field->Aggregate != kAggregateNone ? tree->GetArgument(0) : tree);
    if (field->Aggregate != kAggregateNone) {
      TExpToken* argument = tree->GetArgument(0);
      column.Tree = argument;
      column.CountAll = field->Aggregate == kAggregateCount && argument != nullptr &&
                        argument->Kind == kKindColumn && argument->ColumnName == "*";
      SetColumnType(column, *tree);
      state.Aggregating = true;
    } else {
      column.Tree = tree;
      SetColumnType(column, *tree);
      // A value the same for every row is worked out once, here (not in an
      // aggregate's argument, which HAVING finds by its written form).
      FoldSqlConstants(tree, &state.Context);
    }
    column.Name = field->DefaultName ? DefaultColumnName(field->Aggregate, field->ColumnName)
                                     : field->ResultName;
    state.Columns.push_back(std::move(column));
  }
  MakeNamesUnique(state.Columns);
}

// A lone COUNT(*) over one table, which the filtered record count answers.
bool CountOnlyShape(TDataQuery& q) {
  const TSqlQueryState& state = StateOf(q);
  return q.Kind == kSqlSelect && state.Columns.size() == 1 && state.Columns[0].CountAll &&
         q.SourceTables.size() == 1 && !q.HasGroupBy && !q.HasHaving && !q.HasUnion && !q.IsUnionPart &&
         q.TopCount < 0 && q.MaxRowCount < 0;
}

// The levels of the nested loop for this execution: parameter values are
// bound now.
void BuildLevels(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  PlanSqlLevels({.Query = q, .Context = &state.Context, .CountOnly = CountOnlyShape(q)}, state);
}

// The level's filter for the current outer rows.
void InstallLevelFilter(TDataQuery& q, TSqlLevel& level) {
  InstallSqlLevelFilter(level, &StateOf(q).Context);
}

// Conditions of a level that its filter cannot hold (sub-selects,
// parameters are bound constants and go into the filter). A row found
// through a key skips the equalities its key decided.
bool LevelRowPasses(TDataQuery& q, const TSqlLevel& level, const TSqlKeyLookup* lookup = nullptr) {
  for (TExpToken* part : level.PerRow) {
    if (lookup != nullptr && lookup->Decides(part)) continue;
    if (!IsTrue(part, &StateOf(q).Context)) return false;
  }
  return true;
}

// NULL first, then numbers by value and texts by their bytes.
int CompareValues(const TExpToken& a, const TExpToken& b, bool no_case = false) {
  if (a.IsNull != 0 || b.IsNull != 0) return (a.IsNull != 0 ? 0 : 1) - (b.IsNull != 0 ? 0 : 1);
  if (IsStringOrMemo(a.DataType, a.SubType) || IsStringOrMemo(b.DataType, b.SubType)) {
    std::string x(NodeText(a));
    std::string y(NodeText(b));
    if (no_case) {
      for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : y) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return x.compare(y) < 0 ? -1 : x == y ? 0 : 1;
  }
  if (a.DataType == kFieldTypeBoolean || b.DataType == kFieldTypeBoolean) {
    return static_cast<int>(NodeHeldTrue(a)) - static_cast<int>(NodeHeldTrue(b));
  }
  const long double x = NodeFloat(a);
  const long double y = NodeFloat(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

TExpToken* Evaluate(const TExpToken* tree, TDataQuery& q);

void AccumulateValue(const TSqlColumn& column, const TExpToken& value, TSqlAccumulator& sum) {
  if (value.IsNull != 0) return;
  ++sum.Count;
  switch (column.Aggregate) {
    case kAggregateSum:
    case kAggregateRunSum:
    case kAggregateAvg:
      if (value.DataType == kFieldTypeBCD) {
        sum.CurrencySum = sum.CurrencySum + NodeCurrency(value);
      } else if (IsIntegerType(value.DataType)) {
        // The integer read once: NodeFloat of an integer reads it again.
        const std::int64_t integer = NodeInteger(value);
        sum.IntegerSum += integer;
        sum.Sum += static_cast<long double>(integer);
        break;
      }
      sum.Sum += NodeFloat(value);
      break;
    case kAggregateMin:
    case kAggregateMax: {
      const int order = sum.Extreme ? CompareValues(value, *sum.Extreme) : 0;
      if (!sum.Extreme || (column.Aggregate == kAggregateMin ? order < 0 : order > 0)) {
        sum.Extreme.reset(CopyExpressionTree(&value));
      }
      break;
    }
    default:
      break;
  }
}

// A column of a source table, which is read without the evaluator.
bool IsSourceColumn(const TExpToken* tree) {
  return tree != nullptr && tree->Kind == kKindColumn && tree->SourceTable != nullptr &&
         tree->FieldNumber != 0 && tree->ColumnName != "*";
}

// The column's value for the current joined row. A plain column is read
// into the column's own node, made once, rather than into a node made and
// freed for every row; anything else is evaluated into `owned`.
const TExpToken& ColumnValue(TDataQuery& q, TSqlColumn& column, TExpTreeHolder& owned) {
  const TExpToken* tree = column.Tree;
  if (!IsSourceColumn(tree)) {
    owned.reset(Evaluate(tree, q));
    return *owned;
  }
  if (!column.Scratch) {
    column.Scratch.reset(NewExpToken());
    column.Scratch->SetValueSize(kMinValueCapacity);
  }
  TExpToken& value = *column.Scratch;
  value.Kind = kKindConstant;
  value.FieldNumber = tree->FieldNumber;
  value.DataType = tree->DataType;
  value.SubType = tree->SubType;
  value.Scale = tree->Scale;
  value.ValueSize = tree->ValueSize;
  value.SourceTable = tree->SourceTable;
  StateOf(q).Context.ReadColumnValue(nullptr, value);
  return value;
}

// The field a SUM or AVG column reads, when its value can be taken from
// the record as stored and added as AccumulateValue adds an integer: a
// plain column whose field is stored as the column's integer type, neither
// computed nor an automatic number.
const TFieldDescriptor* StoredIntegerField(const TSqlColumn& column) {
  if (column.CountAll || (column.Aggregate != kAggregateSum && column.Aggregate != kAggregateRunSum &&
                          column.Aggregate != kAggregateAvg)) {
    return nullptr;
  }
  const TExpToken* tree = column.Tree;
  if (!IsSourceColumn(tree) || tree->SourceTable->Cursor == nullptr) return nullptr;
  const TFieldDescriptor& field = tree->SourceTable->Cursor->ColumnFieldDesc(tree->FieldNumber);
  std::uint8_t size = 0;
  switch (tree->DataType) {
    case kFieldTypeSmallInt:
    case kFieldTypeWord: size = 2; break;
    case kFieldTypeInteger: size = 4; break;
    case kFieldTypeLargeInt: size = 8; break;
    default: return nullptr;
  }
  if (field.FieldType != tree->DataType || field.PhysicalSize != size || field.Calculated != 0 ||
      IsAutoIncField(field)) {
    return nullptr;
  }
  return &field;
}

// What ColumnValue and AccumulateValue make of such a field, without the
// node: NULL adds nothing, a value counts and adds to both sums.
void AccumulateStoredInteger(const TSourceTable& table, const TFieldDescriptor& field,
                             TSqlAccumulator& sum) {
  if (table.AtEnd) return;
  const std::uint8_t* record = table.RecordBuffer.data();
  if (record[field.Offset] == 0) return;
  const std::uint8_t* stored = record + field.Offset + 1;
  std::int64_t integer = 0;
  switch (field.FieldType) {
    case kFieldTypeSmallInt: integer = GetStoredSmallInt(stored); break;
    case kFieldTypeWord: integer = GetStoredWord(stored); break;
    case kFieldTypeLargeInt: integer = GetStoredLargeInt(stored); break;
    default: integer = GetStoredInteger(stored); break;
  }
  ++sum.Count;
  sum.IntegerSum += integer;
  sum.Sum += static_cast<long double>(integer);
}

void AccumulateInto(TDataQuery& q, TSqlColumn& column, TSqlAccumulator& sum) {
  if (column.CountAll) {
    ++sum.Count;
    return;
  }
  if (column.StoredInteger != nullptr) {
    AccumulateStoredInteger(*column.Tree->SourceTable, *column.StoredInteger, sum);
    return;
  }
  TExpTreeHolder owned;
  AccumulateValue(column, ColumnValue(q, column, owned), sum);
}

// An average typed as its column: dates and times round to the nearest
// whole count, BCD goes through currency with the column's scale, every
// other type is a double. A group without a value averages to 0.
void PutAverage(TExpToken& value, const TSqlColumn& column, long double sum, std::int64_t count) {
  value.IsNull = 0;
  if (count == 0) sum = 0;
  const auto divisor = static_cast<long double>(std::max<std::int64_t>(count, 1));
  if (column.Type == kFieldTypeBCD) {
    PutNodeCurrency(value, RoundToCurrency(sum * 10000 / divisor, value), column.Scale);
  } else if (column.Type == kFieldTypeDate || column.Type == kFieldTypeTime) {
    PutNodeInteger32(value, std::llround(sum / divisor));
  } else {
    PutNodeFloat(value, sum / divisor);
  }
}

// The aggregate's value over the group, typed as the column.
TExpToken* AggregateValue(const TSqlColumn& column, const TSqlAccumulator& sum) {
  TExpTreeHolder value(NewExpToken());
  value->Kind = kKindConstant;
  value->DataType = column.Type;
  value->SubType = column.SubType;
  value->Scale = column.Scale;
  value->SetValueSize(256);
  bool null = false;
  switch (column.Aggregate) {
    case kAggregateCount:
      PutNodeInteger32(*value, sum.Count);
      break;
    case kAggregateSum:
    case kAggregateRunSum:
      if (sum.Count == 0) {
        null = true;
      } else if (column.Type == kFieldTypeBCD) {
        PutNodeCurrency(*value, sum.CurrencySum, column.Scale);
      } else if (column.Type == kFieldTypeLargeInt) {
        PutNodeInteger64(*value, sum.IntegerSum);
      } else if (IsIntegerType(column.Type)) {
        PutNodeInteger32(*value, sum.IntegerSum);
      } else {
        PutNodeFloat(*value, sum.Sum);
      }
      break;
    case kAggregateAvg:
      PutAverage(*value, column, sum.Sum, sum.Count);
      break;
    default:
      if (!sum.Extreme) {
        null = true;
      } else {
        value.reset(CopyExpressionTree(sum.Extreme.get()));
        value->Kind = kKindConstant;
      }
      break;
  }
  if (null) {
    value->IsNull = 1;
  }
  value->SetValueSize(std::max<std::uint32_t>(value->ValueSize, 256));
  return value.release();
}

// Puts one value into the result record, converted to its column's type
// (a UNION part's values take the first query's column types).
void PutResultValue(TDataCursor& result, std::size_t i, std::uint8_t* record, const TSqlColumn& column,
                    const TExpToken& value) {
  const auto n = static_cast<std::uint16_t>(i + 1);
  if (column.Type == kFieldTypeBlob) {
    PutBlobValue(result, n, record, value, false);
    return;
  }
  if (value.IsNull != 0) {
    result.PutField(n, record, nullptr);
    return;
  }
  if (value.DataType == column.Type && value.SubType == column.SubType && column.Type != kFieldTypeString &&
      column.Type != kFieldTypeBytes && column.Type != kFieldTypeVarBytes && column.Type != kFieldTypeBCD &&
      value.Value.size() >= FixedValueSize(column.Type)) {
    // Same fixed-size type: the value's bytes are the field's.
    result.PutField(n, record, value.Value.data());
    return;
  }
  TExpTreeHolder typed(NewExpToken());
  typed->DataType = column.Type;
  typed->SubType = column.SubType;
  typed->Scale = column.Scale;
  typed->SetValueSize(256);
  typed->ValueSize = column.Type == kFieldTypeString ? column.Size + 1u : FixedValueSize(column.Type);
  if (value.DataType == column.Type && value.SubType == column.SubType) {
    std::copy(value.Value.begin(), value.Value.begin() + std::min<std::size_t>(value.Value.size(), 256),
              typed->Value.begin());
  } else {
    AssignNodeValue(typed.get(), &value);
  }
  result.PutField(n, record, typed->IsNull != 0 ? nullptr : typed->Value.data());
}

}  // namespace

std::uint8_t* TSqlExecution::StartResultRecord() {
  ResultRecord.resize(Result->GetRecordBufferSize());
  Result->InitRecord(ResultRecord.data());
  return ResultRecord.data();
}

namespace {

void WriteRow(TDataQuery& q, const TSqlRow& row) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& result = *state.Result;
  std::uint8_t* record = state.StartResultRecord();
  for (std::size_t i = 0; i < row.size() && i < state.Columns.size(); ++i) {
    PutResultValue(result, i, record, state.Columns[i], *row[i]);
  }
  std::size_t hidden = state.Columns.size();
  for (const TSqlColumn& column : state.Columns) {
    if (column.Aggregate != kAggregateAvg || hidden >= row.size()) continue;
    const TExpToken& count = *row[hidden++];
    if (column.CountField != 0 && count.IsNull == 0) {
      result.PutTableField(column.CountField, record, count.Value.data());
    }
  }
  result.AppendRecord(record, false);
}

TExpToken* Evaluate(const TExpToken* tree, TDataQuery& q);

// The current joined row as a record of the result table, not written.
std::uint8_t* BuildCurrentRow(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& result = *state.Result;
  std::uint8_t* record = state.StartResultRecord();
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    if (SqlPutDirectField(state, i, record)) continue;
    const TExpressionValue value(state.Columns[i].Tree, nullptr, &state.Context, 0, 0);
    PutResultValue(result, i, record, state.Columns[i], *value);
  }
  return record;
}

// The current joined row straight into the result table.
void WriteCurrentRow(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  std::uint8_t* record = BuildCurrentRow(q);
  if (q.Distinct && SqlDistinctRowSeen(state, *state.Result, record)) return;
  if (state.HoldsRows) {
    HoldSqlRow(state, record);
    return;
  }
  state.Result->AppendRecord(record, false);
}

// Adds the current joined row to the one group of a query that
// aggregates without GROUP BY.
void AddToGroup(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  if (state.Groups.empty()) {
    TSqlGroup group;
    for (const TSqlColumn& column : state.Columns) {
      group.First.emplace_back(column.Aggregate == kAggregateNone ? Evaluate(column.Tree, q) : nullptr);
    }
    group.Sums.resize(state.Columns.size());
    state.Groups.push_back(std::move(group));
    for (TSqlColumn& column : state.Columns) column.StoredInteger = StoredIntegerField(column);
  }
  TSqlGroup& group = state.Groups.front();
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    if (state.Columns[i].Aggregate != kAggregateNone) AccumulateInto(q, state.Columns[i], group.Sums[i]);
  }
}

// HAVING with the group's result columns put in.
TExpToken* BindHaving(TDataQuery& q, const TExpToken* node, const TSqlGroup& group) {
  TSqlQueryState& state = StateOf(q);
  if (node == nullptr) return nullptr;
  if (const std::size_t i = SqlHavingColumn(state, node); i != std::string::npos) {
    const TSqlColumn& column = state.Columns[i];
    return column.Aggregate == kAggregateNone ? CopyExpressionTree(group.First[i].get())
                                              : AggregateValue(column, group.Sums[i]);
  }
  TExpToken* copy = NewExpToken();
  copy->Assign(*node);
  copy->Left = BindHaving(q, node->Left, group);
  copy->Right = BindHaving(q, node->Right, group);
  for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
    copy->Arguments[i] = BindHaving(q, node->Arguments[i], group);
  }
  return copy;
}

bool IsTrue(const TExpToken* node, TExpressionContext* context);

// The one group as its result row, unless HAVING drops it.
void FinishGroups(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  if (state.Groups.empty()) {
    // The aggregates give one row even over no rows.
    TSqlGroup group;
    for (const TSqlColumn& column : state.Columns) {
      static_cast<void>(column);
      TExpTreeHolder none(NewExpToken());
      none->IsNull = 1;
      group.First.push_back(std::move(none));
    }
    group.Sums.resize(state.Columns.size());
    state.Groups.push_back(std::move(group));
  }
  TSqlGroup& group = state.Groups.front();
  if (state.Having) {
    TExpTreeHolder bound(BindHaving(q, state.Having.get(), group));
    if (!IsTrue(bound.get(), &state.Context)) return;
  }
  TSqlRow row;
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    const TSqlColumn& column = state.Columns[i];
    if (column.Aggregate == kAggregateNone) {
      row.emplace_back(CopyExpressionTree(group.First[i].get()));
    } else {
      row.emplace_back(AggregateValue(column, group.Sums[i]));
    }
    row.back()->SetValueSize(std::max<std::uint32_t>(row.back()->ValueSize, 256));
  }
  // The counts of the AVG columns follow the visible values, for the
  // result record's hidden fields.
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    if (state.Columns[i].Aggregate == kAggregateAvg) row.emplace_back(SqlCountValue(group.Sums[i].Count));
  }
  state.Rows.push_back(std::move(row));
}

bool RowPasses(TDataQuery& q) {
  for (TExpToken* part : StateOf(q).Residual) {
    if (!IsTrue(part, &StateOf(q).Context)) return false;
  }
  return true;
}

// Steps through the rows of level `i` and below; false when the row limit
// ends the loop.
bool Enumerate(TDataQuery& q, std::size_t i, std::uint32_t& rows) {
  TSqlQueryState& state = StateOf(q);
  if (i == state.Levels.size()) {
    if (!RowPasses(q)) return true;
    if (state.RowAction) return state.RowAction();
    if (q.HasGroupBy) {
      if (q.MaxRowCount >= 0 && rows >= static_cast<std::uint32_t>(q.MaxRowCount)) return false;
      WriteGroupRow(q);
      ++rows;
      return true;
    }
    if (state.Aggregating) {
      AddToGroup(q);
      return true;
    }
    if (q.MaxRowCount >= 0 && rows >= static_cast<std::uint32_t>(q.MaxRowCount)) return false;
    if (q.TopCount >= 0 && !q.HasOrderBy && !q.Distinct && rows >= static_cast<std::uint32_t>(q.TopCount)) {
      return false;
    }
    WriteCurrentRow(q);
    ++rows;
    return true;
  }
  TSqlLevel& level = state.Levels[i];
  TSourceTable& table = *level.Table;
  if (i > 0) InstallLevelFilter(q, level);
  TDataCursor& cursor = *table.Cursor;
  bool matched = false;
  table.AtEnd = false;
  if (level.Lookup && level.Seek == TSqlKeyLookup::TSeek::Range) {
    // A unique key: one row at most.
    if (level.Lookup->Read(table.RecordBuffer.data()) && LevelRowPasses(q, level, level.Lookup.get())) {
      matched = true;
      if (!Enumerate(q, i + 1, rows)) return false;
      table.AtEnd = false;
    }
  } else if (level.Seek != TSqlKeyLookup::TSeek::NoRow) {
    cursor.SetToBegin();
    while (cursor.GetNextRecord(table.RecordBuffer.data()) == 0) {
      if (!LevelRowPasses(q, level)) continue;
      matched = true;
      if (!Enumerate(q, i + 1, rows)) return false;
      table.AtEnd = false;
    }
  }
  if (!matched && level.Outer) {
    table.AtEnd = true;
    const bool go_on = Enumerate(q, i + 1, rows);
    table.AtEnd = false;
    return go_on;
  }
  return true;
}

// A value stored in a field `from` is the same value in a field `to` when
// its bytes are copied: same type, size and decimals, neither computed, and
// not a BLOB, bytes, BCD or automatic number (those are converted or
// renumbered on their way).
bool CopiesAsStored(const TFieldDescriptor& from, const TFieldDescriptor& to) {
  const std::uint8_t type = from.FieldType;
  return type == to.FieldType && from.SubType == to.SubType && from.PhysicalSize == to.PhysicalSize &&
         from.PhysicalDecimals == to.PhysicalDecimals && from.Calculated == 0 && to.Calculated == 0 &&
         type != kFieldTypeBlob && type != kFieldTypeBytes && type != kFieldTypeVarBytes && type != kFieldTypeBCD &&
         !IsAutoIncField(from) && !IsAutoIncField(to);
}

// The result columns that are copied from their source records as stored:
// a plain column (not a BLOB, bytes or an automatic number) whose result
// field has its type and size, so that the copy is the value the evaluator
// would read and convert.
void PlanDirectFields(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  state.DirectFields.assign(state.Columns.size(), TSqlDirectField{});
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    const TSqlColumn& column = state.Columns[i];
    const TExpToken* tree = column.Tree;
    if (column.Aggregate != kAggregateNone || !IsSourceColumn(tree) || !tree->SourceTable->Cursor) continue;
    TDataCursor& cursor = *tree->SourceTable->Cursor;
    if (tree->FieldNumber > cursor.GetFieldCount()) continue;
    const TFieldDescriptor source = cursor.GetTableFieldDesc(tree->FieldNumber);
    const TFieldDescriptor target = state.Result->GetFieldDesc(static_cast<std::uint16_t>(i + 1));
    const std::uint8_t type = source.FieldType;
    if (!CopiesAsStored(source, target) || tree->DataType != type || tree->SubType != source.SubType ||
        column.Type != type || column.SubType != source.SubType) {
      continue;
    }
    state.DirectFields[i] = TSqlDirectField{tree->SourceTable, source};
  }
}

// The field of the query's one source table that a column of the parsed
// WHERE names (0 when it names none, or names it through another table).
std::uint16_t NamedSourceField(const TSourceTable& table, const TExpToken* node) {
  if (node == nullptr || node->Kind != kKindColumn || node->ColumnName.empty() || node->ColumnName == "*" ||
      node->QuotedName != 0 || !table.Cursor) {
    return 0;
  }
  if (!node->TableName.empty() && !SameName(node->TableName, table.CorrelationName) &&
      !SameName(node->TableName, table.TableName)) {
    return 0;
  }
  const TDataCursor& cursor = *table.Cursor;
  for (std::uint16_t n = 1; n <= cursor.GetFieldCount(); ++n) {
    const TFieldDescriptor desc = cursor.GetFieldDesc(n);
    if (SameName(desc.Name, node->ColumnName)) return desc.Calculated == 0 ? desc.FieldNumber : 0;
  }
  return 0;
}

// Whether a SELECT gives one row at most: it aggregates without GROUP BY
// (one group), or its one table's unique index has each key field (none a
// text) fixed by a WHERE equality with a parameter or a literal, ANDed at
// the top. Its result then never outgrows memory, and is made there
// instead of as files in the private folder, which would be made, mapped,
// closed and deleted for every prepared statement.
bool GivesOneRowAtMost(TDataQuery& q) {
  if (q.Kind != kSqlSelect || q.HasGroupBy || q.HasUnion || q.IsUnionPart || q.IsSubQuery ||
      q.InsertQuery != nullptr || !q.TableName.empty()) {
    return false;
  }
  if (StateOf(q).Aggregating) return true;
  if (q.SourceTables.size() != 1 || !q.JoinExpressions.empty() || !q.HasWhere || !q.WhereCondition) {
    return false;
  }
  const TSourceTable& table = *q.SourceTables.front();
  if (!table.Cursor || !table.Cursor->IsOpen()) return false;
  std::vector<const TExpToken*> parts;
  std::vector<const TExpToken*> pending{q.WhereCondition.get()};
  while (!pending.empty()) {
    const TExpToken* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    if (node->Kind == kKindBinary && node->Code == kOpAnd) {
      pending.push_back(node->Left);
      pending.push_back(node->Right);
    } else {
      parts.push_back(node);
    }
  }
  std::vector<std::uint16_t> fixed;
  for (const TExpToken* part : parts) {
    if ((part->Kind != kKindBinary && part->Kind != kKindStringCompare) || part->Code != kOpEqual ||
        part->CaseInsensitive != 0 || part->MatchLength != 0) {
      continue;
    }
    const std::pair<const TExpToken*, const TExpToken*> sides[] = {{part->Left, part->Right},
                                                                    {part->Right, part->Left}};
    for (const auto& [column, value] : sides) {
      const std::uint16_t field = NamedSourceField(table, column);
      const bool single_value =
          value != nullptr && value->Left == nullptr && value->Right == nullptr && value->Arguments.empty() &&
          (value->IsParameter != 0 || (value->Kind == kKindConstant && value->QuotedName == 0));
      if (field != 0 && single_value) fixed.push_back(field);
    }
  }
  if (fixed.empty()) return false;
  const TDataCursor& cursor = *table.Cursor;
  for (const std::uint8_t slot : SqlIndexSlots(cursor)) {
    const TIndexDescriptor index = cursor.GetIndexDesc(slot);
    if (index.Unique == 0 || index.KeyFieldCount == 0) continue;
    bool all_fixed = true;
    for (int k = 0; k < index.KeyFieldCount && all_fixed; ++k) {
      const std::uint16_t field = k < kMaxIndexKeyFields ? index.FieldNumbers[k] : 0;
      all_fixed = field != 0 && std::find(fixed.begin(), fixed.end(), field) != fixed.end() &&
                  !IsStringOrMemo(cursor.GetFieldDesc(field).FieldType, cursor.GetFieldDesc(field).SubType);
    }
    if (all_fixed) return true;
  }
  return false;
}

void CreateResultTable(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataSession* session = q.Statement->Directory->Session();
  std::string name;
  bool temporary = false;
  if (q.TableName.empty()) {
    temporary = true;
    const bool in_memory = q.InMemory || GivesOneRowAtMost(q);
    state.ResultDirectory = in_memory ? session->OpenDataDirectory("Memory", "")
                                      : session->OpenDataDirectory("", session->GetPrivateDir());
    name = RemoveFileExtension(state.ResultDirectory->GetTempTableName(in_memory), ".DAT");
  } else {
    const std::string normal = NormalizePathDelimiters(q.TableName);
    name = ExtractTableName(normal, ".DAT");
    if (q.InMemory) {
      state.ResultDirectory = session->OpenDataDirectory("Memory", "");
    } else if (IsPathQualified(normal)) {
      std::string folder = normal.substr(0, normal.size() - ExtractTableName(normal, "").size());
      state.ResultDirectory = session->OpenDataDirectory("", RemoveTrailingPathDelimiters(folder));
    } else {
      state.ResultDirectory = session->OpenDataDirectory("", q.Statement->DatabaseFolder());
    }
  }
  std::vector<const TSqlColumn*> columns;
  for (const TSqlColumn& column : state.Columns) columns.push_back(&column);
  std::vector<std::uint16_t> count_fields;
  state.Result = CreateSqlWorkTable(q, state.ResultDirectory, name, temporary, columns, &count_fields);
  if (temporary && !q.InMemory && state.ResultDirectory->InMemory()) state.MemoryResultName = name;
  for (std::size_t i = 0; i < state.Columns.size(); ++i) state.Columns[i].CountField = count_fields[i];
}


}  // namespace

TExpToken* SqlCountValue(std::int64_t count) {
  TExpToken* value = NewExpToken();
  value->Kind = kKindConstant;
  value->DataType = kFieldTypeInteger;
  value->SetValueSize(256);
  PutNodeInteger32(*value, static_cast<std::int32_t>(count));
  return value;
}

std::unique_ptr<TDataCursor> CreateSqlWorkTable(TDataQuery& q, TDataDirectory* directory,
                                                const std::string& name, bool temporary,
                                                const std::vector<const TSqlColumn*>& columns,
                                                std::vector<std::uint16_t>* count_fields) {
  auto cursor = std::make_unique<TDataCursor>(directory);
  cursor->SetTableName(name);
  cursor->SetExclusive(true);
  cursor->SetInMemory(q.InMemory || directory->InMemory());
  cursor->SetResultTable(true);
  cursor->SetTemporary(temporary);
  TDataCursor::TTableDefinition definition = TableOptionsOf(q);
  definition.Overwrite = true;
  std::uint16_t number = 0;
  for (const TSqlColumn* column : columns) {
    TFieldDescriptor desc;
    desc.FieldNumber = ++number;
    desc.Name = column->Name;
    desc.FieldType = column->Type;
    desc.SubType = column->SubType;
    desc.Size = column->Size;
    desc.Decimals = column->Scale;
    definition.Fields.push_back(desc);
  }
  // Each AVG column's count rides in a hidden field after the visible
  // ones. A lasting INTO table gets none: its file has no way to keep a
  // field hidden from those who open it later.
  const std::uint16_t visible = number;
  if (count_fields != nullptr) {
    count_fields->assign(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size() && temporary; ++i) {
      if (columns[i]->Aggregate != kAggregateAvg) continue;
      TFieldDescriptor desc;
      desc.FieldNumber = ++number;
      desc.Name = "Sys__Avg__Count" + std::to_string(number);
      desc.FieldType = kFieldTypeInteger;
      definition.Fields.push_back(desc);
      (*count_fields)[i] = number;
    }
  }
  if (q.Encrypted) directory->Session()->AddPassword(q.Password);
  cursor->CreateTable(definition);
  cursor->Open();
  // The cursor lists only the visible fields.
  if (number != visible) cursor->AssignFieldDefs(cursor->Fields(), visible);
  return cursor;
}

void PutSqlResultValue(TDataCursor& result, std::size_t i, std::uint8_t* record, const TSqlColumn& column,
                       const TExpToken& value) {
  PutResultValue(result, i, record, column, value);
}

void AccumulateSqlValue(const TSqlColumn& column, const TExpToken& value, TSqlAccumulator& sum) {
  AccumulateValue(column, value, sum);
}

TExpToken* SqlAggregateValue(const TSqlColumn& column, const TSqlAccumulator& sum) {
  return AggregateValue(column, sum);
}

bool SqlConditionHolds(const TExpToken* node, TExpressionContext* context) { return IsTrue(node, context); }

TExpToken* EvaluateSqlColumn(const TExpToken* tree, TDataQuery& q) { return Evaluate(tree, q); }

const TExpToken& SqlColumnValue(TDataQuery& q, TSqlColumn& column, TExpTreeHolder& owned) {
  return ColumnValue(q, column, owned);
}

bool SqlPutDirectField(TSqlExecution& state, std::size_t i, std::uint8_t* record) {
  if (i >= state.DirectFields.size() || state.DirectFields[i].Table == nullptr) return false;
  const TSqlDirectField& direct = state.DirectFields[i];
  const TSourceTable& table = *direct.Table;
  const std::uint8_t* source = table.AtEnd ? nullptr : table.RecordBuffer.data();
  const bool null = source == nullptr || source[direct.Source.Offset] == 0;
  state.Result->PutField(static_cast<std::uint16_t>(i + 1), record,
                         null ? nullptr : source + direct.Source.Offset + 1);
  return true;
}


namespace {

// The target table's field numbers of the INSERT or UPDATE columns.
std::vector<std::uint16_t> TargetFields(TDataQuery& q) {
  TDataCursor& cursor = *q.FirstSourceTable()->Cursor;
  std::vector<std::uint16_t> fields;
  for (const auto& field : q.UpdateFields) {
    if (field->ColumnName == "*") {
      for (std::uint16_t n = 1; n <= cursor.GetFieldCount(); ++n) fields.push_back(n);
      continue;
    }
    const std::uint16_t n = cursor.GetFieldNumber(field->ColumnName);
    if (n == 0) {
      SqlError(q, "Invalid column name '" + field->ColumnName + "'" + " specified in table columns");
    }
    fields.push_back(n);
  }
  return fields;
}

// Converts the value to the field's type and writes it into the record.
void PutValue(TDataQuery& q, TDataCursor& cursor, std::uint16_t n, const TFieldDescriptor& desc,
              std::uint8_t* record, const TExpToken& value) {
  if (desc.FieldType == kFieldTypeBlob) {
    PutBlobValue(cursor, n, record, value, q.Kind == kSqlUpdate);
    return;
  }
  if (value.IsNull != 0) {
    cursor.PutField(n, record, nullptr);
    return;
  }
  if (desc.FieldType == kFieldTypeString && value.DataType == kFieldTypeBlob) {
    // A BLOB (a long text or bytes from a parameter) goes into a text
    // column as a text: whole CP932 and short enough, or refused.
    std::string_view text(reinterpret_cast<const char*>(value.Value.data()),
                          std::min<std::size_t>(value.ValueSize, value.Value.size()));
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);  // a memo's end
    if (text.size() > desc.Size) SqlError(q, "Value too long for column '" + desc.Name + "'");
    if (text.find('\0') != std::string_view::npos || !IsCp932Text(text)) {
      SqlError(q, "Value for column '" + desc.Name + "' is not CP932 text");
    }
  }
  TExpTreeHolder typed(SqlValueAsField(desc, value));
  if (typed->IsNull != 0) {
    SqlError(q, "Invalid value for column '" + desc.Name + "'");
  }
  if (desc.FieldType == kFieldTypeString && IsStringOrMemo(value.DataType, value.SubType) &&
      NodeText(value).size() > desc.Size) {
    SqlError(q, "Value too long for column '" + desc.Name + "'");
  }
  cursor.PutField(n, record, typed->Value.data());
}

void PutValue(TDataQuery& q, TDataCursor& cursor, std::uint16_t n, std::uint8_t* record,
              const TExpToken& value) {
  PutValue(q, cursor, n, cursor.GetFieldDesc(n), record, value);
}

// The descriptors of the fields a data change writes, taken once rather
// than copied for every row.
std::vector<TFieldDescriptor> FieldDescsOf(TDataCursor& cursor, const std::vector<std::uint16_t>& fields) {
  std::vector<TFieldDescriptor> descs;
  descs.reserve(fields.size());
  for (const std::uint16_t n : fields) descs.push_back(cursor.GetFieldDesc(n));
  return descs;
}

void ExecuteInsertValues(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TSourceTable& target = *q.FirstSourceTable();
  TDataCursor& cursor = *target.Cursor;
  const std::vector<std::uint16_t> fields = TargetFields(q);
  if (fields.size() != q.UpdateValues.size()) {
    SqlError(q, "The number of columns does not match the number of values");
  }
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.InitRecord(record.data());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TExpTreeHolder checked(CopyExpressionTree(q.UpdateValues[i]->Value.get()));
    CheckTree(q, checked.get(), "value expression", false);
    TExpToken* value = EvaluateExpression(checked.get(), nullptr, &state.Context, 0, 0);
    TExpTreeHolder value_holder(value);
    PutValue(q, cursor, fields[i], record.data(), *value);
  }
  cursor.AppendRecord(record.data(), false);
  q.RowsAffected = 1;
}

// The index of the first source table that gives the ORDER BY exactly.
std::optional<std::uint8_t> MatchOrderByIndex(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  if (q.SourceTables.empty() || state.Order.empty()) return std::nullopt;
  std::vector<TSqlOrderItem> items;
  for (const auto& [column, descending] : state.Order) {
    const TSqlColumn& result = state.Columns[column];
    items.push_back({result.Aggregate == kAggregateNone ? result.Tree : nullptr, descending});
  }
  return SqlOrderByIndex(*q.SourceTables.front(), items, q.OrderByNoCase);
}

bool CanBeLive(TDataQuery& q) {
  const std::vector<TSqlColumn>& columns = StateOf(q).Columns;
  // The cursor computes an expression column into its record, which has no
  // room for a BLOB.
  const bool blob_expression = std::any_of(columns.begin(), columns.end(), [](const TSqlColumn& column) {
    return column.Type == kFieldTypeBlob && (column.Tree == nullptr || column.Tree->Kind != kKindColumn);
  });
  return q.RequestLive && q.TableName.empty() && !q.Distinct && !q.MultipleTables &&
         !q.HasGroupBy && !q.HasHaving && q.TopCount == -1 && !blob_expression &&
         q.Statement->Queries.size() == 1 &&
         std::none_of(q.ResultFields.begin(), q.ResultFields.end(),
                      [](const auto& f) { return f->Aggregate != kAggregateNone; });
}

// A live result's cursor lists the result columns in select order: a plain
// column as the table's field under its result name, with where it comes
// from; an expression as a calculated field that the cursor computes from
// each record (and that cannot be written).
void SetLiveFieldDefs(TDataQuery& q) {
  TSourceTable& table = *q.SourceTables.front();
  TDataCursor& cursor = *table.Cursor;
  std::vector<TCursorField> fields;
  std::uint16_t number = 0;
  for (const TSqlColumn& column : StateOf(q).Columns) {
    TCursorField field;
    const TExpToken* tree = column.Tree;
    if (tree->Kind == kKindColumn && tree->SourceTable == &table && tree->FieldNumber != 0) {
      field.Desc = cursor.GetTableFieldDesc(tree->FieldNumber);
      field.Desc.Origin = table.TableName + "." + field.Desc.Name;
      field.Desc.SourceField = tree->FieldNumber;
      field.Desc.SourceDatabase = table.Directory->Path();
    } else {
      field.Desc.FieldType = column.Type;
      field.Desc.SubType = column.SubType;
      field.Desc.Size = column.Type == kFieldTypeString || column.Type == kFieldTypeBytes ||
                                column.Type == kFieldTypeVarBytes
                            ? column.Size
                            : 0;
      field.Desc.Decimals = column.Type == kFieldTypeBCD ? column.Scale : 0;
      field.Desc.Calculated = 1;
      field.Expression.reset(CopyExpressionTree(tree));
      field.Desc.Expression = field.Expression.get();
    }
    field.Desc.Name = column.Name;
    field.Desc.FieldNumber = ++number;
    field.StoreDesc();
    fields.push_back(std::move(field));
  }
  cursor.AssignFieldDefs(fields, kAssignedFieldLimit);
}

// The result column an ORDER BY or GROUP BY item names: its position, or
// the name of a result column or of the column it selects; npos for none.
std::size_t FindResultColumn(TDataQuery& q, const TGroupByField& item) {
  TSqlQueryState& state = StateOf(q);
  if (item.ColumnNumber != 0) {
    return item.ColumnNumber <= state.Columns.size() ? item.ColumnNumber - 1u : std::string::npos;
  }
  for (std::size_t i = 0; i < state.Columns.size(); ++i) {
    const TExpToken* tree = state.Columns[i].Tree;
    if (state.Columns[i].Aggregate == kAggregateNone && tree != nullptr && tree->Kind == kKindColumn &&
        SameTextIgnoringCase(tree->ColumnName, item.ColumnName) &&
        (item.TableCorrelation.empty() ||
         (tree->SourceTable != nullptr &&
          SameTextIgnoringCase(tree->SourceTable->CorrelationName, item.TableCorrelation)))) {
      return i;
    }
  }
  if (item.TableCorrelation.empty()) {
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      if (SameTextIgnoringCase(state.Columns[i].Name, item.ColumnName)) return i;
    }
  }
  return std::string::npos;
}

std::uint8_t AggregateOfCode(std::uint8_t code) {
  switch (code) {
    case kFuncSum: return kAggregateSum;
    case kFuncRunSum: return kAggregateRunSum;
    case kFuncMin: return kAggregateMin;
    case kFuncMax: return kAggregateMax;
    case kFuncAvg: return kAggregateAvg;
    default: return kAggregateCount;
  }
}

// Binds the aggregates and plain columns of HAVING to the result columns
// they are read from.
void CollectHaving(TDataQuery& q, TExpToken* node, bool under_aggregate) {
  if (node == nullptr) return;
  TSqlQueryState& state = StateOf(q);
  if (node->Kind == kKindFunction && node->Code >= kFuncSum && node->Code <= kFuncAvg) {
    TSqlColumn column;
    column.Aggregate = AggregateOfCode(node->Code);
    column.Tree = node->GetArgument(0);
    column.CountAll = column.Aggregate == kAggregateCount && column.Tree != nullptr &&
                      column.Tree->Kind == kKindColumn && column.Tree->ColumnName == "*";
    // HAVING tests only what the select list computes: an aggregate it does
    // not list has no result column to be read from.
    const auto selected = std::find_if(state.Columns.begin(), state.Columns.end(), [&](const TSqlColumn& c) {
      return c.Aggregate == column.Aggregate && c.CountAll == column.CountAll &&
             (column.CountAll || SameExpressionTree(c.Tree, column.Tree));
    });
    if (selected == state.Columns.end()) SqlError(q, "Expression in HAVING clause not found in source columns");
    state.HavingBindings.emplace_back(node, static_cast<std::size_t>(selected - state.Columns.begin()));
    return;
  }
  if (node->Kind == kKindColumn && !under_aggregate && node->ColumnName != "*") {
    // A column of HAVING is one of the result columns, by name.
    TGroupByField name;
    name.ColumnName = node->ColumnName;
    name.TableCorrelation = node->TableName;
    const std::size_t found = FindResultColumn(q, name);
    if (found == std::string::npos) {
      SqlError(q, "Invalid column name '" + node->ColumnName + "'" + " or table correlation name " + "'" +
                      node->TableName + "'" + " specified in HAVING clause");
    }
    state.HavingBindings.emplace_back(node, found);
    return;
  }
  CollectHaving(q, node->Left, under_aggregate);
  CollectHaving(q, node->Right, under_aggregate);
  for (TExpToken* argument : node->Arguments) CollectHaving(q, argument, under_aggregate);
}

void PrepareSelect(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  OpenSourceTables(q);
  BuildResultColumns(q);
  if (q.HasUnion) CheckUnionColumns(q);
  // A GROUP BY item is a result column, by number or by name.
  if (q.GroupByFields.size() > kSqlMaxSortColumns) {
    SqlError(q, "Maximum number of columns (" + std::to_string(kSqlMaxSortColumns) + ") in GROUP BY clause " +
                    "exceeded");
  }
  for (const auto& item : q.GroupByFields) {
    const std::size_t column = FindResultColumn(q, *item);
    if (column != std::string::npos && state.Columns[column].Aggregate == kAggregateNone) {
      if (state.Columns[column].Type == kFieldTypeBlob) {
        SqlError(q, "Invalid BLOB column '" + state.Columns[column].Name + "'" + " specified in GROUP BY clause");
      }
      state.GroupKeyFields.push_back(static_cast<std::uint16_t>(column + 1));
    } else if (item->ColumnNumber == 0) {
      // Groups are made of what the select list shows.
      SqlError(q, "Invalid column name '" + item->ColumnName + "'" + " or table correlation name " + "'" +
                      item->TableCorrelation + "'" + " specified in GROUP BY clause");
    } else {
      SqlError(q, "Invalid column number '" + std::to_string(item->ColumnNumber) + "'" +
                      " specified in GROUP BY clause");
    }
  }
  if (q.HasHaving) {
    state.Having.reset(CopyExpressionTree(q.HavingCondition.get()));
    CheckTree(q, state.Having.get(), "HAVING clause", true);
    if (state.Having->DataType != kFieldTypeBoolean) SqlError(q, "HAVING clause must be a boolean expression");
    CollectHaving(q, state.Having.get(), false);
    state.Aggregating = true;
  }
  if (q.OrderByFields.size() > kSqlMaxSortColumns) {
    SqlError(q, "Maximum number of columns (" + std::to_string(kSqlMaxSortColumns) + ") in ORDER BY clause " +
                    "exceeded");
  }
  for (const auto& item : q.OrderByFields) {
    // A number names any result column but a BLOB; a name only a column
    // that is not an aggregate.
    std::size_t column = std::string::npos;
    if (item->ColumnNumber != 0) {
      if (item->ColumnNumber > state.Columns.size() ||
          state.Columns[item->ColumnNumber - 1u].Type == kFieldTypeBlob) {
        SqlError(q, "Invalid column number '" + std::to_string(item->ColumnNumber) + "'" +
                        " specified in ORDER BY clause");
      }
      column = item->ColumnNumber - 1u;
    } else {
      column = FindResultColumn(q, *item);
      if (column == std::string::npos || state.Columns[column].Aggregate != kAggregateNone) {
        SqlError(q, "Invalid column name '" + item->ColumnName + "'" + " or table correlation name " + "'" +
                        item->TableCorrelation + "'" + " specified in ORDER BY clause");
      }
    }
    state.Order.emplace_back(column, item->Descending);
  }
  if (q.Distinct && !q.HasGroupBy) {
    if (state.Columns.size() > kSqlMaxSortColumns) {
      SqlError(q, "Maximum number of columns (" + std::to_string(kSqlMaxSortColumns) + ") in DISTINCT clause " +
                      "exceeded");
    }
    for (const TSqlColumn& column : state.Columns) {
      if (column.Type == kFieldTypeBlob) {
        SqlError(q, "Invalid BLOB column '" + column.Name + "'" + " specified in DISTINCT clause");
      }
    }
  }
  // A live result with ORDER BY reads the table through the index that
  // gives that order; without such an index it needs a result table.
  const std::optional<std::uint8_t> order_index =
      q.HasOrderBy && q.RequestLive ? MatchOrderByIndex(q) : std::nullopt;
  if (CanBeLive(q) && (!q.HasOrderBy || order_index) && !q.IsSubQuery && !q.IsUnionPart) {
    q.LiveResult = true;
    q.SharedResultCursor = true;
    SetLiveFieldDefs(q);
    if (order_index) q.SourceTables.front()->Cursor->SwitchToIndex(*order_index);
    return;
  }
  q.LiveResult = false;
  q.SharedResultCursor = false;
  CreateResultTable(q);
  PlanDirectFields(q);
  if (q.HasGroupBy) PrepareGroupTable(q);
  state.OrdersHeldRows = SqlOrdersHeldRows(q);
}

// Produces the query's rows into its result table (or, for GROUP BY, its
// group table).
void ProduceRows(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  state.Rows.clear();
  state.Groups.clear();
  state.GroupCache = TSqlGroupCache{};
  state.DistinctRows.clear();
  std::uint32_t rows = 0;
  Enumerate(q, 0, rows);
  if (state.Aggregating && !q.HasGroupBy) {
    FinishGroups(q);
    if (q.TopCount >= 0 && state.Rows.size() > static_cast<std::size_t>(q.TopCount)) {
      state.Rows.resize(static_cast<std::size_t>(q.TopCount));
    }
    for (const TSqlRow& row : state.Rows) WriteRow(q, row);
    state.Rows.clear();
  }
}

// The result table's rows made into the answer by the record sort:
// GROUP BY folds the groups, or DISTINCT drops duplicate rows; a UNION
// master then takes its parts' rows; ORDER BY sorts unless the first sort
// already gave its order. TOP keeps the first rows of the last sort (for a
// UNION master without ORDER BY, of its own rows only).
void SortResultTable(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  if (state.HoldsRows) {
    WriteHeldSqlRows(q);
    return;
  }
  TDataCursor& result = *state.Result;
  const auto key_field = [&](std::size_t column, bool descending) {
    TFieldDescriptor desc = result.GetFieldDesc(static_cast<std::uint16_t>(column + 1));
    desc.Descending = descending ? 1 : 0;
    return desc;
  };
  // The ORDER BY lists the first sort's keys in their order, ascending.
  const auto order_is = [&](const std::vector<std::size_t>& keys) {
    if (q.OrderByNoCase || state.Order.size() != keys.size()) return false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (state.Order[k].second || state.Order[k].first != keys[k]) return false;
    }
    return true;
  };
  bool given = false;
  if (q.HasOrderBy && !q.HasUnion) {
    std::vector<std::size_t> keys;
    if (q.HasGroupBy) {
      for (const std::uint16_t field : state.GroupKeyFields) keys.push_back(field - 1u);
      given = order_is(keys);
    } else if (q.Distinct) {
      for (std::size_t i = 0; i < state.Columns.size(); ++i) keys.push_back(i);
      given = order_is(keys);
    }
  }
  const std::int64_t first_limit = !q.HasOrderBy || given ? q.TopCount : -1;
  // The record sort works on the table's files.
  if (q.HasGroupBy || q.Distinct || GathersUnionParts(q) || (q.HasOrderBy && !q.IsUnionPart && !given)) {
    result.WriteKeptRecords();
  }
  if (q.HasGroupBy) {
    ApplyGroupBy(q, first_limit);
  } else if (q.Distinct) {
    TSortRequest request;
    for (std::size_t i = 0; i < state.Columns.size(); ++i) request.KeyFields.push_back(key_field(i, false));
    request.Distinct = true;
    request.MaxRecords = first_limit;
    result.SortRecords(request);
  }
  if (GathersUnionParts(q)) AppendUnionRows(q);
  if (!q.HasOrderBy || q.IsUnionPart || given) return;
  TSortRequest request;
  for (const auto& [column, descending] : state.Order) request.KeyFields.push_back(key_field(column, descending));
  request.CaseInsensitive = q.OrderByNoCase;
  request.MaxRecords = q.TopCount;
  result.SortRecords(request);
}

// A single COUNT(*) over one table whose conditions all went into the
// table's filter: the answer is the cursor's record count.
bool CountOnly(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  return CountOnlyShape(q) && state.Levels.size() == 1 && state.Residual.empty() &&
         state.Levels[0].PerRow.empty() && state.Levels[0].Linked.empty();
}

// Whether an INSERT's SELECT may hand its rows to the INSERT as they come
// rather than gather them in its result table first: a plain copy of the
// columns of one other table, with no condition, so that reading a row can
// raise nothing the gathering would have raised before the first row was
// written (the failure of a fed row would otherwise leave the rows of the
// commits before it), no order, grouping, DISTINCT, UNION, TOP or row limit
// that needs all rows first, no BLOB (which the result table would hold),
// and never the target itself, whose new rows the SELECT must not see.
bool StreamsIntoInsert(TDataQuery& insert) {
  TDataQuery& select = *insert.InsertQuery;
  const TSqlQueryState& state = StateOf(select);
  if (select.Kind != kSqlSelect || select.LiveResult || select.HasUnion || select.IsUnionPart || select.Distinct ||
      select.HasGroupBy || select.HasHaving || select.HasOrderBy || select.HasWhere || select.TopCount >= 0 ||
      select.MaxRowCount >= 0 || state.Aggregating || select.SourceTables.size() != 1 ||
      !select.JoinExpressions.empty() || !state.Result || state.Columns.empty()) {
    return false;
  }
  const TSourceTable& from = *select.SourceTables.front();
  const TSourceTable& into = *insert.FirstSourceTable();
  if (!from.Cursor || !into.Cursor || from.Cursor->Table() == into.Cursor->Table() ||
      (SameTextIgnoringCase(from.TableName, into.TableName) &&
       SameTextIgnoringCase(from.DatabaseDirectory, into.DatabaseDirectory))) {
    return false;
  }
  return std::all_of(state.Columns.begin(), state.Columns.end(), [&](const TSqlColumn& column) {
    return IsSourceColumn(column.Tree) && column.Tree->SourceTable == &from && column.Type != kFieldTypeBlob;
  });
}

// A progress handler counts the rows against the gathered total.
bool FeedsInsertNow(TDataQuery& select) {
  return StateOf(select).FeedsInsert && !select.Statement->ProgressHandler();
}

// The read locks a SELECT holds on its source tables while it runs,
// given back whether it ends normally or with an error.
class TSqlReadLocks {
 public:
  TSqlReadLocks() = default;
  TSqlReadLocks(const TSqlReadLocks&) = delete;
  TSqlReadLocks& operator=(const TSqlReadLocks&) = delete;
  ~TSqlReadLocks() {
    for (auto it = locked_.rbegin(); it != locked_.rend(); ++it) {
      // The failure that ended the statement, if any, is the one to report.
      DropFailure([&] { (*it)->ReadUnlockTable(); });
    }
  }
  // False when the cursor's table takes no read lock (a table nobody else
  // can change) or already holds it (one table named twice in FROM).
  bool Take(TDataCursor& cursor) {
    if (cursor.IsRemote() || cursor.Exclusive() || cursor.Table()->ReadOnlyAttribute() ||
        cursor.Table()->ReadLockAHeld()) {
      return false;
    }
    cursor.ReadLockTable();
    locked_.push_back(&cursor);
    return true;
  }

 private:
  std::vector<TDataCursor*> locked_;
};

// Whether an execution's rows may stay in memory behind the result cursor
// (TDataCursor::EmptyForResult): a temporary result whose rows reach it in
// their final order, so that no record sort over the table is sure to
// follow. An INTO table is a lasting table and gets its rows; grouping,
// DISTINCT and a UNION's gathering sort the table's records unless the
// rows are held (SqlOrdersHeldRows). An ORDER BY or DISTINCT that outgrows
// the held rows writes the kept records to the table before its sort.
bool KeepsResultInMemory(TDataQuery& q) {
  const TSqlQueryState& state = StateOf(q);
  return q.TableName.empty() && !q.HasGroupBy && !q.HasUnion &&
         (state.OrdersHeldRows || (!q.Distinct && (!q.HasOrderBy || q.IsUnionPart)));
}

void ExecuteSelect(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  if (FeedsInsertNow(q)) {
    // Its INSERT reads the rows as they come (ExecuteInsertSelect).
    q.Executed = true;
    return;
  }
  // The filters of the previous execution stay installed and have their
  // expressions replaced (BuildLevels): dropping and adding them again
  // would make the engine work out each table's visible records twice.
  // A result is filled from the source tables as they stand under their
  // read locks: the rows come from one state of each table, and the engine
  // does not lock and check the table again for every record read. WITH
  // LOCKS asks for the same. Taking the lock brings a cursor up to date
  // with any change made since its last read, which is what a refresh is
  // for; a live result reads later, takes no lock and is refreshed.
  TSqlReadLocks read_locks;
  for (auto& table : q.SourceTables) {
    if (q.LiveResult || !read_locks.Take(*table->Cursor)) table->Cursor->Refresh();
  }
  // Conditions are checked per execution: parameter values are bound now.
  BuildLevels(q);
  // The driving table's filter is set once per execution; inner tables
  // have theirs replaced per outer row.
  if (!state.Levels.empty()) InstallLevelFilter(q, state.Levels.front());
  if (q.LiveResult) {
    TSqlLevel& level = state.Levels.front();
    q.ResultCursor = level.Table->Cursor.get();
    q.ResultCursor->SetToBegin();
    q.RowsAffected = q.ResultCursor->GetRecordCount();
    q.Executed = true;
    return;
  }
  if (state.SubSelectFilter != nullptr) {
    state.Result->DropFilter(state.SubSelectFilter);
    state.SubSelectFilter = nullptr;
  }
  if (KeepsResultInMemory(q)) {
    state.Result->EmptyForResult(kSqlResultMemoryBytes);
  } else {
    state.Result->EmptyTable();
  }
  state.HeldRows.clear();
  state.HoldsRows = state.OrdersHeldRows;
  if (CountOnly(q)) {
    // The filtered record count is the answer: no record is read.
    TSqlGroup group;
    group.First.resize(1);
    group.Sums.resize(1);
    group.Sums[0].Count = state.Levels.front().Table->Cursor->GetRecordCount();
    TSqlRow row;
    row.emplace_back(AggregateValue(state.Columns[0], group.Sums[0]));
    WriteRow(q, row);
  } else {
    ProduceRows(q);
  }
  SortResultTable(q);
  state.Result->Refresh();
  state.Result->SetToBegin();
  q.ResultCursor = state.Result.get();
  q.RowsAffected = state.Result->GetRecordCount();
  q.Executed = true;
}

// A data change inside the statement's own transaction when the
// application has none open: committed every CommitInterval rows, ended
// after the last row or a cancel, rolled back to the last commit on a
// failure. `apply` changes one row and answers whether to go on.
class TSqlChangeRun {
 public:
  TSqlChangeRun(TDataQuery& q, TDataDirectory* directory, std::uint32_t total)
      : q_(q), directory_(directory), total_(total) {
    owned_ = !directory_->InTransaction();
    if (owned_) {
      directory_->StartTransaction();
      if (!q.CommitIntervalGiven) {
        TDataSession* session = directory_->Session();
        const std::uint32_t record = std::max<std::uint32_t>(q.FirstSourceTable()->Cursor->GetRecordSize(), 1);
        interval_ = std::min<std::uint32_t>(2 * session->DataBufferSize() / record, session->DataBufferCount());
      }
    }
    if (q.CommitIntervalGiven) interval_ = static_cast<std::uint32_t>(std::max(q.CommitInterval, 0));
  }
  ~TSqlChangeRun() {
    // While a failure unwinds the run's appends are put back first: the
    // rollback below then finds the trees whole.
    EndAppendRun();
    if (owned_ && directory_->InTransaction()) {
      // The failure that brought us here is the one to report.
      DropFailure([&] { directory_->Rollback(); });
    }
  }
  TSqlChangeRun(const TSqlChangeRun&) = delete;
  TSqlChangeRun& operator=(const TSqlChangeRun&) = delete;

  // Before a row is appended to `cursor`: inside the statement's own
  // transaction the appends go in runs that share one undo (see
  // TDataCursor::BeginAppendRun), since a failure of any of them rolls the
  // whole transaction back to its last commit anyway. A run ends before
  // each commit, before the progress handler (which may change the table
  // itself) and after kRowsPerAppendRun rows, so that the caches a
  // transaction fills are still written out between runs.
  void BeforeAppend(TDataCursor& cursor) {
    if (!owned_ || appending_ != nullptr || !cursor.BeginAppendRun()) return;
    appending_ = &cursor;
    run_rows_ = 0;
  }

  // After one changed row; false when the progress handler asks to stop.
  bool RowDone() {
    ++changed_;
    q_.RowsAffected = changed_;
    if (appending_ != nullptr && ++run_rows_ >= kRowsPerAppendRun) EndAppendRun();
    if (interval_ > 0 && changed_ % interval_ == 0) {
      EndAppendRun();
      directory_->Commit({.Final = false, .ForceFlush = q_.CommitFlush});
      // The directory takes an intermediate commit for an end while its
      // tables' transactions go on: started again, a failure further on
      // still rolls back to this commit and gives the tables back.
      directory_->StartTransaction();
    }
    const auto& progress = q_.Statement->ProgressHandler();
    if (progress) {
      EndAppendRun();
      bool stop = false;
      const auto percent = static_cast<std::uint16_t>(
          total_ == 0 ? 100 : std::min<std::uint64_t>(100, changed_ * 100ull / total_));
      progress(percent, stop);
      if (stop) return false;
    }
    return true;
  }

  void Finish() {
    EndAppendRun();
    if (owned_) directory_->Commit({.ForceFlush = q_.CommitFlush});
  }

 private:
  static constexpr std::uint32_t kRowsPerAppendRun = 256;

  void EndAppendRun() noexcept {
    if (appending_ == nullptr) return;
    appending_->EndAppendRun();
    appending_ = nullptr;
  }

  TDataQuery& q_;
  TDataDirectory* directory_;
  std::uint32_t total_;
  bool owned_ = false;
  std::uint32_t interval_ = 0;
  std::uint32_t changed_ = 0;
  TDataCursor* appending_ = nullptr;
  std::uint32_t run_rows_ = 0;
};

// The target table's field of an UPDATE column; a column of another table
// of the statement is refused rather than written into the target's field
// of the same number.
void CheckUpdateTargets(TDataQuery& q) {
  const TSourceTable& target = *q.FirstSourceTable();
  for (const auto& field : q.UpdateFields) {
    if (!field->TableCorrelation.empty() &&
        !SameTextIgnoringCase(field->TableCorrelation, target.CorrelationName) &&
        !SameTextIgnoringCase(field->TableCorrelation, target.TableName)) {
      SqlError(q, "Column '" + field->ColumnName + "'" + " of table '" + field->TableCorrelation +
                      "'" + " cannot be updated, only the columns of table '" +
                      target.CorrelationName + "'" + " can be updated");
    }
  }
}

void ExecuteUpdateOrDelete(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  for (TSqlLevel& level : state.Levels) {
    if (level.Filter != nullptr) level.Table->Cursor->DropFilter(level.Filter);
    level.Filter = nullptr;
  }
  const bool refreshed = !KeptKeyedChangePlanServes(q, state);
  if (refreshed) {
    for (auto& table : q.SourceTables) table->Cursor->Refresh();
  }
  BuildLevels(q);
  KeepKeyedChangePlan(q, state);
  if (!state.Levels.empty()) InstallLevelFilter(q, state.Levels.front());
  if (KeyedChangeReadsWholeIndex(state)) {
    // Rows would change under a walk of the index they are found in.
    DropKeyedChangePlan(state);
    if (!refreshed) {
      for (auto& table : q.SourceTables) table->Cursor->Refresh();
    }
    BuildLevels(q);
    InstallLevelFilter(q, state.Levels.front());
  }
  TSourceTable& target = *q.FirstSourceTable();
  TDataCursor& cursor = *target.Cursor;
  std::vector<std::uint16_t> fields;
  std::vector<TFieldDescriptor> targets;
  std::vector<TExpTreeHolder> values;
  if (q.Kind == kSqlUpdate) {
    CheckUpdateTargets(q);
    fields = TargetFields(q);
    targets = FieldDescsOf(cursor, fields);
    for (const auto& value : q.UpdateValues) {
      values.emplace_back(CopyExpressionTree(value->Value.get()));
      CheckTree(q, values.back().get(), "value expression", false);
    }
  }
  q.RowsAffected = 0;
  TSqlChangeRun run(q, target.Directory,
                    KeyedChangePlan(state) ? KeyedChangeRowCount(state) : cursor.GetRecordCount());
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  state.RowAction = [&]() -> bool {
    if (q.Kind == kSqlDelete) {
      std::copy(target.RecordBuffer.begin(), target.RecordBuffer.end(), record.begin());
      cursor.GetCurRecord(record.data(), true);
      cursor.DeleteRecord(record.data(), false);
      return run.RowDone();
    }
    // Every value is computed from the row as it stands before any is put.
    std::vector<TExpTreeHolder> computed;
    for (const TExpTreeHolder& value : values) computed.emplace_back(Evaluate(value.get(), q));
    std::copy(target.RecordBuffer.begin(), target.RecordBuffer.end(), record.begin());
    cursor.GetCurRecord(record.data(), true);
    for (std::size_t i = 0; i < fields.size(); ++i) PutValue(q, cursor, fields[i], targets[i], record.data(), *computed[i]);
    cursor.ModifyRecord(record.data(), {.ReleaseLock = true});
    return run.RowDone();
  };
  struct TActionReset {
    std::function<bool()>& action;
    ~TActionReset() { action = nullptr; }
  } reset{state.RowAction};
  std::uint32_t rows = 0;
  Enumerate(q, 0, rows);
  run.Finish();
}

// Whether a fed column's value may go from its source table's stored field
// straight into the target's, without the result record in between: the
// source field is copied into the result as stored (DirectFields) and the
// result's into the target (`copied`), so all three have one type and size,
// and the result field changes no case. The result's write then hands the
// target the source's stored value, but for a text that reaches the last
// byte of its field: the result's write cuts that by its own language
// (TDataCursor::PutStoredFields stops before it), and it takes both writes.
bool InsertWritesStraightThrough(const TSqlExecution& select, std::size_t i, const TFieldDescriptor& result,
                                 bool copied) {
  return copied && i < select.DirectFields.size() && select.DirectFields[i].Table != nullptr &&
         result.CharCase == kCharCaseUnchanged;
}

void ExecuteInsertSelect(TDataQuery& q) {
  TSourceTable& target = *q.FirstSourceTable();
  TDataCursor& cursor = *target.Cursor;
  cursor.Refresh();
  const std::vector<std::uint16_t> fields = TargetFields(q);
  TDataQuery& select = *q.InsertQuery;
  const bool fed = FeedsInsertNow(select);
  // Fed rows are records of the result table that are never written to it.
  TDataCursor& source = fed ? *StateOf(select).Result : *select.ResultCursor;
  if (source.GetCursorFieldCount() != fields.size()) {
    SqlError(q, "The number of columns does not match the number of values");
  }
  q.RowsAffected = 0;
  TSqlChangeRun run(q, target.Directory, fed ? 0 : source.GetRecordCount());
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  const std::vector<TFieldDescriptor> targets = FieldDescsOf(cursor, fields);
  std::vector<std::uint16_t> columns;
  for (std::size_t i = 0; i < fields.size(); ++i) columns.push_back(static_cast<std::uint16_t>(i + 1));
  const std::vector<TFieldDescriptor> sources = FieldDescsOf(source, columns);
  // A value whose field has the target's type and size is copied as it is
  // stored: converting it would give the same bytes.
  std::vector<bool> copied(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) copied[i] = CopiesAsStored(sources[i], targets[i]);
  // One row of the source into the target; false when the run stops.
  const auto insert_row = [&](const std::uint8_t* from) {
    cursor.InitRecord(record.data());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const TFieldDescriptor& desc = sources[i];
      if (copied[i]) {
        const bool null = from[desc.Offset] == 0;
        cursor.PutField(fields[i], record.data(), null ? nullptr : from + desc.Offset + 1);
        continue;
      }
      TExpTreeHolder value(NewExpToken());
      value->Kind = kKindColumn;
      value->FieldNumber = columns[i];
      value->DataType = desc.FieldType;
      value->SubType = desc.SubType;
      value->Scale = desc.PhysicalDecimals;
      source.ReadCursorFieldValue(static_cast<std::uint16_t>(i + 1), from, *value);
      value->Kind = kKindConstant;
      PutValue(q, cursor, fields[i], targets[i], record.data(), *value);
    }
    run.BeforeAppend(cursor);
    cursor.AppendRecord(record.data(), false);
    return run.RowDone();
  };
  if (fed) {
    // The source's rows as its SELECT would read them, under the same read
    // locks, taken inside the change's transaction.
    TSqlQueryState& state = StateOf(select);
    {
      TSqlReadLocks read_locks;
      for (auto& table : select.SourceTables) {
        if (!read_locks.Take(*table->Cursor)) table->Cursor->Refresh();
      }
      BuildLevels(select);
      if (!state.Levels.empty()) InstallLevelFilter(select, state.Levels.front());
      // Each value written once, from the source's record into the target's.
      struct TStraightColumn {
        const TSourceTable* Table;
        TFieldDescriptor Source;
        std::uint16_t Field;   // the target's
        std::uint16_t Column;  // the result's
        std::uint16_t Staged;  // the result field's offset
      };
      std::vector<TStraightColumn> straight;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!InsertWritesStraightThrough(state, i, sources[i], copied[i])) {
          straight.clear();
          break;
        }
        straight.push_back({state.DirectFields[i].Table, state.DirectFields[i].Source, fields[i], columns[i],
                            sources[i].Offset});
      }
      state.ResultRecord.resize(source.GetRecordBufferSize());
      std::vector<std::uint16_t> straight_fields;
      for (const TStraightColumn& column : straight) straight_fields.push_back(column.Field);
      std::vector<const std::uint8_t*> stored(straight.size());
      const std::span<const std::uint16_t> all_fields(straight_fields);
      const std::vector<TDataCursor::TStoredFieldWrite> plan = cursor.PlanStoredFields(straight_fields);
      const std::span<const TDataCursor::TStoredFieldWrite> all_writes(plan);
      const std::span<const std::uint8_t* const> all_stored(stored);
      const auto insert_straight_row = [&] {
        cursor.InitRecord(record.data());
        for (std::size_t i = 0; i < straight.size(); ++i) {
          const TStraightColumn& column = straight[i];
          const std::uint8_t* row = column.Table->AtEnd ? nullptr : column.Table->RecordBuffer.data();
          stored[i] = row == nullptr ? nullptr : row + column.Source.Offset;
        }
        // The values go as stored, but a text that fills its field takes
        // the result's write first.
        std::size_t i = 0;
        while ((i += cursor.PutStoredFields(record.data(), all_writes.subspan(i), all_stored.subspan(i))) <
               straight.size()) {
          const TStraightColumn& column = straight[i];
          std::uint8_t* staged = state.ResultRecord.data();
          source.PutField(column.Column, staged, stored[i] + 1);
          const void* value = staged[column.Staged] == 0 ? nullptr : staged + column.Staged + 1;
          cursor.PutFields(record.data(), all_fields.subspan(i, 1), std::span<const void* const>(&value, 1));
          ++i;
        }
        run.BeforeAppend(cursor);
        cursor.AppendRecord(record.data(), false);
        return run.RowDone();
      };
      if (!straight.empty()) {
        state.RowAction = insert_straight_row;
      } else {
        state.RowAction = [&] { return insert_row(BuildCurrentRow(select)); };
      }
      struct TActionReset {
        std::function<bool()>& action;
        ~TActionReset() { action = nullptr; }
      } reset{state.RowAction};
      std::uint32_t rows = 0;
      Enumerate(select, 0, rows);
    }
    run.Finish();
    return;
  }
  std::vector<std::uint8_t> from(source.GetRecordBufferSize());
  source.SetToBegin();
  while (source.GetNextRecord(from.data()) == 0) {
    if (!insert_row(from.data())) break;
  }
  run.Finish();
}

}  // namespace

void PrepareQuery(TDataQuery& q) {
  q.Execution = std::make_unique<TSqlQueryState>(q);
  switch (q.Kind) {
    case kSqlSelect:
      PrepareSelect(q);
      break;
    case kSqlInsert:
    case kSqlUpdate:
    case kSqlDelete:
      OpenSourceTables(q);
      PrepareDataChangeValues(q);
      // The SELECT was prepared before its INSERT (the last query first).
      if (q.Kind == kSqlInsert && q.HasInsertQuery && q.InsertQuery != nullptr && q.InsertQuery->Execution) {
        StateOf(*q.InsertQuery).FeedsInsert = StreamsIntoInsert(q);
      }
      break;
    default:
      break;
  }
}

void ExecuteQuery(TDataQuery& q) {
  const std::uint32_t start = platform::GetTickCount();
  TDataDirectory* dir = q.Statement->Directory;
  // Only the transaction statements' errors name the database.
  const auto database = [&] { return dir->GetDatabaseName(); };
  switch (q.Kind) {
    case kSqlSelect:
      ExecuteSelect(q);
      break;
    case kSqlInsert:
      if (q.HasInsertQuery) {
        ExecuteInsertSelect(q);
      } else {
        ExecuteInsertValues(q);
      }
      break;
    case kSqlUpdate:
    case kSqlDelete:
      ExecuteUpdateOrDelete(q);
      break;
    case kSqlCreateTable:
    case kSqlAlterTable:
    case kSqlDropTable:
    case kSqlCreateIndex:
    case kSqlDropIndex:
      ExecuteTableDefinition(q);
      break;
    case kSqlStartTransaction:
      if (dir->InTransaction()) SqlError(q, "Transaction already in progress for database '" + database() + "'");
      dir->StartTransaction();
      break;
    case kSqlRollback:
      if (!dir->InTransaction()) SqlError(q, "Transaction not in progress for database '" + database() + "'");
      dir->Rollback();
      break;
    case kSqlCommit:
      if (!dir->InTransaction()) SqlError(q, "Transaction not in progress for database '" + database() + "'");
      dir->Commit({.ForceFlush = q.CommitFlush});
      break;
    default:
      SqlError(q, std::string(StatementKindName(q.Kind)) + " statements are not yet supported");
  }
  // A tick count that wrapped during the execution reports no time.
  const std::uint32_t end = platform::GetTickCount();
  q.ExecutionTime = end > start ? static_cast<double>(end - start) / 1000.0 : 0;
}

bool BindSubSelectColumn(TDataQuery* query, TExpToken* node) {
  if (!query->Execution) return false;
  TSqlQueryState& state = StateOf(*query);
  if (state.Columns.size() != 1) return false;
  const TSqlColumn& column = state.Columns.front();
  node->FieldNumber = 1;
  node->TableName.clear();
  node->DataType = column.Type;
  node->SubType = column.SubType;
  node->ValueSize = column.Type == kFieldTypeString ? column.Size + 1u : FixedValueSize(column.Type);
  node->Scale = column.Scale;
  return true;
}

// The sub-select's result shows only the rows equal to the outer value.
void ApplySubSelectFilter(TDataQuery* query, TExpToken* condition) {
  TSqlQueryState& state = StateOf(*query);
  TDataCursor& cursor = *query->ResultCursor;
  TExpToken* prepared =
      PrepareExpression(condition, &cursor, cursor.GetLanguageId(), cursor.GetSortId(),
                        {.CaseInsensitive = false, .NoPartialCompare = true});
  if (state.SubSelectFilter == nullptr) {
    cursor.AddFilter({.Tree = prepared, .OwnsTree = true}, state.SubSelectFilter);
    cursor.ActivateFilter(state.SubSelectFilter);
  } else {
    cursor.ReplaceFilterExpression(state.SubSelectFilter, prepared);
  }
}

std::uint32_t SubSelectRecordCount(TDataQuery* query) {
  return query->ResultCursor == nullptr ? 0 : query->ResultCursor->GetRecordCount();
}

// --- Statement ---------------------------------------------------------------------

void TQueryStatement::BindParams(const std::vector<TParamValue>& values) {
  // Markers are numbered across every statement of the text, so that the
  // markers of later statements take the values that follow.
  for (TExpToken* marker : Params) {
    if (bound_params_ >= values.size()) break;
    const TParamValue& value = values[bound_params_++];
    // Values from outside reach the tables as they are: refuse what no
    // column may hold before any row is read or changed.
    if (const std::string fault = ParamValueFault(value); !fault.empty()) {
      RaiseEngineError(KURA_SQLPARSE, {.database = Directory->GetDatabaseName(),
                                       .message = "The value of parameter " + std::to_string(bound_params_) +
                                                  " " + fault});
    }
    marker->DataType = value.FieldType;
    marker->SubType = static_cast<std::uint8_t>(value.SubType);
    marker->Scale = static_cast<std::uint8_t>(value.Scale);
    marker->IsNull = value.IsNull ? 1 : 0;
    marker->SetValueSize(static_cast<std::uint32_t>(std::max<std::size_t>(value.Value.size(), 1)));
    std::fill(marker->Value.begin(), marker->Value.end(), 0);
    std::copy(value.Value.begin(), value.Value.end(), marker->Value.begin());
    marker->ValueSize = static_cast<std::uint32_t>(value.Value.size());
  }
}

TDataCursor* TQueryStatement::ExecuteQueries() {
  double time = 0;
  for (auto it = Queries.rbegin(); it != Queries.rend(); ++it) {
    ExecuteQuery(**it);
    time += (*it)->ExecutionTime;
  }
  ExecutionTime = time;
  RowsAffected = MasterQuery->RowsAffected;
  return MasterQuery->Kind == kSqlSelect ? MasterQuery->ResultCursor : nullptr;
}

void TQueryStatement::Execute(TDataCursor*& result, const std::vector<TParamValue>& values) {
  result = nullptr;
  bound_params_ = 0;
  param_values_ = values;
  BindParams(param_values_);
  result = ExecuteQueries();
  double total_time = ExecutionTime;
  std::uint32_t total_rows = RowsAffected;
  std::uint32_t checkpoint = total_rows;
  while (!AtTextEnd()) {
    result = nullptr;
    ParseNext();
    BindParams(param_values_);
    FinishPrepare();
    result = ExecuteQueries();
    total_time += ExecutionTime;
    if (Kind == kSqlStartTransaction) {
      checkpoint = total_rows;
    } else if (Kind == kSqlRollback) {
      total_rows = checkpoint;
    } else {
      total_rows += RowsAffected;
    }
    ExecutionTime = total_time;
    RowsAffected = total_rows;
  }
}

}  // namespace kura
