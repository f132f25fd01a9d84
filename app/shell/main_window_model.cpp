/*
 * Carries out the start-up, the department selection, the button layout and the menu clicks, and
 * holds the state they leave. FormActivate logs the user in, settles the data path and calls Init,
 * which makes the tables and loads the departments; some menu rows run Init again afterwards. A
 * selection takes two steps: RadioGroup1Click moves the selector and the layout, and
 * RadioGroup1Exit makes it the program's department and fills the work head table. A menu click
 * goes through Passes, an optional dialog, Open and After, all steered by one menu row.
 */
#include "app/shell/main_window_model.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/core/failure_message.h"
#include "app/core/folders.h"
#include "app/program/department_refusal.h"
#include "app/program/program.h"
#include "app/program/work_period.h"
#include "app/tables/data_folder.h"
#include "app/shell/menu_dispatch.h"
#include "app/shell/pass_chk_model.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "app/tables/table_upgrade_error.h"
#include "app/totals/consolidation_run.h"
#include "app/upkeep/re_index.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

// Name becomes the key in buttons_, so a button missing here makes Button() and MutableButton()
// throw. The constructor takes over just Name and Visible.
const std::array<TMainButtonSpec, 32> kMainButtons = {{
    {"Button11", "会計期首", 0, true},
    {"Button12", "繰越金設定", 0, true},
    {"Button13", "予算設定", 0, true},
    {"BitBtn13", "勘定科目設定", 0, true},
    {"BitBtn14", "按 分 割 合", 0, true},
    {"BitBtn12", "部門登録", 0, true},
    {"BitBtn11", "データパス名", 0, true},
    {"Btn12", "", 0, false},
    {"Button1", "", 0, false},
    {"Button21", "振替仕訳入力", 1, true},
    {"Button8", "現金・預金入力", 1, true},
    {"Button26", "合計処理", 1, false},
    {"Button27", "内　訳　表", 1, false},
    {"BitBtn20", "消費税計算", 1, true},
    {"BitBtn6", "課税取引明細", 1, false},
    {"Button2", "バックアップコピー", 1, true},
    {"Button7", "会計の登録＆変更", 1, true},
    {"BtnHP", "HPを開く", 1, true},
    {"BtnUP", "バージョンアップ", 1, true},
    {"BtnREM", "リモートメンテナンス", 1, true},
    {"Button22", "総勘定元帳", 1, true},
    {"Button23", "試  算  表", 1, true},
    {"Button24", "月別集計", 1, true},
    {"Button25", "決  算  書", 1, true},
    {"Button5", "資金収支元帳", 1, true},
    {"Button31", "新年度更新処理", 2, true},
    {"BitBtn31", "破損ファイルの修復", 2, true},
    {"BitBtn2", "部門統合", 2, false},
    {"Button4", "部門データの入力・出力", 2, true},
    {"Button6", "vezaV9のインポート", 2, true},
    {"Button3", "社福会計Y9のインポート", 2, true},
    {"BitBtn3", "学校会計Y9変換CSV出力", 2, true},
}};

// Each name must also stand in kMainButtons, or disabling it at a view-only login throws
// out_of_range.
const std::array<const char*, 14> kViewOnlyDisabledButtons = {
    "Button21", "Button8", "Button11", "Button12", "Button13", "Button31", "Button2",
    "Button4",  "Button6", "Button3",  "BitBtn12", "BitBtn13", "BitBtn14", "BitBtn31"};

