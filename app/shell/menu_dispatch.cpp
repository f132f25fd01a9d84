/*
 * Holds the main menu as data and finds a button's row by name. A click on a button leads to
 * MenuRowOf, and the row found tells MainWindowModel::MenuClick what to check, show, open and do
 * afterwards, in the order of its fields. Nothing here runs a screen, so changing a button's
 * behaviour within the existing steps means editing its row only.
 */
#include "app/shell/menu_dispatch.h"

namespace app {

namespace {
using C = TMenuCheck;
using B = TMenuBefore;
using O = TMenuOpen;
using A = TMenuAfter;
}  // namespace

// Button24, for example, needs a selected department, shows TkikanD, calculates the monthly
// totals, then opens Ttukibetu. Dialog is set only with PeriodDialog, and Screen only with Screen
// or MonthlyTotals. The vector is filled during static initialization, so initializers of globals
// in other source files must not rely on it.
const std::vector<TMenuRow> kMenuRows = {
    // The main menu page.
    {"Button21", C::Guard, B::VoucherEntry, nullptr, O::Screen, "TInput3", A::ShowWindow},
    {"Button8", C::Guard, B::None, nullptr, O::Screen, "Tinput4", A::None},
    {"Button22", C::Guard, B::PeriodDialog, "Tkikan1B", O::Screen, "Tmotocyou", A::None},
    {"Button23", C::Guard, B::PeriodDialog, "Tkikan1B", O::Screen, "Tshisanhyou1", A::None},
    {"Button24", C::Guard, B::PeriodDialog, "TkikanD", O::MonthlyTotals, "Ttukibetu", A::None},
    {"Button25", C::Guard, B::PeriodDialog, "Tkikan", O::Screen, "Tkessansyo1", A::None},
    {"Button5", C::Guard, B::PeriodDialog, "Tkikan", O::Screen, "Tmotocyou2", A::AdjustModeReset},
    {"Button27", C::Guard, B::PeriodDialog, "Tkikan3C", O::Screen, "Tbumonbetu", A::None},
    {"Button26", C::Guard, B::None, nullptr, O::Consolidation, nullptr, A::ShowReports},
    {"BitBtn20", C::None, B::None, nullptr, O::TaxByMethod, nullptr, A::None},
    {"BitBtn6", C::Guard, B::None, nullptr, O::Screen, "Tsyohizei2", A::None},
    {"Button2", C::None, B::None, nullptr, O::Screen, "TdataBackUpB", A::None},
    {"Button7", C::None, B::None, nullptr, O::Screen, "TPathRec", A::InitAndPeriodReset},
    // The setup page.
    {"Button11", C::ExclusiveHead, B::None, nullptr, O::Screen, "Thead", A::CorporationName},
    {"Button12", C::ExclusiveHead, B::None, nullptr, O::Screen, "Tkurikoshi", A::None},
    {"Button13", C::ExclusiveHead, B::None, nullptr, O::Screen, "Tyosan", A::None},
    {"BitBtn13", C::None, B::None, nullptr, O::Screen, "Tkamoku", A::None},
    {"BitBtn14", C::None, B::None, nullptr, O::Screen, "Tanbunsette", A::None},
    {"BitBtn12", C::None, B::None, nullptr, O::Screen, "TBumonM", A::InitThenChart},
    {"BitBtn11", C::None, B::None, nullptr, O::Screen, "TDataPath", A::InitAndPeriodReset},
    {"Button1", C::None, B::None, nullptr, O::Screen, "TConvVtoX", A::None},
    {"Btn12", C::None, B::None, nullptr, O::Screen, "TConvWtoX", A::None},
    // The tools page.
    {"Button31", C::None, B::None, nullptr, O::Screen, "TShinnendo", A::Init},
    {"BitBtn31", C::RepairQuestion, B::None, nullptr, O::Repair, nullptr, A::None},
    {"BitBtn2", C::None, B::None, nullptr, O::Screen, "Tbumontougou", A::None},
    {"Button4", C::None, B::None, nullptr, O::Screen, "TBumonInOut", A::None},
    {"Button6", C::LinkDepartment, B::None, nullptr, O::Screen, "TLink", A::None},
    {"Button3", C::LinkDepartment, B::None, nullptr, O::Screen, "TLinkD", A::None},
    {"BitBtn3", C::None, B::None, nullptr, O::Screen, "TXtoY", A::None},
};

// Compares whole names by content: "Button12", "BitBtn12" and "Btn12" are three different rows.
// Names must stay unique, since the first match wins. The pointer refers into kMenuRows, so
// callers do not own it.
const TMenuRow* MenuRowOf(std::string_view button) {
  for (const TMenuRow& row : kMenuRows)
    if (button == row.Button) return &row;
  // Reached for a button without a row, such as "BtnHP"; callers must test for null.
  return nullptr;
}

}  // namespace app
