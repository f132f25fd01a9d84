#pragma once
// Tables made from their declared layouts (table_layout.h): the screens'
// scratch tables, the link tables and any other table the program creates
// outside the folders' start-up scripts. Every creator goes through these,
// so that a table's fields are written in one place only.

#include <string>

#include "app/tables/table_layout.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

// Creates `layout` in `database` ("AAA", "WWW") when no table of its name is
// there. A table there that lacks a column of the layout (an earlier
// version) has its rows moved by field name into a table of the layout,
// which then takes its name; the columns it lacked stay empty. A row that
// cannot be moved keeps the old table as it was and raises.
void MakeOrUpgradeTable(const std::string& database, const TTableLayout& layout);

// Creates `layout` in `database` when no table of its name is there; a table
// there is left as it is, whatever its fields.
void CreateMissingTable(const std::string& database, const TTableLayout& layout);

// Deletes the table of the layout's name when one is there and creates the
// layout anew, empty.
void RemakeTable(const std::string& database, const TTableLayout& layout);

// The statements that create `layout` where no table of its name is, for a
// caller that runs them on a query of its own. CP932.
platform::Cp932String CreateTableScript(const TTableLayout& layout);

// Sets the field and index definitions of `table` (closed) to `layout`, for
// TKuraTable::CreateTable. Texts are fixed-size strings, as the scripts make
// them.
void DefineTable(kura::TKuraTable& table, const TTableLayout& layout);

}  // namespace app
