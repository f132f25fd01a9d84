#pragma once
// The department access rights `TBumonM3`: each department's password
// (`BUMON.F2`, a number) and whether department passwords are on
// (`HeadM.PM8`). Closing stores the switch and tells the shared state, so
// the department selector applies it at once.

#include <array>
#include <optional>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

struct TDeptAccessRow {
  int code = 0;
  platform::Cp932String Bumonmei;
  std::optional<int> F2;
};

class DeptAccessModel {
 public:
  explicit DeptAccessModel(TProgram& program) : program_(program) {}

  void FormActivate();
  const std::array<TDeptAccessRow, 20>& Rows() const { return rows_; }
  int PasswordMode() const { return password_mode_; }  // "設定した権限を": 0 off, 1 on
  void SetPasswordMode(int mode);
  // The grid's edit of department `code`'s password, stored at once; digits
  // only (empty clears it). False for anything else.
  bool SetPassword(int code, const platform::Cp932String& digits);
  bool FormClose();

 private:
  TProgram& program_;
  std::array<TDeptAccessRow, 20> rows_{};
  int password_mode_ = 0;
};

}  // namespace app
