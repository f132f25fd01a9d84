#pragma once
// The short property inventory (Tzaisan, "財産目録"): one line per asset
// and liability account of the balance sheet with its closing balance and
// the user's note, kept in the data folder's `zaisan` and refreshed from the
// department's work chart on every opening, closed by the net-assets line
// "正味財産". The grid edits the lines; the print options choose the form
// of the print (property_inventory_print.h).

#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

// The net-assets line's name.
inline constexpr char kNetAssetsName[] = "正味財産";

// Creates `zaisan` in the data folder when it does not exist.
void CreatePropertyInventoryTable();

// Brings `zaisan` (created when missing) up to date with the work chart:
// the lines from 30000 removed (not the net-assets line), the balance-sheet
// accounts below 30000 written with their names, flags and balances (the
// notes stay), the builder's lines without a note whose account left the
// data folder's chart removed, and the net-assets line (found by its name,
// else appended after the highest code) given A − B, the last asset and
// liability totals (`FlgA` 4). Returns A − B.
platform::TCurrency RefreshPropertyInventory();

// The vertical offset of a line's texts in a printed row of `row_height`
// units: (row_height − 13) / 2, halves to the even neighbour.
int PropertyInventoryTextOffset(int row_height);

// What the print takes from the screen.
struct TPropertyInventoryPrintRequest {
  int RowHeight = 16;       // PrintRowHeight
  bool PageNumbers = true;  // ページ数の印刷 する
  int FirstPage = 1;        // 開始ページ番号 (1 when not a number)
  bool Notes = true;        // 注記印刷 する: the wide form
  bool ZeroAccounts = false;  // PrintOptions.ZeroAccounts 1: zero lines never print
};

class PropertyInventoryModel {
 public:
  explicit PropertyInventoryModel(TProgram& program);
  ~PropertyInventoryModel();
  PropertyInventoryModel(const PropertyInventoryModel&) = delete;
  PropertyInventoryModel& operator=(const PropertyInventoryModel&) = delete;

  kura::TKuraTable& Zaisan();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }

  // "データパス名【…】" (UTF-8), set by FormShow.
  const std::string& Caption() const { return caption_; }
  // Another program held the data folder: nothing was refreshed and the
  // lines cannot be edited.
  bool ReadOnly() const { return read_only_; }

  // ---- The print options (not stored). ----
  int RadioGroup5 = 0;        // ページ数の印刷: 0 する, 1 しない
  std::string Edit3 = "1";    // 開始ページ番号
  int RadioGroup2 = 0;        // 注記印刷
  int RadioGroup1 = 0;        // 注記あり0円科目印刷
  std::string Edit1 = "16";   // 行間
  bool StartPageVisible() const { return RadioGroup5 == 0; }
  void RadioGroup1Click(int index);
  void RadioGroup2Click(int index);

  // Refreshes and opens `zaisan` on its first line.
  void FormShow();
  void FormClose();
  // Posts a pending edit and gives the print its options (PrintRowHeight and
  // the page-number option go to the program's print settings).
  TPropertyInventoryPrintRequest Button2Click();
  // エクセル出力.
  bool Button3Click();

 private:
  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  std::string caption_;
  bool read_only_ = false;
};

}  // namespace app
