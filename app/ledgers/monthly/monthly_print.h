#pragma once
// The monthly totals on paper: reports/ledgers/monthly_totals.json (A4
// landscape, the account name, twelve months and their total in framed
// cells) over the statement's rows as MonthlyPrintModel filters them, with
// the title, the period, the month headings and the look options.

#include "app/ledgers/monthly/monthly_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

// The print steps and the preparation. Raises the conversion error of a row
// spacing or font size that is not an integer before anything is read.
platform::TPreparedReport PrepareMonthlyPrint(MonthlyPrintModel& model);
// The same shown in the report preview.
void PreviewMonthlyPrint(MonthlyPrintModel& model, QWidget* owner);

}  // namespace app
