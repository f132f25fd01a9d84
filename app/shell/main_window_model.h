#pragma once
// The main window's behaviour without its widgets (Tmain's model): the
// start-up that checks the installation, logs the user in, finds the data
// folder, brings every table up to date and loads the departments into the
// selector; the selector's rules; the layout the selection and the login
// leave (which buttons show, which may be pressed); and the handlers of the
// buttons whose screens exist. The view repaints from this state whenever
// OnChange is called.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TMakeTable;
class TPassChk;
class TProgram;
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
extern const std::array<const char*, 13> kViewOnlyDisabledButtons;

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
  // True for the buttons whose screen or action exists in this build (the
  // others stay disabled whatever the login allows).
  bool Opens(std::string_view name) const;
  // The window is to close (a refused start, or the home page opened).
  bool CloseRequested() const { return close_requested_; }

  // Called after every change of the state above; `focus_selector` asks
  // the view to give the selector the focus.
  std::function<void()> OnChange;
  std::function<void()> OnFocusSelector;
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

  // The report buttons behind a period dialog (Button22 to Button25 and
  // Button5): the guard, the dialog, and on OK the report; a dialog that
  // ends otherwise opens nothing.
  void ReportButtonClick(std::string_view name);

  void BitBtn11Click();
  void Button7Click();
  // The converters of the older generations hide until their labels are
  // double-clicked: Label7 and Label9 show both, Label11 the W9 one.
  void Label7DblClick();
  void Label11DblClick();
  void Button1Click();
  void Btn12Click();
  void BtnHPClick();
  // 新年度更新処理: the new fiscal year, then the window works on the data
  // folder anew (the new one after a run).
  void Button31Click();
  // バックアップコピー: the backup of the data folder.
  void Button2Click();
  // 合計処理: the consolidation run; afterwards department 0 shows the
  // consolidation's name, the report panel and the breakdown button.
  void Button26Click();

  // The work period back to the whole fiscal year of the data folder.
  void ResetPeriod();

 private:
  TMainButton& MutableButton(std::string_view name);
  void ShowWholeCorporationLayout();
  void ShowDepartmentLayout();
  void MakeTablesOf(const char* prefix, void (TMakeTable::*make)());
  void SetFiscalYearDefaults();
  void LoadDepartments();
  void Changed();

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
