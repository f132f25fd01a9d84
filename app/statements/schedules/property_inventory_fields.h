#pragma once
// Field reads the property inventories and the fixed-asset schedule share:
// codes and names without their padding, flags and amounts that may be
// blank, and the grid columns by field, caption and width.

#include <optional>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app::schedule_fields {

// A text field's bytes without trailing blanks.
inline std::string Trimmed(const platform::TField* field) {
  std::string text = field->AsString().bytes();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

inline std::optional<int> Integer(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return static_cast<int>(field->AsInteger());
}

inline platform::TCurrency AmountOrZero(const platform::TField* field) {
  return field->IsNull() ? 0 : field->AsCurrency();
}

inline std::optional<platform::TCurrency> Amount(const platform::TField* field) {
  if (field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

// The value of `from` into `to`, blank staying blank.
inline void Copy(const platform::TField* from, platform::TField* to) {
  if (from->IsNull()) to->Clear();
  else to->SetValue(from->Value());
}

// A grid column: the field and caption in UTF-8.
struct TColumn {
  const char* field;
  const char* label;
  int width;
};

template <std::size_t N>
std::vector<TGridColumn> GridColumns(const TColumn (&columns)[N]) {
  std::vector<TGridColumn> out;
  for (const TColumn& c : columns)
    out.push_back(TGridColumn{Cp932Name(c.field), platform::Cp932String::FromUtf8(c.label), c.width});
  return out;
}

}  // namespace app::schedule_fields
