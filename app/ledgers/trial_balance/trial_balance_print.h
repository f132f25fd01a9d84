#pragma once
// The trial balance on paper: one of the four layouts
// (reports/ledgers/trial_balance_*.json) over the work charts, with the
// options of TrialBalancePrintModel applied, the title, the period and the
// corporation's heading.

#include "app/ledgers/trial_balance/trial_balance_print_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

// Print steps 1 to 7 and the preparation; an empty report (no pages) when
// the statement has no such button. Raises the conversion error of a row
// spacing or font size that is not an integer before anything is read.
platform::TPreparedReport PrepareTrialBalancePrint(TrialBalancePrintModel& model, TTrialBalanceButton button);
// The same shown in the report preview (step 8).
void PreviewTrialBalance(TrialBalancePrintModel& model, TTrialBalanceButton button, QWidget* owner);

}  // namespace app
