#pragma once
// Table layouts in the text form the schema tests compare: per table its
// fields in order (number, name, type) and its keys, as the golden file
// table_layouts.golden holds them and as a dump of a folder gives them.
// Text is UTF-8 here; names reach the engine as CP932.

#include <map>
#include <string>
#include <vector>

namespace app::testing {

struct TLayoutField {
  std::string Name;
  std::string Type;  // "INTEGER", "CHARACTER(40)", ... (VARCHAR read as CHARACTER)
};

struct TLayout {
  std::string Name;
  std::vector<TLayoutField> Fields;
  std::vector<std::string> Keys;  // "primary key (a, b)", "index name (a, b)"
};

// Folder title ("program", "data", "work") -> its tables by name.
using TLayoutFolders = std::map<std::string, std::vector<TLayout>>;

// The golden file's text: '#' lines and blank lines dropped, VARCHAR written
// as CHARACTER (the engine keeps one text type).
std::string GoldenLayoutsText();
TLayoutFolders ParseLayouts(const std::string& text);
std::string LayoutsText(const TLayoutFolders& folders);

// Every table of `database` (session "BBB") whose files lie in `folder`, by
// name without regard to case: fields and keys as the engine reports them.
std::vector<TLayout> DumpTables(const std::string& database, const std::string& folder);

// Creates table `name` in `database` with the fields of `layout` and its
// primary key (secondary indexes are left out).
void CreateTableOfLayout(const std::string& database, const std::string& name, const TLayout& layout);

const TLayout& FindLayout(const std::vector<TLayout>& tables, const std::string& name);

}  // namespace app::testing
