#pragma once
// The direct link import (TLink, "vezaV9のインポート") without widgets: the
// link tab builds, edits and checks `Link` and `LinkCF` from the product's
// charts read in its data folder; the import tab carries one product
// department's vouchers or fund budgets into the selected department.

#include <functional>
#include <string>
#include <vector>

#include "app/journal/link/link_import.h"
#include "app/journal/link/link_tables.h"

namespace app {

class TProgram;

class LinkModel {
 public:
  explicit LinkModel(TProgram& program);

  Cp932String Folder;  // DirectoryEdit1
  std::vector<TLinkRow> Links, Funds;              // LibXGrid2, LibXGrid3
  std::vector<TChartLine> Accounts, FundLines;     // LibXGrid1, LibXGrid4
  int LinkRow = 0, FundRow = 0, AccountRow = 0, FundLineRow = 0;
  bool CloseEnabled = true;     // BitBtn1
  bool AutoLinkVisible = false;  // Button4, on the fund-line tab only
  std::vector<Cp932String> DeptItems;  // the product's departments but the first
  int DeptChoice = -1;                 // the radio group's item, -1 none
  // Called after each line a voucher import appends (a test stops the run).
  std::function<void(std::size_t)> AfterLineWritten;

  std::string Caption() const;
  Cp932String DeptName() const;

  void FormCreate();
  void FormClose();
  // リンクテーブル作成・更新
  void Button1Click();
  // Manual links from the right-hand grids (double-click or Enter).
  void LibXGrid1DblClick();
  void LibXGrid4DblClick();
  // Typing in the link grids: the school code of a `Link` row, the school
  // line number of a `LinkCF` row, each saved at once; false (with the
  // message) when refused. The names come with the next opening's check.
  bool TypeAccountCode(int row, const Cp932String& typed);
  bool TypeFundNumber(int row, const Cp932String& typed);
  // 資金収支自動連結
  void Button4Click();
  // The inner tabs: 0 勘定科目, 1 資金収支.
  void PageControl2Change(int tab);
  // The outer tabs: 0 科目連結, 1 インポート.
  void PageControl1Change(int tab);
  // 伝票インポートの実行; true when the journal was replaced.
  bool Button2Click();
  // 予算インポートの実行; true when the budgets were replaced.
  bool Button9Click();

  void Reload();

 private:
  bool RefuseViewOnly();
  TProgram& program_;
};

}  // namespace app
