#pragma once
// The main window's behaviour without its widgets (Tmain's model): the
// start-up that checks the installation, logs the user in, finds the data
// folder, brings every table up to date and loads the departments into the
// selector; the selector's rules; the layout the selection and the login
// leave (which buttons show, which may be pressed); and the menu buttons,
// each run from its row of the menu table (menu_dispatch.h). The view
// repaints from this state whenever OnChange is called.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/cp932.h"
#include "platform/ui/modal_result.h"

class QWidget;

namespace app {

class TMakeTable;
class TPassChk;
class TProgram;
struct TMenuRow;
using platform::Cp932String;

// What the view shows of one menu button.
struct TMainButton {
  bool Visible = true;
  bool Enabled = true;
  int Height = 40;
};

// The menu buttons by name with their initial visibility.
struct TMainButtonSpec {
  const char* Name;
  const char* Caption;  // UTF-8
  int Page;
  bool Visible;
};
extern const std::array<TMainButtonSpec, 32> kMainButtons;

// The buttons a view-only login disables.
extern const std::array<const char*, 14> kViewOnlyDisabledButtons;

class MainWindowModel {
 public:
  MainWindowModel(TProgram& program, TMakeTable& make_table, TPassChk& pass_chk);

  // ---- What the view shows. ----
  const Cp932String& L1() const { return l1_; }
  // "最新更新日2016年04月27日"
  Cp932String L3() const;
  // "データパス名【…】" (UTF-8) and the program folder (UTF-8).
  std::string LabelPath() const;
  std::string Ldir() const;
  // The department selector: one item per department 0 to 20, and the
  // selected item (-1 none).
  const std::vector<Cp932String>& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  int ActivePage() const { return active_page_; }
  bool Panel2Visible() const { return panel2_visible_; }
  bool Panel4Visible() const { return panel4_visible_; }
  const TMainButton& Button(std::string_view name) const;
  // True for the buttons with a row in the menu table, and the home-page
  // button with an address (the others stay disabled whatever the login
  // allows).
  bool Opens(std::string_view name) const;
  // The window is to close (a refused start, or the home page opened).
  bool CloseRequested() const { return close_requested_; }

  // Called after every change of the state above; `focus_selector` asks
  // the view to give the selector the focus.
  std::function<void()> OnChange;
  std::function<void()> OnFocusSelector;
  // Hides (false) and shows (true) the main window around the voucher entry.
  std::function<void(bool)> OnShowWindow;
  // A run before the monthly totals' screen opens, under the busy cursor;
  // none by default: the screen computes when it is shown.
  std::function<void(int)> TtukibetuCalc;
  // The window the screens and questions belong to.
  QWidget* Owner = nullptr;

  // ---- The window's handlers. ----
  void FormCreate();
  // The start-up, once: false when the window is to close.
  bool FormActivate();
  // Works on the data path anew: folders, tables, fiscal-year defaults,
  // departments. Failures are shown and the window stays usable.
  void Init();
  // Opens the data folder's Head exclusively once: false, after the message,
  // while another user has it open.
  bool chkhead();
  // The guard of the report and entry buttons: false, after the message,
  // when no department is selected.
  bool Msg1();
  void PageControl1Change(int page);
  void RadioGroup1Click(int index);
  void RadioGroup1Exit();
  void UpdateCashBookButton();

  // A menu button's click: its row's check, the dialog before, the screen
  // and what follows. A check that refuses, a period dialog that ends
  // without OK or a No to the repair's question opens nothing.
  void MenuClick(std::string_view name);

  // The rows of the report buttons behind a period dialog, the data-folder
  // screens, the converters and 合計処理, under their handlers' names.
  void ReportButtonClick(std::string_view name) { MenuClick(name); }
  void BitBtn11Click() { MenuClick("BitBtn11"); }
  void Button7Click() { MenuClick("Button7"); }
  void Button1Click() { MenuClick("Button1"); }
  void Btn12Click() { MenuClick("Btn12"); }
  void Button26Click() { MenuClick("Button26"); }
  // 予算設定: the budget screen, once no other user holds the data folder's Head.
  void Button13Click() { MenuClick("Button13"); }
  // The hidden buttons show when their labels are double-clicked: Label7
  // and Label9 both converters, Label11 the W9 one, Label23 the department
  // merge.
  void Label7DblClick();
  void Label11DblClick();
  void Label23DblClick();
  void BtnHPClick();
  // 新年度更新処理 (then Init) and バックアップコピー.
  void Button31Click() { MenuClick("Button31"); }
  void Button2Click() { MenuClick("Button2"); }

  // The work period back to the whole fiscal year of the data folder.
  void ResetPeriod();

 private:
  TMainButton& MutableButton(std::string_view name);
  void ShowWholeCorporationLayout();
  void ShowDepartmentLayout();
  void MakeTablesOf(const char* prefix, void (TMakeTable::*make)());
  void SetFiscalYearDefaults();
  void LoadDepartments();
  // True when BUMON no longer says what the selector and the program hold.
  bool DepartmentsChanged();
  void Changed();
  bool Passes(const TMenuRow& row);
  platform::TModalResult Open(const TMenuRow& row);
  void After(const TMenuRow& row, platform::TModalResult result);
  void ShowWindow(bool shown);

  TProgram& program_;
  TMakeTable& make_table_;
  TPassChk& pass_chk_;
  Cp932String l1_;
  std::vector<Cp932String> items_;
  int item_index_ = -1;
  int active_page_ = 1;
  bool panel2_visible_ = true;
  bool panel4_visible_ = true;
  std::map<std::string, TMainButton, std::less<>> buttons_;
  bool close_requested_ = false;
};

}  // namespace app
