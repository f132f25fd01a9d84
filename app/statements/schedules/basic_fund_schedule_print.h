#pragma once
// 基本金明細表 on paper: reports/statements/basic_fund_schedule.json over
// every row of `kihonkinmeisai` in key order, "―" in place of 要組入高 on
// the fund and total rows (codes above "30000") but their headings.

#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareBasicFundSchedule(TProgram& program, bool corporation_name);
void PreviewBasicFundSchedule(TProgram& program, bool corporation_name, QWidget* owner);

}  // namespace app
