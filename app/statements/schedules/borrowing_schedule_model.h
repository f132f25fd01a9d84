#pragma once
// `Tkariiremeisai` (借入金明細書) without widgets: on showing it rebuilds the
// data folder's `kariiremeisai` (borrowing_rows.h) under the data folder's
// exclusive lock, or shows it read-only while another user holds the data
// folder; the grid edits the user's rate, term and remark; 印　　刷 prints
// 借入金明細表 (borrowing_schedule_print.h) and エクセル出力 exports the grid.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/statements/schedules/borrowing_rows.h"
#include "app/statements/schedules/schedule_screens.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

// What the print takes from the screen's choices.
struct TBorrowingPrintOptions {
  bool CorporationName = false;  // 法人名の表示 "する"
  bool PageNumbers = true;       // ページ番号の表示: "しない" only hides them
  int FirstPage = 1;             // ページ番号, 1 when empty or no number
};

class BorrowingScheduleModel {
 public:
  explicit BorrowingScheduleModel(TProgram& program);
  ~BorrowingScheduleModel();
  BorrowingScheduleModel(const BorrowingScheduleModel&) = delete;
  BorrowingScheduleModel& operator=(const BorrowingScheduleModel&) = delete;

  // ---- The choices (-1: none chosen; 0 する; 1 しない). ----
  std::string Edit1;  // ページ番号, UTF-8
  int RadioGroup1 = -1;  // 法人名の表示
  int RadioGroup2 = -1;  // ページ番号の表示

  // Rebuilds the table under the data folder's lock (or says why not) and
  // opens it for the grid.
  void FormShow();
  // The navigator: 編　　　集, 登　　録, キャンセル.
  void NavigatorEdit();
  void NavigatorPost();
  void NavigatorCancel();
  // 印　　刷: stores a pending edit and hands the choices to Print.
  void Button1Click();
  // エクセル出力.
  bool Button2Click();
  // Stores a pending edit and closes the table.
  void FormClose();

  TBorrowingPrintOptions PrintOptions() const;
  std::function<void(const TBorrowingPrintOptions&)> Print;

  kura::TKuraTable& Table();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  // True when another user held the data folder: nothing was rebuilt and
  // nothing can be edited.
  bool ReadOnly() const { return read_only_; }
  const TBorrowingBuild& LastBuild() const { return build_; }
  TProgram& Program() { return program_; }

 private:
  void StorePending();

  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  bool read_only_ = false;
  TBorrowingBuild build_;
};

}  // namespace app
