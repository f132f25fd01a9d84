#pragma once
// The executor's working state of one query, shared by the files that
// prepare and run its parts (row loop, grouping, UNION).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/currency.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_values.h"
#include "engine/sql/execute/sql_execute.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/plan/sql_levels.h"
#include "engine/sql/plan/sql_pushdown.h"
#include "engine/sql/sql_value_checks.h"
#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TDataDirectory;
class TDataSession;
class TFilter;

// One result column as prepared.
struct TSqlColumn {
  std::string Name;
  std::uint8_t Aggregate = kAggregateNone;
  bool CountAll = false;
  // The value of the row (for an aggregate, its argument); not owned for a
  // column of "*".
  TExpToken* Tree = nullptr;
  TExpTreeHolder OwnedTree;
  // The result's type.
  std::uint8_t Type = 0;
  std::uint8_t SubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  // An AVG column's hidden count field of the result table (0: none).
  std::uint16_t CountField = 0;
  // The node a plain column's value is read into for each row, made once.
  TExpTreeHolder Scratch;
  // A SUM or AVG of a plain integer field, without GROUP BY: the field as
  // its cursor reads it, so that each row's value is taken from the record
  // as stored (nullptr: read through the column's node). Worked out at each
  // execution's first row.
  const TFieldDescriptor* StoredInteger = nullptr;
};

// A result column copied from its source table's record as it is stored:
// a plain column of the same type and size as its result field.
struct TSqlDirectField {
  TSourceTable* Table = nullptr;
  TFieldDescriptor Source;
};

// The accumulation of one aggregate over one group.
struct TSqlAccumulator {
  std::int64_t Count = 0;
  long double Sum = 0;
  std::int64_t IntegerSum = 0;
  Currency CurrencySum{};
  TExpTreeHolder Extreme;
};

// GROUP BY: the groups of the first rows, folded as the rows come; a
// group is folded here from its first row on or not at all, and at most
// kSqlFoldedGroups are, so memory stays bounded whatever the rows. Each
// becomes one record of the group table before the sort, which folds it
// with the rest.
inline constexpr std::size_t kSqlFoldedGroups = 4096;
struct TSqlGroupCache {
  std::unordered_map<std::string, std::size_t> Index;  // key bytes
  std::vector<std::vector<std::uint8_t>> Records;       // the first row's
  std::vector<std::vector<TSqlAccumulator>> Sums;       // per aggregate
};

// The one group of a query that aggregates without GROUP BY: the values of
// its first row (plain columns, and the columns HAVING names) and the
// accumulation of every aggregate.
struct TSqlGroup {
  std::vector<TExpTreeHolder> First;
  std::vector<TSqlAccumulator> Sums;
};

using TSqlRow = std::vector<TExpTreeHolder>;

// The plan's levels, residual conditions and their trees are the
// execution's own.
struct TSqlExecution : TQueryExecution, TSqlJoinPlan {
  TSqlExecution() = default;
  ~TSqlExecution() override;
  std::vector<TSqlColumn> Columns;
  // Aggregates without GROUP BY: one group, accumulated as the rows come.
  bool Aggregating = false;
  // GROUP BY: each joined row becomes a record of the result table, which
  // the record sort folds into one record per group.
  std::vector<std::uint16_t> GroupKeyFields;  // fields of the result table
  // Whether the rows' groups may be folded before the sort (not with AVG,
  // whose partial results would need their counts, nor BLOB columns).
  bool FoldsGroups = false;
  // Offset and length of each key field (with its null byte) in a record.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> GroupKeySpans;
  TSqlGroupCache GroupCache;
  // DISTINCT: rows already written, as their field bytes, kept up to a
  // bound; a row equal to one of them is not written, as the unique sort
  // would drop it anyway.
  std::unordered_set<std::string> DistinctRows;
  // Each aggregate and plain column of HAVING, with the result column it
  // is read from.
  std::vector<std::pair<const TExpToken*, std::size_t>> HavingBindings;
  TFilter* SubSelectFilter = nullptr;
  // The work of a data change on each joined row; false ends the loop.
  std::function<bool()> RowAction;
  // The source of an INSERT ... SELECT whose rows go straight into the
  // target table, one by one, instead of through the result table (see
  // StreamsIntoInsert in sql_execute.cpp).
  bool FeedsInsert = false;
  TExpTreeHolder Having;
  std::vector<TSqlGroup> Groups;
  std::vector<TSqlRow> Rows;  // the one group's row
  // Sort items: result column index and direction.
  std::vector<std::pair<std::size_t, bool>> Order;
  TDataDirectory* ResultDirectory = nullptr;
  std::unique_ptr<TDataCursor> Result;
  // A temporary result made in memory for a query that finds one row at
  // most: its files stay in memory after their last close, and are deleted
  // with the execution (those of INTO MEMORY stay, as asked).
  std::string MemoryResultName;
  std::vector<std::uint8_t> ResultRecord;  // the record being written
  // Per result column; a column that is not copied has no table.
  std::vector<TSqlDirectField> DirectFields;
  // ORDER BY alone, or DISTINCT alone (no grouping or UNION): the rows of
  // an execution are held here, as result records one after the other,
  // while they fit kSqlHeldRowBytes and kSqlHeldRowCount (only the bytes
  // when the result is kept in memory), and reach the result already in
  // their order, DISTINCT's duplicates dropped; a larger result goes to the
  // table and its record sort.
  bool OrdersHeldRows = false;  // the query's shape allows it
  bool HoldsRows = false;       // this execution's rows are held so far
  std::vector<std::uint8_t> HeldRows;
  // A group row's values under way, kept for the next row's room.
  std::vector<TExpTreeHolder> GroupRowOwned;
  std::vector<const TExpToken*> GroupRowValues;
  // ResultRecord made a blank record of the result table, to be filled.
  std::uint8_t* StartResultRecord();
  std::vector<TDataDirectory*> OpenedDirectories;
  TDataSession* Session = nullptr;
};


