#pragma once
// The few table-level steps the creation and upgrade of the folders take,
// each on a table or script of one of the data module's databases ("AAA",
// "WWW", "HM") in the session "BBB". Each opens what it needs and closes it
// again; engine failures propagate.

#include <string>

#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

// Sets `component` (closed) to `table` of `database` in the session "BBB".
void PointTable(kura::TKuraTable& component, const std::string& database, const std::string& table);

// Runs a script of statements separated by ";" on `database`.
void RunScript(const std::string& database, const platform::Cp932String& script);

bool TableExists(const std::string& database, const std::string& table);
// The size of field `field` (a CP932 name) of `table`: 0 for a field without
// a size, -1 when the table has no such field.
int FieldSizeOf(const std::string& database, const std::string& table, const std::string& field);
bool HasField(const std::string& database, const std::string& table, const std::string& field);
bool HasIndex(const std::string& database, const std::string& table, const std::string& index);
int RowCountOf(const std::string& database, const std::string& table);

void RenameTable(const std::string& database, const std::string& table, const std::string& new_name);
void DeleteTable(const std::string& database, const std::string& table);

// `stem`, or `stem` followed by 1, 2, ... : the first name no table of
// `database` has, so that nothing left by an earlier run is overwritten.
std::string UnusedTableName(const std::string& database, const std::string& stem);

// A field or table name of the layouts as the engine keeps it (CP932).
std::string Cp932Name(const char* utf8);

}  // namespace app