namespace {

constexpr char kProductCode[] = "vesQ7K3";
constexpr int kCashBookSettingId = 400;

constexpr char kRepairQuestion[] =
    "現在、把握しているデータファイルの破損で修復可能な作業を実行します。\r"
    "この処理を行う前に必ずデータフォルダのバックアップを取ってから実行してください。\r"
    "この処理でも復旧しない場合は、障害が生じる前にバックアップをしたデータファイルで復旧させてください。\r"
    "この処理を実行する場合は 【はい】 中断する場合は 【いいえ】 を選んでください。    ";

Cp932String MainUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// Fields are looked up by CP932 bytes, so Japanese names from this UTF-8 source are converted
// first. ASCII names such as PM1 have the same bytes in both and are passed directly.
std::string MainFieldName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// The prefix is joined as raw bytes to CP932 text, so it must itself be ASCII or CP932.
Cp932String MainTroubleMessage(const char* prefix) {
  return Cp932String(std::string(prefix) + MainUtf8("トラブルがありますので、ヴェルミドまでご連絡ください。　").bytes());
}

// The start-up's own message, then what happened and what to do, with the
// failure's own text behind 詳細.
void ShowMainTrouble(const char* prefix, const std::exception& error) {
  ShowFailure(error, MainTroubleMessage(prefix), platform::TMsgDlgType::mtInformation);
}

// A null field counts as 0, so a department row with no F1 or F2 gets class 0 and password 0.
int MainIntegerOf(platform::TField* field) { return field->IsNull() ? 0 : field->AsInteger(); }

platform::TDateTime MainDateOf(platform::TField* field) { return field->IsNull() ? 0 : field->AsDateTime(); }

platform::TDateTime MainDate(int year, int month, int day) {
  platform::TDateTime value = 0;
  if (!platform::TryEncodeDate(year, month, day, value)) throw std::runtime_error("date out of range");
  return value;
}

// Closes `table` on the way out, cancelling what it left unposted.
class MainTableScope {
 public:
  // If Open throws, the constructor has not finished and the destructor does not run.
  explicit MainTableScope(kura::TKuraTable& table) : table_(table) { table_.Open(); }
  // Closes the table even if it was open before the scope, so two scopes must not overlap on one
  // table. No exception may leave a destructor: during unwinding it would end the program.
  ~MainTableScope() {
    try {
      if (table_.State() == platform::dsEdit || table_.State() == platform::dsInsert) table_.Cancel();
      table_.Close();
    } catch (...) {
      // Closing after a failure: the failure itself is what is reported.
    }
  }
  MainTableScope(const MainTableScope&) = delete;
  MainTableScope& operator=(const MainTableScope&) = delete;

 private:
  kura::TKuraTable& table_;
};

void MainMakeFolder(const std::string& folder) {
  try {
    ForceFolder(Cp932String::FromUtf8(folder));
  } catch (const platform::ECp932ConversionError&) {
    // The path has characters that CP932 cannot hold, so the folder is made from the original
    // string. With the error_code form a failure is neither thrown nor reported here.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
  }
}

// The departments as the data folder's BUMON says them.
struct TDepartmentRows {
  // Indexed by department number like the arrays below, so every department needs an entry, even
  // an empty one.
  std::vector<Cp932String> names;
  std::array<int, kDeptCount> kinds{};
  std::array<int, kDeptCount> passwords{};
};

// Departments 0 to 20 as the data folder's BUMON holds them; a missing row
// is added when `add_missing`, else read as empty.
TDepartmentRows ReadDepartments(kura::TKuraTable& bumon, bool add_missing) {
  TDepartmentRows rows;
  MainTableScope scope(bumon);
  for (int d = 0; d < kDeptCount; ++d) {
    if (!bumon.FindKey({platform::TVariant(d)})) {
      if (!add_missing) {
        // The empty name keeps the index in step: without it, a missing department 3 would put
        // department 4's name at position 3. Kind and password stay 0.
        rows.names.emplace_back();
        continue;
      }
      // Only the code is filled in; the reads below count on the cursor standing on the row just
      // posted.
      bumon.Append();
      bumon.FieldByName("code")->SetAsInteger(d);
      bumon.Post();
    }
    rows.kinds[d] = MainIntegerOf(bumon.FieldByName("F1"));
    rows.passwords[d] = MainIntegerOf(bumon.FieldByName("F2"));
    rows.names.push_back(bumon.FieldByName("Bumonmei")->AsString());
  }
  return rows;
}

}  // namespace

MainWindowModel::MainWindowModel(TProgram& program, TMakeTable& make_table, TPassChk& pass_chk)
    : program_(program), make_table_(make_table), pass_chk_(pass_chk) {
  // The set of buttons is fixed here. Later access only looks names up, so a misspelt one throws
  // instead of adding a button.
  for (const TMainButtonSpec& spec : kMainButtons) buttons_[spec.Name].Visible = spec.Visible;
}

