#include "app/tables/testing/table_layouts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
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
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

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
    default: return "TYPE" + std::to_string(static_cast<int>(def.DataType));
  }
}

// "a;b" as "a, b".
std::string KeyFields(const std::string& fields) {
  std::string out;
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

std::string GoldenLayoutsText() {
  std::ifstream file(std::string(KURA_APP_SOURCE_DIR) + "/tables/testing/table_layouts.golden");
  if (!file) throw std::runtime_error("table_layouts.golden cannot be read");
  std::string text;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (std::size_t at; (at = line.find("VARCHAR(")) != std::string::npos;) line.replace(at, 8, "CHARACTER(");
    text += line + "\n";
  }
  return text;
}

TLayoutFolders ParseLayouts(const std::string& text) {
  TLayoutFolders folders;
  std::vector<TLayout>* folder = nullptr;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      folder = &folders[line.substr(1, line.size() - 2)];
    } else if (line.rfind("  ", 0) != 0) {
      folder->push_back(TLayout{line, {}, {}});
    } else if (line.rfind("  primary key ", 0) == 0 || line.rfind("  index ", 0) == 0) {
      folder->back().Keys.push_back(line.substr(2));
    } else {
      std::istringstream parts(line);
      int number = 0;
      TLayoutField field;
      parts >> number >> field.Name >> field.Type;
      folder->back().Fields.push_back(field);
    }
  }
  return folders;
}

std::string LayoutsText(const TLayoutFolders& folders) {
  std::string text;
  for (const char* title : {"program", "data", "work"}) {
    const auto found = folders.find(title);
    if (found == folders.end()) continue;
    text += std::string("[") + title + "]\n";
    for (const TLayout& table : found->second) {
      text += table.Name + "\n";
      for (std::size_t i = 0; i < table.Fields.size(); ++i)
        text += "  " + std::to_string(i + 1) + " " + table.Fields[i].Name + " " + table.Fields[i].Type + "\n";
      for (const std::string& key : table.Keys) text += "  " + key + "\n";
    }
  }
  return text;
}

std::vector<TLayout> DumpTables(const std::string& database, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path path = entry.path();
    if (path.extension() == ".DAT") names.push_back(path.stem().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  std::vector<TLayout> tables;
  for (const std::string& name : names) {
    kura::TKuraTable table;
    table.SetSessionName("BBB");
    table.SetDatabaseName(database);
    table.SetTableName(name);
    table.FieldDefs().Update();
    table.IndexDefs().Update();
    TLayout layout{Utf8(name), {}, {}};
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
      layout.Fields.push_back({Utf8(table.FieldDefs()[i].Name), TypeText(table.FieldDefs()[i])});
    std::vector<std::string> indexes;
    for (int i = 0; i < table.IndexDefs().Count(); ++i) {
      const platform::TIndexDef& index = table.IndexDefs()[i];
      if (index.Options & platform::ixPrimary) {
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

void CreateTableOfLayout(const std::string& database, const std::string& name, const TLayout& layout) {
  std::string sql = "CREATE TABLE \"" + name + "\" (";
  for (std::size_t i = 0; i < layout.Fields.size(); ++i)
    sql += (i ? ", " : "") + layout.Fields[i].Name + " " + layout.Fields[i].Type;
  for (const std::string& key : layout.Keys) {
    if (key.rfind("primary key ", 0) == 0) sql += ", PRIMARY KEY " + key.substr(12);
  }
  sql += ")";
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932(sql));
  query.ExecSQL();
}

const TLayout& FindLayout(const std::vector<TLayout>& tables, const std::string& name) {
  for (const TLayout& table : tables) {
    if (table.Name == name) return table;
  }
  throw std::runtime_error("no layout " + name);
}

}  // namespace app::testing
