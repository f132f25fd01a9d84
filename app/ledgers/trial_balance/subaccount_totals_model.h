#pragma once
// The sub-account totals (Tshisanhyou2) without their widgets: the period
// totals the totals run left in the work `hojokamoku`, for one account or,
// under the choice "00000", for every account that has sub-accounts, with
// their sums. Nothing is written.

#include <memory>
#include <vector>

#include "platform/os/cp932.h"

namespace kura {
class TKuraQuery;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

inline constexpr char kAllAccountsCode[] = "00000";

// One entry of the account chooser.
struct TSubAccountChoice {
  platform::Cp932String Code;
  platform::Cp932String Name;
};

class SubAccountTotalsModel {
 public:
  explicit SubAccountTotalsModel(TProgram& program);
  ~SubAccountTotalsModel();
  SubAccountTotalsModel(const SubAccountTotalsModel&) = delete;
  SubAccountTotalsModel& operator=(const SubAccountTotalsModel&) = delete;

  kura::TKuraQuery& SelQry();
  kura::TKuraQuery& Query1();
  kura::TKuraQuery& Query2();
  platform::TDataSource& Source1();

  // The account the opener's row stood on (the chooser's key value).
  void SetPreset(const platform::Cp932String& code) { preset_ = code; }
  const std::vector<TSubAccountChoice>& Choices() const { return choices_; }
  // The chooser's current account: the preset when it has sub-accounts,
  // otherwise "00000".
  const platform::Cp932String& Chosen() const { return chosen_; }
  // "Sum Of " + column of Query2 as the decimal text of its amount (empty
  // for a sum over no rows).
  platform::Cp932String SumText(const char* utf8_column);
  // The printed account name: without half- and full-width blanks.
  static platform::Cp932String PrintedAccountName(const platform::Cp932String& name);

  // Opens the choices, takes the preset and shows its rows.
  void FormShow();
  // A pick in the chooser: the account's rows and sums; "00000" (or a code
  // the chooser does not list) shows every account's.
  void DBLookupComboBox1Click(const platform::Cp932String& code);
  void FormClose();

 private:
  struct TDataSets;
  // The calculated `P科目名` beside Query1's own fields, once.
  void AddPrintedNameField();

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  platform::Cp932String preset_;
  platform::Cp932String chosen_;
  std::vector<TSubAccountChoice> choices_;
};

}  // namespace app
