#pragma once
// The lists of frequently used accounts that the voucher entry learns:
// TWKTBL0 of debit accounts (work table `WKTBL0`, code in `code1`) and
// TWKTBL1 of credit accounts (`WKTBL1`, code in `code2`), each with the
// looked-up name `kamokumei`. The user picks a row with Enter, types part of
// a code and Enter to pick from the full account list, opens that list
// directly, deletes an account from the list or cancels; the pick goes to
// PickCode/PickName (debit) or PickCode2/PickName2 (credit) of the shared
// state. The voucher entry fills and positions the tables (Table1()) before
// it shows a list.

#include <string>

#include "app/controls/account_picker_model.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

enum class TAccountListSide { Debit, Credit };

// The screen names of the two lists.
inline constexpr char kDebitListScreen[] = "TWKTBL0";
inline constexpr char kCreditListScreen[] = "TWKTBL1";

// The debit list holds at most this many rows: an insertion beyond drops
// the last row first.
inline constexpr int kDebitListRows = 21;

class TAccountListModel {
 public:
  TAccountListModel(TProgram& program, TAccountPicker& picker, TAccountListSide side);
  ~TAccountListModel();
  TAccountListModel(const TAccountListModel&) = delete;
  TAccountListModel& operator=(const TAccountListModel&) = delete;

  TAccountListSide Side() const { return side_; }
  Cp932String Caption() const;
  // The hidden legend of account classes for the program's chart kind.
  const Cp932String& Legend() const { return legend_; }
  static Cp932String HelpText1();
  static Cp932String HelpText2();

  // The list's table (`WKTBL0` or `WKTBL1` of "WWW") with the lookup field
  // `kamokumei`; Open() opens it and the accounts it looks the names up in.
  kura::TKuraTable& Table1() { return table1_; }
  void Open();
  // The field holding the row's account code: `code1` or `code2`.
  const char* CodeField() const { return side_ == TAccountListSide::Debit ? "code1" : "code2"; }

  // The screen asks the model to close it.
  bool CloseRequested() const { return close_requested_; }
  // The digits typed since the list was activated.
  const std::string& TypedDigits() const { return typed_digits_; }

  // Handlers under the form's names. `owner` is the list's window, the
  // picker's owner.
  void FormActivate();
  // Digits gather; Enter picks (through the picker when digits were typed);
  // Escape clears the pick. Other keys do nothing.
  void DBGrid1KeyPress(char key, QWidget* owner);
  // 科目一覧: the picker on the current row's account.
  void BitBtn3Click(QWidget* owner);
  // Cancel: clears the pick of this list.
  void BitBtn2Click();
  // 不要科目の削除: deletes the current row and numbers the rest 1, 2, 3 ...
  void Button1Click();
  // The debit list's guard before an insertion.
  void Table1BeforeInsert(platform::TDataSet& data_set);

 private:
  void SetPick(const Cp932String& code, const Cp932String& name);
  void PickThroughPicker(const Cp932String& code, QWidget* owner);

  TProgram& program_;
  TAccountPicker& picker_;
  TAccountListSide side_;
  Cp932String legend_;
  std::string typed_digits_;
  bool close_requested_ = false;
  kura::TKuraTable names_;  // `kamoku` of "WWW", where the names are looked up
  kura::TKuraTable table1_;
};

}  // namespace app