Cp932String MainWindowModel::L3() const { return MainUtf8("最新更新日2016年04月27日"); }

std::string MainWindowModel::LabelPath() const { return "データパス名【" + program_.Folders().DataPath + "】"; }

std::string MainWindowModel::Ldir() const { return program_.Folders().ProgramDir; }

const TMainButton& MainWindowModel::Button(std::string_view name) const {
  const auto found = buttons_.find(name);
  if (found == buttons_.end()) throw std::out_of_range("no menu button " + std::string(name));
  return found->second;
}

TMainButton& MainWindowModel::MutableButton(std::string_view name) {
  const auto found = buttons_.find(name);
  if (found == buttons_.end()) throw std::out_of_range("no menu button " + std::string(name));
  return found->second;
}

bool MainWindowModel::Opens(std::string_view name) const {
  if (MenuRowOf(name)) return true;
  // Only an https: address of the settings is handed to the desktop.
  if (name == "BtnHP") return !platform::CheckedWebAddress(program_.Installation().HomePageAddress).empty();
  return false;
}

// OnChange is optional, so the model also runs without a view.
void MainWindowModel::Changed() {
  if (OnChange) OnChange();
}

void MainWindowModel::FormCreate() {
  // Index -1 means no department: Msg1 refuses until a selection has gone through RadioGroup1Exit.
  program_.ChooseDepartment(-1, Cp932String());
  Changed();
}

// The order matters: HeadM must exist before anything reads it, the login comes before the data
// folder is touched, and the data path must be set before Init opens it. A refused step sets
// close_requested_ and returns before any later step runs.
bool MainWindowModel::FormActivate() {
  program_.SetProductCode(Cp932String(kProductCode));
  if (!TableExists("HM", "HeadM")) {
    platform::ShowMessage(MainUtf8("実行できる環境ではありませんので、終了します。"));
    close_requested_ = true;
    Changed();
    return false;
  }
  // The short date format is the platform's fixed "yyyy/mm/dd".
  make_table_.MakeProgramTables();
  if (!pass_chk_.Login(Owner)) {
    close_requested_ = true;
    Changed();
    return false;
  }
  l1_ = program_.Settings().CorporationName;

  // Declared outside the block so that HeadM is closed again before the folder checks and the
  // TDataPath screen.
  Cp932String path_name;
  {
    kura::TKuraTable& head_m = *program_.DM().HeadM;
    MainTableScope scope(head_m);
    path_name = head_m.FieldByName("PathName1")->AsString();
    program_.SetDeptPasswordMode(MainIntegerOf(head_m.FieldByName("PM8")));
  }
  program_.SetDataPath(DataFolderOf(path_name, program_.Folders().ProgramDir));
  const std::string& data_path = program_.Folders().DataPath;
  std::error_code error;
  if (data_path.empty() || !std::filesystem::is_directory(data_path, error)) {
    // The screen's result is not looked at. Init reads the path from the program again, so a path
    // set meanwhile is used, and the start-up goes on with page 0 instead of the default 1.
    platform::ShowModalScreen("TDataPath", Owner);
    active_page_ = 0;
  } else if (const std::optional<std::string> warning = FolderWriteWarning(data_path)) {
    // Books that cannot be written would fail only at the first voucher,
    // with a message that no longer says why.
    ShowFailure(TFailureMessage{*warning, {}}, {}, platform::TMsgDlgType::mtWarning);
  }
  Init();
  // Init does not touch Enabled, so the buttons stay disabled through later runs of it.
  if (program_.Login().ViewOnly == 1) {
    for (const char* name : kViewOnlyDisabledButtons) MutableButton(name).Enabled = false;
  }
  // Comes last, because the layout depends on the settings and on the selection that Init has just
  // cleared.
  PageControl1Change(active_page_);
  return true;
}

// Shows a failure instead of passing it on, so Init continues with its next step. Handlers are
// tried in order, which is why the table-upgrade case stands before the general one.
void MainWindowModel::MakeTablesOf(const char* prefix, void (TMakeTable::*make)()) {
  try {
    (make_table_.*make)();
  } catch (const ETableUpgrade& error) {
    ShowTableTrouble(error);
  } catch (const std::exception& error) {
    ShowMainTrouble((std::string(prefix) + MainUtf8("　").bytes()).c_str(), error);
  }
}

