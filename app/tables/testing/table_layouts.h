#pragma once
// Table layouts in the text form the schema tests compare: per table its
// fields in order (number, name, type) and its keys, as the descriptions of
// the tables write them (written_layouts.h), as the program declares them and
// as a dump of a folder gives them.
// Text is UTF-8 here; names reach the engine as CP932.

#include <map>
#include <string>
#include <vector>

#include "app/tables/table_layout.h"

namespace app::testing {

struct TLayoutField {
  std::string Name;
  std::string Type;  // "INTEGER", "CHARACTER(40)", ... (VARCHAR read as CHARACTER)
};

struct TLayout {
  std::string Name;
  std::vector<TLayoutField> Fields;
  std::vector<std::string> Keys;  // "primary key (a, b)", "index name (a, b)"
  std::string Compression = "";   // "none", "full"; empty where not known (a dump)
};

// Folder title ("program", "data", "work", ...) -> its tables by name.
using TLayoutFolders = std::map<std::string, std::vector<TLayout>>;

// Every folder of `folders` with its tables, one field or key a line.
std::string LayoutsText(const TLayoutFolders& folders);

// Every table of `database` (session "BBB") whose files lie in `folder`, by
// name without regard to case: fields and keys as the engine reports them.
std::vector<TLayout> DumpTables(const std::string& database, const std::string& folder);

// Creates table `name` in `database` with the fields of `layout` and its
// primary key (secondary indexes are left out).
void CreateTableOfLayout(const std::string& database, const std::string& name, const TLayout& layout);

// A declared layout in this text form: types as declared, indexes in name
// order.
TLayout LayoutOf(const TTableLayout& declared);
// Declared layouts in this text form, in name order.
std::vector<TLayout> LayoutsOf(const std::vector<TTableLayout>& declared);

const TLayout& FindLayout(const std::vector<TLayout>& tables, const std::string& name);

}  // namespace app::testing
