#pragma once
// The standard method's prints, by the result screen's tab: the account
// list (reports/statements/tax_accounts.json), the computation sheet
// (tax_sheet.json), the two entry lists (tax_entries1.json,
// tax_entries2.json).

#include "platform/os/cp932.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class StandardTaxModel;
class TProgram;

platform::TPreparedReport PrepareStandardTax(StandardTaxModel& model, TProgram& program, int tab,
                                             const platform::Cp932String& title);
void PreviewStandardTax(StandardTaxModel& model, TProgram& program, int tab, const platform::Cp932String& title,
                        QWidget* owner);

}  // namespace app
