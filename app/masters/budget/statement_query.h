#pragma once
// The statements' queries as the layouts read them: the result's own fields,
// then calculated fields worked out per row, and a filter that leaves out the
// rows a statement does not print (so that the report's bands, group sums
// and page breaks only ever see printed rows).

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/kura_query.h"
#include "platform/data/field_type.h"

namespace app {

struct TCalculatedField {
  std::string Name;  // UTF-8
  platform::TFieldType Type;
  int Size = 0;
};

// Gives the closed `query` (its text and parameters set) persistent fields:
// the result's own, then `calculated`. `calc` fills the calculated fields of
// a row; `printed` tells whether a row shows (its own fields only).
void PrepareStatementQuery(kura::TKuraQuery& query, const std::vector<TCalculatedField>& calculated,
                           std::function<void(platform::TDataSet&)> calc,
                           std::function<bool(platform::TDataSet&)> printed);

// A field of the row as a whole-yen amount (empty: nullopt) or a flag.
std::optional<long long> StatementAmountOf(platform::TDataSet& row, const char* utf8_name);
std::optional<int> StatementFlagOf(platform::TDataSet& row, const char* name);

}  // namespace app
