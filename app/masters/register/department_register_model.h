#pragma once
// The department register `TBumonM`: the user names departments 1 to 20 and
// sets their aggregation class, takes a template chart into an empty data
// folder, and moves, inserts and deletes departments (DepartmentMove). The
// caller opens the chart screen afterwards when ChartScreenRequested() is
// true.

#include <array>
#include <functional>
#include <string_view>
#include <string>

#include "app/masters/register/department_move.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

struct TDeptRegisterRow {
  int code = 0;
  platform::Cp932String Bumonmei;
  int F1 = 0;  // 0 when empty
};

// The template charts the register offers, in the order of its choice.
inline constexpr int kRegisterTemplateCount = 2;

class DepartmentRegisterModel {
 public:
  explicit DepartmentRegisterModel(TProgram& program) : program_(program) {}

  // Activation: department 0 is named "合　計" when unnamed; the template
  // choice is enabled only while the data folder's chart is empty.
  void FormActivate();
  // Departments 1 to 20 as `BUMON` holds them now.
  const std::array<TDeptRegisterRow, 20>& Rows() const { return rows_; }
  // The grid's edits, stored at once. False with a message for a name that
  // does not fit (40 bytes) or a department outside 1 to 20.
  bool SetName(int code, const platform::Cp932String& name);
  bool SetKind(int code, int kind);

  bool TemplateChoiceEnabled() const { return template_choice_enabled_; }
  int TemplateChoice() const { return template_choice_; }  // 0 "Data1", 1 "Data2"
  void SetTemplateChoice(int index);
  // The unlabeled spot: the template choice even in a used folder, and
  // "科目編集".
  void RevealTemplateChoice();
  bool ChartEditVisible() const { return chart_edit_visible_; }
  bool CancelEnabled() const { return cancel_enabled_; }

  // "実　行": the template copy into an empty chart, then the chart screen.
  void Button2Click();
  // Cancel.
  void BitBtn1Click();
  // "科目編集": the chart screen on the chosen template chart.
  void Button1Click(QWidget* owner);
  // "部門移動の実行" with the two edits' texts.
  void Button3Click(const platform::Cp932String& from, const platform::Cp932String& to);
  // "部門挿入" and "部門削除" at the grid's current department.
  void Button6Click(int current);
  void Button5Click(int current);
  // The manual label.
  void ManualLabelDblClick();

  bool ChartScreenRequested() const { return chart_screen_requested_; }
  bool CloseRequested() const { return close_requested_; }
  // Counts the times the grid was sent back to its first row.
  int GridResets() const { return grid_resets_; }

  // Tests: handed to every move, so a failure can be injected mid-way.
  std::function<void(std::string_view step)> OnMoveStep;

 private:
  void LoadRows();
  bool Confirm(const char* first_line);
  bool ApplyMove(const TDeptPermutation& permutation);
  bool CopyTemplateChart();

  TProgram& program_;
  std::array<TDeptRegisterRow, 20> rows_{};
  bool template_choice_enabled_ = false;
  int template_choice_ = 0;
  bool chart_edit_visible_ = false;
  bool cancel_enabled_ = true;
  bool chart_screen_requested_ = false;
  bool close_requested_ = false;
  int grid_resets_ = 0;
};

// The manual's address on the maker's site `site`.
platform::Cp932String DepartmentManualAddress(const platform::Cp932String& site);

}  // namespace app
