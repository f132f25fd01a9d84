#include "app/tables/layout_tables.h"

#include "app/core/table_copy.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field_type.h"

namespace app {

namespace {

platform::TFieldType FieldTypeOf(TColumnType type) {
  switch (type) {
    case TColumnType::Character:
    case TColumnType::Varchar: return platform::ftString;
    case TColumnType::Integer: return platform::ftInteger;
    case TColumnType::Smallint: return platform::ftSmallint;
    case TColumnType::Money: return platform::ftCurrency;
    case TColumnType::Float: return platform::ftFloat;
    case TColumnType::Date: return platform::ftDate;
    case TColumnType::Boolean: return platform::ftBoolean;
    case TColumnType::AutoInc: return platform::ftAutoInc;
    case TColumnType::Memo: return platform::ftMemo;
  }
  return platform::ftUnknown;
}

// "a;b" in CP932, as index definitions name their fields.
std::string FieldList(const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += ';';
    list += Cp932Name(column.c_str());
  }
  return list;
}

bool LacksAColumn(const std::string& database, const TTableLayout& layout) {
  for (const TColumn& column : layout.Columns) {
    if (!HasField(database, layout.Name, Cp932Name(column.Name.c_str()))) return true;
  }
  return false;
}

// The name the new layout is made under while the rows move into it.
std::string PassingName(const TTableLayout& layout) { return layout.Name + "$"; }

}  // namespace

void MakeOrUpgradeTable(const std::string& database, const TTableLayout& layout) {
  const std::string passing = PassingName(layout);
  // A move killed between deleting the old table and renaming the new one
  // left every row under the passing name.
  if (!TableExists(database, layout.Name) && TableExists(database, passing))
    RenameTable(database, passing, layout.Name);
  if (!TableExists(database, layout.Name)) {
    RunScript(database, CreateTableScript(layout));
    return;
  }
  if (!LacksAColumn(database, layout)) return;
  // A table under the passing name beside the old one is what a move killed
  // earlier left while the old table still held every row.
  if (TableExists(database, passing)) DeleteTable(database, passing);
  RunScript(database, CreateTableScript(layout.Named(passing)));
  kura::TKuraTable old_table;
  kura::TKuraTable new_table;
  PointTable(old_table, database, layout.Name);
  PointTable(new_table, database, passing);
  MigrateTable(old_table, new_table);
}

void CreateMissingTable(const std::string& database, const TTableLayout& layout) {
  if (!TableExists(database, layout.Name)) RunScript(database, CreateTableScript(layout));
}

void RemakeTable(const std::string& database, const TTableLayout& layout) {
  if (TableExists(database, layout.Name)) DeleteTable(database, layout.Name);
  RunScript(database, CreateTableScript(layout));
}

platform::Cp932String CreateTableScript(const TTableLayout& layout) {
  return platform::Cp932String::FromUtf8(FreshCreateStatements(layout));
}

void DefineTable(kura::TKuraTable& table, const TTableLayout& layout) {
  platform::TFieldDefs& fields = table.FieldDefs();
  fields.Clear();
  for (const TColumn& column : layout.Columns) {
    const std::string name = Cp932Name(column.Name.c_str());
    const bool text = column.Type == TColumnType::Character || column.Type == TColumnType::Varchar;
    if (text) {
      fields.Add(name, platform::ftString, column.Size);
    } else {
      fields.Add(name, FieldTypeOf(column.Type));
    }
  }
  table.IndexDefs().Clear();
  if (!layout.PrimaryKey.empty())
    table.IndexDefs().Add("", FieldList(layout.PrimaryKey), platform::ixPrimary | platform::ixUnique);
  for (const TIndexLayout& index : layout.Indexes)
    table.IndexDefs().Add(Cp932Name(index.Name.c_str()), FieldList(index.Columns), 0);
}

}  // namespace app
