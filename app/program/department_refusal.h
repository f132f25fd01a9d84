#pragma once
// The department choices the screens refuse, each with its message: a
// subtotal department, and under department passwords one whose password is
// not the one the user logged in with.

namespace app {

class TProgram;

// True, after "ここは[小計]であるので、選択できません。", when `index` is a
// subtotal department.
bool RefuseSubtotalDepartment(const TProgram& program, int index);

// True, after "権限がないので、選択できません。", when department passwords are
// on and `index`'s password is not the login.
bool RefuseDepartmentWithoutAccess(const TProgram& program, int index);

// The two refusals in that order.
bool RefuseDepartmentChoice(const TProgram& program, int index);

}  // namespace app
