#pragma once
// The general ledger on paper: reports/ledgers/general_ledger.json over the
// scratch table `WTBL2` as the print handler left it, one group per ledger
// with its own heading and page numbers, the month rows shaded, and the
// page alignment for two-sided printing on request.

#include "app/ledgers/general_ledger/general_ledger_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareGeneralLedgerPrint(TProgram& program, const TLedgerPrintJob& job);
// The same in the report preview, from which the user prints or exports.
void PreviewGeneralLedger(TProgram& program, const TLedgerPrintJob& job, QWidget* owner);

}  // namespace app
