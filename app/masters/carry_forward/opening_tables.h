#pragma once
// The carry-forward computations on the per-department charts: the view of a
// department's balance-sheet rows of `Mkamoku` in side order, its
// recalculation and side sums, and department 0's opening balances rebuilt
// from the departments. Rows are read once, worked out in memory
// (opening_rows.h) and only the rows that changed are posted, one by one;
// engine errors propagate and what was posted stays.

#include <array>
#include <cstdint>
#include <vector>

#include "app/masters/carry_forward/opening_rows.h"

namespace kura {
class TKuraTable;
}

namespace app {

// Stores the pending edit or insertion of an open table.
void PostPendingEdit(kura::TKuraTable& table);

// Points the closed `view` at department `dept`'s balance-sheet rows of
// `Mkamoku` ("B_ID;FlgC;FlgB;code", filter "B_ID=d and FlgB=1"). The
// department is a number the program chose, never typed text.
void PointOpeningView(kura::TKuraTable& view, int dept);

std::vector<TOpeningRow> ReadOpeningRows(kura::TKuraTable& view);

// The recalculation of the view's rows (opened and closed again when it was
// closed); the side sums it ends with.
TOpeningSideSums CalcOpeningView(kura::TKuraTable& view, const TOpeningVariant& variant);
// The side sums alone.
TOpeningSideSums SumOpeningView(kura::TKuraTable& view);

// Department 0's opening balances rebuilt: its balance-sheet rows from the
// ordinary departments (kind 1) among 1 to 20, matched by code, and its
// sub-account rows from the same departments, matched by account and
// sub-account code, so that each department counts once. A department's empty balance adds nothing; rows without
// a department-0 counterpart are skipped. `table` is a closed component;
// the progress gauge runs over the departments.
void ConsolidateOpening(kura::TKuraTable& table, const std::array<int, 21>& kinds);

// The sum of the opening balances of department `dept`'s sub-accounts of
// the account `code` (CP932), empty counting as 0.
std::int64_t SumSubAccountOpenings(kura::TKuraTable& table, int dept, const std::string& code);

}  // namespace app
