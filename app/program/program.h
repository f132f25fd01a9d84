#pragma once
// The program's shared state: one object that main() makes and hands down by
// reference. Its groups are read through const accessors; a change goes
// through a named operation that keeps its group consistent and then tells
// every listener what changed (the main window repaints from it).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/program/data_module.h"
#include "app/program/tax_rates.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// The folders the program works on: operating-system paths, each with a
// final '/'.
struct TFolders {
  std::string ProgramDir;
  std::string WorkDir;   // ProgramDir + "WKData/"
  std::string DataPath;  // the fiscal year's data folder
  std::string DeptDataDir;  // the template-chart folder chosen in the department register
};

// Departments 0 (the whole corporation) to 20.
inline constexpr int kDeptCount = 21;

// The department columns the consolidation list chose: per column the
// department's texts, and how many columns there are without and with the
// total column and without the hidden ones. Rebuilt by each consolidation,
// so empty after a restart.
struct TDeptColumns {
  std::array<std::array<platform::Cp932String, 3>, kDeptCount> DeptColumns;
  int DeptColumnCount = 0;
  int DeptColumnCountWithTotal = 0;
  int DeptColumnCountF3 = 0;
  // `BUMON.F3` of column k at k - 1 (1 hides it on the department report).
  std::array<int, 51> DeptColumnHidden{};
};

// The department the reports and the entry screens work on, and what the
// data folder's `BUMON` says of every department.
struct TDepartmentChoice {
  int DeptIndex = -1;                 // -1 none, 0 the whole corporation
  platform::Cp932String DeptIdText;   // DeptIndex as decimal text, for filters
  platform::Cp932String DeptName;
  std::array<int, kDeptCount> DeptKinds{};      // BUMON.F1: 1 ordinary, 2 and 3 subtotals
  std::array<int, kDeptCount> DeptPasswords{};  // BUMON.F2
  TDeptColumns Columns;
};

// The corporation's settings as the data folder and the program folder hold
// them.
struct TCorporationSettings {
  platform::Cp932String ProductCode;
  platform::Cp932String CorporationName;
  platform::Cp932String RepresentativeName;
  int HeadPM1 = 0;          // Head.PM1: 1 voucher numbers per department
  int DateDisplayMode = 0;  // 0 era, 1 western
  platform::TDateTime FiscalStart = 0;
  int DeptPasswordMode = 0;  // 1: a department asks for its own password
  // Selects this product's legend of account classes in the pickers and the
  // voucher entry.
  int ChartKind = 5;
};

// The installation's own settings (the program folder's settings file, not
// the books): the full-access password that holds while the program folder
// stores none, the administrator password kept only as a salted hash (empty:
// no administrator login), and the maker's home page.
struct TInstallationSettings {
  platform::Cp932String DefaultPassword{"6093"};
  std::string AdministratorPasswordHash;
  platform::Cp932String HomePageAddress;
};

// What the login left: the typed text (compared with a department's password)
// and whether the books may only be viewed.
struct TLoginState {
  platform::Cp932String LoginText;
  int ViewOnly = 0;
};

// How the totals treat closing-adjustment and unsettled vouchers, and how the
// voucher entry was opened.
struct TVoucherModes {
  int AdjustVoucherMode = 0;     // 0 all, 1 without adjustments, 2 adjustments only
  int UnsettledVoucherMode = 0;  // 0 all, 1 without unsettled vouchers
  // How the voucher screen opens: 1 a new voucher (from the main menu or the
  // cash book), 0 the correction of voucher OpenVoucherNo (from the general
  // ledger, or the voucher screen's own list tabs).
  int EntryMode = 0;
  // 1 when the voucher print of the whole corporation takes the vouchers
  // that were apportioned automatically, 0 when it leaves them out; set by
  // the department choice.
  int IncludeApportionedVouchers = 0;
  // Last, so that the numeric modes above keep their order in braces.
  platform::Cp932String OpenVoucherNo{};
};

