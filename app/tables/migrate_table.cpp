/*
 * Copies row by row, leaving the old table untouched until the last row is posted, so a failed
 * copy loses only the new table.
 */
#include "app/tables/migrate_table.h"

#include <string>

#include "app/tables/row_copy.h"
#include "engine/components/kura_table.h"

namespace app {

void MigrateTable(kura::TKuraTable& old_table, kura::TKuraTable& new_table) {
  const std::string old_name = old_table.TableName();
  old_table.Open();
  new_table.Open();
  // Lives outside the try for the handler's message; 0 means that counting or First failed.
  int row = 0;
  try {
    const int rows = old_table.RecordCount();
    old_table.First();
    for (row = 1; row <= rows; ++row) {
      new_table.Append();
      CopyFieldsByName(old_table, new_table);
      new_table.Post();
      old_table.Next();
    }
  } catch (const std::exception& error) {
    if (new_table.State() == platform::dsInsert) new_table.Cancel();
    new_table.Close();
    old_table.Close();
    new_table.DeleteTable();
    throw ERowCopy("table " + old_name + ", row " + std::to_string(row) + ": " + error.what());
  }
  new_table.Close();
  old_table.Close();
  // The name must be free before the rename.
  old_table.DeleteTable();
  new_table.RenameTable(old_name);
}

}  // namespace app
