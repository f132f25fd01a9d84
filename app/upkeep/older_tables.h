#pragma once
// The Paradox tables of the older product generations as the converters
// read them: each table's fields by position and type, named by the target
// column that receives them, read whole and checked before anything is
// written.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/paradox_table.h"

namespace app {

// A source that cannot be converted (missing, unreadable, other fields, a
// value the targets cannot take); the text (UTF-8) names the table and row.
class EOlderBooksRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One source field: the target column it goes to (UTF-8), its type letter
// and, for a text, the most bytes the target takes.
struct TOlderColumn {
  const char* Name;
  char Type;
  std::size_t MaxBytes = 0;
};

struct TOlderSourceLayout {
  const char* Table;  // file name without ".DB"
  std::vector<TOlderColumn> Columns;
};

// The forms the converters read.
const TOlderSourceLayout& AccountChartLayout();     // kamoku (chart)
const TOlderSourceLayout& AccountFiguresLayout();   // kamoku (figures)
const TOlderSourceLayout& FundChartLayout();        // kamoku2 (chart)
const TOlderSourceLayout& FundFiguresLayout();      // kamoku2 (figures)
const TOlderSourceLayout& SubAccountChartLayout();  // hojokamoku (chart)
const TOlderSourceLayout& SubAccountFiguresLayout();  // hojokamoku (figures)
const TOlderSourceLayout& VoucherLayout();          // denpyou1
const TOlderSourceLayout& TemplateHeadLayout();     // DMemH
const TOlderSourceLayout& TemplateLineLayout();     // DMem
const TOlderSourceLayout& DepartmentLayout();       // Bumon

// One row: the values of the layout's columns, in its order. `BadText`
// names the first column whose text CP932 cannot hold or the target cannot
// take whole (empty when none).
struct TOlderRow {
  std::vector<platform::TParadoxValue> Values;
  std::string BadText;
};

struct TOlderTable {
  const TOlderSourceLayout* Layout = nullptr;
  std::string Path;
  std::vector<TOlderRow> Rows;

  // The column's position in the layout; std::out_of_range for a name it
  // does not have.
  std::size_t Column(const char* name) const;
  const platform::TParadoxValue& Value(const TOlderRow& row, const char* name) const { return row.Values[Column(name)]; }
  // "kamoku.DB 3行目" style naming of a row for messages (UTF-8), rows
  // counted from 1.
  std::string RowName(std::size_t index) const;
};

// Reads `folder`/<table>.DB in `layout`'s form: its first fields must have
// the layout's types (whole numbers may be short or long, amounts money or
// floating). EOlderBooksRefused names the table when it is missing,
// unreadable or of other fields.
TOlderTable ReadOlderTable(const std::string& folder, const TOlderSourceLayout& layout);

// Refuses (EOlderBooksRefused) the first row with a bad text.
void RequireGoodTexts(const TOlderTable& table);

// The whole-number value of a field (0 when empty).
long long OlderInteger(const platform::TParadoxValue& value);

}  // namespace app
