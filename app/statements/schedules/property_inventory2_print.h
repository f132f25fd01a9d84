#pragma once
// The detailed property inventory on paper: reports/statements/property_inventory2.json,
// A4 landscape; the totals of assets, basic and operating property,
// liabilities and net property at its head, then each account of
// `zaisan2A` with its framed items of `zaisan2B` (zero items never print).

#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;
class PropertyInventory2Model;

// The totals at the head of the print, from `zaisan2A`.
struct TPropertyInventory2Totals {
  platform::TCurrency Assets = 0, Basic = 0, Operating = 0, Liabilities = 0, Net = 0;
};
TPropertyInventory2Totals PropertyInventory2Totals();

platform::TPreparedReport PreparePropertyInventory2(TProgram& program, PropertyInventory2Model& model);
// Shows the pages in the report preview, from which the user prints or exports.
void PreviewPropertyInventory2(TProgram& program, PropertyInventory2Model& model, QWidget* owner);

}  // namespace app
