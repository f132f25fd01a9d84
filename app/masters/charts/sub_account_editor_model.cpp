/*
 * Keeps the sub-accounts of one account as rows read from the hojokamoku table and writes single
 * rows back. Load fills rows_, and the row numbers given to Post and Delete are positions in it,
 * so FormActivate has to run before a stored row can be edited or deleted. Post checks the code,
 * duplicates and the name before it opens the table. After a write, or an exception while writing,
 * rows_ is read again so that it follows the table.
 */
#include "app/masters/charts/sub_account_editor_model.h"

#include <exception>
#include <utility>

#include "app/core/failure_message.h"
#include "app/core/text_helpers.h"
#include "app/masters/charts/chart_rules.h"
#include "app/masters/charts/chart_usage.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

using platform::Cp932String;

SubAccountEditorModel::SubAccountEditorModel(std::string database, Cp932String account_code, int flg_h)
    : database_(std::move(database)), account_code_(std::move(account_code)), flg_h_(flg_h) {}

void SubAccountEditorModel::FormActivate() { Load(); }

void SubAccountEditorModel::Load() {
  rows_.clear();
  kura::TKuraTable table;
  PointTable(table, database_, "hojokamoku");
  table.Open();
  const std::string name_field = Cp932Name("補助科目名");
  for (table.First(); !table.Eof(); table.Next()) {
    // The table holds the sub-accounts of other accounts too; the codes are compared byte for
    // byte, so a differently padded code does not match.
    if (table.FieldByName("kamoku_CD")->AsString().bytes() != account_code_.bytes()) continue;
    rows_.push_back({account_code_, table.FieldByName("hojo_CD")->AsString(), table.FieldByName(name_field)->AsString()});
  }
  table.Close();
}

Cp932String SubAccountEditorModel::DBGrid1ColExit(const Cp932String& typed) {
  return ChartRules::CheckSubAccountCode(typed) == TChartFault::None ? typed : Cp932String();
}

bool SubAccountEditorModel::Post(int row, const Cp932String& code, const Cp932String& name) {
  const TChartFault code_fault = ChartRules::CheckSubAccountCode(code);
  if (code_fault != TChartFault::None) {
    platform::ShowMessage(ChartRules::Message(code_fault));
    return false;
  }
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    // A row may keep its own code. With 001 and 002 stored, Post(1, "002", ...) passes and Post(0,
    // "002", ...) is refused; for a new row, -1 excludes nothing.
    if (i != row && rows_[i].hojo_CD.bytes() == code.bytes()) {
      platform::ShowMessage(ChartRules::Message(TChartFault::DuplicateSubAccount));
      return false;
    }
  }
  if (ChartRules::CheckSubAccountName(name) != TChartFault::None) {
    platform::ShowMessage(ChartRules::Message(TChartFault::SubAccountNameTooLong));
    return false;
  }
  try {
    kura::TKuraTable table;
    PointTable(table, database_, "hojokamoku");
    table.Open();
    // The record is looked up by the code it was loaded with, not the typed one, so changing 002
    // to 005 edits that record. A new row, or one whose record is gone, is appended.
    if (row >= 0 && row < static_cast<int>(rows_.size()) &&
        table.FindKey({platform::TVariant(account_code_), platform::TVariant(rows_[row].hojo_CD)}))
      table.Edit();
    else
      table.Append();
    table.FieldByName("kamoku_CD")->SetAsString(account_code_);
    table.FieldByName("hojo_CD")->SetAsString(code);
    table.FieldByName(Cp932Name("補助科目名"))->SetAsString(name);
    table.Post();
    table.Close();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    Load();
    return false;
  }
  Load();
  return true;
}

bool SubAccountEditorModel::Delete(int row) {
  // A grid without a current row passes -1, and a new row not stored yet lies one past the end;
  // both end here.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const THojokamokuRow sub = rows_[row];
  bool deleted = false;
  try {
    // A sub-account nothing uses goes at once; one the books use stays.
    if (database_ == "AAA") {
      // Use is looked up for "AAA" alone; in a template folder the row is deleted without this
      // check.
      const std::vector<TChartUse> uses = SubAccountUses(account_code_, sub.hojo_CD);
      if (!uses.empty()) {
        ShowChartRowInUse(TrimSpaces(sub.name), uses);
        return false;
      }
    }
    kura::TKuraTable table;
    PointTable(table, database_, "hojokamoku");
    table.Open();
    if (table.FindKey({platform::TVariant(account_code_), platform::TVariant(sub.hojo_CD)})) {
      table.Delete();
      deleted = true;
    }
    table.Close();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  Load();
  return deleted;
}

std::vector<Cp932String> SubAccountEditorModel::Legend() const {
  std::vector<const char*> lines;
  if (flg_h_ == flg_h::kBorrowings210 || flg_h_ == flg_h::kBorrowings220)
    lines = {"コード　　　科目名", "101～  　　公的金融機関", "201～　　　市中金融機関", "301～　　　その他"};
  else
    lines = {"コード　科目名", "001  　　○○○", "002　　　□□□", "003　　　◇◇◇"};
  std::vector<Cp932String> out;
  for (const char* line : lines) out.push_back(Cp932String::FromUtf8(line));
  return out;
}

}  // namespace app
