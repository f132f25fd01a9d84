#pragma once
// The customer voucher CSV import (TCSV_denpyo, "CSV伝票入力") without
// widgets: the unread lines of one department from an accounting office's
// file, consecutive lines of one date grouped into a voucher. The whole file
// is read and checked before anything is written, and written in one
// transaction; the numbers follow the highest voucher of the journal under
// one sequence (so another department's voucher is never hit), of the
// department under per-department numbering.

#include <string>
#include <vector>

#include "app/journal/transfer/voucher_csv_model.h"

namespace app {

class CustomerCsvModel {
 public:
  CustomerCsvModel(TProgram& program, TTransferFileChooser chooser);

  // FormShow: the department names (item n is department n) and the item
  // shown, department 1 when none is chosen.
  void FormShow();
  const std::vector<Cp932String>& DeptNames() const { return dept_names_; }
  int DeptItem = 1;

  // 実　　行 with department item `item`. Returns the lines written.
  int Button2Click(int item);

 private:
  TProgram& program_;
  TTransferFileChooser chooser_;
  std::vector<Cp932String> dept_names_;
};

}  // namespace app
