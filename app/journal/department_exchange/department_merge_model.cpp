/*
 * Moves one department's amounts into another's. A view-only login, a declined confirmation or an
 * unusable pair of numbers ends the call with false before any table is opened. Both account
 * tables then go through the same two-pass routine inside one transaction, so a failure in the
 * second table also undoes the first.
 */
#include "app/journal/department_exchange/department_merge_model.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/text_helpers.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

using platform::Cp932String;
Cp932String MergeJ(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// Adds department `from`'s merge columns of `table` to department `to`'s
// row of the same key and empties them in `from`.
void MergeMergeRows(const char* table_name, const char* key, const std::vector<const char*>& columns, int from, int to) {
  std::vector<std::string> names;
  for (const char* c : columns) names.push_back(Cp932Name(c));
  kura::TKuraTable table;
  PointTable(table, "AAA", table_name);
  table.Open();
  struct TAmounts {
    std::vector<std::optional<double>> values;
  };
  // Filled completely before anything is written, because the second pass may empty a source row
  // before it reaches the target row of the same key.
  std::map<std::string, TAmounts> source;
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("B_ID")->IsNull() || table.FieldByName("B_ID")->AsInteger() != from) continue;
    TAmounts a;
    for (const std::string& n : names) {
      platform::TField& f = *table.FieldByName(n);
      // Null is kept apart from 0, so an amount that was never entered leaves the target column as
      // it is, even when that is null too.
      a.values.push_back(f.IsNull() ? std::nullopt : std::optional<double>(f.AsFloat()));
    }
    source[TrimSpaces(table.FieldByName(key)->AsString()).bytes()] = a;
  }
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("B_ID")->IsNull()) continue;
    const int dept = table.FieldByName("B_ID")->AsInteger();
    // Trimmed in both passes, so keys that differ only in padding still meet.
    const std::string code = TrimSpaces(table.FieldByName(key)->AsString()).bytes();
    const auto found = source.find(code);
    if (found == source.end()) continue;
    if (dept == to) {
      table.Edit();
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::optional<double>& add = found->second.values[i];
        if (!add) continue;
        platform::TField& f = *table.FieldByName(names[i]);
        // A null target counts as 0: null plus 500 gives 500, and 300 plus 500 gives 800.
        f.SetAsFloat((f.IsNull() ? 0 : f.AsFloat()) + *add);
      }
      table.Post();
    } else if (dept == from) {
      table.Edit();
      // Clear sets null, not 0, so repeating the same merge finds nothing more to add.
      for (const std::string& n : names) table.FieldByName(n)->Clear();
      table.Post();
    }
  }
  table.Close();
}

}  // namespace

bool DepartmentMergeModel::Enabled() const { return program_.Login().ViewOnly == 0; }

bool DepartmentMergeModel::Button1Click(const Cp932String& from_text, const Cp932String& to_text) {
  if (!Enabled()) return false;
  if (platform::MessageDlg(MergeJ("実行すると元には戻せません。実行しますか？"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return false;
  const auto from = WholeNumberText(TrimSpaces(from_text));
  const auto to = WholeNumberText(TrimSpaces(to_text));
  // Reports the first text that is not a whole number, "from" before "to", and stops there.
  for (const auto& [value, text] : {std::pair(from, &from_text), std::pair(to, &to_text)})
    if (!value) {
      platform::MessageDlg(MergeJ("'" + text->ToUtf8() + "' は正しい整数値ではありません。"), platform::TMsgDlgType::mtError,
                           platform::mbOK);
      return false;
    }
  // Checked before the casts to int below. 4 into 1 passes; 4 into 4 and 21 into 1 are refused.
  if (*from == *to || *from < 0 || *from > 20 || *to < 0 || *to > 20) {
    platform::MessageDlg(MergeJ("部門codeは 0 から 20 の異なる二つを指定してください。"), platform::TMsgDlgType::mtError,
                         platform::mbOK);
    return false;
  }
  kura::TKuraDatabase& database = *program_.DM().KuraDatabase1;
  database.StartTransaction();
  try {
    MergeMergeRows("Mkamoku", "code",
              {"期首繰越", "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算"},
              static_cast<int>(*from), static_cast<int>(*to));
    // The column list matches the one above except for the opening balance, 期首繰越, which is merged
    // only in Mkamoku.
    MergeMergeRows("Mkamoku2", "SNo",
              {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算"},
              static_cast<int>(*from), static_cast<int>(*to));
    database.Commit();
  } catch (...) {
    // Asked first because the exception may come from Commit itself. It is then passed on to the
    // caller.
    if (database.InTransaction()) database.Rollback();
    throw;
  }
  return true;
}

}  // namespace app
