/*
 * Holds the register's state and table work while the widgets live elsewhere. Grid edits go
 * straight to `BUMON` and then into `rows_`, the copy that is displayed, so the two stay in step.
 * A move asks first, checks the department numbers, then runs in ApplyMove, which reloads `rows_`
 * whether or not the move succeeded. Button2Click and BitBtn1Click close nothing themselves: they
 * set flags that the caller reads after the call. FormActivate has to run before `rows_` and the
 * template choice mean anything.
 */
#include "app/masters/register/department_register_model.h"

#include <charconv>
#include <exception>
#include <string_view>

#include "app/core/failure_message.h"
#include "app/masters/charts/chart_records.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String RegisterText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Counted in CP932 bytes, where a full-width character takes two, so 20 of them fill the limit.
constexpr std::size_t kDeptNameBytes = 40;
constexpr const char* kBackupSentence =
    "\r\n\r\nこの処理を実行する前に必ずデータのバックアップコピーをしてデータを保全してください。";

// The edits' text as a department number; anything but digits counts as 0.
int DeptNumber(const Cp932String& text) {
  std::string_view digits = text.bytes();
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  int value = 0;
  // from_chars stops at the first character it can't use and still reports success, so the end
  // pointer is checked too: "3x" yields 0, " 12 " yields 12. A number too large for int sets the
  // error and yields 0. A minus sign is accepted, which leaves negative numbers to the caller's
  // range check.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

// Appends every row of `table` in `folder` to the data folder's table,
// field by field name.
void AppendTemplateRows(const std::string& folder, const char* table, const std::vector<const char*>& fields) {
  kura::TKuraTable from;
  kura::TKuraTable to;
  PointTable(from, folder, table);
  PointTable(to, "AAA", table);
  from.Open();
  to.Open();
  // The fields are looked up once, before the loop, and paired by name, so the two tables may
  // order their columns differently.
  std::vector<std::pair<platform::TField*, platform::TField*>> pairs;
  for (const char* field : fields)
    pairs.push_back({from.FieldByName(Cp932Name(field)), to.FieldByName(Cp932Name(field))});
  for (from.First(); !from.Eof(); from.Next()) {
    // Rows are added to what the target already holds, and an exception here passes to the caller,
    // whose transaction has to undo the rows posted so far.
    to.Append();
    for (auto& [source, target] : pairs) target->SetValue(source->Value());
    to.Post();
  }
  from.Close();
  to.Close();
}

}  // namespace

Cp932String DepartmentManualAddress(const Cp932String& site) {
  // Joins with exactly one slash: "site" and "site/" both give "site/Manual/bumonkaisou.pdf".
  std::string address = site.bytes();
  if (address.empty() || address.back() != '/') address += '/';
  return Cp932String(address + "Manual/bumonkaisou.pdf");
}

void DepartmentRegisterModel::LoadRows() {
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  // Each row is reset first, so a department without a record shows its code with a blank name and
  // class 0 instead of values from an earlier load.
  for (int i = 0; i < 20; ++i) rows_[i] = {i + 1, {}, 0};
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const int code = bumon.FieldByName("code")->AsInteger();
    // Department n sits at index n - 1. This skips department 0, the total, and keeps other codes
    // from indexing outside the array.
    if (code < 1 || code > 20) continue;
    rows_[code - 1].Bumonmei = bumon.FieldByName("Bumonmei")->AsString();
    rows_[code - 1].F1 = bumon.FieldByName("F1")->IsNull() ? 0 : bumon.FieldByName("F1")->AsInteger();
  }
  bumon.Close();
}

void DepartmentRegisterModel::FormActivate() {
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  // A name already stored is kept, and nothing is written when the table has no record 0.
  if (bumon.FindKey({platform::TVariant(0)}) && bumon.FieldByName("Bumonmei")->AsString().bytes().empty()) {
    bumon.Edit();
    bumon.FieldByName("Bumonmei")->SetAsString(RegisterText("合　計"));
    bumon.Post();
  }
  bumon.Close();
  LoadRows();
  // Recomputed at each activation, so it also undoes the enabling done by RevealTemplateChoice
  // when the chart has rows.
  template_choice_enabled_ = RowCountOf("AAA", "kamoku") == 0;
}

bool DepartmentRegisterModel::SetName(int code, const Cp932String& name) {
  // A code out of range is refused without a message; the overlong name below is the case that
  // explains itself.
  if (code < 1 || code > 20) return false;
  if (name.bytes().size() > kDeptNameBytes) {
    platform::ShowMessage(RegisterText("会計の名称が長すぎます（全角20文字まで）。"));
    return false;
  }
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  if (!bumon.FindKey({platform::TVariant(code)})) return false;
  bumon.Edit();
  bumon.FieldByName("Bumonmei")->SetAsString(name);
  bumon.Post();
  bumon.Close();
  // The cached row changes after the record is posted, so a failed write leaves the old name on
  // display.
  rows_[code - 1].Bumonmei = name;
  return true;
}

// Stores the class as given, with no range check on `kind`; a code outside 1 to 20 or without a
// record returns false.
bool DepartmentRegisterModel::SetKind(int code, int kind) {
  if (code < 1 || code > 20) return false;
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  if (!bumon.FindKey({platform::TVariant(code)})) return false;
  bumon.Edit();
  bumon.FieldByName("F1")->SetAsInteger(kind);
  bumon.Post();
  bumon.Close();
  rows_[code - 1].F1 = kind;
  return true;
}

void DepartmentRegisterModel::SetTemplateChoice(int index) {
  // An index other than 0 or 1 leaves the current choice as it is.
  if (index >= 0 && index < kRegisterTemplateCount) template_choice_ = index;
}