// Can be run again at any time after the start-up. A failure in making tables is reported inside
// MakeTablesOf and the run continues, while one in opening the folder or in SetFiscalYearDefaults
// skips the remaining steps. After a reported failure Changed still runs, so the view shows what
// was reached.
void MainWindowModel::Init() {
  try {
    const std::string work_dir = program_.Folders().ProgramDir + "WKData/";
    program_.OpenDataFolder(program_.Folders().DataPath, work_dir);
    MainMakeFolder(program_.Folders().DataPath);
    MakeTablesOf(kDataFolderPrefix, &TMakeTable::MakeDataTables);
    SetFiscalYearDefaults();
    MainMakeFolder(work_dir);
    MakeTablesOf(kWorkFolderPrefix, &TMakeTable::MakeWorkTables);
    // Caught separately so that a failure in loading departments carries its own prefix, CCC, in
    // the message.
    try {
      LoadDepartments();
    } catch (const std::exception& error) {
      ShowMainTrouble((std::string("CCC") + MainUtf8("　").bytes()).c_str(), error);
    }
  } catch (const std::exception& error) {
    ShowMainTrouble("", error);
  } catch (...) {
    platform::ShowMessage(MainTroubleMessage(""));
  }
  Changed();
}

void MainWindowModel::SetFiscalYearDefaults() {
  kura::TKuraTable& head = *program_.DM().MHead;
  MainTableScope scope(head);
  // A start date already present means the year was set up before, so running Init again leaves it
  // alone.
  if (!head.FieldByName(MainFieldName("会計期首"))->IsNull()) return;
  const platform::LocalDateTime today = platform::GetLocalTime();
  // January and February still belong to the year begun the April before; March already counts for
  // the coming one. February 2026 gives 2025-04-01 to 2026-03-31, March 2026 gives 2026-04-01 to
  // 2027-03-31.
  const int year = today.Month <= 2 ? today.Year - 1 : today.Year;
  head.Edit();
  head.FieldByName(MainFieldName("会計期首"))->SetAsDateTime(MainDate(year, 4, 1));
  head.FieldByName(MainFieldName("自期日"))->SetAsDateTime(MainDate(year, 4, 1));
  head.FieldByName(MainFieldName("至期日"))->SetAsDateTime(MainDate(year + 1, 3, 31));
  head.FieldByName("PM1")->SetAsInteger(1);
  head.FieldByName("PM2")->SetAsInteger(1);
  head.Post();
}


// Clears the selection both in the selector and in the program, since names and classes may have
// changed under the old index; the user has to choose again. Missing BUMON rows are added on the
// way.
void MainWindowModel::LoadDepartments() {
  TDepartmentRows rows = ReadDepartments(*program_.DM().BumonTB, true);
  // Moves the names only; kinds and passwords in `rows` are still valid for the reload below.
  items_ = std::move(rows.names);
  item_index_ = -1;
  program_.ReloadDepartments(rows.kinds, rows.passwords);
  program_.ChooseDepartment(-1, Cp932String());
  program_.LoadTaxClasses();
}

bool MainWindowModel::DepartmentsChanged() {
  try {
    // Reads without adding rows, so the comparison writes nothing. A missing row gives an empty
    // name, kind 0 and password 0, which equals a loaded department that was left blank.
    const TDepartmentRows rows = ReadDepartments(*program_.DM().BumonTB, false);
    const TDepartmentChoice& shown = program_.Department();
    return rows.names != items_ || rows.kinds != shown.DeptKinds || rows.passwords != shown.DeptPasswords;
  } catch (const std::exception&) {
    // A department table that cannot be read is Init's to report.
    return true;
  }
}

