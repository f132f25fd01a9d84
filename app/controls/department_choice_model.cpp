#include "app/controls/department_choice_model.h"

#include "app/program/program.h"
#include "app/tables/table_access.h"

namespace app {

Theigou4Model::Theigou4Model(TProgram& program) : program_(program) {
  PointTable(table1_, "AAA", "BUMON");
}

Theigou4Model::~Theigou4Model() { table1_.Close(); }

void Theigou4Model::FormActivate() {
  table1_.SetFilterText(platform::Cp932String(kOrdinaryDepartmentsFilter));
  table1_.SetFiltered(true);
  table1_.Open();
}

void Theigou4Model::FormClose() {
  program_.SetIncludeApportionedVouchers(CheckBox1 ? 1 : 0);
  // A value typed into the grid and not yet posted is kept, as the grid
  // would post it on leaving the row.
  if (table1_.Active()) table1_.CheckBrowseMode();
  table1_.SetFiltered(false);
  table1_.Close();
}

}  // namespace app
