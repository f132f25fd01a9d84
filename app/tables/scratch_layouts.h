#pragma once
// The scratch tables the screens and computations make anew (or empty) for
// each use, one layout each, and the lasting work tables the screens make
// when missing. Several share a name but not a layout (the data folder's
// `WTBL7` is a copy of the journal, the work folder's the totals by
// description; `WTBL`, `WTBL2`, `WTBL8` and `WTBL9` serve several screens
// with layouts of their own): each has its own declaration here, named after
// what it holds. The statements' tables are in statement_layouts.h.

#include "app/tables/table_layout.h"

namespace app {

// Data folder ("AAA").
// `WTBL7`: the journal's copy that the renumbering and the department move
// fill and put in the journal's place; the journal's layout and indexes.
const TTableLayout& JournalCopyLayout();
// `w$$$`: the new year's journal the carry-over fills and puts in the
// journal's place; the journal's layout and indexes.
const TTableLayout& CarriedJournalLayout();

// Work folder ("WWW").
const TTableLayout& DescriptionTotalsLayout();   // `WTBL7`: totals by description
const TTableLayout& AccountCheckListLayout();    // `WTBL`: accounts beside their fund lines
const TTableLayout& DescriptionLinesLayout();    // `WTBL`: the lines of the totals by description
const TTableLayout& GeneralLedgerLayout();       // `WTBL2`: the general ledger's rows
// `WTBL2` (without `Flg`) and `WTBL2B` (with it): the fund ledger's rows.
TTableLayout FundLedgerLayout(const char* name, bool with_flg);
const TTableLayout& FundCheckLayout();           // `WK05`: fund lines against the accounts
const TTableLayout& VoucherEntryLayout();        // `wkdenpyo`: the voucher being entered
const TTableLayout& VoucherCheckLayout();        // `WTBL10`: the lines the journal check found
const TTableLayout& VoucherPrintLayout();        // `WTBL8`: the vouchers to print
const TTableLayout& JournalBookLayout();         // `WTBL8`: the journal book's lines
const TTableLayout& CodeReplacementLayout();     // `Conv$$`: old and new account codes
const TTableLayout& OpeningSheetLayout();        // `WTBL9`: the opening balance sheet's lines
const TTableLayout& RevisedBudgetLayout();       // `WKTBL`: the revised budget's lines
// `DMemH`, `DMem`: the voucher templates, as the work folder's script makes
// them.
const TTableLayout& TemplateHeadsLayout();
const TTableLayout& TemplateLinesLayout();

// The text sizes of the general ledger's rows, which the rows are cut to.
namespace ledger_field_size {
inline constexpr int kTekiyou = 50;
inline constexpr int kHojokamoku = 20;
inline constexpr int kAitekamoku = 40;
inline constexpr int kAiteCode = 5;
inline constexpr int kBumonmei = 14;
inline constexpr int kZei = 10;
}  // namespace ledger_field_size

}  // namespace app
