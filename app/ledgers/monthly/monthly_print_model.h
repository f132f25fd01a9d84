#pragma once
// The monthly totals' print window (TtukibetuPForm) without its widgets:
// the statement, which rows print, the shading, the row spacing, font size
// and top margin, the options kept in the settings store, the row filter
// made from fixed fragments, the title and the query. The pages are made in
// monthly_print.h.

#include <memory>
#include <string>

#include "app/ledgers/monthly/monthly_totals_model.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraQuery;
}

namespace app {

class TProgram;

// The settings store's row of these options.
inline constexpr int kMonthlyPrintRegistId = 210;

enum TMonthlyStatement { kMonthlyBalanceSheet = 0, kMonthlyActivity = 1, kMonthlyFunds = 2 };

struct TMonthlyPrintOptions {
  int Statement = kMonthlyBalanceSheet;  // RadioGroup3 (not stored)
  int ZeroAccounts = 1;   // P1 "０円の科目": 0 印刷する, 1 印刷しない
  int LargeZero = 1;      // RadioGroup1B "大科目の０円": 0 印刷する, 1 印刷しない (not stored)
  int Range = 1;          // P2 "表示科目の範囲": 0 すべて印刷, 1 小科目を除く, 2 準大科目以上, 3 大科目のみ
  int Shading = 0;        // P8 "大科目の網掛け": 0 する, 1 しない
  std::string RowSpacing = "5";  // S1 行間隔, millimetres
  std::string FontSize = "9";    // S2 フォントサイズ, points
  std::string TopMargin = "10";  // Edit4 上余白, millimetres (not stored)
};

// The row filter: the zero part, the range part, the name check and the
// computed lines.
std::string BuildMonthlyFilter(int zero_accounts, int large_zero, int range);
// The statement's title ("月 別 集 計(貸借対照表)" …), UTF-8.
std::string MonthlyStatementTitle(int statement);
// The title memo: title, mode caption and the adjusting-voucher mark.
std::string MonthlyTitleText(int statement, const std::string& mode_caption, int adjust_mode);
// The print query's statement for a statement under a product code.
std::string MonthlyPrintSql(int statement, const std::string& product_code);
// Millimetres to report units, cut toward zero (5 mm gives 18).
int MonthlyRowHeight(int millimetres);

class MonthlyPrintModel {
 public:
  MonthlyPrintModel(TProgram& program, const TMonthlyPrintRequest& request);
  ~MonthlyPrintModel();
  MonthlyPrintModel(const MonthlyPrintModel&) = delete;
  MonthlyPrintModel& operator=(const MonthlyPrintModel&) = delete;

  TProgram& Program() { return program_; }
  const TMonthlyPrintRequest& Request() const { return request_; }
  TMonthlyPrintOptions& Options() { return options_; }
  // RadioGroup1B shows only while zero accounts are left out.
  bool LargeZeroVisible() const { return options_.ZeroAccounts == 1; }

  // Loads the stored options (S1 and S2 only when not empty) and resets a
  // row spacing above 10 (or not a number) to "5".
  void FormShow();
  // Writes P1, P2, P8, S1 and S2 back to the settings store.
  void FormClose();

  // The print settings of the moment; raise the conversion error for a row
  // spacing or font size that is not an integer. A top margin that is not
  // one counts as 10.
  int RowHeightUnits() const;
  int FontSizePoints() const;
  int TopMarginMillimetres() const;
  // The title memo's text and the export files' default name (UTF-8).
  std::string TitleText() const;
  std::string ExportFileName() const;

  // The statement's query opened with the row filter, its printed account
  // name `kamokumei` calculated.
  kura::TKuraQuery& OpenQuery1();
  kura::TKuraQuery& Query1();
  void CloseQuery1();

 private:
  TProgram& program_;
  TMonthlyPrintRequest request_;
  TMonthlyPrintOptions options_;
  std::unique_ptr<kura::TKuraQuery> query1_;
};

}  // namespace app