// The consumption-tax settings: the data folder's method, the figures in
// force for a date, and the class names the method shows.
struct TTaxSettings {
  int TaxMethod = 0;  // Head.PM3: 0 standard, 1 simplified, 2 none
  platform::TDateTime TaxCutoverDate = TaxCutoverDay();
  TTaxRates Rates;    // TaxFactor, TaxRate, NationalTaxRate, LocalTaxRatio, TaxFactorTable
  TTaxClassNames TaxClassNames;
};

// The named entries of `TPrintSettings::PrintOptions`, by position.
struct PrintOption {
  static constexpr int ZeroAccounts = 0;
  static constexpr int SubLevels = 1;
  static constexpr int StatementKind = 2;
  static constexpr int PageBreak = 3;
  static constexpr int PageNumbers = 4;
  static constexpr int AssetMethod = 5;
  static constexpr int Shading = 7;
  static constexpr int Orientation = 9;
  static constexpr int PaperSize = 10;
  static constexpr int DeptNameShown = 11;
};

// The print options a print form copies before printing; its report code
// and the print-option helpers read them.
struct TPrintSettings {
  std::array<int, 13> PrintOptions{};
  int PrintRowHeight = 0;
  int PrintFontSize = 0;
};

// The values handed between the voucher screens, the entry aids and the
// learning box: the debit side (PickCode ...) and the credit side (PickCode2
// ...) of the current line with its sub-account and flags, the description
// chosen in the learning box, the voucher number on the entry screen, and
// whether the template dialog stored or selected a template (1) or was
// cancelled (0).
struct TAccountPick {
  platform::Cp932String PickCode;
  platform::Cp932String PickName;
  platform::Cp932String PickSubCode;
  platform::Cp932String PickSubName;
  platform::Cp932String PickFlgA;
  platform::Cp932String PickFlgD;
  platform::Cp932String PickFlgF;
  platform::Cp932String PickCode2;
  platform::Cp932String PickName2;
  platform::Cp932String PickSubCode2;
  platform::Cp932String PickSubName2;
  platform::Cp932String PickFlgA2;
  platform::Cp932String PickFlgD2;
  platform::Cp932String PickFlgF2;
  platform::Cp932String PickText;
  int CurrentVoucherNo = 0;
  int TemplateResult = 0;
};

enum class TProgramChange {
  Folders,
  Department,
  Settings,
  Login,
  VoucherModes,
  Tax,
  Print,
  Pick,
  HelpText,
  Installation
};

class TProgram {
 public:
  // The highest department number; 0 is the whole corporation.
  static constexpr int MaxDeptCount = 20;

  using Listener = std::function<void(TProgramChange)>;

  // `program_dir` is the program folder (a final '/' is added when missing).
  // Makes the data module on it.
  explicit TProgram(std::string program_dir);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  const TFolders& Folders() const { return folders_; }
  const TDepartmentChoice& Department() const { return department_; }
  const TCorporationSettings& Settings() const { return settings_; }
  const TLoginState& Login() const { return login_; }
  const TInstallationSettings& Installation() const { return installation_; }
  const TVoucherModes& VoucherModes() const { return voucher_modes_; }
  const TTaxSettings& Tax() const { return tax_; }
  const TPrintSettings& Print() const { return print_; }
  const TAccountPick& Pick() const { return pick_; }
  TDM& DM() { return *dm_; }
  const TDM& DM() const { return *dm_; }

