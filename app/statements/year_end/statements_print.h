#pragma once
// The statements on paper: print A (the statement in the accounting-standard
// form, reports/statements/statement_bs.json, _pl, _cf, _personnel) with the
// per-row marks of statement_rows.h and the department's notes, and prints B
// and C (each account followed by its sub-accounts or its totals by
// description, statement_subaccounts.json and statement_descriptions.json).
// Every print starts from the layout as loaded.

#include "app/statements/year_end/statements_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

// The layout file of a print for a statement (under reports/).
std::string StatementsLayout(TStatementsPrint print, int statement);

// The print prepared on its pages: empty (no pages) when the statement does
// not offer the print. Raises the conversion error of a row spacing or font
// size that is not a whole number before anything is read.
platform::TPreparedReport PrepareStatementsPrint(StatementsPrintModel& model, TStatementsPrint print);
// The same in the report preview, from which the user prints or exports.
void PreviewStatements(StatementsPrintModel& model, TStatementsPrint print, QWidget* owner);

}  // namespace app
