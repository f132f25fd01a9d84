#pragma once
// The department list of the screens that work on one department at a time
// (the budget, the opening balances): the names and passwords of `BUMON` as
// they stand when the screen opens, and the password test of the user who
// logged in.

#include <vector>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

class TDeptList {
 public:
  // Reads `BUMON` (codes 0 to 20). When no department is chosen yet it
  // chooses department 1, or none with "権限がないので、選択できません。" when
  // department 1's password refuses the user.
  void Load(TProgram& program);

  const std::vector<platform::Cp932String>& Names() const { return names_; }
  // Under password mode 1 only the department whose password is the login.
  bool Allowed(const TProgram& program, int index) const;

 private:
  std::vector<platform::Cp932String> names_;
  std::vector<int> passwords_;
};

}  // namespace app
