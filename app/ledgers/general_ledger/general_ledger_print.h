#pragma once
// The general ledger on paper: reports/ledgers/general_ledger.json over the
// scratch table `WTBL2` as the print handler left it, one group per ledger
// with its own heading and page numbers, the month rows shaded, and the
// page alignment for two-sided printing on request.

#include <functional>

#include "app/ledgers/general_ledger/general_ledger_print_model.h"
#include "platform/report/report.h"

class QPrinter;
class QWidget;

namespace platform {
class TReportSpool;
}

namespace app {

class TProgram;

platform::TPreparedReport PrepareGeneralLedgerPrint(TProgram& program, const TLedgerPrintJob& job);
// The same page by page into `sink`, keeping none (a print of every ledger
// runs to thousands of pages); `counted` is called after each page of the
// first pass, which counts the pages. Returns the number of pages.
int RunGeneralLedgerPrint(TProgram& program, const TLedgerPrintJob& job, const platform::TReportPageSink& sink,
                          const std::function<void(int)>& counted = {});
// The pages first..last (from 0; a negative last runs to the end) made again
// and printed straight on the printer, which the caller has set up. The
// progress gauge counts the pages; its cancel stops the print, and a PDF
// file cancelled is removed.
void PrintGeneralLedgerPages(TProgram& program, const TLedgerPrintJob& job, QPrinter& printer, int first, int last);
// The pages first..last (from 0) of the preview's spool printed as they were
// made, with the same gauge and cancel: what the preview's print button
// prints.
void PrintSpooledLedgerPages(const platform::TReportSpool& spool, QPrinter& printer, int first, int last);
// The same in the report preview, from which the user prints: the pages are
// spooled to disk and the first shows before the last is made.
void PreviewGeneralLedger(TProgram& program, const TLedgerPrintJob& job, QWidget* owner);

}  // namespace app
