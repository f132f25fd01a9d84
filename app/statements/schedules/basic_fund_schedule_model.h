#pragma once
// `Tkihonkinmeisai` (基本金明細表) without widgets: on showing it brings the
// data folder's `kihonkinmeisai` up to date (basic_fund_rows.h) under the
// data folder's exclusive lock, or shows it read-only while another user
// holds the data folder; the grid edits every cell, the navigator inserts
// and deletes rows; 印　　刷 prints (basic_fund_schedule_print.h) and
// エクセル出力 exports the grid.

#include <functional>
#include <memory>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/statements/schedules/basic_fund_rows.h"
#include "app/statements/schedules/schedule_screens.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

class BasicFundScheduleModel {
 public:
  explicit BasicFundScheduleModel(TProgram& program);
  ~BasicFundScheduleModel();
  BasicFundScheduleModel(const BasicFundScheduleModel&) = delete;
  BasicFundScheduleModel& operator=(const BasicFundScheduleModel&) = delete;

  int RadioGroup1 = -1;  // 法人名の表示: -1 none chosen, 0 する, 1 しない

  void FormShow();
  // The navigator: insert, delete, 編　　　集, 登　　録, キャンセル.
  void NavigatorInsert();
  // Deletes the current row after the navigator's question.
  void NavigatorDelete();
  void NavigatorEdit();
  void NavigatorPost();
  void NavigatorCancel();
  // 印　　刷: stores a pending edit and prints with or without the
  // corporation's name.
  void Button1Click();
  bool Button2Click();
  // Stores a pending edit (the screen keeps what the user typed) and closes.
  void FormClose();

  std::function<void(bool corporation_name)> Print;

  kura::TKuraTable& Table();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  bool ReadOnly() const { return read_only_; }
  const TBasicFundBuild& LastBuild() const { return build_; }
  TProgram& Program() { return program_; }

 private:
  void StorePending();

  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  bool read_only_ = false;
  TBasicFundBuild build_;
};

}  // namespace app
