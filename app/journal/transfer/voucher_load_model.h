#pragma once
// The voucher load window (Tdenpyo_Load, "伝票の読込") without widgets: the
// vouchers of a period appended from another data folder's journal, numbered
// after this year's (per department under per-department numbering). The
// other folder is opened by its path as a database of its own; everything is
// read and numbered before the one transaction that appends it, and a period
// whose lines are already here asks before they are appended twice.

#include <functional>
#include <optional>
#include <string>

#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"

namespace app {

class TProgram;

// The folder dialog: the chosen folder (a CP932 path, '/' between folders),
// nothing when cancelled.
using TTransferFolderChooser = std::function<std::optional<Cp932String>()>;

class VoucherLoadModel {
 public:
  VoucherLoadModel(TProgram& program, TTransferFolderChooser chooser);

  Cp932String Folder;  // Edit1
  platform::TDateTime FromDate = 0, ToDate = 0;

  // Both dates today, then the stored folder and dates (Regist 220).
  void FormActivate();
  // Stores the folder and the dates, whether or not a load ran.
  void FormClose();
  // 参照: a folder inside the program folder is kept relative to it.
  void Button2Click();
  // 実　　行. Returns the lines appended.
  int Button1Click();

 private:
  TProgram& program_;
  TTransferFolderChooser chooser_;
};

}  // namespace app
