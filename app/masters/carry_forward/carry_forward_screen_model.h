#pragma once
// The carry-forward screen `Tkurikoshi` without its widgets: the department
// list with its subtotal and password tests, the grid over the department's
// balance-sheet rows and what a key may type into it, the two side sums, the
// sub-account window's result, department 0's consolidation, the print and
// the spreadsheet export.

#include <functional>
#include <string>
#include <vector>

#include "app/masters/carry_forward/opening_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "app/masters/dept_list.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

// The screen names the carry-forward screen opens or is opened by.
inline constexpr char kCarryForwardScreen[] = "Tkurikoshi";
inline constexpr char kSubAccountOpeningScreen[] = "Tkurikoshi2";
inline constexpr char kOpeningSheetScreen[] = "TkurikoshiPForm";

// What the screen hands to the sub-account window: the account of the
// current row.
struct TCarryForwardRequest {
  int Dept = -1;
  Cp932String AccountCode;
};

class CarryForwardScreenModel {
 public:
  CarryForwardScreenModel(TProgram& program, TCarryForwardRequest& request);
  ~CarryForwardScreenModel();
  CarryForwardScreenModel(const CarryForwardScreenModel&) = delete;
  CarryForwardScreenModel& operator=(const CarryForwardScreenModel&) = delete;

  // ---- What the screen shows. ----
  // `Bumonmei` of departments 0 to 20, by number.
  const std::vector<Cp932String>& Departments() const { return depts_.Names(); }
  int ShownDepartment() const { return shown_dept_; }  // -1: none
  const Cp932String& Caption() const { return caption_; }
  // "借方合計" and "貸方合計": plain digits ("0" included), empty while no
  // department is shown.
  const Cp932String& DebitSum() const { return debit_sum_; }
  const Cp932String& CreditSum() const { return credit_sum_; }
  kura::TKuraTable& GridView() { return grid_view_; }
  platform::TDataSource& GridSource() { return grid_source_; }
  // Whether `期首繰越` of the current row takes a key: posting and level-10
  // rows without sub-accounts, and not the balance-sheet difference line.
  bool GridWritable();
  // "補助科目繰越金設定" shows on rows with sub-accounts.
  bool SubAccountButtonVisible();

  // ---- Handlers. ----
  void FormActivate();
  void FormClose();
  void ComboBox1Change(int index);
  // A text typed into `期首繰越` of the current row was committed (Enter,
  // Tab, a click elsewhere, the focus leaving, closing): an amount is
  // stored and counted in the side sums at once; a text that is no amount
  // is told and stores nothing (false). A row that takes no balance keeps
  // its own.
  bool GridTyped(const std::string& utf8);
  // The current row's balance was committed: stored, and counted in the
  // side sums.
  void GridCommitted();
  // Enter in the grid: the side sums, then one row down (the last row stays).
  void GridEnter();
  void FixDBGrid1DblClick();
  void Button3Click();  // 補助科目繰越金設定
  void Button1Click();  // 再計算
  void Button2Click();  // 印　　刷
  void Button5Click();  // エクセル出力

  // ---- The computations. ----
  void Calc();
  void Calc_kei();
  void Calc_Data0();

  QWidget* Owner = nullptr;
  std::function<void()> OnChanged;
  // Hands the grid to the spreadsheet export.
  std::function<void()> ExportGrid;

 private:
  int Dept() const;
  bool DeptAllowed(int index) const;
  void ShowDepartment();
  void ShowSums(const TOpeningSideSums& sums);
  void Changed();

  TProgram& program_;
  TCarryForwardRequest& request_;
  kura::TKuraTable grid_view_;
  kura::TKuraTable work_;
  platform::TDataSource grid_source_;
  bool activated_ = false;
  TDeptList depts_;
  int shown_dept_ = -1;
  Cp932String caption_;
  Cp932String debit_sum_, credit_sum_;
};

}  // namespace app
