/*
 * Loads and edits one account's sub-account names as a single department keeps them.
 * `FormActivate` reads the department names, settles which department is shown and calls `Load`;
 * `ComboBox1Change` goes through the same test and load for another department. `shown_` serves as
 * list index, department number and the `B_ID` of the rows, and while it is -1 `Load` leaves the
 * list empty and `SetName` refuses.
 */
#include "app/masters/charts/dept_sub_account_names_model.h"

#include <exception>
#include <string>

#include "app/core/failure_message.h"
#include "app/program/department_names.h"
#include "app/masters/charts/chart_rules.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

using platform::Cp932String;

namespace {

// A name of blanks alone asks for the name to be hidden. The engine drops
// the trailing half-width blanks of every stored text, so such a name would
// be stored empty and take the common name again at the next sync; it is
// stored as one full-width blank, which the engine keeps and prints show
// as blank.
Cp932String StoredSubName(const Cp932String& name) {
  // An empty name goes through unchanged, because it has its own meaning (take the master's name).
  // "  " becomes one full-width blank, while " A" is kept as typed.
  const std::string& bytes = name.bytes();
  if (bytes.empty() || bytes.find_first_not_of(' ') != std::string::npos) return name;
  return Cp932String::FromUtf8("\u3000");
}

}  // namespace

void DeptSubAccountNamesModel::FormActivate() {
  {
    kura::TKuraTable bumon;
    PointTable(bumon, "AAA", "BUMON");
    departments_ = ReadDepartmentNames(bumon);
  }
  const TDepartmentChoice& department = program_.Department();
  // A department counts as selected only with both an index of 0 or more and an ID text. One that
  // is already selected is shown without a new password test.
  if (department.DeptIndex < 0 || department.DeptIdText.bytes().empty()) {
    if (!Passes(1)) {
      platform::ShowMessage(Cp932String::FromUtf8("権限がないので、選択できません。"));
      shown_ = -1;
      rows_.clear();
      return;
    }
    program_.ChooseDepartment(1, departments_[1]);
  }
  shown_ = program_.Department().DeptIndex;
  Load();
}

// The password is compared as decimal text, so a stored 123 matches the login text "123" but not
// "0123". `index` is not checked here; callers pass one they know to be in range.
bool DeptSubAccountNamesModel::Passes(int index) const {
  if (program_.Settings().DeptPasswordMode != 1) return true;
  return std::to_string(program_.Department().DeptPasswords[index]) == program_.Login().LoginText.bytes();
}

bool DeptSubAccountNamesModel::ComboBox1Change(int index) {
  if (index < 0 || index >= static_cast<int>(departments_.size())) return false;
  // The refusal comes before anything changes, so `shown_`, `rows_` and the program's department
  // still describe the previous choice.
  if (!Passes(index)) {
    platform::ShowMessage(Cp932String::FromUtf8("権限がないので、選択できません。"));
    return false;
  }
  program_.ChooseDepartment(index, departments_[index]);
  shown_ = index;
  Load();
  return true;
}

void DeptSubAccountNamesModel::Load() {
  rows_.clear();
  if (shown_ < 0) return;
  kura::TKuraTable table;
  PointTable(table, "AAA", "Mhojokamoku");
  table.Open();
  const std::string name_field = Cp932Name("補助科目名");
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("B_ID")->AsInteger() != shown_) continue;
    if (table.FieldByName("kamoku_CD")->AsString().bytes() != account_code_.bytes()) continue;
    rows_.push_back({account_code_, table.FieldByName("hojo_CD")->AsString(), table.FieldByName(name_field)->AsString()});
  }
  table.Close();
}

bool DeptSubAccountNamesModel::SetName(int row, const Cp932String& typed) {
  const Cp932String name = StoredSubName(typed);
  if (shown_ < 0 || row < 0 || row >= static_cast<int>(rows_.size())) return false;
  if (ChartRules::CheckSubAccountName(name) != TChartFault::None) {
    platform::ShowMessage(ChartRules::Message(TChartFault::SubAccountNameTooLong));
    return false;
  }
  try {
    kura::TKuraTable table;
    PointTable(table, "AAA", "Mhojokamoku");
    table.Open();
    // The key values go by position: department, account, sub-account. A row that has gone since
    // `Load` gives false without a message.
    if (!table.FindKey({platform::TVariant(shown_), platform::TVariant(account_code_),
                        platform::TVariant(rows_[row].hojo_CD)})) {
      table.Close();
      return false;
    }
    table.Edit();
    table.FieldByName(Cp932Name("補助科目名"))->SetAsString(name);
    table.Post();
    table.Close();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  // Reached only after the post went through, so the list never shows a name the table refused. It
  // takes the converted name, not the typed one.
  rows_[row].name = name;
  return true;
}

}  // namespace app