bool MainWindowModel::chkhead() {
  kura::TKuraTable& head = *program_.DM().MHead;
  // Only this test opens Head exclusively: the data module's later opens
  // (the tax classes, the settings screens) are shared again.
  const bool was_exclusive = head.Exclusive();
  // An exclusive open succeeds only if nobody else has the table open. It is closed at once, so
  // the answer holds for the moment of the test and reserves nothing for the screen that follows.
  head.SetExclusive(true);
  try {
    head.Open();
    head.Close();
    head.SetExclusive(was_exclusive);
    return true;
  } catch (const std::exception&) {
    // Any std::exception from the open ends here, with the same message. The table is closed
    // before the flag goes back, as on the successful path.
    head.Close();
    head.SetExclusive(was_exclusive);
    platform::ShowMessage(MainUtf8("他のユーザーが編集中なので実行できません。"));
    return false;
  }
}

// Looks at the program's department, not at item_index_: a click in the selector counts only after
// RadioGroup1Exit has passed it on.
bool MainWindowModel::Msg1() {
  if (program_.Department().DeptIndex != -1) return true;
  platform::ShowMessage(MainUtf8("会計が「選択」されていないか、会計の登録がされていません。"));
  return false;
}

// Layout for item 0: the totals button takes the place of the two entry buttons. Button27 stays
// hidden until After's ShowReports step follows a result of OK.
void MainWindowModel::ShowWholeCorporationLayout() {
  MutableButton("Button26").Visible = true;
  MutableButton("Button21").Visible = false;
  MutableButton("Button8").Visible = false;
  MutableButton("Button27").Visible = false;
  panel2_visible_ = false;
}

// Shows Button8 whatever the cash-book setting says, so RadioGroup1Click calls
// UpdateCashBookButton right after it.
void MainWindowModel::ShowDepartmentLayout() {
  MutableButton("Button26").Visible = false;
  MutableButton("Button21").Visible = true;
  MutableButton("Button8").Visible = true;
  MutableButton("Button27").Visible = false;
  panel2_visible_ = true;
}

void MainWindowModel::PageControl1Change(int page) {
  active_page_ = page;
  if (page == 1) {
    // Takes the selector back to the program's department, which drops a click that
    // RadioGroup1Exit has not yet passed on.
    item_index_ = program_.Department().DeptIndex;
    if (OnFocusSelector) OnFocusSelector();
  }
  panel4_visible_ = program_.Settings().HeadPM1 != 0;
  // Only item 0 forces a layout here; for another index the buttons keep the one they have.
  if (item_index_ == 0) ShowWholeCorporationLayout();
  UpdateCashBookButton();
  Changed();
}

void MainWindowModel::UpdateCashBookButton() {
  try {
    kura::TKuraTable& regist = *program_.DM().RegTB;
    MainTableScope scope(regist);
    // A P1 of 1 hides Button8 and makes Button21 50 high instead of 40; any other value, null
    // included, restores both. Without the row nothing is changed.
    if (regist.FindKey({platform::TVariant(kCashBookSettingId)})) {
      const bool cash_book_off = MainIntegerOf(regist.FieldByName("P1")) == 1;
      MutableButton("Button8").Visible = !cash_book_off;
      MutableButton("Button21").Height = cash_book_off ? 50 : 40;
    }
  } catch (const std::exception&) {
    // Without the settings table the buttons keep their layout.
  }
  // Must come after the setting: for item 0 a P1 of 0 has just made Button8 visible, and the
  // whole-corporation layout needs it hidden. Standing outside the try, it also runs when the
  // table cannot be read.
  if (item_index_ == 0) MutableButton("Button8").Visible = false;
  Changed();
}

void MainWindowModel::RadioGroup1Click(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // An item without a name cannot be selected, so clicking it leaves no selection.
  item_index_ = items_[index].empty() ? -1 : index;
  // Judged by the clicked index, since item_index_ may already be -1.
  if (RefuseDepartmentChoice(program_, index)) {
    item_index_ = -1;
    Changed();
    return;
  }
  // No selection (-1) gets the department layout as well.
  if (item_index_ != 0) {
    ShowDepartmentLayout();
    UpdateCashBookButton();
  } else {
    ShowWholeCorporationLayout();
  }
  Changed();
}

