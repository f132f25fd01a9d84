#pragma once
// The voucher screen `TInput3` without its widgets: opening in new-voucher
// or correction mode, the voucher list and its moves (navigator, PageUp,
// PageDown, number search), loading a voucher into the 20 lines, the number
// of a new voucher, the department box, the date fields, the tab changes and
// the manual link. Messages go through the UI services.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kEntryScreen[] = "TInput3";

// The tabs of the screen, in order.
enum class TEntryTab { Entry = 0, List = 1, Search = 2, Check = 3 };
// Where the screen puts the focus.
enum class TEntryFocus { None, Year, Month, Day, DebitCode };
enum class TNavigateButton { First, Prior, Next, Last };

// The panels of the line grid on a screen `screen_height` pixels high, one
// per 43 pixels below the 339 of the rest of the screen.
int EntryPanelCount(int screen_height);

// The manual's document for a product code; empty for a code without one.
std::string EntryManualDocument(const Cp932String& product_code);

class EntryScreenModel {
 public:
  EntryScreenModel(TProgram& program, TEntryScreenState& state);
  ~EntryScreenModel();
  EntryScreenModel(const EntryScreenModel&) = delete;
  EntryScreenModel& operator=(const EntryScreenModel&) = delete;

  // ---- Handlers. ----
  void FormCreate();
  // False when the journal cannot be opened: the screen closes.
  bool FormShow(int screen_height);
  void LoadVoucher();
  void ComboBox1Change(int index);
  void DBNavigator1Click(TNavigateButton button);
  void PageUp();
  void PageDown();
  // 新規登録 (F5): a blank voucher with the next number.
  void Button1Click();
  // Enter in 伝票番号検索.
  void Edit3Enter(const Cp932String& text);
  // Leaving the year or month field with `text`: false when it is refused
  // (the field is emptied and keeps the focus).
  bool Edit4Exit(const Cp932String& text);
  bool Edit5Exit(const Cp932String& text);
  void Edit6Exit();
  void PageControl1Change(TEntryTab tab);
  // A double-click on 伝票番号 or on the line under the strip.
  void Label4DblClick();
  void FormClose();

  // ---- The write. ----
  // 書込（F7): the write; an exception on the way is shown as "[エラー] "
  // and its message.
  void BitBtn6Click();
  // Checks the voucher on screen and writes it; true when it was written.
  // A rule broken leaves the voucher on screen with its message.
  bool SaveVoucher();
  // The unsaved-voucher prompt a tab change and the strip buttons run first:
  // true when a new voucher with a debit total above 0 is to be written.
  bool ConfirmUnsaved();
  // Input on screen that no write has stored: a new voucher with anything
  // typed into its lines, or a correction whose lines, marks or date (the
  // date fields' texts as shown) differ from the voucher as loaded. Escape
  // leaves the screen open while it holds some (entry_unsaved_input.cpp).
  bool HoldsUnsavedInput(const Cp932String& year, const Cp932String& month, const Cp932String& day) const;

  // ---- The line and voucher commands (entry_line_commands.cpp). ----
  // 伝票複写: after a Yes, the lines on screen become a new voucher.
  void BitBtn_cpyClick();
  // 伝票削除: after a Yes, the voucher leaves the journal; the screen shows
  // the voucher now at the list's remembered position, or a new voucher.
  void BitBtn7Click();
  // 単票印刷: the voucher print dialog for the voucher on screen alone.
  void Button6Click();
  // 行挿入 above line `line` (0-based): the line the cursor goes to (the
  // former current line, one lower), or nothing when refused.
  std::optional<int> BitBtn3Click(int line);
  // 行削除 of line `line` (0-based): the line the cursor stands on after.
  int BitBtn4Click(int line);
  // 編集前に戻す: the voucher read again from the journal.
  void BitBtn5Click();
  // 伝票印刷 and 日記帳印刷: the print dialogs for the screen's department.
  void PrintVouchers() { ShowPrintDialog("TInput3PForm", false); }
  void PrintJournalBook() { ShowPrintDialog("Tinput3PForm2", false); }
  // 雛型登録 / 雛型読出: the template dialog; a template chosen for a new
  // voucher fills its lines.
  void BitBtn8Click();

  // ---- The strip's buttons (entry_strip_buttons.cpp). Each but 日記帳印刷
  // first offers to write a new voucher still unsaved. ----
  // 補助作業: the tools window, then the full set-up again (new voucher).
  void Button7Click();
  // 伝票印刷 and 日記帳印刷.
  void Button5Click();
  void Button8Click();
  // 調　書: the slip settings for the voucher number on screen.
  void Button9Click();
  bool SlipButtonVisible() const;

  // ---- What the screen takes from its fields. ----
  void SetYearText(const Cp932String& text) { year_text_ = text; }
  void SetMonthText(const Cp932String& text) { month_text_ = text; }
  void SetAdjustmentChecked(bool checked) { adjustment_checked_ = checked; }
  void SetUnsettledChecked(bool checked) { unsettled_checked_ = checked; }
  TEntryScreenState& State() { return state_; }
  // The write's insert table (TBLIns) and the voucher list: a test makes a
  // write fail through their events.
  kura::TKuraTable& InsertTable() { return insert_table_; }
  kura::TKuraQuery& VoucherListQuery() { return voucher_list_query_; }