  // Works on the data folder `data_path` with the work folder `work_dir`: the
  // data module's databases follow, and the voucher modes go back to 0 as
  // every data folder starts with them.
  void OpenDataFolder(const std::string& data_path, const std::string& work_dir);
  // The fiscal year's data folder chosen (an operating-system path; a final
  // '/' is added): the data module follows at the next OpenDataFolder.
  void SetDataPath(const std::string& data_path);
  // Selects department `index` (-1 for none) named `name`. False, and nothing
  // changes, for an index outside -1 to MaxDeptCount.
  bool ChooseDepartment(int index, const platform::Cp932String& name);
  // Takes what the data folder's `BUMON` says of each department.
  void ReloadDepartments(const std::array<int, kDeptCount>& kinds, const std::array<int, kDeptCount>& passwords);
  // Takes the columns the consolidation list chose.
  void SetDeptColumns(const TDeptColumns& columns);
  // The template-chart folder of the department register.
  void ChooseDeptDataDir(const std::string& folder);
  // Takes the settings as newly read from the folders' tables.
  void ReloadSettings(const TCorporationSettings& settings);
  // This program's product code, which marks the data folders it owns.
  void SetProductCode(const platform::Cp932String& code);
  // The corporation's name and representative as the program folder holds
  // them.
  void RecordCorporation(const platform::Cp932String& name, const platform::Cp932String& representative);
  void SetCorporationName(const platform::Cp932String& name);
  // Whether a department asks for its own password (HeadM.PM8).
  void SetDeptPasswordMode(int mode);
  // What the data folder's Head says of the voucher numbering, the date
  // display and the fiscal year's start.
  void ReloadFiscalSettings(int head_pm1, int date_display_mode, platform::TDateTime fiscal_start);
  // The installation's settings as read from its settings file.
  void ReloadInstallation(const TInstallationSettings& installation);
  // What the login left: the typed text and whether the books may only be
  // viewed (1).
  void RecordLogin(const platform::Cp932String& login_text, int view_only);
  // How the totals treat closing-adjustment and unsettled vouchers.
  void SetVoucherModes(int adjust_voucher_mode, int unsettled_voucher_mode);
  void SetEntryMode(int mode);
  void SetOpenVoucherNo(const platform::Cp932String& number);
  // The same operations under the names the main menu and the ledger use.
  void SetVoucherEntryMode(int mode) { SetEntryMode(mode); }
  void SetEntryVoucherNo(const platform::Cp932String& number) { SetOpenVoucherNo(number); }
  // 1 or 0 (any other value counts as 1, as a ticked box does).
  void SetIncludeApportionedVouchers(int include);

  // The tax figures in force on `date` (5 % before 2014-04-01, 8 % from
  // then, 10 % from 2019-10-01).
  void SetTaxRates(platform::TDateTime date);
  // Reads the tax method of the data folder's Head (through `MHead`, which
  // it opens and closes) and sets the class names it shows.
  void LoadTaxClasses();
  void SetPrintOptions(const TPrintSettings& print);
  void PickAccount(const platform::Cp932String& code, const platform::Cp932String& name);
  void PickAccount2(const platform::Cp932String& code, const platform::Cp932String& name);
  // Takes every handed-over value at once (a screen reads Pick(), changes
  // what it hands over and gives it back).
  void SetPick(const TAccountPick& pick);

  // The data module's period formats on `DispHead` (open it first) under
  // this program's display mode and product code.
  void SetHeadDateFormats(int mode);
  // `date` as a period caption: kind 0 the full date, 1 a period start, 2 a
  // period end; another kind leaves `text` as it was.
  void FormatPeriodDate(int kind, platform::Cp932String& text, platform::TDateTime date) const;

  // The text the help screen (THelp) shows when it is next opened.
  const platform::Cp932String& HelpText() const { return help_text_; }
  void SetHelpText(const platform::Cp932String& text);

  // `listener` hears of every change until RemoveListener(its number).
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  void Notify(TProgramChange change);

  TFolders folders_;
  TDepartmentChoice department_;
  TCorporationSettings settings_;
  TLoginState login_;
  TInstallationSettings installation_;
  TVoucherModes voucher_modes_;
  TTaxSettings tax_;
  TPrintSettings print_;
  TAccountPick pick_;
  platform::Cp932String help_text_;
  std::unique_ptr<TDM> dm_;
  std::map<int, Listener> listeners_;
  int next_listener_ = 1;
};

}  // namespace app
