#pragma once
// Running the table and index definition statements: CREATE TABLE, ALTER
// TABLE, DROP TABLE, CREATE INDEX and DROP INDEX, through the storage
// engine's table creation, restructure, deletion and index operations.

namespace kura {

class TDataQuery;

// Runs one prepared definition query (any of the five kinds). Every check
// of names runs before the engine is asked to change anything, so a refused
// statement leaves the table as it was.
void ExecuteTableDefinition(TDataQuery& query);

}  // namespace kura
