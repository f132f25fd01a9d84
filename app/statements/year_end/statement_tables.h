#pragma once
// What the statements' print does to the work folder before it prints: the
// excess lines of the activity statement split into an income and an
// expenditure line, the reserve-transfer amounts read, and the balance sheet
// built with each fixed asset net of its accumulated depreciation (`WTBL`).
// Only the work folder is written; the next totals run rebuilds the views.

#include "app/statements/year_end/statement_rows.h"

namespace app {

class TDM;

// The expenditure-excess line that takes a 118 or 120 row's negative side.
inline constexpr int kCurrentExcessExpenditure = 1181;
inline constexpr int kCarriedExcessExpenditure = 1201;

// One pass over the work `kamoku` rows with FlgG 118 and 120: renamed, the
// positive side kept, a negative side moved to the line whose code is one
// more (appended when missing, taken when it is already an
// expenditure-excess line; when another account holds that code the row
// keeps its signed amounts, so that nothing is lost). Running it again
// changes nothing.
void SplitExcessLines(TDM& dm);

// ReserveTransferPL and ReserveTransferCF from the rows marked FlgH 990
// (−予算; the last in key order wins).
TReserveTransfers ReadReserveTransfers(TDM& dm);

// The direct method's balance sheet: `WTBL` made anew from the work
// `kamoku` balance-sheet rows in code order, each "累計額" row added to the
// row before it and left out, then tidied as the totals tidy `kamoku`.
void BuildDirectBalanceSheet(TDM& dm);

}  // namespace app
