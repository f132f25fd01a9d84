/*
 * Loads the department table into two vectors indexed by department code, one for names and one
 * for passwords, then settles on a department if the program has none. Load must fill both vectors
 * before it calls Allowed, which looks the password up by the same index.
 */
#include "app/masters/dept_list.h"

#include <string>

#include "app/program/program.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

void TDeptList::Load(TProgram& program) {
  names_.assign(kDeptCount, platform::Cp932String());
  passwords_.assign(kDeptCount, 0);
  kura::TKuraTable& bumon = *program.DM().BumonTB;
  bumon.SetFiltered(false);
  bumon.Open();
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const int code = bumon.FieldByName("code")->AsInteger();
    if (code < 0 || code >= kDeptCount) continue;
    names_[code] = bumon.FieldByName("Bumonmei")->AsString();
    platform::TField* f2 = bumon.FieldByName("F2");
    passwords_[code] = f2->IsNull() ? 0 : f2->AsInteger();
  }
  bumon.Close();

  if (program.Department().DeptIdText.empty() || program.Department().DeptIndex == -1) {
    if (Allowed(program, 1)) {
      program.ChooseDepartment(1, names_[1]);
    } else {
      platform::ShowMessage(platform::Cp932String::FromUtf8("権限がないので、選択できません。"));
      program.ChooseDepartment(-1, platform::Cp932String());
    }
  }
}

bool TDeptList::Allowed(const TProgram& program, int index) const {
  if (program.Settings().DeptPasswordMode != 1) return true;
  // The numbers are compared as text, so a stored 4321 matches the login "4321" but not "04321".
  const int password = index >= 0 && index < static_cast<int>(passwords_.size()) ? passwords_[index] : 0;
  return std::to_string(password) == program.Login().LoginText.bytes();
}

}  // namespace app
