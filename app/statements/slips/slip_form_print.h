#pragma once
// The five journal slip forms on paper: reports/statements/slip_1.json,
// slip_2.json, slip_3.json, slip_5.json and slip_11.json over the form's
// `Query1` (slip_form_model.h), with the settings screen's texts and the
// captions each page or voucher prints with.

#include "app/statements/slips/slip_form_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareSlipForm(TProgram& program, TSlipForm form, const TSlipRequest& request);
// Shows the form's pages in the report preview (from which the user prints
// or saves a PDF).
void PreviewSlipForm(TProgram& program, TSlipForm form, const TSlipRequest& request, QWidget* owner);

}  // namespace app
