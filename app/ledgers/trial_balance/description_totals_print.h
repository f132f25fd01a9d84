#pragma once
// The totals by description on paper: reports/ledgers/description_totals.json
// over the screen's totals ("Query1") and sums ("Query2"), titled with the
// account's name.

#include "platform/report/report.h"

class QWidget;

namespace app {

class DescriptionTotalsModel;
class TProgram;

platform::TPreparedReport PrepareDescriptionTotals(DescriptionTotalsModel& model, TProgram& program);
void PreviewDescriptionTotals(DescriptionTotalsModel& model, TProgram& program, QWidget* owner);

// The journal lines of `key` (reports/ledgers/description_detail.json over
// "Table2"), titled with the key; the date and the voucher number print only
// when they change.
platform::TPreparedReport PrepareDescriptionDetail(DescriptionTotalsModel& model, TProgram& program,
                                                   const platform::Cp932String& key);
void PreviewDescriptionDetail(DescriptionTotalsModel& model, TProgram& program, QWidget* owner);

}  // namespace app
