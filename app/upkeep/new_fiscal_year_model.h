#pragma once
// The new fiscal year (TShinnendo, "新年度更新処理"): the current data folder
// copied into a new folder, the program switched to it, every department's
// chart carried over (closing balances and next year's budgets become the
// new year's figures), the journal cut to the vouchers after the boundary
// date and numbered afresh, the fiscal start moved on one year, the new
// folder registered in `PathRec` and the report period set to the new year.
//
// Everything that can refuse the run is checked before the first folder is
// made: the new path, an existing folder, the boundary date and whether the
// remaining vouchers can be numbered, and only then the question. A file that cannot be
// copied, or an engine error in the carry-over, removes the folder the run
// made and switches back, so the program, `HeadM` and the register change
// only when the new folder is complete. The old folder is only read. The
// progress gauge's cancel button stops the copy or the carry-over the same
// way: the new folder removed, the old one in use.

#include <functional>
#include <string>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

// Copies the file `name` of `from_folder` into `to_folder` (CP932 paths
// with a final separator); true when the copy was made.
using TFileCopier =
    std::function<bool(const Cp932String& from_folder, const Cp932String& to_folder, const Cp932String& name)>;

// The address of the new-fiscal-year manual on the maker's site `site`
// (the settings' home page).
Cp932String NewFiscalYearManualAddress(const Cp932String& site);

// The register's label of a new folder typed as `typed`: the text followed
// by " 年度会計", cut to the 50 bytes `PathRec.会計年度` holds on a
// character boundary.
Cp932String FiscalYearLabel(const Cp932String& typed);

// The fiscal start one year after `start`; 29 February moves to 28
// February.
platform::TDateTime NextFiscalStart(platform::TDateTime start);

// The folder proposed for the new year beside the data folder `data_path`
// (an operating-system path) of fiscal year `old_year`: its name with
// `old_year` replaced by `new_year`, or followed by "_" and `new_year` when
// it holds no year; "(2)", "(3)" ... added while the name is taken. Final
// '/'.
std::string ProposedNewYearFolder(const std::string& data_path, int old_year, int new_year);

class NewFiscalYearModel {
 public:
  // `copy_file` copies each file of the old folder (CopyFileToFolder
  // unless a test gives another).
  explicit NewFiscalYearModel(TProgram& program, TFileCopier copy_file = {});

  // What the screen shows when it opens: the caption, the current path in
  // the label, a new folder the run accepts in the field
  // (ProposedNewYearFolder), and the boundary proposed as the day before
  // the fiscal start one year on.
  void FormShow();
  std::string Caption() const;  // UTF-8
  const Cp932String& CurrentPath() const { return current_path_; }
  const Cp932String& NewPath() const { return new_path_; }
  void SetNewPath(const Cp932String& path) { new_path_ = path; }
  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  void SetBoundary(int year, int month, int day);

  // "実    行": runs after the checks and the question; true when the new folder is made
  // and the program works in it. Every refusal and failure is told.
  bool BitBtn1Click(QWidget* owner = nullptr);
  // "説明はここをダブルクリック": the manual on the maker's site.
  void ManualLabelDblClick();

 private:
  // The refusals that come before any change; true when the run may go on.
  bool CheckBeforeChange(QWidget* owner, platform::TDateTime& closing, std::string& folder);
  bool CopyOldFolder(const std::string& folder, const std::string& created);
  // False when the gauge's cancel button stopped it.
  bool CarryOver(platform::TDateTime closing);
  void Register(const Cp932String& typed);

  TProgram& program_;
  TFileCopier copy_file_;
  Cp932String current_path_;
  Cp932String new_path_;
  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
};

}  // namespace app
