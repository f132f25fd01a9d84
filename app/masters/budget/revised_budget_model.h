#pragma once
// The revised-budget statements' print dialog `TyosanPForm2` without its
// widgets: the revision, the statement (preset by the budget screen), the
// options stored under `Regist` 204, and "実　　行", which copies the
// department's rows with the amounts of the revision into the work table
// `WKTBL`, selects the lines to print and hands them to the printer.

#include <array>
#include <optional>
#include <string>

#include "app/masters/budget/budget_screen_model.h"
#include "app/masters/budget/budget_statement_rows.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
}

namespace app {

class TProgram;

struct TRevisedBudgetOptions {
  int Revision = 0;        // "選　　択": 0 to 3, revision 1 to 4
  int Statement = 0;       // 0 activity, 1 fund, 2 personnel
  int ZeroRows = 0;        // P1
  int LargeRows = 0;       // P7
  int ZeroPrint = 0;       // P4
  int Shading = 0;         // P8
  int DetailRows = 0;      // P2
  int Notes = 1;           // P10: 0 あり, 1 なし
  int DeptName = 0;        // P12
  int PageBreak = 1;       // P6
  int PeriodPrint = 0;     // P11 "期間年月日の印刷"
  int PrintDatePrint = 1;  // P9 "印刷年月日の印刷"
  int PageNumbers = 1;     // "ページ数の印刷", not stored
  platform::TDateTime PrintDate = 0;
  bool UseEndDate = false;
  platform::TDateTime EndDate = 0;
  Cp932String StartPage = Cp932String("1");
  Cp932String RowHeight = Cp932String("5");    // S1
  Cp932String FontSize = Cp932String("9");     // S2
  Cp932String LeftMargin = Cp932String("20");  // S4
};

// What one run applies to its layout.
struct TRevisedBudgetJob {
  int Statement = 0;
  int Revision = 1;  // 1 to 4
  int RowHeightMm = 5, FontSize = 9, LeftMarginMm = 20, StartPage = 1;
  Cp932String Title;
  Cp932String Period;     // two lines
  Cp932String PrintDate;  // empty when not printed
  bool PeriodShown = true, DeptName = true, PageNumbers = false, PageBreak = false, HideZeros = false,
       Shading = true;
  TRevisedColumns Columns{};
  // The personnel statement's total line: `kin1` to `kin3` of its `FlgG`
  // 500 row, nothing when there is none.
  std::array<std::optional<long long>, 3> PersonnelTotal;
};

class TRevisedBudgetPrinter {
 public:
  virtual ~TRevisedBudgetPrinter() = default;
  // `rows`: the open selection on `WKTBL` with `PrintName` and `SideTitle`;
  // the heading dataset is the data module's open `DispHead`.
  virtual void PrintRevised(platform::TDataSet& rows, const TRevisedBudgetJob& job) = 0;
};

class RevisedBudgetModel {
 public:
  RevisedBudgetModel(TProgram& program, const TBudgetPrintRequest& request, TRevisedBudgetPrinter& printer);

  TRevisedBudgetOptions Options;

  bool LargeRowsVisible() const { return Options.ZeroRows == 1; }
  bool StartPageVisible() const { return Options.PageNumbers == 0; }

  void FormShow();
  void FormActivate();
  void RadioGroup1Click(int index);  // "０円科目の印刷"
  void RadioGroup7Click(int index);  // "ページ数の印刷"
  void Button1Click();
  void FormClose();

  // `WKTBL` made again from the department's rows of the statement's chart
  // with the amounts of revision `revision` (1 to 4).
  void BuildWorkTable(int statement, int revision);

  QWidget* Owner = nullptr;

 private:
  int Dept() const;

  TProgram& program_;
  const TBudgetPrintRequest& request_;
  TRevisedBudgetPrinter& printer_;
};

}  // namespace app
