#pragma once
// The nested loop of a query's joined rows: which table each level reads,
// in which order, and where each condition of the WHERE and the joins is
// decided (a level's filter, its key, or the whole row).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/sql/plan/sql_pushdown.h"

namespace kura {

class TDataQuery;
class TExpressionContext;
class TFilter;
class TSourceTable;

// One step of the nested loop: a source table and the conditions that
// decide its rows once the tables before it stand on theirs.
struct TSqlLevel {
  TSourceTable* Table = nullptr;
  bool Outer = false;  // LEFT: a NULL row when nothing matches
  // Conditions on this table alone (cursor filter, installed once).
  std::vector<TExpToken*> Own;
  // Conditions that also name tables before this one: the filter is
  // replaced per outer row with their values put in.
  std::vector<TExpToken*> Linked;
  // The linked conditions the filter cannot hold for the current outer rows.
  std::vector<TExpToken*> PerRow;
  TFilter* Filter = nullptr;
  // The unique key the outer row fixes, and where its last seek left the
  // cursor.
  std::unique_ptr<TSqlKeyLookup> Lookup;
  TSqlKeyLookup::TSeek Seek = TSqlKeyLookup::TSeek::Range;
};

// What a parameter value brings to the type check of a condition: while
// it stays the same, the checked condition stays right for a new value.
struct TSqlParamShape {
  std::uint8_t DataType = 0;
  std::uint8_t SubType = 0;
  std::uint8_t Scale = 0;
  std::uint8_t IsNull = 0;
  std::uint32_t ValueSize = 0;
  bool operator==(const TSqlParamShape&) const = default;
};

// The levels of one execution and the conditions they leave to the row.
struct TSqlJoinPlan {
  std::vector<TSqlLevel> Levels;
  // Conditions checked per joined row, and after the join (outer tables).
  std::vector<TExpToken*> Residual;
  // Checked trees of the conditions, owned here.
  std::vector<TExpTreeHolder> Conditions;
  // A plan that neither the tables' contents nor the parameter values
  // shape (one table, no sub-select) serves the next execution as long as
  // the parameters keep their shapes: only their values are put into the
  // checked conditions anew. Each copy of a marker in Conditions, with the
  // statement's marker it takes its value from.
  bool Kept = false;
  bool KeptCountOnly = false;
  std::vector<std::pair<TExpToken*, const TExpToken*>> ParamCopies;
  std::vector<TSqlParamShape> ParamShapes;
};

// What the planner needs of the query beside its parsed form: the context
// that binds and reads the columns of its source tables, and whether it is
// a lone COUNT(*) over one table (whose filter's record count answers it,
// so that no key is read instead).
struct TSqlPlanInput {
  TDataQuery& Query;
  TExpressionContext* Context = nullptr;
  bool CountOnly = false;
};

// Works out the levels for this execution (parameter values are bound
// now), or puts the new parameter values into a kept plan. The filters the
// plan's previous levels installed stay on their cursors and are taken over
// by the new levels of their tables.
void PlanSqlLevels(const TSqlPlanInput& input, TSqlJoinPlan& plan);

// Installs (or replaces) the level's filter for the current outer rows, or
// seeks its key; `context` reads the outer rows' values.
void InstallSqlLevelFilter(TSqlLevel& level, TExpressionContext* context);

// One ORDER BY item: the column it orders by when it is a plain column of a
// source table (else none), and its direction.
struct TSqlOrderItem {
  const TExpToken* Column = nullptr;
  bool Descending = false;
};

// The index of `table` that gives the ORDER BY exactly: its key fields
// begin with the ordered fields, with their descending flags, and with
// NOCASE as its case option when a text field is ordered; none when there
// is no such index or an item is not a plain column of `table`.
std::optional<std::uint8_t> SqlOrderByIndex(TSourceTable& table,
                                            std::span<const TSqlOrderItem> items, bool no_case);

}  // namespace kura
