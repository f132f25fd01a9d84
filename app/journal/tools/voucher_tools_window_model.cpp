/*
 * Ties the tools window's stored options to their tables and passes each button on to the journal
 * tools or to a modal screen. FormShow loads the options and leaves the MHead record in edit until
 * FormClose posts it; head_in_edit_ tells whether that record is held. While it is held, a
 * numbering reported by the tools arrives in KeepNumbering and is written through the same record.
 * FormShow has to run before the buttons that depend on the numbering or the period.
 */
#include "app/journal/tools/voucher_tools_window_model.h"

#include <string>

#include "app/core/lib_mail.h"
#include "app/core/text_helpers.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

constexpr std::size_t kToolsCodeLength = 5;
constexpr int kToolsFlgD = 3;  // FlgD's place among FlgA to FlgJ

Cp932String ToolsText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// A missing field and a null both read as 0, so the callers, which compare with 1, fall back to
// option 0.
int HeadNumber(kura::TKuraTable& table, const char* name) {
  platform::TField* field = table.FindField(name);
  return field && !field->IsNull() ? field->AsInteger() : 0;
}

}  // namespace

VoucherToolsWindowModel::VoucherToolsWindowModel(TProgram& program) : program_(program), tools_(program) {
  // The callback captures this, so the model must stay at one address; the deleted copy operations
  // see to that.
  tools_.StoreNumbering = [this](int numbering) { KeepNumbering(numbering); };
}

