// The nested loop's levels, worked out step by step: the tables in FROM
// order (a RIGHT join turned round), the WHERE and join conditions split
// into their ANDed parts and given to the level that can decide them, the
// join order chosen by the tables' filtered record counts, and the keys
// that outer rows fix.

#include "engine/sql/plan/sql_levels.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_prepare.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/plan/sql_constant_fold.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_directory.h"

namespace kura {
namespace {

[[noreturn]] void PlanError(const TDataQuery& q, std::string_view message) {
  RaiseEngineError(KURA_SQLPARSE,
                   {.database = q.Statement->Directory->GetDatabaseName(), .message = message});
}

void CheckCondition(const TSqlPlanInput& input, TExpToken* node, std::string_view context) {
  CheckExpressionTypes(KURA_SQLPARSE, input.Query.Statement->Directory->GetDatabaseName(), "",
                       context, node, nullptr, input.Context, {.Rewrite = true});
}

void CollectTables(const TExpToken* node, std::set<TSourceTable*>& tables, bool& other) {
  if (node == nullptr) return;
  if (node->Kind == kKindColumn && node->ColumnName != "*") {
    if (node->SourceTable != nullptr) tables.insert(node->SourceTable);
  }
  if (node->Kind == kKindSubSelect) other = true;
  CollectTables(node->Left, tables, other);
  CollectTables(node->Right, tables, other);
  for (const TExpToken* argument : node->Arguments) CollectTables(argument, tables, other);
}

void SplitAnd(TExpToken* node, std::vector<TExpToken*>& parts) {
  if (node != nullptr && node->Kind == kKindBinary && node->Code == kOpAnd) {
    SplitAnd(node->Left, parts);
    SplitAnd(node->Right, parts);
    return;
  }
  if (node != nullptr) parts.push_back(node);
}

// The levels of the nested loop as PlanSqlLevels works them out, step by
// step.
struct TLevelPlan {
  TLevelPlan(const TSqlPlanInput& input, TSqlJoinPlan& plan)
      : Input(input), Query(input.Query), Plan(plan) {}

  const TSqlPlanInput& Input;
  TDataQuery& Query;
  TSqlJoinPlan& Plan;
  std::vector<TSqlLevel> Levels;
  // Conditions of the WHERE clause and of inner joins, ANDed parts.
  std::vector<TExpToken*> WhereParts;
  // Conditions of outer joins, with the inner (outer-joined) table.
  std::vector<std::pair<TSourceTable*, TExpToken*>> OuterParts;

