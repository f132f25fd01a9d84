#pragma once
// The trial balance (Tshisanhyou1) without its widgets: one grid per
// statement over the work charts the period dialog totalled, the debit and
// credit totals under the grid, the zero-account choice, the period re-run
// and the side screens opened by name. The screen computes nothing per
// account and writes nothing.

#include <array>
#include <memory>
#include <string>

#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
class TKuraTable;
}  // namespace kura

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

inline constexpr char kTrialBalanceScreen[] = "Tshisanhyou1";
// The screens the buttons open (stand-ins until they land).
inline constexpr char kTrialBalancePrintScreen[] = "Tshisanhyou1PForm";
inline constexpr char kSubAccountTotalsScreen[] = "Tshisanhyou2";
inline constexpr char kDescriptionTotalsScreen[] = "Tshisanhyou3";
inline constexpr char kCheckListScreen[] = "Tshisanhyou_CHK";

// One statement's totals as decimal texts of currency amounts.
struct TStatementTotals {
  platform::Cp932String Debit;
  platform::Cp932String Credit;
};

// What a side screen is opened on: the account of the row the cursor was
// on (its name for the description totals' label), the statement tab that
// the print options start from.
struct TTrialBalanceRequest {
  platform::Cp932String Code;
  platform::Cp932String Name;
  int Statement = 0;
};

class TrialBalanceModel {
 public:
  static constexpr int kTabCount = 3;
  // The tab whose sub-account and description buttons are hidden.
  static constexpr int kFundTab = 2;

  // `handover` (when given) receives each side screen's request before the
  // screen opens, so that the screen, made by name, can read it.
  explicit TrialBalanceModel(TProgram& program, TTrialBalanceRequest* handover = nullptr);
  ~TrialBalanceModel();
  TrialBalanceModel(const TrialBalanceModel&) = delete;
  TrialBalanceModel& operator=(const TrialBalanceModel&) = delete;

  // The grid datasets (Query1 to Query3) and their sources, by tab.
  kura::TKuraQuery& Query(int tab);
  platform::TDataSource& Source(int tab);

  // The caption: "データパス名【" + data path + "】" + department (UTF-8).
  const std::string& Caption() const { return caption_; }
  int ActivePage() const { return active_page_; }
  const TStatementTotals& Totals(int tab) const { return totals_.at(tab); }
  // "借方合計" and "貸方合計" of the active tab.
  const platform::Cp932String& DebitTotalText() const { return shown_.Debit; }
  const platform::Cp932String& CreditTotalText() const { return shown_.Credit; }
  // Button4 and Button5.
  bool SideButtonsVisible() const { return active_page_ != kFundTab; }
  // 0 "する" (zero accounts shown), 1 "しない".
  int ZeroAccountsIndex() const { return zero_accounts_index_; }
  // The work head's period as "yyyy/mm/dd" (empty while unset).
  const std::string& PeriodFrom() const { return period_from_; }
  const std::string& PeriodTo() const { return period_to_; }
  // Whether the current record of the tab's query is an account with
  // sub-accounts (FlgD 1), drawn in red.
  bool CurrentRowRed(int tab);
  // The last side screen's request.
  const TTrialBalanceRequest& Request() const { return *request_; }

  // Every activation: filters of the totals' tables, caption, head, totals,
  // tab texts, the grids opened (an open one stays).
  void FormActivate();
  // The debit and credit texts of each statement from its last two rows in
  // key order; a statement with fewer than two rows gets empty texts.
  void CalcTotals();
  void PageControl1Change(int tab);
  // "集計期間": the period dialog again, whatever it answers, then the
  // totals and grids refreshed.
  void Button1Click(QWidget* owner = nullptr);
  void RadioGroup1Click(int index);
  // "印　　刷": the print options on the active tab's statement.
  void Button2Click(QWidget* owner = nullptr);
  // "補助科目集計": the current row's account, "00000" when it has no
  // sub-account mark. Tabs 0 and 1 only.
  void Button4Click(QWidget* owner = nullptr);
  // "摘要名集計": only on a posting account (FlgA 0); elsewhere nothing.
  void Button5Click(QWidget* owner = nullptr);
  // "P/LとC/Fの点検".
  void Button8Click(QWidget* owner = nullptr);
  void FormClose();

 private:
  struct TDataSets;

  void ReadPeriod();
  void OpenQueries();
  void CloseQueries();

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  std::array<TStatementTotals, kTabCount> totals_{};
  TStatementTotals shown_;
  std::string caption_;
  std::string period_from_, period_to_;
  int active_page_ = 0;
  int zero_accounts_index_ = 0;
  TTrialBalanceRequest own_request_;
  TTrialBalanceRequest* request_;
};

}  // namespace app
