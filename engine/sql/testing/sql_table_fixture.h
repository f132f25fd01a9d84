#pragma once
// SQL tests on real tables: statements run through TQueryStatement on the
// test's folder, and the rows of a result read back as texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

// One row per record, its values joined with "|"; NULL reads "null".
using TSqlTextRows = std::vector<std::string>;

// A statement and the rows it must give, for tables of cases.
struct TSqlRowsCase {
  const char* what;
  const char* sql;
  TSqlTextRows rows;
};

// An INTEGER parameter value.
TParamValue IntegerParam(std::int32_t value);
TParamValue SmallIntParam(std::int16_t value);
TParamValue LargeIntParam(std::int64_t value);
TParamValue FloatParam(double value);
// A text parameter as the statement's markers take it: its bytes and a closing zero.
TParamValue TextParam(const std::string& value);
TParamValue NullIntegerParam();

class SqlTableTest : public CursorTableTest {
 protected:
  SqlTableTest();

  // Runs the text; the rows of its last SELECT in the result's order.
  TSqlTextRows Run(std::string_view sql);
  // The same in `directory` (another session's, say).
  static TSqlTextRows RunIn(TDataDirectory& directory, std::string_view sql);
  // The engine error's message the text raises, "" when it runs.
  std::string RunError(std::string_view sql);
  // Every record of the table, in record order, read through a cursor of
  // its own.
  TSqlTextRows TableRows(const std::string& table);
  // The table's field names in field order.
  std::vector<std::string> TableColumns(const std::string& table);

  static std::string ValueText(TDataCursor& cursor, std::uint16_t n, const std::uint8_t* record);
  static TSqlTextRows RowsOf(TDataCursor& cursor);

  std::string private_dir_;
};

}  // namespace kura::testing
