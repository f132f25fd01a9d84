#pragma once
// The account display matrix `Tkamoku_View` without its widgets: the marks
// `B00`…`B20` of the master chart that choose the accounts the account
// picker offers per department when its display selection is on, the
// editing rules, the double-click toggle, the two bulk settings, the CSV
// files and the display selection itself (`Regist` row 2).

#include <array>
#include <functional>
#include <optional>

#include "app/masters/register/allocation_model.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

inline constexpr char kDisplayMatrixScreen[] = "Tkamoku_View";

class DisplayMatrixModel {
 public:
  explicit DisplayMatrixModel(TProgram& program);
  ~DisplayMatrixModel();
  DisplayMatrixModel(const DisplayMatrixModel&) = delete;
  DisplayMatrixModel& operator=(const DisplayMatrixModel&) = delete;

  // ---- What the screen shows. ----
  // The title of mark column k (0 for `B00`, 1 to 20).
  const Cp932String& ColumnTitle(int k) const { return titles_[k]; }
  // The highest department whose column carries a name.
  int LastNamedDepartment() const { return last_named_; }
  // The "部門名" edit: the title of the current column.
  const Cp932String& DeptLabel() const { return dept_label_; }
  // "伝票入力時": 0 "無効", 1 "有効".
  int DisplaySelection() const { return display_selection_; }
  void SetDisplaySelection(int index) { display_selection_ = index == 1 ? 1 : 0; }
  // "設定" (0) or "解除" (1) for the bulk settings.
  int BulkMode = 0;
  kura::TKuraTable& GridView() { return table_; }
  platform::TDataSource& GridSource() { return source_; }
  // Whether a key may type into mark column k of the current row.
  bool CellWritable(int k);

  // ---- Handlers. ----
  void FormActivate();
  void FormClose();
  void ColumnEnter(int k);
  // Toggles mark column k of the current row and stores it at once.
  void GridDblClick(int k);
  void Button1Click();        // [全] 一括設定
  void Button2Click(int k);   // [列] 一括設定 on the current column
  void Button3Click();        // CSV出力
  void Button4Click();        // CSV入力

  QWidget* Owner = nullptr;
  std::function<void()> OnChanged;
  TCsvFileChooser ChooseCsvFile;

 private:
  void Open();
  void Close();
  void Changed();

  TProgram& program_;
  kura::TKuraTable table_;
  platform::TDataSource source_;
  std::array<Cp932String, 21> titles_;
  int last_named_ = 0;
  int display_selection_ = 0;
  Cp932String dept_label_;
  bool activated_ = false;
};

}  // namespace app
