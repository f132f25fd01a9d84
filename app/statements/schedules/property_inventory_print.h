#pragma once
// The short property inventory on paper: reports/statements/property_inventory1.json
// over every line of `zaisan` in code order, in the wide form with the note
// column or the narrow form without it, each line as high as the screen's
// 行間, the zero lines left out by the line rule.

#include "app/statements/schedules/property_inventory_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PreparePropertyInventory(TProgram& program, const TPropertyInventoryPrintRequest& request);
// Shows the pages in the report preview, from which the user prints or exports.
void PreviewPropertyInventory(TProgram& program, const TPropertyInventoryPrintRequest& request, QWidget* owner);

}  // namespace app