VoucherToolsWindowModel::~VoucherToolsWindowModel() {
  try {
    // Runs only when the window was shown and never closed. An exception leaving a destructor
    // would end the program, hence the catch-all.
    if (head_in_edit_) FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

void VoucherToolsWindowModel::FormShow() {
  caption_ = program_.Department().DeptName;
  kura::TKuraTable& settings = *program_.DM().HeadM;
  settings.Open();
  // Only a stored 1 selects scope 1; an empty table or another value, such as 2, gives 0.
  LearningScope = settings.Eof() ? 0 : HeadNumber(settings, "PM15") == 1 ? 1 : 0;
  settings.Close();
  kura::TKuraTable& head = *program_.DM().MHead;
  head.Open();
  Numbering = HeadNumber(head, "PM1") == 1 ? 1 : 0;
  // Without a record there is nothing to hold, and KeepNumbering then takes its own UPDATE route.
  if (!head.Eof()) {
    head.Edit();
    head_in_edit_ = true;
  }
  PeriodFrom = program_.Settings().FiscalStart;
  const platform::LocalDateTime today = platform::GetLocalTime();
  platform::TryEncodeDate(today.Year, today.Month, today.Day, PeriodTo);
  // Each showing starts with the question enabled, whatever an earlier Button12Click set.
  tools_.SetSkipConfirmation(false);
  customer_button_visible_ = false;
}

void VoucherToolsWindowModel::FormClose() {
  kura::TKuraTable& head = *program_.DM().MHead;
  if (head_in_edit_) {
    // Cleared before the post, so that a failing post is not tried again by the destructor.
    head_in_edit_ = false;
    // Numbering is not copied into the record here; PM1 changes only through KeepNumbering.
    if (head.Active() && head.State() == platform::dsEdit) head.Post();
  }
  head.Close();
  kura::TKuraTable& settings = *program_.DM().HeadM;
  settings.Open();
  // The first close on an empty table creates the record, later ones edit it.
  if (settings.Eof())
    settings.Append();
  else
    settings.Edit();
  settings.FieldByName("PM15")->SetAsInteger(LearningScope == 1 ? 1 : 0);
  settings.Post();
  settings.Close();
}

void VoucherToolsWindowModel::KeepNumbering(int numbering) {
  kura::TKuraTable& head = *program_.DM().MHead;
  if (!(head_in_edit_ && head.Active() && head.State() == platform::dsEdit)) {
    // Not held (the window was not shown): stored as the tools store it alone.
    kura::TKuraQuery update;
    update.SetSessionName("BBB");
    update.SetDatabaseName("AAA");
    update.SetSQL("UPDATE Head SET PM1 = :PM1");
    update.ParamByName("PM1").SetAsInteger(numbering);
    update.ExecSQL();
    return;
  }
  // Stored before the journal changes, and the record held again.
  head.FieldByName("PM1")->SetAsInteger(numbering);
  // Posting ends the edit state, so Edit follows at once; otherwise FormClose and the next call
  // would no longer find the record held.
  head.Post();
  head.Edit();
}

bool VoucherToolsWindowModel::Button1Click() { return tools_.Button1Click(Numbering); }

bool VoucherToolsWindowModel::Button3Click(const Cp932String& from, const Cp932String& to) {
  return tools_.Button3Click(from, to);
}

bool VoucherToolsWindowModel::Button2Click() { return tools_.Button2Click(); }

bool VoucherToolsWindowModel::Button7Click(const Cp932String& code) { return tools_.Button7Click(code); }

bool VoucherToolsWindowModel::Button8Click(TBulkTaxChoice choice, const Cp932String& lowest,
                                           const Cp932String& highest) {
  return tools_.Button8Click(PeriodFrom, PeriodTo, choice, lowest, highest);
}

bool VoucherToolsWindowModel::Button13Click(const Cp932String& old_class, const Cp932String& new_class) {
  return tools_.Button13Click(old_class, new_class);
}

bool VoucherToolsWindowModel::Button4Click() {
  platform::ShowModalScreen(kVoucherCsvScreen, nullptr);
  return false;
}

bool VoucherToolsWindowModel::Button5Click() {
  platform::ShowModalScreen(kCustomerCsvScreen, nullptr);
  return false;
}

bool VoucherToolsWindowModel::BitBtn2Click() {
  platform::ShowModalScreen(kCodeReplacementScreen, nullptr);
  // The answer ignores the screen's result, so the window closes even after a cancel.
  return true;
}

bool VoucherToolsWindowModel::Button10Click() {
  platform::ShowModalScreen(kDisplayMatrixScreen, nullptr);
  return false;
}

bool VoucherToolsWindowModel::Button11Click() {
  platform::ShowModalScreen(kVoucherLoadScreen, nullptr);
  return false;
}

bool VoucherToolsWindowModel::Button12Click() {
  // OK and cancel both stop here, with the numbers untouched and the window still open.
  if (platform::ShowModalScreen(kDepartmentChangeScreen, nullptr) != platform::mrYes) return false;
  // Has to be set before the renumbering starts, because the question is asked inside that call.
  tools_.SetSkipConfirmation(true);
  return Button1Click();
}

void VoucherToolsWindowModel::Label30DblClick() {
  if (platform::MessageDlg(ToolsText("インターネットへ接続　説明書を表示します。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  // Trailing slashes are dropped below so that the joined path has exactly one, even for an
  // address ending in two.
  std::string site = program_.Installation().HomePageAddress.bytes();
  while (!site.empty() && site.back() == '/') site.pop_back();
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = Cp932String(site + "/Manual/denpyo_load.pdf");
  // The component opens only an https address; anything else stays shut.
  mail.OpenHomePage();
}

void VoucherToolsWindowModel::Edit3Enter(const Cp932String& text) {
  const Cp932String typed = TrimSpaces(text);
  if (typed.empty()) {
    account_code_ = account_name_ = Cp932String();
    return;
  }
  if (typed.size() == kToolsCodeLength) {
    // The code is kept even if the chart lacks it: "77777" stays as typed with an empty name.
    account_code_ = typed;
    kura::TKuraQuery chart;
    chart.SetSessionName("BBB");
    chart.SetDatabaseName("AAA");
    chart.SetSQL(ToolsText("SELECT 科目名 FROM kamoku WHERE code = :code").bytes());
    chart.ParamByName("code").SetAsString(typed);
    chart.Open();
    account_name_ = chart.Eof() ? Cp932String() : RemoveSpaces(chart.FieldByName(ToolsText("科目名").bytes())->AsString());
    chart.Close();
    return;
  }
  TPicker picker(program_, TPickerKind::Accounts);
  picker.Position(typed);
  const std::optional<TPickedRow> row = picker.Show(nullptr);
  // Leaving the picker without a choice keeps the previous code and name.
  if (!row) return;
  // Both fields are cleared on a refusal, so a following deletion cannot act on the account chosen
  // before.
  if (row->flags[kToolsFlgD] == 1) {
    platform::ShowMessage(ToolsText("この科目には補助コードが付いていますので、選択できません。"));
    account_code_ = account_name_ = Cp932String();
    return;
  }
  account_code_ = TrimSpaces(row->code);
  account_name_ = RemoveSpaces(row->name);
}

}  // namespace app
