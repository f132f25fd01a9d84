#pragma once
// Running the table and index definition statements: CREATE TABLE, ALTER
// TABLE, DROP TABLE, CREATE INDEX and DROP INDEX, through the storage
// engine's table creation, restructure, deletion and index operations.

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TDataQuery;

// The table options a CREATE TABLE or a result table's query names (language,
// sort order, versions, encryption, description, BLOB block size); no fields.
TDataCursor::TTableDefinition TableOptionsOf(const TDataQuery& query);

// Runs one prepared definition query (any of the five kinds). Every check
// of names runs before the engine is asked to change anything, so a refused
// statement leaves the table as it was.
void ExecuteTableDefinition(TDataQuery& query);

}  // namespace kura
