#pragma once
// The chart screen `Tkamoku`: both charts of the data folder (or of a
// template chart of the program folder) in editable grids, the checks
// before a row is stored, the jump from an account to its fund lines, the
// sub-account editor and the department names, and on closing the sync of
// the per-department charts (ChartSync).

#include <functional>
#include <string>
#include <vector>

#include "app/masters/charts/chart_records.h"
#include "app/masters/charts/chart_sync.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

enum class TChartPage { Accounts = 0, FundLines = 1, Survey = 2 };

// Where Enter goes from column `column` of a grid: the same row's next
// column, or the first column of the next row.
struct TEnterMove {
  int row_step = 0;
  int column = 0;
  friend bool operator==(const TEnterMove&, const TEnterMove&) = default;
};

class ChartScreenModel {
 public:
  // The account grid's columns, in order; the fund grid's.
  static constexpr const char* kAccountColumns[] = {"code", "科目名", "FlgA", "FlgB", "FlgC",
                                                    "FlgE", "FlgD", "FlgG", "FlgH", "FlgF"};
  static constexpr const char* kFundColumns[] = {"SNo", "code", "科目名", "FlgA", "FlgB",
                                                 "FlgC", "FlgE", "FlgG", "FlgH"};

  explicit ChartScreenModel(TProgram& program) : program_(program) {}

  // Opens both charts; the caption becomes the department's name. A
  // template folder outside the program folder's "Data1" … "Data5" is
  // refused with a message and nothing is opened.
  bool FormActivate();
  const platform::Cp932String& Caption() const { return caption_; }
  bool TemplateMode() const { return !template_folder_.empty(); }
  // The database the screen's tables are in: "AAA" or the template folder.
  const std::string& Database() const { return database_; }

  const std::vector<TKamokuRow>& Accounts() const { return accounts_; }
  const std::vector<TKamoku2Row>& FundLines() const { return fund_lines_; }

  TChartPage ActivePage() const { return page_; }
  void PageControl1Change(TChartPage page) { page_ = page; }
  int AccountRow() const { return account_row_; }
  int FundRow() const { return fund_row_; }
  void SetAccountRow(int row);
  void SetFundRow(int row);

  // Stores account `row` (-1 appends a new one) with `account`. False, with
  // the message shown and nothing stored, for a code that is not five
  // characters or that another account has, and for 補助 turned off while
  // voucher lines or opening balances use the account's sub-accounts.
  bool PostAccount(int row, const TKamokuRow& account);
  // Stores fund line `row` (-1 a new one); refused without `SNo` or with the
  // `SNo` of another line. The lines stay in `SNo` order.
  bool PostFundLine(int row, const TKamoku2Row& line);
  // The navigator's 削除: refused with a message naming what uses the row
  // (vouchers, opening balances, budgets of any department); otherwise
  // asked first, an account's question naming what keeps its code and
  // stays behind (AccountTies). True when the row was deleted.
  bool DeleteAccount(int row);
  bool DeleteFundLine(int row);

  // The legend of the default tax classes for the data folder's tax method.
  const std::vector<platform::Cp932String>& TaxLegend() const { return tax_legend_; }

  // The sub-account panel: an account with sub-accounts whose `FlgG` is
  // neither 11 nor 920, on the account tab, not on a template chart.
  bool SubAccountPanelVisible() const;
  // "補助科目の設定" and a double-click on the account grid: the code of the
  // account whose sub-accounts the editor opens on, empty when it opens not.
  // The double-click first refuses a total line with a message.
  platform::Cp932String SubAccountButtonClick() const;
  platform::Cp932String AccountGridDblClick() const;

  // "部門別の科目名称": "する" (true) keeps the departments' own sub-account
  // names at the sync.
  bool DeptNamesOn() const { return dept_names_on_; }
  void SetDeptNamesOn(bool on) { dept_names_on_ = on; }
  // "会計別名称変更": the gentle sub-account refresh, then the department
  // names screen for the current account (OnOpenDeptNames).
  void DeptNamesButtonClick();
  std::function<void(const platform::Cp932String& account_code)> OnOpenDeptNames;

  // "前方検索" / "後方検索": the fund line of the current account's code,
  // before or after the fund cursor; when none, the cursor stays where the
  // search began. Either switches to the fund tab.
  void SearchBackward();
  void SearchForward();

  // The unlabeled spot of the account tab: the warning, then the hidden
  // tools (ChartTools) for the rest of the screen's life.
  void HiddenSpotDblClick();
  bool ToolsVisible() const { return tools_visible_; }
  // Reads both charts again after a tool changed them.
  void Refresh() { Load(); }

  // The label "科目設定の説明は、ここをダブルクリック": after Yes to the
  // question, the manual document of the maker's site in the browser (only
  // an https address opens).
  void ManualLabelDblClick();

  // Closing: the per-department charts follow the masters (nothing on a
  // template chart).
  TChartSyncResult FormClose();

  static TEnterMove AccountEnter(int column);
  static TEnterMove FundEnter(int column);

 private:
  void Load();
  void Search(int step);

  TProgram& program_;
  platform::Cp932String caption_;
  std::string template_folder_;
  std::string database_ = "AAA";
  std::vector<TKamokuRow> accounts_;
  std::vector<TKamoku2Row> fund_lines_;
  std::vector<platform::Cp932String> tax_legend_;
  TChartPage page_ = TChartPage::Accounts;
  int account_row_ = 0;
  int fund_row_ = 0;
  bool dept_names_on_ = true;
  bool tools_visible_ = false;
};

// The chart manual's address on the maker's site `site`.
platform::Cp932String ChartManualAddress(const platform::Cp932String& site);

// The tax legend's lines for tax method `method` (Head.PM3).
std::vector<platform::Cp932String> TaxLegendLines(int method);

}  // namespace app