// Columns of the query's source tables, read from each table's current
// record.
class TQueryColumns : public TExpressionContext {
 public:
  explicit TQueryColumns(TDataQuery& q) : q_(q) {}

  bool ResolveColumn(TExpToken& node) override { return BindSourceColumn(q_, node); }

  void ReadColumnValue(const std::uint8_t*, TExpToken& result) override {
    TSourceTable* table = result.SourceTable;
    if (table == nullptr) {
      SetNodeNull(result);
      return;
    }
    table->Cursor->ReadColumnValue(table->AtEnd ? nullptr : table->RecordBuffer.data(), result);
  }

 private:
  TDataQuery& q_;
};

// The context lives beside the execution state.
struct TSqlQueryState : TSqlExecution {
  explicit TSqlQueryState(TDataQuery& q) : Context(q) {}
  TQueryColumns Context;
};

inline TSqlQueryState& StateOf(TDataQuery& q) { return static_cast<TSqlQueryState&>(*q.Execution); }

// Puts one value into a result record, converted to its column's type.
void PutSqlResultValue(TDataCursor& result, std::size_t i, std::uint8_t* record, const TSqlColumn& column,
                       const TExpToken& value);
// Adds one row's value (its aggregate input) to an accumulation.
void AccumulateSqlValue(const TSqlColumn& column, const TExpToken& value, TSqlAccumulator& sum);
// The aggregate's value over the group, typed as the column.
TExpToken* SqlAggregateValue(const TSqlColumn& column, const TSqlAccumulator& sum);
// True when the condition evaluates to TRUE (not FALSE, not NULL).
bool SqlConditionHolds(const TExpToken* node, TExpressionContext* context);
// Makes the named table in the directory (overwritten) with one field per
// column, no index, and opens it exclusively. With `count_fields`, a
// temporary table also gets a hidden count field per AVG column, whose
// number (0 for other columns) goes there per column.
std::unique_ptr<TDataCursor> CreateSqlWorkTable(TDataQuery& q, TDataDirectory* directory,
                                                const std::string& name, bool temporary,
                                                const std::vector<const TSqlColumn*>& columns,
                                                std::vector<std::uint16_t>* count_fields = nullptr);
// The result column a node of HAVING is read from, npos for other nodes.
inline std::size_t SqlHavingColumn(const TSqlExecution& state, const TExpToken* node) {
  for (const auto& [bound, column] : state.HavingBindings) {
    if (bound == node) return column;
  }
  return std::string::npos;
}
// A constant holding a count (an AVG column's hidden field).
TExpToken* SqlCountValue(std::int64_t count);
// DISTINCT: true when the record's fields equal a row written before, so
// that it need not be written; records the row otherwise.
bool SqlDistinctRowSeen(TSqlExecution& state, const TDataCursor& result, const std::uint8_t* record);
// A new constant holding the value of a field of a result or group record.
TExpToken* ReadSqlResultField(TDataCursor& cursor, const std::uint8_t* record, std::uint16_t field);
TExpToken* ReadSqlResultField(TDataCursor& cursor, const std::uint8_t* record, const TFieldDescriptor& desc);
// The memory the held rows of one execution may take, and their number
// when they are to be written to the result table: past a few thousand
// rows the table's own record sort is as fast (the ORDER BY row of
// sql_bench, 100,000 rows, was 15 % slower held and written).
inline constexpr std::size_t kSqlHeldRowBytes = std::size_t{4} << 20;
inline constexpr std::size_t kSqlHeldRowCount = 4096;
// The memory a result's records may take behind its cursor before they
// are written to its table.
inline constexpr std::size_t kSqlResultMemoryBytes = std::size_t{4} << 20;
// Whether the query's result may be ordered as held rows (its shape, the
// result table's types and language); decided once it is prepared.
bool SqlOrdersHeldRows(TDataQuery& q);
// Keeps the record as a held row; once the held rows outgrow their memory
// they all go to the result table, in the order they came, and so do the
// rows after them.
void HoldSqlRow(TSqlExecution& state, const std::uint8_t* record);
// The held rows into the result table in ORDER BY order, or DISTINCT's
// order without the rows equal to one before (the first TOP of them),
// ordered as the record sort orders the table: by the same keys, equal
// keys in the order the rows came.
void WriteHeldSqlRows(TDataQuery& q);
// The value of a tree for the current joined row.
TExpToken* EvaluateSqlColumn(const TExpToken* tree, TDataQuery& q);
// The column's value for the current joined row: a plain column read into
// the column's own node, anything else evaluated into `owned`.
const TExpToken& SqlColumnValue(TDataQuery& q, TSqlColumn& column, TExpTreeHolder& owned);
// Copies result column i from its source record into the result record
// when it is copied as stored (DirectFields); false when it is not.
bool SqlPutDirectField(TSqlExecution& state, std::size_t i, std::uint8_t* record);

}  // namespace kura
