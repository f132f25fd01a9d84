/*
 * Runs single table-level steps against a named database. Each step makes its own local component,
 * points it at the table through PointTable (RunScript sets up a query instead), performs one
 * operation and lets the component go, so no state passes from one call to the next.
 */
#include "app/tables/table_access.h"

#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"

namespace app {

void PointTable(kura::TKuraTable& component, const std::string& database, const std::string& table) {
  component.SetSessionName("BBB");
  component.SetDatabaseName(database);
  component.SetTableName(table);
}

void RunScript(const std::string& database, const platform::Cp932String& script) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  // The scripts hold no parameters; a colon stays text.
  query.SetParamCheck(false);
  query.SetSQL(script.bytes());
  query.ExecSQL();
}

bool TableExists(const std::string& database, const std::string& table) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  return component.Exists();
}

// Reads the definitions without opening the table. The size is copied out because `def` belongs to
// the local component and is gone once the function returns.
int FieldSizeOf(const std::string& database, const std::string& table, const std::string& field) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  component.FieldDefs().Update();
  const platform::TFieldDef* def = component.FieldDefs().Find(field);
  return def ? def->Size : -1;
}

bool HasField(const std::string& database, const std::string& table, const std::string& field) {
  // The test includes 0, since a field without a size, such as an INTEGER, reports 0 and still
  // exists.
  return FieldSizeOf(database, table, field) >= 0;
}

bool HasIndex(const std::string& database, const std::string& table, const std::string& index) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  component.IndexDefs().Update();
  return component.IndexDefs().IndexOf(index) >= 0;
}

int RowCountOf(const std::string& database, const std::string& table) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  component.Open();
  const int count = component.RecordCount();
  component.Close();
  return count;
}

void RenameTable(const std::string& database, const std::string& table, const std::string& new_name) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  component.RenameTable(new_name);
}

void DeleteTable(const std::string& database, const std::string& table) {
  kura::TKuraTable component;
  PointTable(component, database, table);
  component.DeleteTable();
}

std::string UnusedTableName(const std::string& database, const std::string& stem) {
  std::string name = stem;
  // With "T" and "T1" present the loop ends at "T2". The name is not reserved: create the table
  // before asking again, or the same name comes back.
  for (int number = 1; TableExists(database, name); ++number) name = stem + std::to_string(number);
  return name;
}

std::string Cp932Name(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

}  // namespace app