// Makes the selector's item the program's department and rewrites the work head table from the
// data folder's. With no selection the department is -1 with an empty name, and the copy still
// runs.
void MainWindowModel::RadioGroup1Exit() {
  const int index = item_index_;
  // Comes before the copy, because the facility name written below is read back from the program's
  // department.
  program_.ChooseDepartment(index, index >= 0 ? items_[index] : Cp932String());
  TDM& dm = program_.DM();
  kura::TKuraTable& source = *dm.MHead;
  kura::TKuraTable& work = *dm.head;
  MainTableScope source_scope(source);
  // Both tables close when the method ends. If the copy throws before Post, the scope cancels the
  // edit, so no half-copied record is stored.
  MainTableScope work_scope(work);
  work.Edit();
  const std::string period_start = MainFieldName("自期日");
  const std::string period_end = MainFieldName("至期日");
  // Fields are paired by position, not by name, so the two tables must keep the same field order.
  // The smaller count keeps the loop inside both when one has extra fields.
  const int count = std::min(source.Fields().Count(), work.Fields().Count());
  for (int p = 0; p < count; ++p) {
    platform::TField* from = source.Fields()[p];
    platform::TField* to = work.Fields()[p];
    // The work period is the period dialogs'; it is set from the data folder
    // only while empty. Every other setting follows the data folder, so
    // that a changed setting reaches the reports.
    const bool period = from->FieldName() == period_start || from->FieldName() == period_end;
    // A work period already starting on 2026-07-01 stays; an empty one takes the data folder's
    // start, say 2026-04-01.
    if (period && !to->IsNull()) continue;
    to->SetValue(from->Value());
  }
  // These three overwrite what the loop copied: the two names come from the program, and the
  // fiscal start is copied by field name, whatever its position.
  work.FieldByName(MainFieldName("法人名"))->SetAsString(program_.Settings().CorporationName);
  work.FieldByName(MainFieldName("施設名"))->SetAsString(program_.Department().DeptName);
  work.FieldByName(MainFieldName("会計期首"))->SetValue(source.FieldByName(MainFieldName("会計期首"))->Value());
  work.Post();
  // Reads from `source`, so it has to run while source_scope still holds the table open.
  program_.ReloadFiscalSettings(MainIntegerOf(source.FieldByName("PM1")), MainIntegerOf(source.FieldByName("PM2")),
                                MainDateOf(source.FieldByName(MainFieldName("会計期首"))));
  Changed();
}

// A failure is shown, not thrown, so the menu click that asked for the reset ends normally.
void MainWindowModel::ResetPeriod() {
  try {
    ResetWorkPeriod(program_.DM());
  } catch (const std::exception& error) {
    ShowMainTrouble("", error);
  }
}

// Nothing in the model hides these buttons again, so they stay visible for its lifetime.
void MainWindowModel::Label7DblClick() {
  MutableButton("Button1").Visible = true;
  MutableButton("Btn12").Visible = true;
  Changed();
}

void MainWindowModel::Label11DblClick() {
  MutableButton("Btn12").Visible = true;
  Changed();
}

void MainWindowModel::Label23DblClick() {
  MutableButton("BitBtn2").Visible = true;
  Changed();
}

