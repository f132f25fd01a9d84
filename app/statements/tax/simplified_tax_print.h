#pragma once
// The simplified method's prints: the summary by business class with the
// tax of each class (reports/statements/tax_simple_summary.json) and the
// list of the entries (tax_simple_entries.json).

#include "platform/os/cp932.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class SimplifiedTaxModel;
class TProgram;

// `report` 0 the summary, 1 the entries.
platform::TPreparedReport PrepareSimplifiedTax(SimplifiedTaxModel& model, TProgram& program, int report,
                                               const platform::Cp932String& title);
void PreviewSimplifiedTax(SimplifiedTaxModel& model, TProgram& program, int report, const platform::Cp932String& title,
                          QWidget* owner);

}  // namespace app