  // The level of a table, or the level count.
  std::size_t Position(const TSourceTable* table) const {
    for (std::size_t i = 0; i < Levels.size(); ++i) {
      if (Levels[i].Table == table) return i;
    }
    return Levels.size();
  }
};

// Filters installed by an earlier execution stay on their cursors and are
// taken over by the new levels of their tables; the old plan goes.
std::vector<std::pair<TSourceTable*, TFilter*>> TakeKeptFilters(TSqlJoinPlan& plan) {
  std::vector<std::pair<TSourceTable*, TFilter*>> kept_filters;
  for (const TSqlLevel& level : plan.Levels) {
    if (level.Filter != nullptr) kept_filters.emplace_back(level.Table, level.Filter);
  }
  plan.Levels.clear();
  plan.Residual.clear();
  plan.Conditions.clear();
  plan.Kept = false;
  plan.ParamCopies.clear();
  plan.ParamShapes.clear();
  return kept_filters;
}

// Pairs each parameter marker of `original` with its node in `copy`, a
// copy made of it just now (the two trees have the same shape).
void PairParamCopies(const TExpToken* original, TExpToken* copy,
                     std::vector<std::pair<TExpToken*, const TExpToken*>>& pairs) {
  if (original == nullptr || copy == nullptr) return;
  if (original->IsParameter != 0) pairs.emplace_back(copy, original);
  PairParamCopies(original->Left, copy->Left, pairs);
  PairParamCopies(original->Right, copy->Right, pairs);
  for (std::size_t i = 0; i < original->Arguments.size() && i < copy->Arguments.size(); ++i) {
    PairParamCopies(original->Arguments[i], copy->Arguments[i], pairs);
  }
}

// A condition's checked copy, owned by the plan, with its markers' copies.
TExpToken* CopyCondition(TSqlJoinPlan& plan, const TExpToken* original) {
  TExpToken* condition = CopyExpressionTree(original);
  plan.Conditions.emplace_back(condition);
  PairParamCopies(original, condition, plan.ParamCopies);
  return condition;
}

TSqlParamShape ShapeOf(const TExpToken& marker) {
  return {marker.DataType, marker.SubType, marker.Scale, marker.IsNull, marker.ValueSize};
}

// FROM order; a RIGHT join turns round: its table goes before the table it
// joins, which becomes the outer side. The join conditions are split into
// their ANDed parts.
void SplitJoinConditions(TLevelPlan& plan) {
  TDataQuery& q = plan.Query;
  for (const auto& table : q.SourceTables) {
    TSqlLevel level;
    level.Table = table.get();
    plan.Levels.push_back(std::move(level));
  }
  for (const auto& join : q.JoinExpressions) {
    TExpToken* condition = CopyCondition(plan.Plan, join->Condition.get());
    CheckCondition(plan.Input, condition, "JOIN clause");
    if (condition->DataType != kFieldTypeBoolean) PlanError(q, "WHERE or JOIN clause must be a boolean expression");
    FoldSqlConstants(condition, plan.Input.Context);
    std::vector<TExpToken*> parts;
    SplitAnd(condition, parts);
    if (join->Kind == kJoinInner) {
      plan.WhereParts.insert(plan.WhereParts.end(), parts.begin(), parts.end());
      continue;
    }
    TSourceTable* inner = join->Table;
    std::vector<TSqlLevel>& levels = plan.Levels;
    if (join->Kind == kJoinRight) {
      // The table before the joined one becomes the inner (outer-joined) side.
      auto at = std::find_if(levels.begin(), levels.end(), [&](const TSqlLevel& l) { return l.Table == inner; });
      if (at != levels.begin()) {
        std::iter_swap(at - 1, at);
        inner = at->Table;
      }
    }
    for (TSqlLevel& level : levels) {
      if (level.Table == inner) level.Outer = true;
    }
    for (TExpToken* part : parts) plan.OuterParts.emplace_back(inner, part);
  }
}

void SplitWhereCondition(TLevelPlan& plan) {
  TDataQuery& q = plan.Query;
  if (!q.HasWhere) return;
  TExpToken* where = CopyCondition(plan.Plan, q.WhereCondition.get());
  CheckCondition(plan.Input, where, "WHERE clause");
  if (where->DataType != kFieldTypeBoolean) PlanError(q, "WHERE or JOIN clause must be a boolean expression");
  FoldSqlConstants(where, plan.Input.Context);
  SplitAnd(where, plan.WhereParts);
}

// A table read through a key last time counts its rows in record order
// again while the join order is chosen.
void ReadInRecordOrder(const TDataQuery& q, const TSqlLevel& level) {
  TDataCursor& cursor = *level.Table->Cursor;
  if (!q.LiveResult && !level.Lookup && !cursor.UsesRecordOrder()) cursor.SwitchToIndex(kRecordOrderIndex);
}

// Each condition part to the level that can decide it: a table's own
// conditions, those linking it to earlier tables, and the residual ones
// checked on the whole row.
void DistributeConditions(TLevelPlan& plan) {
  std::vector<TSqlLevel>& levels = plan.Levels;
  plan.Plan.Residual.clear();
  for (TSqlLevel& level : levels) {
    level.Own.clear();
    level.Linked.clear();
    level.PerRow.clear();
  }
  for (const auto& [inner, part] : plan.OuterParts) {
    std::set<TSourceTable*> tables;
    bool other = false;
    CollectTables(part, tables, other);
    const std::size_t at = plan.Position(inner);
    bool later = false;
    for (TSourceTable* t : tables) later = later || plan.Position(t) > at;
    if (later || other) {
      // Cannot decide the inner rows here; kept as a condition on them.
      levels[at].Linked.push_back(part);
    } else if (tables.size() <= 1) {
      levels[at].Own.push_back(part);
    } else {
      levels[at].Linked.push_back(part);
    }
  }
  for (TExpToken* part : plan.WhereParts) {
    std::set<TSourceTable*> tables;
    bool other = false;
    CollectTables(part, tables, other);
    std::size_t last = 0;
    bool outer_touched = false;
    for (TSourceTable* t : tables) {
      last = std::max(last, plan.Position(t));
      outer_touched = outer_touched || levels[plan.Position(t)].Outer;
    }
    // A WHERE on an outer-joined table sees its NULL rows: it is checked
    // after the join. Sub-selects and empty references stay for the row.
    if (outer_touched || other || tables.empty()) {
      plan.Plan.Residual.push_back(part);
    } else if (tables.size() == 1) {
      levels[last].Own.push_back(part);
    } else {
      levels[last].Linked.push_back(part);
    }
  }
}

// Join order: the inner-joined table with the fewest rows after its own
// conditions drives the loop when it has fewer than the first table, so
// that the fewest outer rows each look up their partners. Outer joins keep
// their order, and NOJOINOPTIMIZE keeps the FROM order.
void ChooseJoinOrder(TLevelPlan& plan) {
  TDataQuery& q = plan.Query;
  std::vector<TSqlLevel>& levels = plan.Levels;
  const bool outer = std::any_of(levels.begin(), levels.end(), [](const TSqlLevel& l) { return l.Outer; });
  if (q.Kind != kSqlSelect || q.NoJoinOptimize || levels.size() <= 1 || outer) return;
  std::set<TSourceTable*> joined;
  for (const TSqlLevel& level : levels) {
    for (const TExpToken* part : level.Linked) {
      bool other = false;
      CollectTables(part, joined, other);
    }
  }
  std::vector<std::uint32_t> counts(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Only the table's own conditions count here; the filter is replaced
    // by the full one when the loop reaches the table.
    std::vector<TExpToken*> linked = std::move(levels[i].Linked);
    std::vector<TExpToken*> own = levels[i].Own;
    levels[i].Linked.clear();
    std::erase_if(levels[i].Own, [&](const TExpToken* part) {
      return !SqlIndexServes(*levels[i].Table->Cursor, part);
    });
    InstallSqlLevelFilter(levels[i], plan.Input.Context);
    levels[i].Linked = std::move(linked);
    levels[i].Own = std::move(own);
    counts[i] = levels[i].Table->Cursor->GetRecordCount();
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    if (joined.count(levels[i].Table) != 0 && counts[i] < counts[best]) best = i;
  }
  if (best != 0) {
    TSqlLevel driver = std::move(levels[best]);
    levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(best));
    levels.insert(levels.begin(), std::move(driver));
    DistributeConditions(plan);
  }
}

// An inner table of a SELECT whose unique key the outer row fixes is read
// through that key instead of having its filter worked out again for every
// outer row; so is the driving table when its own conditions fix a unique
// key: one key read instead of a filter worked out over the whole table.
void FindKeyLookups(TLevelPlan& plan) {
  const TDataQuery& q = plan.Query;
  std::vector<TSqlLevel>& levels = plan.Levels;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    TSqlLevel& level = levels[i];
    level.Lookup.reset();
    level.Seek = TSqlKeyLookup::TSeek::Range;
    if (!q.LiveResult && q.Kind == kSqlSelect && (i == 0 || !level.Linked.empty()) &&
        !plan.Input.CountOnly) {
      std::vector<TExpToken*> parts = level.Own;
      parts.insert(parts.end(), level.Linked.begin(), level.Linked.end());
      level.Lookup = TSqlKeyLookup::Find(*level.Table, parts, [&](const TSourceTable* table) {
        return std::any_of(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(i),
                           [&](const TSqlLevel& before) { return before.Table == table; });
      });
    }
  }
}

