#pragma once
// 借入金明細表 on paper: reports/statements/borrowings_schedule.json over
// the rows of `kariiremeisai` that have an amount, with the lender-class
// subtotals, the term totals and the total, the transfers marked "※".

#include "app/statements/schedules/borrowing_schedule_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareBorrowingSchedule(TProgram& program, const TBorrowingPrintOptions& options);
// Shows the pages in the report preview, from which the user prints or
// exports.
void PreviewBorrowingSchedule(TProgram& program, const TBorrowingPrintOptions& options, QWidget* owner);

}  // namespace app
