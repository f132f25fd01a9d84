#pragma once
// The trial balance's print options (Tshisanhyou1PForm) without its widgets:
// the statement and its buttons, the options kept in the settings store, the
// row filter made from fixed fragments only, the title, and the master and
// detail queries of the four layouts. The pages themselves are made in
// trial_balance_print.h.

#include <memory>
#include <string>

#include "platform/os/cp932.h"

namespace kura {
class TKuraQuery;
}

namespace app {

class TProgram;

inline constexpr char kTrialBalancePrintCaption[] = "試算表の印刷";
// The settings store's row of these options.
inline constexpr int kTrialBalancePrintRegistId = 202;

// The statements of RadioGroup3.
enum TTrialBalanceStatement { kBalanceSheet = 0, kActivityStatement = 1, kFundStatement = 2 };
// The print buttons: accounts only, with sub-accounts (two layouts), with
// description totals.
enum class TTrialBalanceButton { A, B1, B2, C };

struct TTrialBalancePrintOptions {
  int Statement = kBalanceSheet;  // RadioGroup3
  int ZeroAccounts = 0;           // P1 "０円科目の印刷": 0 する, 1 しない
  int SmallAccounts = 0;          // P2 "小科目の印刷": 0 すべて, 1 小科目を除く, 2 準大科目以上, 3 大科目以上
  int ZeroAmounts = 0;            // P4 "0の印刷": 0 ０にする, 1 空白にする
  int PageBreak = 1;              // "改ページ": 0 す　る, 1 しない (not stored)
  int LargeAccounts = 0;          // P7 "大科目の印刷": 0 する, 1 しない
  int Shading = 0;                // P8 "大科目の網掛け": 0 する, 1 しない
  std::string RowSpacing = "5";   // S1 行間隔, millimetres
  std::string FontSize = "9";     // S2 フォントサイズ, points
  std::string LeftMargin = "20";  // S4 左余白, millimetres
};

// Which buttons and labels the statement shows.
struct TTrialBalanceButtons {
  bool A = true, B1 = true, B2 = false, C = true, Labels = true;
};

// What one button prints for one statement: the master query's name and
// SQL, the detail query (empty: none), the layout file, the number of
// zero-controlled amount memos and whether the sub-report band shows.
struct TTrialBalancePrintPlan {
  std::string Master, MasterSql, Detail, Layout;
  int Memos = 0;
  bool ChildShown = false;
};

// The row filter: "(" + A + ") " + B.
std::string BuildTrialBalanceFilter(int statement, int zero_accounts, int large_accounts, int small_accounts);
// "試算表（" + statement + "）" and the adjusting-voucher mark of `adjust_mode`.
std::string TrialBalanceTitle(const std::string& statement_text, int adjust_mode);
// The statement's item text of RadioGroup3 (UTF-8).
std::string TrialBalanceStatementText(int statement);
// Millimetres to report units, cut toward zero (5 mm gives 18).
int TrialBalanceRowHeight(int millimetres);
// The buttons of a statement (RadioGroup3Click).
TTrialBalanceButtons TrialBalanceButtonsFor(int statement);
// The plan of a button on a statement; false when the statement does not
// show the button.
bool TrialBalancePlanFor(TTrialBalanceButton button, int statement, TTrialBalancePrintPlan& plan);

class TrialBalancePrintModel {
 public:
  TrialBalancePrintModel(TProgram& program, int statement);
  ~TrialBalancePrintModel();
  TrialBalancePrintModel(const TrialBalancePrintModel&) = delete;
  TrialBalancePrintModel& operator=(const TrialBalancePrintModel&) = delete;

  TProgram& Program() { return program_; }
  TTrialBalancePrintOptions& Options() { return options_; }
  const TTrialBalanceButtons& Buttons() const { return buttons_; }
  // RadioGroup1B shows only while zero accounts are left out.
  bool LargeAccountsVisible() const { return options_.ZeroAccounts == 1; }

  // Loads the stored options (S4 only when not empty), resets a row spacing
  // that is not a number or above 10 to "5", sets the buttons.
  void FormShow();
  void RadioGroup3Click(int statement);
  // Writes the options back to the settings store.
  void FormClose();

  // The print settings of the moment (PrintRowHeight, PrintFontSize); raises
  // EConvertError for a row spacing or font size that is not an integer.
  // A left margin that is not one counts as 0.
  int RowHeightUnits() const;
  int FontSizePoints() const;
  int LeftMarginMillimetres() const;

  // Steps 1 and 2 of a print: the plan, and the master query opened on its
  // SQL with the row filter. False when the statement lacks the button.
  bool OpenMaster(TTrialBalanceButton button, TTrialBalancePrintPlan& plan);
  // The detail query moved to the master's current row (its code).
  void MoveDetail(const TTrialBalancePrintPlan& plan);
  kura::TKuraQuery& Query(const std::string& name);
  // Closes the queries (and the heading the print opened).
  void CloseQueries();

 private:
  struct TQueries;

  TProgram& program_;
  TTrialBalancePrintOptions options_;
  TTrialBalanceButtons buttons_;
  std::unique_ptr<TQueries> queries_;
  std::string detail_code_;
};

}  // namespace app
