#pragma once
// The allocation-ratio screen `Tanbunsette` without its widgets: the
// percentages `A01`…`A20` of the income-and-expenditure accounts of the
// master chart with `A00` as their sum, the grey (locked) columns of the
// subtotal departments and their unlock, the recalculation that blocks the
// close while a sum is neither 0 nor 100, the automatic setting from one row
// and the CSV files.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/masters/register/account_columns_csv.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;
using platform::Cp932String;

inline constexpr char kAllocationScreen[] = "Tanbunsette";

class AllocationModel {
 public:
  explicit AllocationModel(TProgram& program);
  ~AllocationModel();
  AllocationModel(const AllocationModel&) = delete;
  AllocationModel& operator=(const AllocationModel&) = delete;

  // ---- What the screen shows. ----
  const Cp932String& Caption() const { return caption_; }
  // The department column k (0 for `A00`, 1 to 20): its title, and whether
  // it is grey (a department that is not ordinary) and still locked.
  const Cp932String& ColumnTitle(int k) const { return titles_[k]; }
  bool ColumnGrey(int k) const { return grey_[k]; }
  bool ColumnLocked(int k) const { return k == 0 || (grey_[k] && !unlocked_); }
  // The "部門名" edit: the department of the current column.
  const Cp932String& DeptLabel() const { return dept_label_; }
  kura::TKuraTable& GridView() { return table_; }
  platform::TDataSource& GridSource() { return source_; }
  // Whether the current row takes percentages (posting and level-10 rows);
  // the others are drawn blue.
  bool RowWritable();

  // ---- Handlers. ----
  void FormActivate();
  // The close is refused while a sum is neither 0 nor 100.
  bool FormCloseQuery();
  void FormClose();
  // The grid's current column became k.
  void ColumnEnter(int k);
  // A key on a row that takes none: dropped, one row down.
  void ReadOnlyRowKey();
  // Enter in column k: `A00` becomes the sum; returns the column the
  // cursor goes to (after `A20`, `A00` of the next row).
  int GridEnter(int k);
  // A percentage of the current row was stored, however its cell was left:
  // `A00` becomes the row's sum at once, as Enter makes it.
  void RatioStored();
  // "再計算": false, on the row, after the message when a sum is neither 0
  // nor 100.
  bool Button1Click();
  void Button2Click();  // 按分比自動設定
  void Label3DblClick();  // the note: unlocks the grey columns
  void Button3Click();  // CSV出力
  void Button4Click();  // CSV入力

  QWidget* Owner = nullptr;
  std::function<void()> OnChanged;
  TCsvFileChooser ChooseCsvFile;

 private:
  void Open();
  void StoreSum();
  void Changed();

  TProgram& program_;
  kura::TKuraTable table_;
  platform::TDataSource source_;
  Cp932String caption_;
  std::array<Cp932String, 21> titles_;
  std::array<bool, 21> grey_{};
  bool unlocked_ = false;
  Cp932String dept_label_;
};

}  // namespace app
