/*
 * Replaces the slip work table with an empty one built from SlipLayout.
 */
#include "app/statements/slips/slip_table.h"

#include "app/program/data_module.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"

namespace app {

void CreateSlipTable(TDM& dm) {
  kura::TKuraQuery& query = *dm.WQuery;
  // WQuery is shared, so an earlier result set is closed before the table is dropped.
  query.Close();
  if (TableExists("WWW", kSlipTable)) DeleteTable("WWW", kSlipTable);
  query.SetSQL(CreateTableScript(SlipLayout()).bytes());
  query.ExecSQL();
}

}  // namespace app