void DepartmentRegisterModel::RevealTemplateChoice() {
  // This opens the choice but not the copy: Button2Click counts the chart's rows itself and still
  // copies nothing into a used folder.
  template_choice_enabled_ = true;
  chart_edit_visible_ = true;
}

bool DepartmentRegisterModel::CopyTemplateChart() {
  // Template folders are numbered from 1 and the choice from 0, so choice 1 asks for template 2.
  const std::string folder = TemplateChartFolder(program_.Folders().ProgramDir, template_choice_ + 1);
  // Checked before the transaction starts, so a missing template ends here with nothing to roll
  // back.
  if (folder.empty() || !TableExists(folder, "kamoku") || !TableExists(folder, "kamoku2") ||
      !TableExists(folder, "Hojokamoku")) {
    platform::ShowMessage(RegisterText("雛形科目のフォルダがありませんので、処理を中断します。"));
    return false;
  }
  // The three charts arrive together or not at all: a half-copied chart
  // would leave the folder "used" and the template choice closed.
  kura::TKuraDatabase& database = *program_.DM().KuraDatabase1;
  database.StartTransaction();
  try {
    AppendTemplateRows(folder, "kamoku",
                       {"code", "科目名", "FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"});
    AppendTemplateRows(folder, "kamoku2",
                       {"SNo", "科目名", "FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH", "code"});
    AppendTemplateRows(folder, "hojokamoku", {"kamoku_CD", "hojo_CD", "補助科目名"});
    // Committing inside the try means a failing commit is rolled back and reported like a failing
    // copy.
    database.Commit();
  } catch (const std::exception& error) {
    database.Rollback();
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  return true;
}

void DepartmentRegisterModel::Button2Click() {
  if (RowCountOf("AAA", "kamoku") == 0) {
    if (platform::MessageDlg(RegisterText("雛形科目の選択は間違いないですか。"), platform::TMsgDlgType::mtConfirmation,
                             platform::mbYesNo) != platform::mrYes)
      return;
    // Returning before the flags are set keeps the dialog open, so the user can choose again.
    if (!CopyTemplateChart()) return;
    template_choice_ = 0;
  }
  platform::ShowMessage(
      RegisterText("次に”勘定科目設定”の画面に入りますが、科目変更をしない場合はそのまま閉じてください。"));
  chart_screen_requested_ = true;
  close_requested_ = true;
}

void DepartmentRegisterModel::BitBtn1Click() {
  program_.ChooseDeptDataDir("");
  // With the chart flag down and the close flag up, the caller can tell a cancel from a completed
  // run.
  chart_screen_requested_ = false;
  close_requested_ = true;
}

void DepartmentRegisterModel::Button1Click(QWidget* owner) {
  // The folder is chosen before the screen is shown and stays chosen afterwards; BitBtn1Click
  // clears it.
  program_.ChooseDeptDataDir(TemplateChartFolder(program_.Folders().ProgramDir, template_choice_ + 1));
  platform::ShowModalScreen("Tkamoku", owner);
}

bool DepartmentRegisterModel::Confirm(const char* first_line) {
  return platform::MessageDlg(Cp932String::FromUtf8(std::string(first_line) + kBackupSentence),
                              platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes;
}

// Returns true when the move went through. A failure is shown here rather than thrown, so callers
// just test the result.
bool DepartmentRegisterModel::ApplyMove(const TDeptPermutation& permutation) {
  platform::ScopedBusyCursor busy;
  DepartmentMove move(*program_.DM().KuraDatabase1, program_.Settings().HeadPM1 == 1);
  move.OnStep = OnMoveStep;
  bool done = false;
  try {
    move.Apply(permutation);
    done = true;
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  // Runs after a failure as well, so the grid shows what the table really holds, and the counter
  // tells the view to go back to the first row.
  LoadRows();
  ++grid_resets_;
  return done;
}

void DepartmentRegisterModel::Button3Click(const Cp932String& from, const Cp932String& to) {
  if (!Confirm("部門移動をします。実行してもいいですか。")) return;
  const int a = DeptNumber(from);
  const int b = DeptNumber(to);
  // The confirmation has already been given by now, so a bad entry shows two boxes. Text that is
  // not a number arrives as 0 and is refused here along with department 0.
  if (a < 1 || a > 20 || b < 1 || b > 20) {
    platform::ShowMessage(RegisterText("設定に間違いがありますので、処理を中断します。"));
    return;
  }
  ApplyMove(SwapPermutation(a, b));
}

void DepartmentRegisterModel::Button6Click(int current) {
  if (!Confirm("カーソル行に部門を挿入できるようにします。実行してもいいですか。")) return;
  // Accepts 1 to 19. Department 20 is refused because no later department exists to shift into.
  if (current < 1 || current + 1 >= 21) return;
  // Cancel is withdrawn once an insertion has really happened; after a failure it stays available.
  // Button5Click does the same, while a swap leaves it alone.
  if (ApplyMove(InsertPermutation(current))) cancel_enabled_ = false;
}

void DepartmentRegisterModel::Button5Click(int current) {
  if (!Confirm("カーソルポインタがある部門を削除します。")) return;
  // Unlike insertion, 20 is allowed: nothing follows it, so it is just emptied.
  if (current < 1 || current > 20) return;
  if (ApplyMove(DeletePermutation(current))) cancel_enabled_ = false;
}

void DepartmentRegisterModel::ManualLabelDblClick() {
  if (platform::MessageDlg(RegisterText("インターネットへ接続　説明書を表示します。"),
                           platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  TLibMail& mail = program_.DM().LibMail1;
  // OpenHomePage takes no argument, so the address has to be set on the component first.
  mail.HomePageAddress = DepartmentManualAddress(program_.Installation().HomePageAddress);
  mail.OpenHomePage();
}

}  // namespace app