// An answer other than Yes changes nothing. The close request comes after the page is opened, so
// an exception from OpenHomePage leaves the window open.
void MainWindowModel::BtnHPClick() {
  if (platform::MessageDlg(MainUtf8("インターネットへ接続して、最新情報の確認が出来ます。"),
                           platform::TMsgDlgType::mtWarning, platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = program_.Installation().HomePageAddress;
  mail.OpenHomePage();
  close_requested_ = true;
  Changed();
}

void MainWindowModel::ShowWindow(bool shown) {
  if (OnShowWindow) OnShowWindow(shown);
}

bool MainWindowModel::Passes(const TMenuRow& row) {
  switch (row.Check) {
    case TMenuCheck::None:
      return true;
    case TMenuCheck::Guard:
      return Msg1();
    case TMenuCheck::ExclusiveHead:
      return chkhead();
    case TMenuCheck::LinkDepartment:
      // The same condition as Msg1, with a message of its own.
      if (program_.Department().DeptIndex != -1) return true;
      platform::ShowMessage(MainUtf8("部門が選択されていません。"));
      return false;
    case TMenuCheck::RepairQuestion:
      return platform::MessageDlg(MainUtf8(kRepairQuestion), platform::TMsgDlgType::mtWarning,
                                  platform::mbYes | platform::mbNo) == platform::mrYes;
  }
  // Reached only by a value outside the cases above, which is refused.
  return false;
}

platform::TModalResult MainWindowModel::Open(const TMenuRow& row) {
  switch (row.Open) {
    case TMenuOpen::Screen:
      return platform::ShowModalScreen(row.Screen, Owner);
    case TMenuOpen::MonthlyTotals: {
      {
        // The inner block ends the busy cursor before the screen opens; otherwise the user would
        // work in it under the wait cursor.
        platform::ScopedBusyCursor busy;
        if (TtukibetuCalc) TtukibetuCalc(0);
      }
      return platform::ShowModalScreen(row.Screen, Owner);
    }
    case TMenuOpen::TaxByMethod:
      // Method 0 opens Tsyohizei, any other value Tsyohizei2.
      return platform::ShowModalScreen(program_.Tax().TaxMethod != 0 ? "Tsyohizei2" : "Tsyohizei", Owner);
    case TMenuOpen::Consolidation: {
      const std::optional<Cp932String> name = RunConsolidation(program_, Owner);
      // No name means the consolidation did not complete: Cancel keeps After from showing the
      // reports and item 0 keeps its text. A returned name replaces item 0 directly, without
      // reloading the departments.
      if (!name) return platform::mrCancel;
      if (!items_.empty()) items_[0] = *name;
      return platform::mrOk;
    }
    case TMenuOpen::Repair: {
      TReIndex repair;
      repair.Work();
      return platform::mrOk;
    }
  }
  return platform::mrCancel;
}

// Runs after a cancelled screen too, so a step that depends on OK has to test `result` itself.
void MainWindowModel::After(const TMenuRow& row, platform::TModalResult result) {
  switch (row.After) {
    case TMenuAfter::None:
      break;
    case TMenuAfter::ShowWindow:
      ShowWindow(true);
      if (OnFocusSelector) OnFocusSelector();
      break;
    case TMenuAfter::AdjustModeReset:
      // The fund ledger leaves the closing-adjustment vouchers counted again.
      program_.SetVoucherModes(0, program_.VoucherModes().UnsettledVoucherMode);
      break;
    case TMenuAfter::CorporationName:
      l1_ = program_.Settings().CorporationName;
      Changed();
      break;
    case TMenuAfter::Init:
      Init();
      break;
    case TMenuAfter::InitAndPeriodReset:
      // Init goes first, so that the period is reset on the tables it has just reopened and
      // brought up to date.
      Init();
      ResetPeriod();
      break;
    case TMenuAfter::InitThenChart:
      // The register closes with OK exactly when its registration ran. It
      // stores names, classes and moves at once, so a register closed
      // otherwise may have changed the departments all the same.
      if (result != platform::mrOk) {
        if (DepartmentsChanged()) Init();
        break;
      }
      // The chart must not open before the changed departments are reloaded.
      Init();
      platform::ShowModalScreen("Tkamoku", Owner);
      break;
    case TMenuAfter::ShowReports:
      if (result != platform::mrOk) break;
      panel2_visible_ = true;
      MutableButton("Button27").Visible = true;
      Changed();
      break;
  }
}

void MainWindowModel::MenuClick(std::string_view name) {
  const TMenuRow* row = MenuRowOf(name);
  // An unknown name does nothing. The check runs before the period dialog, so a refused click
  // never asks for a period.
  if (!row || !Passes(*row)) return;
  // Only a completed run closes a period dialog with OK, so no report opens
  // over the totals of an earlier period.
  if (row->Before == TMenuBefore::PeriodDialog && platform::ShowModalScreen(row->Dialog, Owner) != platform::mrOk)
    return;
  // The entry mode is set and the main window hidden before the screen opens. On a normal return
  // the window comes back through the row's ShowWindow step in After.
  if (row->Before == TMenuBefore::VoucherEntry) {
    program_.SetVoucherEntryMode(1);
    ShowWindow(false);
  }
  platform::TModalResult result = platform::mrCancel;
  try {
    result = Open(*row);
  } catch (...) {
    // A failed voucher entry must not leave the program without a window.
    if (row->Before == TMenuBefore::VoucherEntry) ShowWindow(true);
    throw;
  }
  After(*row, result);
}

}  // namespace app
