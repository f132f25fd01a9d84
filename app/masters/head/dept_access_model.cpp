/*
 * Edits the passwords of departments 1 to 20 and the switch that turns them on. FormActivate reads
 * both into memory and must run first, because FormClose uses the codes it puts in the rows.
 * SetPassword writes to the table at once, while SetPasswordMode changes memory alone until
 * FormClose stores the switch and passes everything to the shared program state.
 */
#include "app/masters/head/dept_access_model.h"

#include <exception>

#include "app/core/failure_message.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// Department passwords are numbers the login text is compared with; nine
// digits keep them inside the field.
constexpr std::size_t kDeptPasswordDigits = 9;

}  // namespace

void DeptAccessModel::FormActivate() {
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  // Code 5 sits at index 4. A department without a record still gets a row, with a blank name and
  // no password.
  for (int i = 0; i < 20; ++i) rows_[i] = {i + 1, {}, std::nullopt};
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const int code = bumon.FieldByName("code")->AsInteger();
    if (code < 1 || code > 20) continue;
    rows_[code - 1].Bumonmei = bumon.FieldByName("Bumonmei")->AsString();
    platform::TField* f2 = bumon.FieldByName("F2");
    if (!f2->IsNull()) rows_[code - 1].F2 = f2->AsInteger();
  }
  bumon.Close();
  kura::TKuraTable headm;
  PointTable(headm, "HM", "HeadM");
  headm.Open();
  headm.First();
  password_mode_ = !headm.Eof() && !headm.FieldByName("PM8")->IsNull() ? headm.FieldByName("PM8")->AsInteger() : 0;
  headm.Close();
}

void DeptAccessModel::SetPasswordMode(int mode) {
  if (mode == 0 || mode == 1) password_mode_ = mode;
}

bool DeptAccessModel::SetPassword(int code, const platform::Cp932String& digits) {
  if (code < 1 || code > 20) return false;
  const std::string& text = digits.bytes();
  // Nine digits give at most 999999999, so the sum built below cannot overflow a 32-bit int.
  if (text.size() > kDeptPasswordDigits) return false;
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  if (!bumon.FindKey({platform::TVariant(code)})) return false;
  bumon.Edit();
  if (text.empty())
    bumon.FieldByName("F2")->Clear();
  else
    bumon.FieldByName("F2")->SetAsInteger(value);
  bumon.Post();
  bumon.Close();
  rows_[code - 1].F2 = text.empty() ? std::nullopt : std::optional<int>(value);
  return true;
}

bool DeptAccessModel::FormClose() {
  try {
    kura::TKuraTable headm;
    PointTable(headm, "HM", "HeadM");
    headm.Open();
    headm.First();
    if (headm.Eof())
      headm.Append();
    else
      headm.Edit();
    headm.FieldByName("PM8")->SetAsInteger(password_mode_);
    headm.Post();
    headm.Close();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  // Reached only once the switch is stored; a failed write has already returned with the shared
  // state untouched.
  program_.SetDeptPasswordMode(password_mode_);
  // Starts from the current array so that entry 0, which has no row here, keeps its value.
  std::array<int, kDeptCount> passwords = program_.Department().DeptPasswords;
  for (const TDeptAccessRow& row : rows_) passwords[row.code] = row.F2.value_or(0);
  program_.ReloadDepartments(program_.Department().DeptKinds, passwords);
  return true;
}

}  // namespace app
