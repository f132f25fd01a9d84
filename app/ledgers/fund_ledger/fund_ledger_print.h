#pragma once
// The fund ledger on paper: reports/ledgers/fund_ledger.json over the
// ledger rows `WTBL2B` as the print handler left them, one group per fund
// line with its own heading and page numbers, the month rows shaded, and
// the page alignment for two-sided printing on request.

#include "app/ledgers/fund_ledger/fund_ledger_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareFundLedgerPrint(TProgram& program, const TFundLedgerPrintJob& job);
// The same in the report preview, from which the user prints or exports.
void PreviewFundLedger(TProgram& program, const TFundLedgerPrintJob& job, QWidget* owner);

}  // namespace app
