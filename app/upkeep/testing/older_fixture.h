#pragma once
// Older-generation books written as Paradox tables for the converters'
// tests: rows given by column name, the rest left blank.

#include <map>
#include <string>
#include <vector>

#include "app/upkeep/older_tables.h"
#include "platform/data/testing/paradox_writer.h"
#include "platform/os/cp932.h"

namespace app::testing {

using platform::testing::TParadoxCell;
using TOlderCells = std::map<std::string, TParadoxCell>;  // column name (UTF-8) -> value

// Writes `folder`/<table>.DB in `layout`'s form, plus `extra_columns` blank
// text fields after them; field names are stored in CP932.
inline void WriteOlder(const std::string& folder, const TOlderSourceLayout& layout, const std::vector<TOlderCells>& rows) {
  std::vector<platform::testing::TParadoxFieldSpec> fields;
  for (const TOlderColumn& column : layout.Columns) {
    fields.push_back({platform::Utf8ToCp932(column.Name), column.Type,
                      column.MaxBytes != 0 ? static_cast<int>(column.MaxBytes) : 10});
  }
  std::vector<std::vector<TParadoxCell>> cells;
  for (const TOlderCells& row : rows) {
    std::vector<TParadoxCell> line;
    for (const TOlderColumn& column : layout.Columns) {
      const auto found = row.find(column.Name);
      line.push_back(found != row.end() ? found->second : TParadoxCell());
    }
    cells.push_back(std::move(line));
  }
  platform::testing::WriteParadoxTable(folder + layout.Table + ".DB", fields, cells);
}

// A UTF-8 text as the CP932 bytes the older books hold.
inline TParadoxCell Sjis(const std::string& utf8) { return TParadoxCell(platform::Utf8ToCp932(utf8)); }

}  // namespace app::testing