// The tree with every column of a table other than `table` replaced by its
// current value.
TExpToken* BindOuterValues(const TExpToken* node, TSourceTable* table, TExpressionContext* context,
                           bool* null_put = nullptr) {
  if (node == nullptr) return nullptr;
  if (node->Kind == kKindColumn && node->SourceTable != nullptr && node->SourceTable != table) {
    TExpToken* value = EvaluateExpression(node, nullptr, context, 0, 0);
    if (value->IsNull != 0 && null_put != nullptr) *null_put = true;
    return value;
  }
  TExpToken* copy = NewExpToken();
  copy->Assign(*node);
  copy->Left = BindOuterValues(node->Left, table, context, null_put);
  copy->Right = BindOuterValues(node->Right, table, context, null_put);
  for (std::size_t i = 0; i < node->Arguments.size(); ++i) {
    copy->Arguments[i] = BindOuterValues(node->Arguments[i], table, context, null_put);
  }
  return copy;
}

TExpToken* AndOf(std::vector<TExpToken*> parts) {
  TExpToken* tree = nullptr;
  for (TExpToken* part : parts) {
    if (tree == nullptr) {
      tree = part;
      continue;
    }
    TExpToken* node = NewExpToken();
    node->Kind = kKindBinary;
    node->Code = kOpAnd;
    node->Text = "AND";
    node->DataType = kFieldTypeBoolean;
    node->ValueSize = 2;
    node->Left = tree;
    node->Right = part;
    tree = node;
  }
  return tree;
}

