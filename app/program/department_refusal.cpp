/*
 * Answers whether a department choice must be turned down and shows the reason itself, so a caller
 * only has to stop on true. `index` goes unchecked into arrays of 21 entries, so it must be 0 to
 * 20, not the -1 that stands for no department.
 */
#include "app/program/department_refusal.h"

#include <string>

#include "app/program/program.h"
#include "platform/ui/message_box.h"

namespace app {

bool RefuseSubtotalDepartment(const TProgram& program, int index) {
  if (program.Department().DeptKinds[index] < 2) return false;
  platform::ShowMessage(platform::Cp932String::FromUtf8("ここは[小計]であるので、選択できません。"));
  return true;
}

bool RefuseDepartmentWithoutAccess(const TProgram& program, int index) {
  // The stored number is compared as decimal text: for 123 the login "123" matches and "0123" does
  // not.
  if (program.Settings().DeptPasswordMode != 1 ||
      std::to_string(program.Department().DeptPasswords[index]) == program.Login().LoginText.bytes())
    return false;
  platform::ShowMessage(platform::Cp932String::FromUtf8("権限がないので、選択できません。"));
  return true;
}

bool RefuseDepartmentChoice(const TProgram& program, int index) {
  // The second check runs only when the first passes, so one choice brings up at most one message.
  return RefuseSubtotalDepartment(program, index) || RefuseDepartmentWithoutAccess(program, index);
}

}  // namespace app
