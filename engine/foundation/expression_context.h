#pragma once
// What type checking and evaluation know of the object an expression belongs
// to: the cursor of a filter, or the SQL query of a statement. Columns,
// text search and the auto-increment counters of the SQL engine's source
// tables are reached only through it, so that the expression language needs
// neither the cursor nor the SQL engine to be linked below it.

#include <cstdint>
#include <string_view>

namespace kura {

class TExpToken;
class TSourceTable;

class TExpressionContext {
 public:
  virtual ~TExpressionContext() = default;

  // Binds a column reference (ColumnName, TableName) to a column: sets its
  // FieldNumber, DataType, SubType, ValueSize and Scale (and SourceTable
  // where there is one). False when there is no such column.
  virtual bool ResolveColumn(TExpToken& node) = 0;

  // Writes the value and NULL flag of a bound column reference from the
  // record (which may be nullptr) into `result`, whose type, size and scale
  // are the column's.
  virtual void ReadColumnValue(const std::uint8_t* record, TExpToken& result) = 0;

  // LASTAUTOINC and IDENT_CURRENT name a table of their own: an SQL query
  // creates a source table for it, adds it to its source tables and returns
  // it; any other owner returns nullptr.
  virtual TSourceTable* CreateSourceTable(std::string_view table_name) {
    static_cast<void>(table_name);
    return nullptr;
  }

  // The auto-increment counter of the table of a source table this context
  // created; 0 while that table is not open.
  virtual std::uint32_t AutoIncCounter(TSourceTable* source_table) {
    static_cast<void>(source_table);
    return 0;
  }

  // TEXTSEARCH and TEXTOCCURS over the table the column belongs to (a
  // filter's own cursor, or the source table of the column): 1 when the
  // column's text holds the search text's words (else 0), or the number of
  // their occurrences. Negative when the column belongs to no table that
  // can search, which makes TEXTSEARCH false and TEXTOCCURS 0.
  virtual std::int32_t TextSearch(const TExpToken& column, std::string_view search_text,
                                  std::string_view column_text, bool count_occurrences) {
    static_cast<void>(column);
    static_cast<void>(search_text);
    static_cast<void>(column_text);
    static_cast<void>(count_occurrences);
    return -1;
  }
};

}  // namespace kura
