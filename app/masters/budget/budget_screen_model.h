#pragma once
// The budget screen `Tyosan` without its widgets: four tabs (activity and
// fund budgets of the year, then of the next year), the department choice
// with its password test, the side choice, the correction switches kept in
// the data folder's `Head` (open in edit mode while the screen runs), the
// footers, what a typed cell may change, and the buttons: recalculation
// (with department 0's consolidation), the copy into the fund budget, the
// two prints and the spreadsheet export.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/masters/budget/budget_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/date_time.h"
#include "app/masters/dept_list.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

// What the budget screen hands to the print screens it opens by name.
struct TBudgetPrintRequest {
  int StatementKind = 0;     // the budget statements' kind, from the tab (0 to 3)
  int RevisedStatement = 0;  // the revised-budget print's statement (0 activity, 1 fund)
  int Dept = -1;             // the department printed
};

// The screen names the budget opens.
inline constexpr char kBudgetScreen[] = "Tyosan";
inline constexpr char kBudgetStatementScreen[] = "TyosanPForm";
inline constexpr char kRevisedBudgetScreen[] = "TyosanPForm2";

struct TBudgetGridColumn {
  std::string FieldName;  // UTF-8
  const char* Title;      // UTF-8
  int Width;
  bool ReadOnly;
};

class BudgetScreenModel {
 public:
  BudgetScreenModel(TProgram& program, TBudgetPrintRequest& request);
  ~BudgetScreenModel();
  BudgetScreenModel(const BudgetScreenModel&) = delete;
  BudgetScreenModel& operator=(const BudgetScreenModel&) = delete;

  // ---- What the screen shows. ----
  int Tab() const { return tab_; }  // 0 to 3
  static const char* TabCaption(int tab);
  // The department list: `Bumonmei` of departments 0 to 20, by number.
  const std::vector<Cp932String>& Departments() const { return depts_.Names(); }
  int ShownDepartment() const { return shown_dept_; }  // -1: none
  const Cp932String& DeptLabel() const { return dept_label_; }
  const Cp932String& Caption() const { return caption_; }
  TBudgetSide Side() const { return side_; }
  bool Switch(int k) const;  // corrections 1 to 4
  void SetSwitch(int k, bool on);
  bool WithNotes = false;  // "注記も含む"
  // The two footer boxes of a tab ("予算の借方合計", "予算の貸方合計"),
  // plain digits or empty.
  const std::array<Cp932String, 2>& Footer(int tab) const { return footers_[tab]; }
  bool CopyVisible() const { return tab_ == 1 || tab_ == 3; }
  bool RevisedPrintVisible() const { return tab_ <= 1; }
  bool RevisedPrintEnabled() const { return revised_print_enabled_; }
  static std::vector<TBudgetGridColumn> Columns(int tab);
  // The grid's dataset (the grid view) and its source.
  kura::TKuraTable& GridView() { return grid_view_; }
  platform::TDataSource& GridSource() { return grid_source_; }
  // Whether the grid takes a key on its current row in the column of
  // `field` (UTF-8): never on a total row or for department 0, but always in
  // the note column.
  bool GridWritable(const std::string& field);

  // ---- Handlers. ----
  void FormActivate();
  void FormClose();
  void PageControl1Change(int tab);
  void ComboBox1Change(int index);
  void RadioGroup4Click(int index);  // 0 全科目, 1 収　入, 2 支　出
  // A text typed into the column of `field` (UTF-8) of the current row was
  // committed (Enter, Tab, a click elsewhere, the focus leaving, closing):
  // an amount, or a note, is stored with the row's formulas and the footer
  // at once; a text that is no amount, or a note with characters the books
  // cannot hold, is told and stores nothing (false). A cell that takes no
  // typing keeps its value.
  bool GridTyped(const std::string& field, const std::string& utf8);
  // The current row's typed values were committed: the row stored with its
  // row formulas, and the footer.
  void GridCommitted();
  // Enter in a grid on the current row: as a commit, then one row down.
  void GridEnter();
  void Button3Click();  // 再計算
  void Button4Click();  // 予算複写
  void Button1Click();  // 予算書印刷
  void Button7Click();  // 補正予算書印刷
  void Button6Click();  // エクセル出力

  // ---- The computations on the active tab. ----
  void Calc();
  void Calc_kei();
  void ZeroSet();
  void Calc_Data0();
  void Calc_Data0PL();

  QWidget* Owner = nullptr;
  std::function<void()> OnChanged;
  // Hands the active grid to the spreadsheet export.
  std::function<void()> ExportGrid;

 private:
  TBudgetChart Chart() const { return tab_ == 0 || tab_ == 2 ? TBudgetChart::Activity : TBudgetChart::Fund; }
  int Dept() const;
  bool DeptAllowed(int index) const;
  void PointViews();
  void CloseViews();
  void OpenViews();
  void ShowFooter(const TSideSums& sums, bool also_zero);
  TCorrectionSwitches Switches() const;
  // The note column of the active tab: `注記` or `注記２` (UTF-8).
  const char* NoteField() const;
  void Changed();

  TProgram& program_;
  TBudgetPrintRequest& request_;
  kura::TKuraTable grid_view_;
  kura::TKuraTable calc_view_;
  kura::TKuraTable zero_view_;
  kura::TKuraTable copy_activity_;
  kura::TKuraTable copy_fund_;
  kura::TKuraTable consolidation_;
  platform::TDataSource grid_source_;
  bool activated_ = false;
  bool views_open_ = false;
  int tab_ = 0;
  TBudgetSide side_ = TBudgetSide::All;
  TDeptList depts_;
  int shown_dept_ = -1;
  Cp932String dept_label_;
  Cp932String caption_;
  std::array<std::array<Cp932String, 2>, 4> footers_;
  bool revised_print_enabled_ = true;
  platform::TDateTime period_start_ = 0, period_end_ = 0;
  bool period_start_empty_ = true, period_end_empty_ = true;
};

}  // namespace app
