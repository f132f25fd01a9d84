#pragma once
// The tools window `TInput_Work2` without widgets: its stored options (the
// numbering of the data folder's Head, held in edit while the window is
// open, and the learning-box scope of the program folder), the period of the
// bulk tax classes, the account of the sub-account deletion, the openers of
// the other tools by name, the hidden customer button and the manual link.
// The journal operations themselves are VoucherToolsModel's.

#include <optional>

#include "app/journal/tools/voucher_tools_model.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The screens the window opens by name.
inline constexpr char kToolsWindowScreen[] = "TInput_Work2";
inline constexpr char kVoucherCsvScreen[] = "TCSV_Out";
inline constexpr char kCustomerCsvScreen[] = "TCSV_denpyo";
inline constexpr char kCodeReplacementScreen[] = "TdenpyoReNo";
inline constexpr char kDisplayMatrixScreen[] = "Tkamoku_View";
inline constexpr char kVoucherLoadScreen[] = "Tdenpyo_Load";
inline constexpr char kDepartmentChangeScreen[] = "Tdenpyo_Bhenkou";

class VoucherToolsWindowModel {
 public:
  explicit VoucherToolsWindowModel(TProgram& program);
  ~VoucherToolsWindowModel();
  VoucherToolsWindowModel(const VoucherToolsWindowModel&) = delete;
  VoucherToolsWindowModel& operator=(const VoucherToolsWindowModel&) = delete;

  VoucherToolsModel& Tools() { return tools_; }

  // The window shown: caption, both options, the period, Head in edit.
  void FormShow();
  // The window closed: Head posted, the scope stored.
  void FormClose();

  const Cp932String& Caption() const { return caption_; }
  int Numbering = 0;      // RadioGroup3: 0 one sequence, 1 per department
  int LearningScope = 0;  // RadioGroup2: 0 all departments alike, 1 per department
  platform::TDateTime PeriodFrom = 0, PeriodTo = 0;  // DateEdit1, DateEdit2

  // ---- The operations; true when the window closes after them. ----
  bool Button1Click();  // 伝票番号の付替え with `Numbering`
  bool Button3Click(const Cp932String& from, const Cp932String& to);
  bool Button2Click();
  bool Button7Click(const Cp932String& code);  // 補助コードの削除 of section １１'s account field
  bool Button8Click(TBulkTaxChoice choice, const Cp932String& lowest, const Cp932String& highest);
  bool Button13Click(const Cp932String& old_class, const Cp932String& new_class);

  // ---- The openers; true when the window closes after them. ----
  bool Button4Click();   // ＣＳＶ入力・出力
  bool Button5Click();   // the hidden customer import
  bool BitBtn2Click();   // 科目コードの付け替え
  bool Button10Click();  // 表示科目の設定
  bool Button11Click();  // 期間指定した伝票の読込
  // 伝票の部門変更: when the window reports a change (it closes with
  // mrYes), the renumbering runs at once without its question.
  bool Button12Click();
  // A double-click on the manual line of section １０.
  void Label30DblClick();

  // The blank strip at the lower left: each double-click shows or hides
  // the customer button.
  void Label25DblClick() { customer_button_visible_ = !customer_button_visible_; }
  bool CustomerButtonVisible() const { return customer_button_visible_; }

  // ---- Section １１'s account. ----
  // Enter in the account field with `text`.
  void Edit3Enter(const Cp932String& text);
  const Cp932String& AccountCode() const { return account_code_; }  // Edit3
  const Cp932String& AccountName() const { return account_name_; }  // Label31

 private:
  // The numbering the renumbering applies goes through Head's held record.
  void KeepNumbering(int numbering);

  TProgram& program_;
  VoucherToolsModel tools_;
  Cp932String caption_;
  bool customer_button_visible_ = false;
  bool head_in_edit_ = false;
  Cp932String account_code_, account_name_;
};

}  // namespace app
