/*
 * Lets an UPDATE or DELETE of one table find its row by searching a unique key, and lets that plan
 * serve later executions. KeepKeyedChangePlan sets the single level's Lookup, marks the plan kept
 * and records each parameter's shape; where a condition fails, the plan stays a filter.
 * KeptKeyedChangePlanServes later compares the recorded shapes with the present ones. The state
 * lives in the TSqlJoinPlan, and DropKeyedChangePlan takes it back so that planning can start
 * again.
 */
#include "engine/sql/execute/sql_change_rows.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/sql/plan/sql_levels.h"
#include "engine/sql/plan/sql_pushdown.h"
#include "engine/sql/sql_model.h"

namespace kura {
namespace {

// Whether the tree names no table but `table` and holds no sub-select.
bool NamesOnlyChangedTable(const TExpToken* node, const TSourceTable* table) {
  if (node == nullptr) return true;
  if (node->Kind == kKindSubSelect) return false;
  // A column with no SourceTable passes, as does "*"; only one bound to a different table fails
  // the tree.
  if (node->Kind == kKindColumn && node->ColumnName != "*" && node->SourceTable != nullptr &&
      node->SourceTable != table) {
    return false;
  }
  if (!NamesOnlyChangedTable(node->Left, table) || !NamesOnlyChangedTable(node->Right, table)) return false;
  return std::all_of(node->Arguments.begin(), node->Arguments.end(),
                     [&](const TExpToken* argument) { return NamesOnlyChangedTable(argument, table); });
}

// A parameter's copy in the plan's conditions that planning left as it was
// (not folded into something else): a new value can be put into it.
bool PlainParamCopy(const TExpToken& copy, const TExpToken& marker) {
  // Planning may have converted the copy, say from text to integer; the types then differ and the
  // plan is not kept.
  return copy.IsParameter != 0 && copy.Kind == kKindConstant && copy.DataType == marker.DataType &&
         copy.SubType == marker.SubType && copy.Scale == marker.Scale && copy.IsNull == marker.IsNull &&
         copy.ValueSize == marker.ValueSize && copy.Value == marker.Value;
}

// The value itself is left out: integers 2 and 9 share a shape, while NULL has another.
TSqlParamShape ChangeParamShape(const TExpToken& marker) {
  return {marker.DataType, marker.SubType, marker.Scale, marker.IsNull, marker.ValueSize};
}

}  // namespace

void KeepKeyedChangePlan(TDataQuery& q, TSqlJoinPlan& plan) {
  if (plan.Kept || q.LiveResult || (q.Kind != kSqlUpdate && q.Kind != kSqlDelete) ||
      q.SourceTables.size() != 1 || !q.JoinExpressions.empty() || plan.Levels.size() != 1) {
    return;
  }
  TSqlLevel& level = plan.Levels.front();
  if (level.Lookup || level.Outer || !level.Linked.empty() || !plan.Residual.empty()) return;
  for (const TExpTreeHolder& condition : plan.Conditions) {
    if (!NamesOnlyChangedTable(condition.get(), level.Table)) return;
  }
  for (const auto& [copy, marker] : plan.ParamCopies) {
    if (!PlainParamCopy(*copy, *marker)) return;
  }
  // Only equalities with a constant or a parameter make the key: a
  // computed value could fail where the filter it replaces would not.
  std::vector<TExpToken*> equalities;
  for (TExpToken* part : level.Own) {
    std::uint16_t field = 0;
    const TExpToken* value = nullptr;
    std::vector<TSourceTable*> named;
    // An empty `named` means that the value depends on no table, so it is known before any row is
    // read.
    if (SqlKeyEquality(part, level.Table, field, value, named) && named.empty() &&
        value->Kind == kKindConstant) {
      equalities.push_back(part);
    }
  }
  if (equalities.empty()) return;
  // The callback answers false for every table, so the key must be fixed by these equalities
  // alone.
  level.Lookup = TSqlKeyLookup::Find(*level.Table, equalities, [](const TSourceTable*) { return false; });
  if (!level.Lookup) return;
  plan.Kept = true;
  plan.KeptCountOnly = false;
  plan.ParamShapes.clear();
  for (const auto& [copy, marker] : plan.ParamCopies) plan.ParamShapes.push_back(ChangeParamShape(*marker));
}

bool KeptKeyedChangePlanServes(const TDataQuery& q, const TSqlJoinPlan& plan) {
  // Equal sizes keep the index into ParamShapes below within range.
  if (!plan.Kept || q.LiveResult || !KeyedChangePlan(plan) ||
      plan.ParamShapes.size() != plan.ParamCopies.size()) {
    return false;
  }
  for (std::size_t i = 0; i < plan.ParamCopies.size(); ++i) {
    if (!(ChangeParamShape(*plan.ParamCopies[i].second) == plan.ParamShapes[i])) return false;
  }
  return true;
}

bool KeyedChangeReadsWholeIndex(const TSqlJoinPlan& plan) {
  return KeyedChangePlan(plan) && plan.Levels.front().Seek == TSqlKeyLookup::TSeek::WholeIndex;
}

void DropKeyedChangePlan(TSqlJoinPlan& plan) {
  plan.Kept = false;
  plan.ParamShapes.clear();
  // A Lookup left behind would make KeepKeyedChangePlan return early at the next planning.
  for (TSqlLevel& level : plan.Levels) level.Lookup.reset();
}

bool KeyedChangePlan(const TSqlJoinPlan& plan) {
  return plan.Levels.size() == 1 && plan.Levels.front().Lookup != nullptr;
}

std::uint32_t KeyedChangeRowCount(const TSqlJoinPlan& plan) {
  // A seek over the whole index also counts as 0 here.
  return KeyedChangePlan(plan) && plan.Levels.front().Seek == TSqlKeyLookup::TSeek::Range ? 1 : 0;
}

}  // namespace kura
