#pragma once
// The check list of activity accounts against fund lines (Tshisanhyou_CHK,
// "損益科目と資金科目のチェック一覧"): for every account of the activity
// statement its period debit and credit, those of the fund line with the
// same side and code, and the differences, built into the work table
// `WK05` each time the screen is shown, from the totals the period dialog
// left in the work charts. The amounts the fund routing finds no line for
// are kept as the message printed after the list, so that a fund figure
// short of its account is never passed over. The view prints it
// (fund_check_print.h).

#include <memory>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

class FundCheckModel {
 public:
  explicit FundCheckModel(TProgram& program);
  ~FundCheckModel();
  FundCheckModel(const FundCheckModel&) = delete;
  FundCheckModel& operator=(const FundCheckModel&) = delete;

  kura::TKuraTable& WK05();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  // The amounts without a fund line as of the last FormShow, each with its
  // account and amount; empty when every amount found its line.
  const Cp932String& UnroutedText() const { return unrouted_; }

  // Recreates `WK05` and fills it; reopens it for the grid.
  void FormShow();
  void FormClose();

 private:
  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  Cp932String unrouted_;
};

}  // namespace app
