#pragma once
// Row copies between tables: merging one table's rows into another by key,
// and moving a table into a new layout by field name.

#include "engine/components/kura_table.h"

namespace app {

// Copies every row of `source` into `destination` (created from the
// source's field and index definitions when it does not exist), each field
// to the field at the same position, as text. `key_count` 1 to 3: a row whose
// first key_count fields' texts are a key of the destination's current index
// edits that record, any other row is appended; 0: every row overwrites the
// destination's current record (for one-row tables). A row that cannot be
// copied is cancelled and raises EDatabaseError naming the table and row; the
// rows before it stay copied. Both tables are closed afterwards.
void MergeTableRows(kura::TKuraTable& source, kura::TKuraTable& destination, int key_count);

// Creates `destination` (closed, not existing) from the source's field and
// index definitions, as MergeTableRows does; for a caller that copies inside
// a transaction, where the engine makes no table.
void CreateTableLike(kura::TKuraTable& source, kura::TKuraTable& destination);

// Moves `old_table` into `new_table`, a table of a new layout: every row is
// appended with the values of the fields of the same name, as text; then
// the old table is deleted and the new one takes its name. A row that cannot
// be copied (a value that does not convert or does not fit, a post that
// fails) deletes the new table, keeps the old one as it was and raises
// EDatabaseError naming the table and the row.
void MigrateTable(kura::TKuraTable& old_table, kura::TKuraTable& new_table);

}  // namespace app
