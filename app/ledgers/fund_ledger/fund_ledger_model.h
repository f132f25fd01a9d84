#pragma once
// The fund-ledger screen (Tmotocyou2) without its widgets: the ledger of one
// line of the fund statement in the grid over `WTBL2B`, the choice of the
// line through the fund-line picker, the period dialog again, the Excel
// export, the index labels of the fund chart and the print (opened by
// name).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/journal/entry/heading_names.h"
#include "app/ledgers/fund_ledger/fund_ledger_print_model.h"
#include "app/ledgers/fund_ledger/fund_ledger_rows.h"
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

inline constexpr char kFundLedgerScreen[] = "Tmotocyou2";
inline constexpr char kFundLedgerPrintScreen[] = "Tmotocyou2_P";

class FundLedgerModel {
 public:
  explicit FundLedgerModel(TProgram& program);
  ~FundLedgerModel();
  FundLedgerModel(const FundLedgerModel&) = delete;
  FundLedgerModel& operator=(const FundLedgerModel&) = delete;

  // The grid's dataset (`WTBL2B`) and its source.
  kura::TKuraTable& Rows();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  FundLedgerBuilder& Builder() { return builder_; }

  const TFundLedgerState& State() const { return state_; }
  TFundLedgerState& MutableState() { return state_; }
  const std::string& Caption() const { return caption_; }
  const std::string& PeriodFrom() const { return period_from_; }
  const std::string& PeriodTo() const { return period_to_; }
  const Cp932String& Edit1() const { return line_name_; }  // line name
  const Cp932String& Edit3() const { return totals_.Count; }
  const Cp932String& EditEx1() const { return totals_.Debit; }
  const Cp932String& EditEx2() const { return totals_.Credit; }
  const Cp932String& EditEx3() const { return totals_.Balance; }
  // The heading names of the last line choice, for the print's title.
  const THeadingNames& HeadingNames() const { return headings_; }

  // Shows the print's report over `WTBL2B` as the print left it (the view
  // previews it; tests prepare it).
  std::function<void(const TFundLedgerPrintJob&)> ShowLedgerReport;
  // What the print options form (made by name) fills; the model's own
  // until the screens' registry hands it a shared one.
  void SetPrintRequest(TFundLedgerPrintRequest* request) { print_request_ = request; }
  const TFundLedgerPrintRequest& PrintRequest() const { return *print_request_; }

  // Every activation: caption and period; the first asks for a line.
  void FormActivate(QWidget* owner = nullptr);
  void FormClose();

  void Button1Click(QWidget* owner = nullptr);  // 科目選択
  void Button2Click(QWidget* owner = nullptr);  // 期間変更
  bool Button5Click();                          // エクセル出力
  void Button6Click(QWidget* owner = nullptr);  // インデックス
  // 印　　刷: the options form; the shown line prints as it stands; a range
  // or all lines are built (leaving out what the print would not show),
  // printed, and then the line choice runs again.
  void Button7Click(QWidget* owner = nullptr);

  // Rebuilds the movements and the shown line's ledger.
  void Rebuild();

 private:
  struct TDataSets;
  void ReadPeriod();
  void OpenGrid();
  void CloseGrid();
  void PrintLines(QWidget* owner);

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  FundLedgerBuilder builder_;
  TLibXGridModel grid_;
  TFundLedgerState state_;
  TLedgerTotalsText totals_;
  THeadingNames headings_;
  std::string caption_, period_from_, period_to_;
  Cp932String line_name_;
  bool activated_ = false;
  TFundLedgerPrintRequest own_print_request_;
  TFundLedgerPrintRequest* print_request_ = &own_print_request_;
};

}  // namespace app
