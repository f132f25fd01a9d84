#pragma once
// `Tsyohizei` (消費税計算), the first step of the standard method: asks for a
// period, totals the department's work journal into the work tables
// `WTBL9a`, `WTBL9b` and `WTBL9`, and opens the result screen.

#include "app/statements/tax/tax_period.h"
#include "app/statements/tax/tax_request.h"

class QWidget;

namespace app {

class TProgram;

class TaxTotalsModel {
 public:
  TaxTotalsModel(TProgram& program, TStandardTaxRequest& request, QWidget* owner = nullptr);

  int Height = 250;
  TPeriodSpins SpinEdit{};  // SpinEdit1 .. SpinEdit6

  // Shows the period of `head`. The department's work chart and journal
  // are rebuilt by the run that reads them, not here: a person who only
  // looks at the period does not wait for them.
  void FormActivate();
  // True when the start (end) date can be formed; otherwise says so.
  bool SpinEdit3Change();
  bool SpinEdit6Change();
  // Stores the period, rebuilds the department's work chart and journal (a
  // department chosen), builds the three tables and opens the result screen.
  void BitBtn1Click();
  // The explanation document "syohizei.pdf" on the maker's site.
  void Label1DblClick();

  // What the last run found (for the tests): the journal lines read.
  int LinesRead() const { return lines_read_; }

 private:
  bool DepartmentReady() const;

  TProgram& program_;
  TStandardTaxRequest& request_;
  QWidget* owner_;
  int lines_read_ = 0;
};

// The chosen department's work chart and journal rebuilt (TDM.LoadDeptChart,
// TDM.BuildWorkJournal); for the whole corporation (0) or none (-1) they are
// used as they stand.
void BuildDeptWorkTables(TProgram& program);

// The explanation document `file` of the maker's site (https only).
void OpenTaxManual(TProgram& program, const char* file);

}  // namespace app
