#include "app/totals/work_tables.h"

#include <array>
#include <cstdint>

#include "app/tables/row_copy.h"

namespace app {

TClosingTables::~TClosingTables() {
  for (platform::TDataSet* table : tables_) {
    try {
      table->Close();
    } catch (...) {
      // Closing after a failure: the failure that ended the work is the one
      // the caller hears of.
    }
  }
}

void CopyFieldValue(const platform::TField& from, platform::TField& to) {
  if (from.DataType() == to.DataType() && from.Size() == to.Size()) {
    // Most values fit the buffer on the stack; the copy runs for every
    // column of every journal line.
    std::array<std::uint8_t, 512> small;
    std::vector<std::uint8_t> large;
    std::uint8_t* buffer = small.data();
    if (from.DataSize() > static_cast<int>(small.size())) {
      large.resize(static_cast<std::size_t>(from.DataSize()));
      buffer = large.data();
    }
    if (from.GetData(buffer)) {
      to.SetData(buffer);
    } else {
      to.Clear();
    }
    return;
  }
  AssignKeepingValue(from, to);
}

void CopyFieldsByPosition(platform::TDataSet& from, int from_first, platform::TDataSet& to, int to_first, int count) {
  for (int i = 0; i < count; ++i) CopyFieldValue(*from.Fields()[from_first + i], *to.Fields()[to_first + i]);
}

platform::Cp932String DeptFilter(int dept) { return platform::Cp932String("B_ID=" + std::to_string(dept)); }

std::string EngineName(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

}  // namespace app
