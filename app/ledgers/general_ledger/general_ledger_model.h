#pragma once
// The general-ledger screen (Tmotocyou) without its widgets: the ledger of
// one account or sub-account in the grid over `WTBL2`, the choice of the
// account or sub-account through the pickers, the period dialog again, the
// correction of a row's voucher in the voucher screen (opened by name) with
// the ledger rebuilt afterwards, the Excel exports of one or all ledgers,
// the index labels, the print, and the hidden CSV export.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_column.h"
#include "app/controls/lib_x_grid_model.h"
#include "app/journal/entry/heading_names.h"
#include "app/ledgers/general_ledger/general_ledger_print_model.h"
#include "app/ledgers/general_ledger/general_ledger_rows.h"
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

inline constexpr char kGeneralLedgerScreen[] = "Tmotocyou";
// The ledger print and the CSV file-name dialog, opened by name.
inline constexpr char kGeneralLedgerPrintScreen[] = "Tmotocyou_P";
inline constexpr char kCsvFileScreen[] = "TCsv";

// What the CSV file-name dialog is opened with and answers: the file name
// (CP932 path) preset before it opens and the one entered on OK.
struct TCsvFileRequest {
  Cp932String FileName;
};

class GeneralLedgerModel {
 public:
  // `csv_request` (when given) is what the CSV dialog, made by name, reads
  // and fills.
  explicit GeneralLedgerModel(TProgram& program, TCsvFileRequest* csv_request = nullptr);
  ~GeneralLedgerModel();
  GeneralLedgerModel(const GeneralLedgerModel&) = delete;
  GeneralLedgerModel& operator=(const GeneralLedgerModel&) = delete;

  // The grid's dataset (`WTBL` over `WTBL2`) and its source.
  kura::TKuraTable& WTBL();
  platform::TDataSource& Source();
  // The grid's columns, the second description as wide as the form allows.
  std::vector<TGridColumn> GridColumns() const;
  // The rows and the Excel export of the grid.
  TLibXGridModel& Grid() { return grid_; }

  const TLedgerState& State() const { return state_; }
  TLedgerState& MutableState() { return state_; }
  // "データパス名【" + data path + "】" + department (UTF-8).
  const std::string& Caption() const { return caption_; }
  const std::string& PeriodFrom() const { return period_from_; }
  const std::string& PeriodTo() const { return period_to_; }
  const Cp932String& Edit1() const { return edit1_; }  // account name
  const Cp932String& Edit2() const { return edit2_; }  // sub-account name
  const Cp932String& Edit3() const { return totals_.Count; }
  const Cp932String& EditEx1() const { return totals_.Debit; }
  const Cp932String& EditEx2() const { return totals_.Credit; }
  const Cp932String& EditEx3() const { return totals_.Balance; }
  // Panel4 with 伝票の訂正 (hidden for department 0), Button4 (disabled for
  // a view-only login), Button9 (shown after a double-click on Label6).
  bool Panel4Visible() const { return panel4_visible_; }
  bool Button4Enabled() const { return button4_enabled_; }
  bool Button9Visible() const { return button9_visible_; }
  int Tekiyou2Width() const { return tekiyou2_width_; }
  // The heading names of the last account choice, for the print's title.
  const THeadingNames& HeadingNames() const { return headings_; }

  // Called with false before the voucher screen opens and true after it.
  std::function<void(bool)> SetScreenVisible;
  // Shows the print's report over `WTBL2` as the print left it (the view
  // previews it; without one nothing is shown).
  std::function<void(const TLedgerPrintJob&)> ShowLedgerReport;
  // What the print options form (made by name) fills; the model's own
  // until the screens share one.
  void SetPrintRequest(TLedgerPrintRequest* request) { print_request_ = request; }
  const TLedgerPrintRequest& PrintRequest() const { return *print_request_; }

  // Every activation: caption, head, on the first the account choice; the
  // description column's width for a form `form_width` pixels wide.
  void FormActivate(int form_width, QWidget* owner = nullptr);
  void FormShow();
  void FormClose();

  void Button1Click(QWidget* owner = nullptr);   // 科目選択
  void Button3Click(QWidget* owner = nullptr);   // 補助科目
  void Button2Click(QWidget* owner = nullptr);   // 期間変更
  void Button4Click(QWidget* owner = nullptr);   // 伝票の訂正
  bool Button5Click();                           // エクセル出力
  bool Button10Click();                          // 全科目エクセル
  void Button6Click(QWidget* owner = nullptr);   // インデックス
  // 印刷: the options form; on OK the ledgers of its range built (those it
  // would not print left out) and shown; always afterwards the account
  // ledger of the remembered account, with an empty sub-account box.
  void Button7Click(QWidget* owner = nullptr);
  void Label6DblClick() { button9_visible_ = true; }
  void Button9Click(QWidget* owner = nullptr);   // CSV出力

  // The rebuild of the current kind's ledger.
  void Rebuild();
  // The grid's dataset moved to the row whose `SNo` is `sno` (the first row
  // when none has it).
  void GotoRow(int sno);
  // The CSV dialog's preset file name: 元帳.CSV in the home folder.
  static Cp932String DefaultCsvFileName();

 private:
  struct TDataSets;
  void ReadPeriod();
  void OpenGrid();
  void CloseGrid();
  void BuildAccount();
  void BuildSubAccount();
  void PrintLedgers(const Cp932String& code);
  // The account ledger of `code` on `side` again, with an empty sub-account
  // box.
  void ReturnToAccount(const Cp932String& code, const Cp932String& side);

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  LedgerBuilder builder_;
  TLibXGridModel grid_;
  TLedgerState state_;
  TLedgerTotalsText totals_;
  THeadingNames headings_;
  TCsvFileRequest own_csv_request_;
  TCsvFileRequest* csv_request_;
  TLedgerPrintRequest own_print_request_;
  TLedgerPrintRequest* print_request_ = &own_print_request_;
  std::string caption_, period_from_, period_to_;
  Cp932String edit1_, edit2_;
  bool activated_ = false;
  bool panel4_visible_ = true;
  bool button4_enabled_ = true;
  bool button9_visible_ = false;
  int tekiyou2_width_ = 236;
};

}  // namespace app
