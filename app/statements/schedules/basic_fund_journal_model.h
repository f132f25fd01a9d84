#pragma once
// `Tkihonmeisai` (基本金明細表2) without widgets: on creation it rebuilds
// the work table `kihonkin` (basic_fund_journal_rows.h) and shows it in the
// grid, where edits last until the next build; 印　刷 prints the funds
// ticked (basic_fund_journal_print.h), エクセル exports the grid.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/statements/schedules/basic_fund_journal_rows.h"
#include "app/statements/schedules/schedule_screens.h"

namespace kura {
class TKuraTable;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

struct TFundJournalPrintOptions {
  bool CorporationName = false;  // 法人名の表示 "する"
  bool PageNumbers = false;      // ページ番号の表示 "する"
  std::string PageText;          // ページ番号, UTF-8
  std::array<bool, 4> Funds{true, true, true, true};  // 1号 to 4号基本金
};

// The print's filter of `kihonkin`: the totals (from 10000) always, and the
// ID range of each fund ticked.
std::string FundJournalFilter(const std::array<bool, 4>& funds);

class BasicFundJournalModel {
 public:
  explicit BasicFundJournalModel(TProgram& program);
  ~BasicFundJournalModel();
  BasicFundJournalModel(const BasicFundJournalModel&) = delete;
  BasicFundJournalModel& operator=(const BasicFundJournalModel&) = delete;

  std::string Edit1;                                       // ページ番号, UTF-8
  int RadioGroup1 = -1;                                    // 法人名の表示: 0 する, 1 しない
  int RadioGroup2 = -1;                                    // ページ番号の表示
  std::array<bool, 4> CheckBox{true, true, true, true};    // CheckBox1 .. CheckBox4

  // Makes `kihonkin` when missing and builds it.
  void FormCreate();
  // 実　行 (hidden): rebuilds `kihonkin`. A block beyond its numbering is
  // refused with a message naming it, and `kihonkin` stays as it was.
  bool Button3Click();
  // The navigator over `kihonkin`.
  void NavigatorInsert();
  // Deletes the current row after the navigator's question.
  void NavigatorDelete();
  void NavigatorEdit();
  void NavigatorPost();
  void NavigatorCancel();
  // 印　刷: stores a pending edit and prints with the choices.
  void Button1Click();
  // エクセル.
  bool Button4Click();
  void FormClose();

  TFundJournalPrintOptions PrintOptions() const;
  std::function<void(const TFundJournalPrintOptions&)> Print;

  kura::TKuraTable& Table();
  platform::TDataSource& Source();
  std::vector<TGridColumn> GridColumns() const;
  TLibXGridModel& Grid() { return grid_; }
  TProgram& Program() { return program_; }

 private:
  void OpenTable();
  void StorePending();
  // Sets the totals rows to follow the rows the table holds.
  void FollowTotals();

  struct TDataSets;
  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  TLibXGridModel grid_;
  std::vector<TFundJournalRow> built_;  // the rows of the last build
};

}  // namespace app