// Whether the plan just worked out may serve later executions: a SELECT of
// one table read by the executor (a live result's cursor is the caller's
// to move), no sub-select in its conditions, and every marker's copy left
// by the type check as the marker holds it, so that a new value can be put
// in as it comes.
void KeepPlanIfUnshaped(const TSqlPlanInput& input, TSqlJoinPlan& plan) {
  const TDataQuery& q = input.Query;
  plan.Kept = false;
  plan.ParamShapes.clear();
  if (q.Kind != kSqlSelect || q.LiveResult || q.SourceTables.size() != 1 || !q.JoinExpressions.empty() ||
      plan.Levels.size() != 1) {
    return;
  }
  for (const TExpTreeHolder& condition : plan.Conditions) {
    std::set<TSourceTable*> tables;
    bool other = false;
    CollectTables(condition.get(), tables, other);
    if (other) return;
    for (const TSourceTable* table : tables) {
      if (table != q.SourceTables.front().get()) return;
    }
  }
  for (const auto& [copy, marker] : plan.ParamCopies) {
    if (copy->IsParameter == 0 || copy->Kind != kKindConstant || !(ShapeOf(*copy) == ShapeOf(*marker)) ||
        copy->Value != marker->Value) {
      return;
    }
    plan.ParamShapes.push_back(ShapeOf(*marker));
  }
  plan.KeptCountOnly = input.CountOnly;
  plan.Kept = true;
}

bool KeptPlanServes(const TSqlPlanInput& input, const TSqlJoinPlan& plan) {
  if (!plan.Kept || plan.KeptCountOnly != input.CountOnly || input.Query.LiveResult) return false;
  for (std::size_t i = 0; i < plan.ParamCopies.size(); ++i) {
    if (!(ShapeOf(*plan.ParamCopies[i].second) == plan.ParamShapes[i])) return false;
  }
  return true;
}

void TakeNewParamValues(TSqlJoinPlan& plan) {
  for (const auto& [copy, marker] : plan.ParamCopies) {
    copy->Value = marker->Value;
    copy->ValueSize = marker->ValueSize;
    copy->IsNull = marker->IsNull;
  }
}

}  // namespace

// The conditions an index range serves become the cursor's filter before
// the join order is chosen, the others after it; a table on its own keeps
// them all in its cursor's filter too, whose bitmap tests the stored
// records faster than reading each row for a test.
void PlanSqlLevels(const TSqlPlanInput& input, TSqlJoinPlan& plan) {
  TDataQuery& q = input.Query;
  if (KeptPlanServes(input, plan)) {
    TakeNewParamValues(plan);
    return;
  }
  TLevelPlan steps(input, plan);
  const std::vector<std::pair<TSourceTable*, TFilter*>> kept_filters = TakeKeptFilters(plan);
  SplitJoinConditions(steps);
  SplitWhereCondition(steps);
  if (steps.Levels.size() > 1) {
    for (const TSqlLevel& level : steps.Levels) ReadInRecordOrder(q, level);
  }
  for (const auto& [table, filter] : kept_filters) {
    const std::size_t at = steps.Position(table);
    if (at < steps.Levels.size()) steps.Levels[at].Filter = filter;
  }
  DistributeConditions(steps);
  ChooseJoinOrder(steps);
  FindKeyLookups(steps);
  // A table that the new plan reads through no key reads in record order.
  for (const TSqlLevel& level : steps.Levels) ReadInRecordOrder(q, level);
  plan.Levels = std::move(steps.Levels);
  KeepPlanIfUnshaped(input, plan);
}

