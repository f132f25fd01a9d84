#pragma once
// The fixed-asset schedule (Tkoteimeisai, "固定資産明細書"): the data
// folder's `koteimeisai`, one row per fixed-asset account of the work chart
// (code below 12000, FlgA up to 2) with its opening balance, the period's
// increase and decrease, the closing balance, the accumulated depreciation
// folded in from the "累計額" account after it and the book value; rows
// are grouped under the optional totals (FlgA 2). A total row sums only the
// schedule's own rows beneath it, never its chart members from 12000 on.
// The user's description (摘要) per account is the only field the screen
// edits and lasts across runs. Printed by fixed_asset_schedule_print.h.

#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

// The rows the screen and the print show: no depreciation account, and not
// every amount zero.
inline constexpr char kFixedAssetRowFilter[] =
    "kamoku  not like '%累計額%'  and (kisyukin<>0 or Lkin<>0 or Rkin<>0 or zankin<>0 or ruikei<>0)";

// Creates `koteimeisai` in the data folder when it does not exist.
void CreateFixedAssetTable();

// Brings `koteimeisai` (created when missing) up to date with the work
// chart. A row whose account left the selection goes; when some of them
// carry a description, the user is asked first (naming the accounts), and
// No keeps them with their amounts cleared, so that they neither show nor
// print until their account comes back.
void BuildFixedAssetRows();

class FixedAssetScheduleModel {
 public:
  explicit FixedAssetScheduleModel(TProgram& program);
  ~FixedAssetScheduleModel();
  FixedAssetScheduleModel(const FixedAssetScheduleModel&) = delete;
  FixedAssetScheduleModel& operator=(const FixedAssetScheduleModel&) = delete;

  kura::TKuraTable& Query1();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  // Another program held the data folder: nothing was rebuilt and the
  // descriptions cannot be edited.
  bool ReadOnly() const { return read_only_; }

  // ---- The print options. ----
  std::string Edit1;     // ページ番号: the first page's number
  int RadioGroup2 = -1;  // ページ番号の表示: 0 する, 1 しない, -1 none
  int RadioGroup1 = -1;  // 法人名の表示
  bool PageNumbersShown() const { return RadioGroup2 != 1; }
  bool CorporationShown() const { return RadioGroup1 == 0; }
  // Edit1 as a number, 1 when empty or not a number.
  int FirstPage() const;

  // Runs the builder and opens the grid's rows.
  void FormShow();
  void FormClose();
  // Stores a pending description before the print.
  void Button1Click();
  // エクセル出力.
  bool Button2Click();

 private:
  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  bool read_only_ = false;
};

}  // namespace app
