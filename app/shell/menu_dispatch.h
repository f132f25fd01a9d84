#pragma once
// The main menu as one table: for each button of the main window, what its
// click checks first, the dialog shown before its screen, the screen it
// opens (by name, through the modal screens) and what the window does
// afterwards. MainWindowModel::MenuClick runs a row; a button without a
// row opens nothing and stays disabled.

#include <string_view>
#include <vector>

namespace app {

enum class TMenuCheck {
  None,
  Guard,           // Tmain.Msg1: a department (0 included) must be selected
  ExclusiveHead,   // Tmain.chkhead: the data folder's Head to this program alone
  LinkDepartment,  // the link imports: "部門が選択されていません。" without one
  RepairQuestion,  // the repair's warning, Yes to go on
};

enum class TMenuBefore {
  None,
  PeriodDialog,  // the row's Dialog; anything but OK stops the click
  VoucherEntry,  // VoucherEntryMode 1, the main window hidden
};

enum class TMenuOpen {
  Screen,         // the row's Screen, modally
  MonthlyTotals,  // Ttukibetu.Calc(0) under the busy cursor, then the screen
  TaxByMethod,    // Tsyohizei2 unless the tax method is 0, then Tsyohizei
  Consolidation,  // the consolidation list and run
  Repair,         // TReIndex.Work, no screen
};

enum class TMenuAfter {
  None,
  ShowWindow,           // the main window again, the selector focused
  AdjustModeReset,      // AdjustVoucherMode back to 0
  CorporationName,      // L1 shows the corporation's name again
  Init,                 // Tmain.Init
  InitAndPeriodReset,   // Tmain.Init, then the work period is the fiscal year
  InitThenChart,        // on a completed registration: Tmain.Init, then Tkamoku;
                        // otherwise Tmain.Init when the departments changed
  ShowReports,          // department 0's name, the report panel, the breakdown button
};

struct TMenuRow {
  const char* Button;
  TMenuCheck Check;
  TMenuBefore Before;
  const char* Dialog;  // the period dialog of PeriodDialog, else nullptr
  TMenuOpen Open;
  const char* Screen;  // the screen of Screen and MonthlyTotals, else nullptr
  TMenuAfter After;
};

extern const std::vector<TMenuRow> kMenuRows;

// The row of `button`, or nullptr.
const TMenuRow* MenuRowOf(std::string_view button);

}  // namespace app
