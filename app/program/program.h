#pragma once
// The program's shared state: one object that main() makes and hands down by
// reference. Its groups are read through const accessors; a change goes
// through a named operation that keeps its group consistent and then tells
// every listener what changed (the main window repaints from it).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/program/data_module.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// The folders the program works on: operating-system paths, each with a
// final '/'.
struct TFolders {
  std::string ProgramDir;
  std::string WorkDir;   // ProgramDir + "WKData/"
  std::string DataPath;  // the fiscal year's data folder
};

// The department the reports and the entry screens work on.
struct TDepartmentChoice {
  int DeptIndex = -1;                 // -1 none, 0 the whole corporation
  platform::Cp932String DeptIdText;   // DeptIndex as decimal text, for filters
  platform::Cp932String DeptName;
};

// The corporation's settings as the data folder and the program folder hold
// them.
struct TCorporationSettings {
  platform::Cp932String ProductCode;
  platform::Cp932String CorporationName;
  platform::Cp932String RepresentativeName;
  int DateDisplayMode = 0;  // 0 era, 1 western
  platform::TDateTime FiscalStart = 0;
  int DeptPasswordMode = 0;  // 1: a department asks for its own password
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
  int VoucherEntryMode = 0;
};

enum class TProgramChange { Folders, Department, Settings, HelpText };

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
  const TVoucherModes& VoucherModes() const { return voucher_modes_; }
  TDM& DM() { return *dm_; }
  const TDM& DM() const { return *dm_; }

  // Works on the data folder `data_path` with the work folder `work_dir`: the
  // data module's databases follow, and the voucher modes go back to 0 as
  // every data folder starts with them.
  void OpenDataFolder(const std::string& data_path, const std::string& work_dir);
  // Selects department `index` (-1 for none) named `name`. False, and nothing
  // changes, for an index outside -1 to MaxDeptCount.
  bool ChooseDepartment(int index, const platform::Cp932String& name);
  // Takes the settings as newly read from the folders' tables.
  void ReloadSettings(const TCorporationSettings& settings);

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
  TVoucherModes voucher_modes_;
  platform::Cp932String help_text_;
  std::unique_ptr<TDM> dm_;
  std::map<int, Listener> listeners_;
  int next_listener_ = 1;
};

}  // namespace app
