#pragma once
// The budget computations on the department's rows of the per-department
// charts: `Mkamoku` (activity accounts, by code) and `Mkamoku2` (fund lines,
// by line number), each limited to one department's budget rows (`FlgB` 2)
// in side order. Rows are read once, worked out in memory (budget_rows.h)
// and only the rows that changed are posted, in one transaction a write.
// Engine errors propagate; what was posted stays.

#include <array>
#include <string>
#include <vector>

#include "app/masters/budget/budget_rows.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

enum class TBudgetChart { Activity, Fund };

// "Mkamoku" or "Mkamoku2".
const char* BudgetTableName(TBudgetChart chart);

// Which rows of the department a view shows: both sides, or one.
enum class TBudgetSide { All = -1, Expenditure = 0, Income = 1 };

// Points the closed `view` at the department's budget rows of `chart` in
// side order ("B_ID;FlgC;FlgB;code" or "…;SNo"), limited to `side`. The
// department is a number the program chose, never typed text.
void PointBudgetView(kura::TKuraTable& view, TBudgetChart chart, int dept, TBudgetSide side = TBudgetSide::All);

// The rows of the open view from its first, with their flags and amounts.
std::vector<TBudgetRow> ReadBudgetRows(kura::TKuraTable& view);
// Walks the view again from its first row and posts each row whose amounts
// differ between `before` and `after` (the same rows, in the same order).
void WriteBudgetRows(kura::TKuraTable& view, const std::vector<TBudgetRow>& before,
                     const std::vector<TBudgetRow>& after);

// The recalculation of the view's rows (row formulas and both passes); the
// footer it shows.
TLevelFiveTotals CalcBudgetView(kura::TKuraTable& view, const TCorrectionSwitches& switches);
// The zero fill of the view's rows.
void ZeroSetBudgetView(kura::TKuraTable& view);
// The recalculation followed by the zero fill, worked out together and
// written once: a total the roll-up empties and the zero fill sets to 0
// again is not written at all, so that recalculating rows that are up to
// date writes nothing.
TLevelFiveTotals CalcAndZeroSetBudgetView(kura::TKuraTable& view, const TCorrectionSwitches& switches);
// The footer sums after an edit.
TPostingSums SumBudgetView(kura::TKuraTable& view);

// Department 0's roll-up columns of `chart` rebuilt as the sums of the
// ordinary departments (kind 1) among 1 to 20, matching rows by code or
// line number; notes are not summed. `table` is a closed component on the
// chart; the progress gauge runs over the departments.
void ConsolidateBudget(kura::TKuraTable& table, TBudgetChart chart, const std::array<int, 21>& kinds);

// The activity budget of department `dept` copied into its fund lines of the
// same code, the expenditure line (`FlgC` 0) first when both sides have one:
// on the current-year tab the initial budget, the five corrections and the
// previous year's budget (and `注記` with `with_notes`); on the next-year
// tab the next year's budget (and `注記２`). Values go as text, so empty
// stays empty. `activity` and `fund` are closed components on the charts.
void CopyActivityBudgetToFund(kura::TKuraTable& activity, kura::TKuraTable& fund, int dept, bool next_year,
                              bool with_notes);

}  // namespace app
