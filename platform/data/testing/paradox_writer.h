#pragma once
// Writes small Paradox tables for tests, through the same library the
// reader uses: fields by type letter and length, rows of values.

#include <string>
#include <vector>

#include "platform/data/paradox_table.h"

namespace platform::testing {

// A field to write: name (raw bytes), type letter ('A', 'S', 'I', '$', 'N',
// 'D') and, for 'A', length.
struct TParadoxFieldSpec {
  std::string Name;
  char Type;
  int Length = 0;
};

// One value to write: empty, a text (raw bytes), a whole number, a floating
// value, or a date as "yyyy-mm-dd" in `Text` for a 'D' field.
struct TParadoxCell {
  bool Null = true;
  std::string Text;
  double Number = 0;

  TParadoxCell() = default;
  TParadoxCell(const char* text) : Null(false), Text(text) {}  // NOLINT: the table rows read best so
  TParadoxCell(std::string text) : Null(false), Text(std::move(text)) {}  // NOLINT
  TParadoxCell(int number) : Null(false), Number(number) {}  // NOLINT
  TParadoxCell(long long number) : Null(false), Number(static_cast<double>(number)) {}  // NOLINT
  TParadoxCell(double number) : Null(false), Number(number) {}  // NOLINT
};

// Writes the table `path` (replacing it); std::runtime_error when pxlib
// refuses.
void WriteParadoxTable(const std::string& path, const std::vector<TParadoxFieldSpec>& fields,
                       const std::vector<std::vector<TParadoxCell>>& rows);

}  // namespace platform::testing
