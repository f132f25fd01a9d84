#pragma once
// The sub-account totals on paper: reports/ledgers/subaccount_totals.json
// over the screen's rows ("Query1") and sums ("Query2"), with the title, the
// period and the corporation's heading.

#include "platform/report/report.h"

class QWidget;

namespace app {

class SubAccountTotalsModel;
class TProgram;

// The pages of the rows and sums the model shows now.
platform::TPreparedReport PrepareSubAccountTotals(SubAccountTotalsModel& model, TProgram& program);
// Shows them in the report preview, from which the user prints or exports.
void PreviewSubAccountTotals(SubAccountTotalsModel& model, TProgram& program, QWidget* owner);

}  // namespace app
