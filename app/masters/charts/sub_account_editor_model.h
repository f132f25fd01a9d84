#pragma once
// The sub-account editor `THojokamoku`: the sub-accounts of one account in
// the chart screen's folder. A code cell left with anything but three
// digits "001" to "999" is emptied (DBGrid1ColExit); a row is stored only
// with a valid, unused code.

#include <string>
#include <vector>

#include "app/masters/charts/chart_records.h"

namespace app {

class SubAccountEditorModel {
 public:
  // `database` is the chart screen's ("AAA" or a template folder); `flg_h`
  // the account's FlgH, which picks the code legend.
  SubAccountEditorModel(std::string database, platform::Cp932String account_code, int flg_h);

  void FormActivate();
  const std::vector<THojokamokuRow>& Rows() const { return rows_; }
  // What the code cell keeps when it is left.
  static platform::Cp932String DBGrid1ColExit(const platform::Cp932String& typed);
  // Stores row `row` (-1 a new one). False with a message for an empty or
  // used code or a name that does not fit.
  bool Post(int row, const platform::Cp932String& code, const platform::Cp932String& name);
  // "削    除": deletes a sub-account nothing uses without asking; one that
  // vouchers or opening balances use is refused with a message naming them.
  // True when the row was deleted.
  bool Delete(int row);
  std::vector<platform::Cp932String> Legend() const;

 private:
  void Load();

  std::string database_;
  platform::Cp932String account_code_;
  int flg_h_;
  std::vector<THojokamokuRow> rows_;
};

}  // namespace app
