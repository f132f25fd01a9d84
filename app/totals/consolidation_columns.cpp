/*
 * Turns department rows into consolidation columns numbered from 1. ReadConsolidationColumns loads
 * the rows from `BUMON` and passes them to BuildConsolidationColumns, which filters, sorts and
 * numbers them. ColumnDept goes the other way, parsing the department number back out of the text
 * the build stored.
 */
#include "app/totals/consolidation_columns.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

TConsolidationColumns BuildConsolidationColumns(const std::vector<TConsolidationDept>& depts) {
  std::vector<const TConsolidationDept*> in_order;
  for (const TConsolidationDept& dept : depts)
    if (dept.code >= 1 && dept.code <= TProgram::MaxDeptCount) in_order.push_back(&dept);
  // Rows sharing a number keep their given order; the later one then decides the DeptKinds entry.
  std::stable_sort(in_order.begin(), in_order.end(),
                   [](const TConsolidationDept* a, const TConsolidationDept* b) { return a->code < b->code; });

  TConsolidationColumns result;
  // Departments without a row keep -1, which tells them from those whose `F1` is empty or 0.
  result.DeptKinds.fill(-1);
  int k = 0;
  int visible = 0;
  for (const TConsolidationDept* dept : in_order) {
    const int kind = dept->F1.value_or(0);
    result.DeptKinds[dept->code] = kind;
    if (kind < 1) continue;
    ++k;
    result.Columns.DeptColumns[k] = {platform::Cp932String(std::to_string(dept->code)), dept->Bumonmei,
                                     platform::Cp932String(std::to_string(kind))};
    const int hidden = dept->F3.value_or(0);
    // Hidden flags count from 0, columns from 1: column 3 has its flag in entry 2.
    result.Columns.DeptColumnHidden[k - 1] = hidden;
    // Only 1 hides; another value is stored as it is, but the column counts as visible.
    if (hidden != 1) ++visible;
  }
  result.Columns.DeptColumnCount = k;
  result.Columns.DeptColumnCountWithTotal = k + 1;
  result.Columns.DeptColumnCountF3 = visible + 1;
  return result;
}

TConsolidationColumns ReadConsolidationColumns() {
  // A table of its own, so that a screen's open `BUMON` keeps its filter
  // and position.
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  TClosingTables closing{&bumon};
  bumon.Open();
  std::vector<TConsolidationDept> depts;
  auto optional_flag = [](platform::TField* field) {
    return field->IsNull() ? std::nullopt : std::optional<int>(field->AsInteger());
  };
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    depts.push_back({bumon.FieldByName("code")->AsInteger(), bumon.FieldByName("Bumonmei")->AsString(),
                     optional_flag(bumon.FieldByName("F1")), optional_flag(bumon.FieldByName("F3"))});
  }
  return BuildConsolidationColumns(depts);
}

std::optional<int> ColumnDept(const TDeptColumns& columns, int k) {
  // k is not held against DeptColumnCount: an unused column has empty text and gives nullopt
  // below.
  if (k < 1 || k >= kDeptCount) return std::nullopt;
  const std::string& text = columns.DeptColumns[k][0].bytes();
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12a" stops the parse early and gives nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace app
