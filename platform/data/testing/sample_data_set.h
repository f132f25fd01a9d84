#pragma once
// A small memory dataset that tests share: fields code (integer), name
// (string of 10 bytes) and amount (currency), rows given as (code, name,
// amount).

#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/data/testing/memory_data_set.h"

namespace platform::testing {

struct SampleRow {
  int code;
  std::string_view name;  // ASCII or UTF-8, stored as CP932
  double amount;
};

// Opened, on its first record.
std::unique_ptr<TMemoryDataSet> MakeSampleDataSet(const std::vector<SampleRow>& rows);

// Field definitions only (closed), for tests that add fields of their own.
std::unique_ptr<TMemoryDataSet> MakeSampleDefs();

// Rows 1 to n with names "n1", "n2", ... and amounts 100 x code.
std::vector<SampleRow> NumberedRows(int n);

}  // namespace platform::testing
