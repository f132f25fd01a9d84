#pragma once
// `Tsyohizei2`, the simplified method (簡易計算): asks for a period, totals
// the department's work journal by business class into `WTBL9` and
// `WTBL9b`, and prints the summary by class with its tax or the list of
// the entries behind it.

#include <functional>

#include "app/statements/tax/tax_period.h"
#include "app/statements/tax/tax_totals_rows.h"

namespace app {

class TProgram;

class SimplifiedTaxModel {
 public:
  explicit SimplifiedTaxModel(TProgram& program);

  int Width = 665, Height = 270;
  TPeriodSpins SpinEdit{};  // SpinEdit1 .. SpinEdit6
  int RadioGroup3 = 0;      // 0 消費税集計一覧表, 1 消費税取引明細書

  // Shows the period of `head`; the run rebuilds the department's work
  // chart and journal it reads.
  void FormActivate();
  bool SpinEdit3Change();
  bool SpinEdit6Change();
  // Stores the period, rebuilds the department's work chart and journal (a
  // department chosen), builds both tables and prints the chosen report.
  void BitBtn1Click();
  void Label1DblClick();

  // The print of the chosen report (0 summary, 1 entries) with its title,
  // over the last run's totals; set by the view.
  std::function<void(int report, const Cp932String& title)> Print;
  const TSimpleTotals& Totals() const { return totals_; }
  const THeadPeriod& Period() const { return period_; }

 private:
  TProgram& program_;
  TSimpleTotals totals_;
  THeadPeriod period_;
};

}  // namespace app
