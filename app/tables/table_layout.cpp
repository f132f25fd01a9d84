/*
 * Turns layouts into SQL text and derives changed layouts from existing ones. The deriving methods
 * work on a copy and leave the original untouched, so they can be chained on a shared static
 * layout. For a script, Statements writes a table's columns through ColumnTypeText, then its key
 * and indexes; CreateScript strings the tables together. Text stays UTF-8 throughout and becomes
 * CP932 in CreateScript's last step.
 */
#include "app/tables/table_layout.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string FullWidthDigits(int number) {
  static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string text;
  // A full-width digit takes several bytes in UTF-8, hence a table of strings: 12 becomes "１２".
  // `number` must not be negative, as a minus sign has no entry.
  for (char digit : std::to_string(number)) text += kDigits[digit - '0'];
  return text;
}

std::string NumberText(int number, TNumbering numbering) {
  switch (numbering) {
    // Pads to two places and never cuts: 5 gives "05", 25 gives "25", 100 stays "100".
    case TNumbering::TwoDigits: return (number < 10 ? "0" : "") + std::to_string(number);
    case TNumbering::FullWidth: return FullWidthDigits(number);
    case TNumbering::Plain: break;
  }
  return std::to_string(number);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// Compares names exactly, case included. The reference points into this layout and is good as long
// as its Columns are left alone.
const TColumn& TTableLayout::Column(const std::string& name) const {
  for (const TColumn& column : Columns) {
    if (column.Name == name) return column;
  }
  throw std::out_of_range("table " + Name + " has no column " + name);
}

TTableLayout TTableLayout::Named(const std::string& name) const {
  TTableLayout layout = *this;
  layout.Name = name;
  return layout;
}

// An index goes as soon as one of its columns is dropped, even if others remain. PrimaryKey is
// copied unchanged, so `names` must hold no key column. Names that match nothing are ignored.
TTableLayout TTableLayout::Without(const std::vector<std::string>& names) const {
  TTableLayout layout = *this;
  std::erase_if(layout.Columns, [&](const TColumn& column) { return Contains(names, column.Name); });
  std::erase_if(layout.Indexes, [&](const TIndexLayout& index) {
    return std::any_of(index.Columns.begin(), index.Columns.end(),
                       [&](const std::string& column) { return Contains(names, column); });
  });
  return layout;
}

// An unknown `name` gives back an unchanged copy rather than an error.
TTableLayout TTableLayout::Resized(const std::string& name, int size) const {
  TTableLayout layout = *this;
  for (TColumn& column : layout.Columns) {
    if (column.Name == name) column.Size = size;
  }
  return layout;
}

TTableLayout TTableLayout::WithoutIndexes(const std::vector<std::string>& names) const {
  TTableLayout layout = *this;
  std::erase_if(layout.Indexes, [&](const TIndexLayout& index) { return Contains(names, index.Name); });
  return layout;
}

// Returns a reference into `layouts`, so the list has to outlive its use; do not pass a temporary.
// If two names differ just in case, the first one wins.
const TTableLayout& FindLayout(const std::vector<TTableLayout>& layouts, const std::string& name) {
  for (const TTableLayout& layout : layouts) {
    if (strcasecmp(layout.Name.c_str(), name.c_str()) == 0) return layout;
  }
  throw std::out_of_range("no layout " + name);
}

TColumns Numbered(const std::string& stem, int first, int last, TColumnType type, int size, TNumbering numbering) {
  TColumns columns;
  // Both ends are included, and `first` greater than `last` gives no columns.
  for (int number = first; number <= last; ++number)
    columns.push_back({stem + NumberText(number, numbering), type, size});
  return columns;
}

TColumns Joined(std::initializer_list<TColumns> runs) {
  TColumns columns;
  for (const TColumns& run : runs) columns.insert(columns.end(), run.begin(), run.end());
  return columns;
}

std::string ColumnTypeText(const TColumn& column) {
  switch (column.Type) {
    case TColumnType::Character: return "CHARACTER(" + std::to_string(column.Size) + ")";
    case TColumnType::Varchar: return "VARCHAR(" + std::to_string(column.Size) + ")";
    case TColumnType::Integer: return "INTEGER";
    case TColumnType::Smallint: return "SMALLINT";
    case TColumnType::Money: return "MONEY";
    case TColumnType::Float: return "FLOAT";
    case TColumnType::Date: return "DATE";
    case TColumnType::Boolean: return "BOOLEAN";
    case TColumnType::AutoInc: return "AUTOINC";
    case TColumnType::Memo: return "MEMO";
  }
  // Reached just for a value outside the enumeration. A new column type needs its own case above,
  // or it would be written as an empty type.
  return {};
}

namespace {

// Column names stand bare: the SQL dialect reads a double-quoted text in a
// column definition as a text constant, not as a name.
std::string Statements(const TTableLayout& layout, const char* if_missing) {
  // `if_missing` brings its own trailing space or is empty, so the words around it join up
  // correctly in both forms.
  std::string text = std::string("CREATE TABLE ") + if_missing + layout.Name + "\n(\n";
  for (const TColumn& column : layout.Columns) text += "  " + column.Name + " " + ColumnTypeText(column) + ",\n";
  if (!layout.PrimaryKey.empty()) {
    text += "  PRIMARY KEY (" + NameList(layout.PrimaryKey) + ") COMPRESS " +
            (layout.CompressFull ? "FULL" : "NONE") + "\n";
  }
  text += "  LANGUAGE \"ANSI Standard\" SORT \"Default Order\"\n  USER MAJOR VERSION 1\n);\n";
  // Indexes come after the table's own statement because CREATE INDEX needs the table to be there.
  for (const TIndexLayout& index : layout.Indexes)
    text += std::string("CREATE INDEX ") + if_missing + index.Name + " ON " + layout.Name + " (" +
            NameList(index.Columns) + ");\n";
  return text;
}

}  // namespace

std::string CreateStatements(const TTableLayout& layout) { return Statements(layout, "IF NOT EXISTS "); }

std::string FreshCreateStatements(const TTableLayout& layout) { return Statements(layout, ""); }

platform::Cp932String CreateScript(const std::vector<TTableLayout>& layouts) {
  std::string script = "\n";
  for (const TTableLayout& layout : layouts) script += CreateStatements(layout);
  return platform::Cp932String::FromUtf8(script);
}

}  // namespace app
