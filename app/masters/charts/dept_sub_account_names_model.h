#pragma once
// The department sub-account names `Tkamoku_hojo`: one account's
// sub-accounts as a department names them. Choosing a department passes the
// same password test as the main window's selector and makes it the
// program's selected department for the rest of the run.

#include <vector>

#include "app/masters/charts/chart_records.h"

namespace app {

class TProgram;

class DeptSubAccountNamesModel {
 public:
  DeptSubAccountNamesModel(TProgram& program, platform::Cp932String account_code)
      : program_(program), account_code_(std::move(account_code)) {}

  // Fills the list; with no department selected, selects department 1 when
  // it passes the test (else the grid stays empty until a choice passes).
  void FormActivate();
  // `BUMON` names 0 to 20: the list index is the department number.
  const std::vector<platform::Cp932String>& Departments() const { return departments_; }
  // The list's shown department (-1 none).
  int Shown() const { return shown_; }
  // A choice from the list; false with "権限がないので、選択できません。" when
  // the password test fails, the previous department shown again.
  bool ComboBox1Change(int index);
  const std::vector<THojokamokuRow>& Rows() const { return rows_; }
  // Only the name can change; an empty name takes the master's at the next
  // sync, a name of blanks is kept as one blank that hides the name.
  bool SetName(int row, const platform::Cp932String& name);

 private:
  bool Passes(int index) const;
  void Load();

  TProgram& program_;
  platform::Cp932String account_code_;
  std::vector<platform::Cp932String> departments_;
  int shown_ = -1;
  std::vector<THojokamokuRow> rows_;
};

}  // namespace app