void InstallSqlLevelFilter(TSqlLevel& level, TExpressionContext* context) {
  if (level.Lookup) {
    if (level.Filter != nullptr) {
      level.Table->Cursor->DropFilter(level.Filter);
      level.Filter = nullptr;
    }
    level.Seek = level.Lookup->Seek(context);
    level.PerRow = level.Own;
    level.PerRow.insert(level.PerRow.end(), level.Linked.begin(), level.Linked.end());
    return;
  }
  std::vector<TExpToken*> parts;
  for (TExpToken* part : level.Own) parts.push_back(BindOuterValues(part, level.Table, context));
  level.PerRow.clear();
  for (TExpToken* part : level.Linked) {
    std::set<TSourceTable*> tables;
    bool other = false;
    CollectTables(part, tables, other);
    if (other) {
      level.PerRow.push_back(part);
      continue;
    }
    // An outer NULL makes a comparison unknown, which a filter would read
    // as a test for blanks: such a part is checked row by row instead.
    bool null_put = false;
    TExpToken* bound = BindOuterValues(part, level.Table, context, &null_put);
    if (null_put) {
      FreeExpressionTree(bound);
      level.PerRow.push_back(part);
      continue;
    }
    parts.push_back(bound);
  }
  if (parts.empty()) {
    if (level.Filter != nullptr) {
      level.Table->Cursor->DropFilter(level.Filter);
      level.Filter = nullptr;
    }
    return;
  }
  TExpTreeHolder bound(AndOf(parts));
  TDataCursor& cursor = *level.Table->Cursor;
  TExpToken* prepared =
      PrepareExpression(bound.get(), &cursor, cursor.GetLanguageId(), cursor.GetSortId(),
                        {.CaseInsensitive = false, .NoPartialCompare = true});
  if (level.Filter == nullptr) {
    cursor.AddFilter({.Tree = prepared, .OwnsTree = true}, level.Filter, {.CostChecks = true});
    cursor.ActivateFilter(level.Filter);
  } else {
    cursor.ReplaceFilterExpression(level.Filter, prepared);
  }
}

std::optional<std::uint8_t> SqlOrderByIndex(TSourceTable& table,
                                            std::span<const TSqlOrderItem> items, bool no_case) {
  TDataCursor& cursor = *table.Cursor;
  std::vector<std::pair<std::uint16_t, bool>> fields;
  bool text = false;
  for (const TSqlOrderItem& item : items) {
    const TExpToken* column = item.Column;
    if (column == nullptr || column->Kind != kKindColumn || column->SourceTable != &table) {
      return std::nullopt;
    }
    fields.emplace_back(column->FieldNumber, item.Descending);
    text = text || IsStringOrMemo(column->DataType, column->SubType);
  }
  const bool all_descending =
      std::all_of(fields.begin(), fields.end(), [](const auto& field) { return field.second; });
  for (const std::uint8_t slot : SqlIndexSlots(cursor)) {
    const TIndexDescriptor index = cursor.GetIndexDesc(slot);
    if (index.KeyFieldCount < fields.size() || (index.Descending != 0) != all_descending) continue;
    if (text && (index.CaseInsensitive != 0) != no_case) continue;
    bool serves = true;
    for (std::size_t k = 0; k < fields.size() && serves; ++k) {
      serves = index.FieldNumbers[k] == fields[k].first &&
               (index.FieldDescending[k] != 0 || index.Descending != 0) == fields[k].second;
    }
    if (serves) return slot;
  }
  return std::nullopt;
}

}  // namespace kura
