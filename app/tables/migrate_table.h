#pragma once
// Moving a table into a table of a new layout: every row copied by field
// name into the new table, and only then the old table deleted and the new
// one given its name. A row that cannot be copied whole stops the move: the
// new table is dropped, the old one stays as it was, and the error names the
// table and the row.

namespace kura {
class TKuraTable;
}

namespace app {

// `old_table` and `new_table` are table components with their session,
// database and table names set; both are closed afterwards.
void MigrateTable(kura::TKuraTable& old_table, kura::TKuraTable& new_table);

}  // namespace app
