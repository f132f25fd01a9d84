/*
 * Holds the program's shared state and tells listeners about changes to it. A changing operation
 * first updates its group and then calls Notify, so a listener that reads the accessors sees the
 * new values. The data module is made in the constructor on the program folder and pointed at a
 * data folder by OpenDataFolder. Setting the heading formats is different: it works on the data
 * module and notifies nobody.
 */
#include "app/program/program.h"

#include <utility>
#include <vector>

#include "app/program/period_captions.h"
#include "platform/data/field.h"

namespace app {

namespace {

// An empty path stays empty; adding '/' would turn "not set" into the root folder.
std::string WithFinalSeparator(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

TProgram::TProgram(std::string program_dir) {
  // The folder gets its final '/' first, since the data module is built from the stored form.
  folders_.ProgramDir = WithFinalSeparator(std::move(program_dir));
  dm_ = std::make_unique<TDM>(folders_.ProgramDir);
}

TProgram::~TProgram() = default;

void TProgram::OpenDataFolder(const std::string& data_path, const std::string& work_dir) {
  const std::string data = WithFinalSeparator(data_path);
  const std::string work = WithFinalSeparator(work_dir);
  // The data module moves first: if that throws, the recorded folders and modes stay as they were
  // and no listener is called.
  dm_->SetDataDirectories(data, work);
  folders_.DataPath = data;
  folders_.WorkDir = work;
  // Only these two modes are reset; the entry mode, the open voucher number and the
  // apportioned-voucher choice carry over. Listeners hear of it as a Folders change.
  voucher_modes_.AdjustVoucherMode = 0;
  voucher_modes_.UnsettledVoucherMode = 0;
  Notify(TProgramChange::Folders);
}

void TProgram::SetDataPath(const std::string& data_path) {
  folders_.DataPath = WithFinalSeparator(data_path);
  Notify(TProgramChange::Folders);
}

bool TProgram::ChooseDepartment(int index, const platform::Cp932String& name) {
  if (index < -1 || index > MaxDeptCount) return false;
  department_.DeptIndex = index;
  // The text is kept in step with the index for use in filters; with no department it reads "-1".
  department_.DeptIdText = platform::Cp932String(std::to_string(index));
  // A name passed along with -1 is dropped, so "none" has no name.
  department_.DeptName = index == -1 ? platform::Cp932String() : name;
  Notify(TProgramChange::Department);
  return true;
}

// The chosen department is left alone; only what is known about the departments is replaced.
void TProgram::ReloadDepartments(const std::array<int, kDeptCount>& kinds,
                                 const std::array<int, kDeptCount>& passwords) {
  department_.DeptKinds = kinds;
  department_.DeptPasswords = passwords;
  Notify(TProgramChange::Department);
}

void TProgram::SetDeptColumns(const TDeptColumns& columns) {
  department_.Columns = columns;
  Notify(TProgramChange::Department);
}

// The folder is stored as given, so the caller brings the final '/' that TFolders calls for.
void TProgram::ChooseDeptDataDir(const std::string& folder) {
  folders_.DeptDataDir = folder;
  Notify(TProgramChange::Folders);
}

// Replaces the whole group, product code and chart kind included. A caller that means to change
// one field should start from a copy of Settings(), or the fields it leaves out fall back to their
// defaults.
void TProgram::ReloadSettings(const TCorporationSettings& settings) {
  settings_ = settings;
  Notify(TProgramChange::Settings);
}

void TProgram::SetProductCode(const platform::Cp932String& code) {
  settings_.ProductCode = code;
  Notify(TProgramChange::Settings);
}

void TProgram::RecordCorporation(const platform::Cp932String& name, const platform::Cp932String& representative) {
  settings_.CorporationName = name;
  settings_.RepresentativeName = representative;
  Notify(TProgramChange::Settings);
}

void TProgram::SetCorporationName(const platform::Cp932String& name) {
  settings_.CorporationName = name;
  Notify(TProgramChange::Settings);
}

void TProgram::SetDeptPasswordMode(int mode) {
  settings_.DeptPasswordMode = mode;
  Notify(TProgramChange::Settings);
}

// Updates three fields in one step, so listeners are told once and do not see a mix of old and new
// values.
void TProgram::ReloadFiscalSettings(int head_pm1, int date_display_mode, platform::TDateTime fiscal_start) {
  settings_.HeadPM1 = head_pm1;
  settings_.DateDisplayMode = date_display_mode;
  settings_.FiscalStart = fiscal_start;
  Notify(TProgramChange::Settings);
}

void TProgram::ReloadInstallation(const TInstallationSettings& installation) {
  installation_ = installation;
  Notify(TProgramChange::Installation);
}

void TProgram::RecordLogin(const platform::Cp932String& login_text, int view_only) {
  login_.LoginText = login_text;
  login_.ViewOnly = view_only;
  Notify(TProgramChange::Login);
}

void TProgram::SetVoucherModes(int adjust_voucher_mode, int unsettled_voucher_mode) {
  voucher_modes_.AdjustVoucherMode = adjust_voucher_mode;
  voucher_modes_.UnsettledVoucherMode = unsettled_voucher_mode;
  Notify(TProgramChange::VoucherModes);
}

void TProgram::SetEntryMode(int mode) {
  voucher_modes_.EntryMode = mode;
  Notify(TProgramChange::VoucherModes);
}

void TProgram::SetOpenVoucherNo(const platform::Cp932String& number) {
  voucher_modes_.OpenVoucherNo = number;
  Notify(TProgramChange::VoucherModes);
}

void TProgram::SetTaxRates(platform::TDateTime date) {
  tax_.Rates = TaxRatesOn(date);
  Notify(TProgramChange::Tax);
}

// The method is read into a local and the table closed before the tax group is touched, so a
// failed read leaves the earlier settings in force and notifies nobody.
void TProgram::LoadTaxClasses() {
  kura::TKuraTable& head = *dm_->MHead;
  head.Open();
  int method = 0;
  try {
    platform::TField* pm3 = head.FieldByName("PM3");
    // A null PM3 counts as 0, the standard method.
    method = pm3->IsNull() ? 0 : pm3->AsInteger();
  } catch (...) {
    // Without this close, an error while reading the field would leave the table open for its next
    // user.
    head.Close();
    throw;
  }
  head.Close();
  tax_.TaxCutoverDate = TaxCutoverDay();
  tax_.TaxMethod = method;
  ApplyTaxClassNames(method, tax_.TaxClassNames);
  Notify(TProgramChange::Tax);
}

void TProgram::SetPrintOptions(const TPrintSettings& print) {
  print_ = print;
  Notify(TProgramChange::Print);
}

void TProgram::SetIncludeApportionedVouchers(int include) {
  voucher_modes_.IncludeApportionedVouchers = include == 0 ? 0 : 1;
  Notify(TProgramChange::VoucherModes);
}

void TProgram::PickAccount(const platform::Cp932String& code, const platform::Cp932String& name) {
  // Only the code and name change; the sub-account and flags of an earlier pick remain. SetPick
  // replaces them all.
  pick_.PickCode = code;
  pick_.PickName = name;
  Notify(TProgramChange::Pick);
}

void TProgram::PickAccount2(const platform::Cp932String& code, const platform::Cp932String& name) {
  pick_.PickCode2 = code;
  pick_.PickName2 = name;
  Notify(TProgramChange::Pick);
}

void TProgram::SetPick(const TAccountPick& pick) {
  pick_ = pick;
  Notify(TProgramChange::Pick);
}

// Uses the display mode and product code in force now, so it has to be called again after either
// changes.
void TProgram::SetHeadDateFormats(int mode) {
  dm_->SetHeadDateFormats(mode, settings_.DateDisplayMode, settings_.ProductCode);
}

void TProgram::FormatPeriodDate(int kind, platform::Cp932String& text, platform::TDateTime date) const {
  // The qualifier is needed: inside this member the plain name would find the member itself, not
  // the free function.
  app::FormatPeriodDate(kind, text, date, settings_.DateDisplayMode, settings_.ProductCode);
}

int TProgram::AddListener(Listener listener) {
  // Numbers count up from 1 and are not given out again after a removal, so an old number cannot
  // remove someone else's listener.
  const int id = next_listener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void TProgram::SetHelpText(const platform::Cp932String& text) {
  help_text_ = text;
  Notify(TProgramChange::HelpText);
}

// An unknown or already removed number does nothing.
void TProgram::RemoveListener(int id) { listeners_.erase(id); }

// Listeners are called in the order they were added, from copies. If listener 1 removes listener 2
// during a round, 2 is still told in that round, so what it captured must live until the round
// ends. One added meanwhile first hears of the next change. An exception from a listener ends the
// round, with the state already changed.
void TProgram::Notify(TProgramChange change) {
  // A listener may add or remove listeners while it is told.
  std::vector<Listener> listeners;
  listeners.reserve(listeners_.size());
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const Listener& listener : listeners) listener(change);
}

}  // namespace app