  // ---- What the screen shows. ----
  int EntryMode() const;
  int PanelCount() const { return panel_count_; }
  const Cp932String& Caption() const { return caption_; }
  const TDenpyou3& Line(int index) const { return state_.VoucherBuffer[index]; }
  int CurrentVoucherNo() const;
  int VoucherCount() const { return static_cast<int>(voucher_list_.size()); }  // EditEx14
  // 新規登録モード or 訂正モード.
  std::string ModeLabel() const;
  bool CorrectionButtonsVisible() const { return EntryMode() == 0; }  // 伝票複写, 編集前に戻す, 伝票削除, 新規登録
  bool SingleSlipPrintEnabled() const { return EntryMode() == 0; }   // 単票印刷
  bool SortChoiceVisible() const { return sort_choice_visible_; }    // 整列
  bool StripVisible() const { return tab_ == TEntryTab::Entry; }     // PanelH1
  std::string TemplateCaption() const { return EntryMode() == 1 ? "雛型読出" : "雛型登録"; }
  bool WrittenLabelVisible() const { return written_visible_; }     // 書込完了
  // The department box: names of departments 0 to 20 ("自動按分" for 0).
  const std::vector<Cp932String>& DepartmentItems() const { return dept_items_; }
  int DepartmentIndex() const { return state_.VoucherDept; }
  bool DepartmentBoxEnabled() const { return dept_box_enabled_; }
  bool AdjustmentChecked() const { return adjustment_checked_; }  // 整理伝票
  bool UnsettledChecked() const { return unsettled_checked_; }    // 未決済伝票
  const Cp932String& YearText() const { return year_text_; }
  const Cp932String& MonthText() const { return month_text_; }
  const Cp932String& DayText() const { return day_text_; }
  void SetDayText(const Cp932String& text) { day_text_ = text; }
  TEntryFocus Focus() const { return focus_; }
  // The footer's debit and credit totals of the 20 lines (Lkei, Rkei).
  Yen DebitTotal() const;
  Yen CreditTotal() const;
  TEntryTab Tab() const { return tab_; }

  // Repaints the view after every handler.
  std::function<void()> OnChanged;

 private:
  int HeadPM1() const;
  void ShowPrintDialog(const char* screen, bool single);
  void ReadVoucherList();
  void MoveToLast() { cursor_ = voucher_list_.empty() ? -1 : static_cast<int>(voucher_list_.size()) - 1; }
  void LocateVoucher(int number);
  int CursorVoucher() const { return cursor_ >= 0 ? voucher_list_[cursor_] : 0; }
  void SetUpNewVoucher();
  void LoadCorrection();
  bool ReadVoucherLines(int number, std::vector<TDenpyou3>& lines);
  Cp932String WorkSubAccountName(const Cp932String& code, const Cp932String& sub);
  void RefillWorkTable();
  void RecreateWorkTable();
  void FillDepartmentItems();
  void CopyDisplayMarks();
  void ReloadSubAccountNames();
  void SetEntryMode(int mode);
  void SetCurrentVoucherNo(int number);
  void ShowDate(int year, int month, int day);
  void Changed();
  // Step 8 without reading the whole journal again: the vouchers numbered
  // above the list's last are added (this write's and other users' new
  // ones); a correction that cleared every line leaves the list.
  void RefreshVoucherListAfterWrite(bool lines_left);
  // Step 7: the delete and the inserts in one transaction; false after a
  // failure (rolled back, reported).
  bool WriteVoucher(platform::TDateTime date);
  int FreeVoucherNumber(int shown);
  void InsertLine(const TDenpyou3& line, platform::TDateTime date);

  TProgram& program_;
  TEntryScreenState& state_;
  int screen_height_ = 768;  // the last showing's, for the set-up after the tools window
  kura::TKuraQuery voucher_list_query_;  // QrySNo
  kura::TKuraQuery reader_;              // Query1
  kura::TKuraQuery sub_names_;
  kura::TKuraQuery make_query_;          // MakeQry
  kura::TKuraTable work_table_;          // DenpyoWTB over wkdenpyo
  kura::TKuraTable insert_table_;        // TBLIns over denpyou1
  kura::TKuraQuery delete_query_;        // QryDel
  kura::TKuraQuery last_query_;
  kura::TKuraQuery taken_query_;

  std::vector<int> voucher_list_;
  int cursor_ = -1;
  bool list_by_dept_ = false;
  bool list_fresh_ = false;  // read by the write just now

  int panel_count_ = 0;
  Cp932String caption_;
  TEntryTab tab_ = TEntryTab::Entry;
  bool sort_choice_visible_ = false;
  bool written_visible_ = false;
  std::vector<Cp932String> dept_items_;
  bool dept_box_enabled_ = true;
  bool adjustment_checked_ = false;
  bool unsettled_checked_ = false;
  Cp932String year_text_, month_text_, day_text_;
  TEntryFocus focus_ = TEntryFocus::None;
  // The voucher as the last load or write left it on screen.
  std::array<TDenpyou3, kVoucherLineCount> loaded_lines_{};
  bool loaded_adjustment_ = false, loaded_unsettled_ = false;
  Cp932String loaded_year_, loaded_month_, loaded_day_;
};

}  // namespace app
