#pragma once
// The check list on paper: reports/ledgers/fund_check.json over `WK05` as
// the screen built it, the title and the framed captions on every page.

#include "platform/report/report.h"

class QWidget;

namespace app {

class FundCheckModel;

platform::TPreparedReport PrepareFundCheck(FundCheckModel& model);
// Shows the pages in the report preview, from which the user prints or
// exports.
void PreviewFundCheck(FundCheckModel& model, QWidget* owner);

}  // namespace app
