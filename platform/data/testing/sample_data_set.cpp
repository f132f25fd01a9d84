/*
 * Builds the small dataset and the rows that tests share. MakeSampleDataSet opens the definitions
 * from MakeSampleDefs and passes its rows on to AddRows.
 */
#include "platform/data/testing/sample_data_set.h"

#include <string>

namespace platform::testing {

std::unique_ptr<TMemoryDataSet> MakeSampleDefs() {
  auto data_set = std::make_unique<TMemoryDataSet>();
  data_set->FieldDefs().Add("code", ftInteger);
  data_set->FieldDefs().Add("name", ftString, 10);
  data_set->FieldDefs().Add("amount", ftCurrency);
  return data_set;
}

std::unique_ptr<TMemoryDataSet> MakeSampleDataSet(const std::vector<SampleRow>& rows) {
  auto data_set = MakeSampleDefs();
  // Opening follows the definitions, from which the record layout is computed, and precedes
  // AddRows, which needs an open dataset.
  data_set->Open();
  std::vector<std::vector<TVariant>> values;
  for (const SampleRow& row : rows)
    values.push_back({TVariant(row.code), TVariant(Cp932String::FromUtf8(row.name)),
                      TVariant(row.amount)});
  data_set->AddRows(values);
  return data_set;
}

std::vector<SampleRow> NumberedRows(int n) {
  static std::vector<std::string> names;
  while (static_cast<int>(names.size()) < n) names.push_back("n" + std::to_string(names.size() + 1));
  std::vector<SampleRow> rows;
  // For i = 3 the row is 3, "n3", 300.0; a count of 0 gives no rows.
  for (int i = 1; i <= n; ++i) rows.push_back({i, names[i - 1], 100.0 * i});
  return rows;
}

}  // namespace platform::testing
