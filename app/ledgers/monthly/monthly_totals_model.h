#pragma once
// The monthly totals (Ttukibetu, 月別集計) without their widgets: the
// accounts and fund lines month by month in three grids (balance sheet,
// activity statement, fund statement), the switch between the months'
// movements and the running balances, the choice that hides rows without
// amounts and the print opened by name. The rows are built by
// MonthlyTotals (monthly_totals_rows.h) at every showing and every switch.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/ledgers/monthly/monthly_totals_rows.h"
#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

inline constexpr char kMonthlyTotalsScreen[] = "Ttukibetu";
inline constexpr char kMonthlyPrintScreen[] = "TtukibetuPForm";

// What the screen hands to its print window: the chosen mode's text, the
// twelve month captions and the statement of the active tab.
struct TMonthlyPrintRequest {
  platform::Cp932String ModeCaption;
  std::array<platform::Cp932String, 12> MonthCaptions{};
  int Statement = 0;
};

class MonthlyTotalsModel {
 public:
  static constexpr int kTabCount = 3;

  // `handover` (when given) receives the print's request before the print
  // window opens by name.
  explicit MonthlyTotalsModel(TProgram& program, TMonthlyPrintRequest* handover = nullptr);
  ~MonthlyTotalsModel();
  MonthlyTotalsModel(const MonthlyTotalsModel&) = delete;
  MonthlyTotalsModel& operator=(const MonthlyTotalsModel&) = delete;

  // The grid datasets (Query1 to Query3) and their sources, by tab.
  kura::TKuraQuery& Query(int tab);
  platform::TDataSource& Source(int tab);
  // The columns of every grid: code and name (fixed), the twelve months
  // titled by their captions, "合　　計".
  std::vector<TGridColumn> GridColumns() const;

  // "データパス名【" + data path + "】" + department (UTF-8).
  const std::string& Caption() const { return caption_; }
  int ModeIndex() const { return mode_index_; }
  int ZeroRowsIndex() const { return zero_rows_index_; }
  int ActivePage() const { return active_page_; }
  // "当月増減" or "累　計" (UTF-8), the text of the chosen mode.
  static std::string ModeText(int index);
  const MonthlyTotals& Totals() const { return totals_; }
  const TMonthlyPrintRequest& Request() const { return *request_; }

  // Builds the rows in monthly mode under the busy cursor, sets the
  // caption and the grids' statements and opens the grids.
  void FormShow();
  // "当月増減" (0) or "累　計" (1): the rows built again in that mode; the
  // zero-row choice stays.
  void RadioGroup1Click(int index);
  // "０円科目の表示": 0 する, 1 しない.
  void RadioGroup2Click(int index);
  void PageControl1Change(int tab);
  // "印　　刷": the print window on the active tab's statement.
  void Button2Click(QWidget* owner = nullptr);
  void FormClose();

 private:
  struct TDataSets;

  void OpenQueries();
  void CloseQueries();

  TProgram& program_;
  MonthlyTotals totals_;
  std::unique_ptr<TDataSets> data_;
  std::string caption_;
  int mode_index_ = 0;
  int zero_rows_index_ = 0;
  int active_page_ = 0;
  TMonthlyPrintRequest own_request_;
  TMonthlyPrintRequest* request_;
};

}  // namespace app
