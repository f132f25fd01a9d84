#pragma once
// The cash and deposit book `Tinput4` without its widgets: the header
// (department, cash account, sub-account, period), the rows of the work
// table `InputMoto` loaded from and written back to the journal, new
// vouchers and lines, the Enter flow of the grid and the totals. Messages
// and questions go through the UI services.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/journal/cash_book/cash_book_rows.h"
#include "engine/components/kura_query.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

inline constexpr char kCashBookScreen[] = "Tinput4";

// The screen's state, under the names the other screens know it by.
struct TCashBookState {
  Cp932String CashDeptText;  // department number as text, "0" 自動按分
  Cp932String CashCode;
  Cp932String CashSubCode;
  Cp932String LastCounterCode;
  Cp932String RestoreValue;
  platform::TDateTime NewRowDate = 0;
  int StartVoucherNo = 0;
  int StartLineNo = 0;
  int TargetVoucherNo = 0;
  int KeepNumber = 0;
  int RowsLoaded = 0;
  int SuppressStart = 0;
  int RowIncomplete = 0;
  int SubAccountInvalid = 0;
};

// The grid's columns by index.
enum TCashColumn {
  kColSNo = 0, kColSubNo, kColDate, kColBCode, kColKamokumei, kColBHcode, kColHojomei,
  kColIkingaku, kColOkingaku, kColTekiyou1, kColTekiyou2, kCashColumnCount
};

struct TCashAccount {
  Cp932String code, name;
  int FlgC = 0;
  bool KeepsSubAccounts = false;  // FlgD 1
  bool Cash = false;              // FlgG 1
  bool Apportionable = false;     // A00 100
};

class CashBookModel {
 public:
  explicit CashBookModel(TProgram& program, QWidget* owner = nullptr);
  CashBookModel(const CashBookModel&) = delete;
  CashBookModel& operator=(const CashBookModel&) = delete;

  // ---- Opening and the header. ----
  void FormShow();
  // Each returns false when the writing stopped: the header stays.
  bool ComboBox1Change(int position);
  bool DBLookupComboBox1Change(const Cp932String& code);
  bool DBLookupComboBox2Change(const Cp932String& sub);
  bool ChangePeriod(platform::TDateTime from, platform::TDateTime to);

  // ---- Rows. ----
  void LoadRows();
  // Writes the visible rows; false when a row stopped the writing.
  bool WriteRows();
  // 閉じる and the title bar's close: true when the screen may close.
  bool Button2Click();
  // Rows typed or changed that no writing has stored yet (a new row with
  // nothing typed into it aside). Escape leaves the screen open while there
  // are some.
  bool HoldsUnsavedRows() const;
  void Button6Click() { WriteRows(); }  // データ書込
  void Button4Click();                  // 削　除
  void Button3Click();                  // 新規伝票
  void Button5Click();                  // 枝番追加
  void Button9Click();                  // 再  計  算
  // 振替仕訳画面へ: the voucher screen in new mode, then the rows again.
  void Button1Click();

  // ---- The grid. ----
  int RowCount() const { return static_cast<int>(visible_.size()); }
  const TCashRow& Row(int index) const { return rows_[visible_[index]]; }
  // The row to edit; PostRow runs the posting checks after an edit.
  TCashRow& EditRow(int index) { return rows_[visible_[index]]; }
  void PostRow(int index);
  int Current() const { return current_; }
  void SetCurrent(int index) { current_ = index; }
  int FocusColumn() const { return focus_column_; }
  // The grid inserts a blank row below the last.
  void AppendBlankRow();
  // Enter on `column` of the current row: the column the cursor goes to.
  int GridEnter(int column);
  // Left arrow, clicks on the computed names.
  static int LeftColumn(int column) { return column > 0 ? column - 1 : 0; }
  static int ClickedColumn(int column) {
    return column == kColKamokumei || column == kColHojomei ? column + 1 : column;
  }
  Cp932String Kamokumei(const TCashRow& row) const;
  Cp932String Hojomei(const TCashRow& row) const;
  int Count() const { return static_cast<int>(rows_.size()); }  // 件数: every sub-account

  // A double-click on the manual label: asked first, then the manual's page
  // of the maker's site in the browser.
  void Label4DblClick();
  // Copies every row into the work folder's `InputMoto`, which the print
  // reads.
  void StoreWorkTable();
  // エクセル出力: the grid's visible rows as a sheet, opened on the desktop;
  // the rows are not written first.
  void Button8Click();
  // The sheet's lines: the titles, then one line per visible row.
  std::vector<std::vector<Cp932String>> ExportLines() const;
  // The columns of ExportLines that hold the account and sub-account codes.
  static constexpr std::size_t kExportAccountCodeColumn = 3;
  static constexpr std::size_t kExportSubAccountCodeColumn = 5;

  // ---- What the header shows. ----
  const std::vector<Cp932String>& Departments() const { return dept_names_; }
  bool DepartmentEnabled() const { return dept_enabled_; }
  int DepartmentPosition() const;
  std::vector<TCashAccount> CashAccounts() const;
  std::vector<std::pair<Cp932String, Cp932String>> SubAccounts() const;  // of the cash account
  platform::TDateTime From() const { return from_; }
  platform::TDateTime To() const { return to_; }
  const TCashBookState& State() const { return state_; }
  TCashBookState& MutableState() { return state_; }
  // The four amounts, empty until the first computation.
  const std::optional<TCashTotals>& Totals() const { return totals_; }
  // The label text: "¥" before the first computation.
  std::string TotalText(Yen TCashTotals::*amount) const;
  Cp932String Caption() const;

  std::function<void()> OnChanged;

 private:
  int Dept() const;
  const TCashAccount* Account(const Cp932String& code) const;
  void RebuildVisible();
  bool HeaderChange(const std::function<void()>& apply);
  void ChooseFirstSubAccount();
  // `stored`: the journal held this line when it was loaded or last written.
  bool WriteRow(TCashRow& row, bool stored);
  bool RenumberIfTaken(TCashRow& row);
  bool MoveToFreeLineIfTaken(TCashRow& row);
  std::optional<int> NextNumber();
  bool FillCreatedRow(TCashRow& row, int voucher, int line);
  void SubAccountStep(TCashRow& row, int& column);
  Yen Sum(const char* sql, platform::TDateTime from, platform::TDateTime to, bool sub);
  void ReadMasters();
  void Changed();
  void Prepare(kura::TKuraQuery& query, const char* sql);

  TProgram& program_;
  QWidget* owner_;
  TCashBookState state_;
  std::vector<TCashRow> rows_;
  // The rows as the last load or writing left them in the journal, by key:
  // a row that still equals its stored self is not written again.
  std::map<std::pair<int, int>, TCashRow> stored_;
  std::vector<int> visible_;
  int current_ = -1;
  int focus_column_ = kColDate;
  platform::TDateTime from_ = 0, to_ = 0;
  std::vector<Cp932String> dept_names_;
  std::vector<int> dept_kinds_;
  bool dept_enabled_ = true;
  std::map<std::string, TCashAccount> accounts_;
  std::map<std::pair<std::string, std::string>, Cp932String> sub_names_;
  std::optional<TCashTotals> totals_;
  kura::TKuraQuery query_;
  // The write-back's two statements, prepared once for all rows.
  kura::TKuraQuery update_, insert_;
};

}  // namespace app
