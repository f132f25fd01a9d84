/*
 * Brings tables into one textual form, TLayout, from two sides: DumpTables reads what the engine
 * stored in a folder, and LayoutOf translates a declared layout. Both put the primary key first
 * and sort indexes without regard to case, and DumpTables and LayoutsOf sort their tables
 * likewise, so the order of creation does not show. LayoutsText prints the result, and
 * CreateTableOfLayout goes the other way and makes a table from a TLayout. Names are UTF-8 in a
 * TLayout and are converted at the engine's edge.
 */
#include "app/tables/testing/table_layouts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

namespace app::testing {

namespace {

std::string Utf8(const std::string& cp932) { return platform::Cp932String(cp932).ToUtf8(); }
std::string Cp932(const std::string& utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

std::string Lower(std::string text) {
  // The cast matters because CP932 and UTF-8 bytes above 127 can be negative as char, and
  // std::tolower is undefined for such values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Both kinds of text field come out as CHARACTER(n), so the word VARCHAR does not occur in a dump.
std::string TypeText(const platform::TFieldDef& def) {
  switch (def.DataType) {
    case platform::ftString:
    case platform::ftFixedChar:
      return "CHARACTER(" + std::to_string(def.Size) + ")";
    case platform::ftSmallint: return "SMALLINT";
    case platform::ftInteger: return "INTEGER";
    case platform::ftCurrency: return "MONEY";
    case platform::ftFloat: return "FLOAT";
    case platform::ftDate: return "DATE";
    case platform::ftBoolean: return "BOOLEAN";
    case platform::ftAutoInc: return "AUTOINC";
    case platform::ftMemo: return "MEMO";
    // An unlisted type shows up with its number instead of passing for a known one.
    default: return "TYPE" + std::to_string(static_cast<int>(def.DataType));
  }
}

// "a;b" as "a, b".
std::string KeyFields(const std::string& fields) {
  std::string out;
  // Splitting happens after the conversion to UTF-8, where a ';' byte cannot be part of a longer
  // character.
  for (char c : Utf8(fields)) {
    if (c == ';') {
      out += ", ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string LayoutsText(const TLayoutFolders& folders) {
  std::string text;
  for (const auto& [title, tables] : folders) {
    text += "[" + title + "]\n";
    for (const TLayout& table : tables) {
      text += table.Name + "\n";
      for (std::size_t i = 0; i < table.Fields.size(); ++i)
        text += "  " + std::to_string(i + 1) + " " + table.Fields[i].Name + " " + table.Fields[i].Type + "\n";
      for (const std::string& key : table.Keys) text += "  " + key + "\n";
      // Dumped tables leave Compression empty, as do declared ones without a key; the line is then
      // left out.
      if (!table.Compression.empty()) text += "  compression " + table.Compression + "\n";
    }
  }
  return text;
}

std::vector<TLayout> DumpTables(const std::string& database, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path path = entry.path();
    // The match is exact, so a file ending in ".dat" is passed over. "WTBL.DAT" gives the table
    // name "WTBL".
    if (path.extension() == ".DAT") names.push_back(path.stem().string());
  }
  // The directory's own order is unspecified; sorting makes two dumps of the same folder agree.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  std::vector<TLayout> tables;
  for (const std::string& name : names) {
    kura::TKuraTable table;
    table.SetSessionName("BBB");
    table.SetDatabaseName(database);
    table.SetTableName(name);
    // Both definition lists have to be updated before their Count is read below.
    table.FieldDefs().Update();
    table.IndexDefs().Update();
    TLayout layout{Utf8(name), {}, {}, {}};
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
      layout.Fields.push_back({Utf8(table.FieldDefs()[i].Name), TypeText(table.FieldDefs()[i])});
    std::vector<std::string> indexes;
    for (int i = 0; i < table.IndexDefs().Count(); ++i) {
      const platform::TIndexDef& index = table.IndexDefs()[i];
      if (index.Options & platform::ixPrimary) {
        // Inserted at the front, so the key leads wherever the engine lists it among the indexes.
        layout.Keys.insert(layout.Keys.begin(), "primary key (" + KeyFields(index.Fields) + ")");
      } else {
        indexes.push_back("index " + Utf8(index.Name) + " (" + KeyFields(index.Fields) + ")");
      }
    }
    std::sort(indexes.begin(), indexes.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    layout.Keys.insert(layout.Keys.end(), indexes.begin(), indexes.end());
    tables.push_back(std::move(layout));
  }
  return tables;
}

// Makes the columns and the primary key; index entries in Keys and the Compression text are not
// carried over. `name` replaces the layout's own name, and both it and the fields are expected in
// UTF-8, since the whole statement is converted at the end.
void CreateTableOfLayout(const std::string& database, const std::string& name, const TLayout& layout) {
  std::string sql = "CREATE TABLE \"" + name + "\" (";
  for (std::size_t i = 0; i < layout.Fields.size(); ++i)
    sql += (i ? ", " : "") + layout.Fields[i].Name + " " + layout.Fields[i].Type;
  for (const std::string& key : layout.Keys) {
    // The prefix "primary key " is 12 characters long, so "primary key (code, Subcode)" leaves
    // "(code, Subcode)" for the clause.
    if (key.rfind("primary key ", 0) == 0) sql += ", PRIMARY KEY " + key.substr(12);
  }
  sql += ")";
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932(sql));
  query.ExecSQL();
}

TLayout LayoutOf(const TTableLayout& declared) {
  // A table without a key gets no compression text, because the scripts state compression as part
  // of the PRIMARY KEY clause.
  TLayout layout{declared.Name, {}, {}, declared.PrimaryKey.empty() ? "" : (declared.CompressFull ? "full" : "none")};
  for (const TColumn& column : declared.Columns) layout.Fields.push_back({column.Name, ColumnTypeText(column)});
  auto names = [](const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) text += (text.empty() ? "" : ", ") + column;
    return text;
  };
  if (!declared.PrimaryKey.empty()) layout.Keys.push_back("primary key (" + names(declared.PrimaryKey) + ")");
  std::vector<std::string> indexes;
  for (const TIndexLayout& index : declared.Indexes)
    indexes.push_back("index " + index.Name + " (" + names(index.Columns) + ")");
  // Must use the same ordering as DumpTables, or equal tables would print differently.
  std::sort(indexes.begin(), indexes.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  layout.Keys.insert(layout.Keys.end(), indexes.begin(), indexes.end());
  return layout;
}

std::vector<TLayout> LayoutsOf(const std::vector<TTableLayout>& declared) {
  std::vector<TLayout> layouts;
  for (const TTableLayout& table : declared) layouts.push_back(LayoutOf(table));
  std::sort(layouts.begin(), layouts.end(), [](const TLayout& a, const TLayout& b) { return Lower(a.Name) < Lower(b.Name); });
  return layouts;
}

// Unlike app::FindLayout, this one respects case. The reference points into `tables`, which has to
// outlive it.
const TLayout& FindLayout(const std::vector<TLayout>& tables, const std::string& name) {
  for (const TLayout& table : tables) {
    if (table.Name == name) return table;
  }
  throw std::runtime_error("no layout " + name);
}

}  // namespace app::testing
