#include "app/journal/entry/heading_names.h"

#include "app/core/text_helpers.h"
#include "app/program/data_module.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"

namespace app {

THeadingNames HeadingNamesAt(const std::vector<THeadingLine>& chart, int index) {
  THeadingNames names;
  if (index < 0 || index >= static_cast<int>(chart.size())) return names;
  // First walk: up to the line that names the account; a small item names
  // itself on the way.
  int at = index;
  bool small_item_met = false;
  for (;; --at) {
    const THeadingLine& line = chart[at];
    if (!small_item_met && line.FlgE == 1) {
      small_item_met = true;
      names.SmallItemName = line.Name;
    }
    if ((line.FlgA == 0 && line.FlgE != 1) || line.FlgA == 1) {
      names.AccountHeadingName = line.Name;
      break;
    }
    if (at == 0) break;
  }
  // Second walk, from where the first ended: the nearest optional total and
  // the large account; a higher level closes the account's group.
  bool middle_met = false;
  for (;; --at) {
    const THeadingLine& line = chart[at];
    if (line.FlgA == 2 && !middle_met) {
      middle_met = true;
      names.MiddleHeadingName = line.Name;
    }
    if (line.FlgA == 3) {
      names.LargeHeadingName = line.Name;
      break;
    }
    if (line.FlgA >= 4 || at == 0) break;
  }
  for (Cp932String* name : {&names.LargeHeadingName, &names.MiddleHeadingName, &names.AccountHeadingName,
                            &names.SmallItemName})
    *name = RemoveSpaces(*name);
  return names;
}

namespace {

// The chart of `table` in its primary order, and the position of the row
// whose `key_field` reads `key` (-1 when none does).
std::vector<THeadingLine> ReadChart(kura::TKuraTable& table, const char* key_field, const std::string& key,
                                    int& index) {
  std::vector<THeadingLine> chart;
  index = -1;
  const std::string name_field = Cp932Name("科目名");
  auto flag = [&table](const char* field_name) {
    platform::TField* field = table.FieldByName(field_name);
    return field->IsNull() ? 0 : field->AsInteger();
  };
  table.SetIndexName("");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    if (index < 0 && table.FieldByName(key_field)->AsString().bytes() == key) index = static_cast<int>(chart.size());
    chart.push_back({table.FieldByName(name_field)->AsString(), flag("FlgA"), flag("FlgE")});
  }
  table.Close();
  return chart;
}

}  // namespace

const THeadingNames& TFanc::kamokumei(const Cp932String& code) {
  names_ = {};
  int index = -1;
  const std::vector<THeadingLine> chart = ReadChart(*dm_.kamokuTB, "code", code.bytes(), index);
  if (index >= 0) names_ = HeadingNamesAt(chart, index);
  return names_;
}

const THeadingNames& TFanc::kamokumei2(const Cp932String& number) {
  names_ = {};
  int index = -1;
  const std::vector<THeadingLine> chart = ReadChart(*dm_.kamoku2TB, "SNo", number.bytes(), index);
  if (index >= 0) names_ = HeadingNamesAt(chart, index);
  return names_;
}

}  // namespace app
