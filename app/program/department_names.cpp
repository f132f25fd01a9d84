/*
 * Reads the departments table into a list indexed by department code, where a code without a row
 * or with a NULL name keeps an empty string.
 */
#include "app/program/department_names.h"

#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

std::vector<platform::Cp932String> ReadDepartmentNames(kura::TKuraTable& bumon) {
  std::vector<platform::Cp932String> names(kDeptCount);
  // A filter such as "code>0" left on by another reader would hide department 0.
  bumon.SetFiltered(false);
  bumon.Open();
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const int code = bumon.FieldByName("code")->AsInteger();
    platform::TField* name = bumon.FieldByName("Bumonmei");
    // Codes outside 0 to kDeptCount - 1 are skipped, as they would index past the list.
    if (code >= 0 && code < kDeptCount && !name->IsNull()) names[code] = name->AsString();
  }
  bumon.Close();
  return names;
}

}  // namespace app
