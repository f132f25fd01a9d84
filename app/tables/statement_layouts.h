#pragma once
// The work tables of the year-end statements, the schedules, the consumption
// tax and the slips, one layout each: made anew for each print (or, for the
// second form of the property inventory, when missing). `WTBL` and `WTBL9`
// serve several screens with layouts of their own; each has its own
// declaration, named after what it holds.

#include <string>

#include "app/tables/table_layout.h"

namespace app {

const TTableLayout& StatementLinesLayout();        // `WTBL`: the statements' lines
const TTableLayout& BasicFundScheduleLayout();     // `kihonkinmeisai`
const TTableLayout& BasicFundJournalLayout();      // `kihonkin`
const TTableLayout& PropertyInventoryLayout();     // `zaisan`
const TTableLayout& PropertyItemsLayout();         // `zaisan2A`: the second form's items
const TTableLayout& PropertyItemDetailsLayout();   // `zaisan2B`: their details
const TTableLayout& FixedAssetScheduleLayout();    // `koteimeisai`
const TTableLayout& BorrowingPrintLayout();        // `kariirePR`
// The borrowing schedule's rows under `name` (`kariiremeisai` and its
// siblings).
TTableLayout BorrowingScheduleLayout(const std::string& name);
const TTableLayout& StandardTaxAccountsLayout();   // `WTBL9a`
const TTableLayout& StandardTaxLinesLayout();      // `WTBL9b`
const TTableLayout& StandardTaxSpecificLayout();   // `WTBL9`: the specific incomes
const TTableLayout& SimplifiedTaxLayout();         // `WTBL9`: the simplified method's classes
const TTableLayout& SimplifiedTaxLinesLayout();    // `WTBL9b`: the simplified method's line sides
const TTableLayout& SlipLayout();                  // `Cyosyo`: the slips' lines, no key

}  // namespace app
