/*
 * Exchanges department data between the data folder, known as "AAA", and a second folder opened
 * for one run under its own database name. FormActivate loads the marks and the folder path that
 * FormClose stores, and both exchange buttons work from that shared state. Each button asks first,
 * then has CheckedFolder settle the path, has XchgVoucherRefusal look over the vouchers, and only
 * then copies rows through XchgCopy inside a transaction. Export carries the whole charts plus the
 * marked departments' rows, while import takes the marked departments' rows alone. Refusals and
 * failures are told in a message box and end in false.
 */
#include "app/journal/department_exchange/department_exchange_model.h"

#include <array>
#include <exception>
#include <map>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/core/amount_text.h"
#include "app/core/failure_message.h"
#include "app/core/table_copy.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/core/text_helpers.h"
#include "app/core/lib_mail.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::Cp932String;

// Row whose S1 holds the marks as twenty characters, '0' or '1', one for each of departments 1 to
// 20.
constexpr int kXchgExchangeMarksRegistId = 510;
// The helpers below take a database name, not an object, so this name reaches the other folder
// only through a TXchgFolderDatabase that the caller keeps in scope.
constexpr char kXchgFolderDatabase[] = "BUMONXCHG";

Cp932String XchgJ(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// A damaged exchange folder is the copy another computer wrote: the repair
// of the main menu mends only the folder in use, so it is written afresh.
constexpr char kXchgDamagedSource[] =
    "このフォルダは今使っているデータではないため、「破損ファイルの修復」では直せません。出力した側で"
    "「エクスポート（出力）」をやり直してから、もう一度インポートしてください。";
void XchgTell(const std::string& utf8) { platform::ShowMessage(XchgJ(utf8)); }

// The folder of another database component, opened by its path for the
// length of one exchange.
class TXchgFolderDatabase {
 public:
  explicit TXchgFolderDatabase(const std::string& folder) {
    // The same session name as the query in XchgDeleteVouchers, which finds this folder by the
    // database name set here.
    database_.SetSessionName("BBB");
    database_.SetDatabaseName(kXchgFolderDatabase);
    database_.SetDirectory(folder);
  }
  kura::TKuraDatabase& Database() { return database_; }

 private:
  kura::TKuraDatabase database_;
};

void XchgPoint(kura::TKuraTable& table, const std::string& database, const char* name) { PointTable(table, database, name); }

// Copies `name` of `from` into `to`: the rows of department `dept` when it
// is given, every row otherwise.
void XchgCopy(const std::string& from, const std::string& to, const char* name, int keys, std::optional<int> dept,
          const char* dept_field = "B_ID") {
  // `keys` goes straight to MergeTableRows; for denpyou1 it is 2, matching the primary key SNo,
  // Sub_No. Rows that only the destination has are left in place by the merge.
  kura::TKuraTable source, destination;
  XchgPoint(source, from, name);
  XchgPoint(destination, to, name);
  if (dept) {
    // Department 3 gives "B_ID=3", or "FlgT=3" for vouchers. Only the source is filtered: a
    // destination row of another department with the same key would still be matched, which is why
    // XchgVoucherRefusal runs before vouchers are copied.
    source.SetFilterText(Cp932String(std::string(dept_field) + "=" + std::to_string(*dept)));
    source.SetFiltered(true);
  }
  MergeTableRows(source, destination, keys);
}

// Clears one department's vouchers ahead of their copy. The merge alone would keep a voucher that
// no longer exists in the source. Call it inside the transaction that also copies, or a failed
// copy would leave the department without vouchers.
void XchgDeleteVouchers(const std::string& database, int dept) {
  kura::TKuraQuery del;
  del.SetSessionName("BBB");
  del.SetDatabaseName(database);
  del.SetSQL("Delete from denpyou1 where flgT=:PM1");
  del.ParamByName("PM1").SetAsInteger(dept);
  del.ExecSQL();
}

// For these product codes the exchange leaves out kamoku2 and Mkamoku2: they are neither created,
// required nor copied.
bool XchgIsSiblingProduct(const TProgram& program) {
  const std::string& code = program.Settings().ProductCode.bytes();
  return code == "vesN8K3" || code == "vesM7K2";
}

bool XchgSameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // The error_code overloads report trouble by value instead of throwing, so a path that does not
  // exist simply counts as a different folder.
  return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}

// Why the vouchers of the marked departments may not go from `from` into
// `to` (UTF-8), or nothing: a line whose number another department holds
// in `to` would overwrite that department's voucher, and every voucher
// copied obeys the books' rules of the data folder's chart.
std::string XchgVoucherRefusal(const std::string& from, const std::string& to, const std::array<int, 21>& marks,
                               const char* to_name) {
  // Keyed by voucher number and line number. If `to` holds line (1, 1) for department 1 and `from`
  // holds (1, 1) for department 3, copying department 3 would replace department 1's line.
  std::map<std::pair<int, int>, int> owners;  // the destination's lines and their departments
  if (TableExists(to, "denpyou1"))
    for (const VoucherLine& v : ReadJournalLines(to, "Select * From denpyou1")) owners[{v.SNo, v.Sub_No}] = v.FlgT;
  // Gathers the lines of all marked departments, so the rules judge them in one call and a
  // breach's index points back into this vector.
  std::vector<VoucherLine> lines;
  for (int d = 1; d <= 20; ++d) {
    if (marks[static_cast<std::size_t>(d)] != 1) continue;
    for (const VoucherLine& v : ReadJournalLines(from, "Select * From denpyou1 where FlgT=:PM1 Order By SNo, Sub_No",
                                                 [d](kura::TKuraQuery& q) { q.ParamByName("PM1").SetAsInteger(d); })) {
      const auto owner = owners.find({v.SNo, v.Sub_No});
      // A line already held by the same department is no conflict, since that department's
      // vouchers are deleted and replaced as a whole.
      if (owner != owners.end() && owner->second != d)
        return "部門 " + std::to_string(d) + " の伝票番号 " + std::to_string(v.SNo) + " の " + std::to_string(v.Sub_No) +
               " 行目は、" + to_name + "では部門 " + std::to_string(owner->second) +
               " の伝票の行ですので、上書きせずに中止します。伝票番号を付け直してから実行してください。";
      lines.push_back(v);
    }
  }
  // The rules come from "AAA" in both directions: an import ends up in that folder, and an export
  // takes that folder's charts along.
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(lines);
  if (breaches.empty()) return {};
  return "帳簿の決まりに合わない伝票があるため、中止します。\n" +
         JournalBreachText(breaches, [&](std::size_t index, int column) {
           // `column` counts from 1, while kJournalFieldNames is indexed from 0.
           const VoucherLine& v = lines[index];
           return "部門 " + std::to_string(v.FlgT) + " の伝票番号 " + std::to_string(v.SNo) + " の " +
                  std::to_string(v.Sub_No) + " 行目の" + kJournalFieldNames[static_cast<std::size_t>(column - 1)] +
                  "「" + JournalFieldText(v, column) + "」";
         });
}

}  // namespace

DepartmentExchangeModel::DepartmentExchangeModel(TProgram& program) : program_(program) {}

bool DepartmentExchangeModel::Enabled() const { return program_.Login().ViewOnly == 0; }

// Run this before FormClose: on a model that was never loaded, FormClose would store twenty zeros
// and clear the saved path.
void DepartmentExchangeModel::FormActivate() {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL("SELECT code, Bumonmei FROM BUMON ORDER BY code");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    // A null code becomes -1 and falls outside the range test, which also keeps codes above 20
    // from writing past the 21 names.
    const int code = q.Fields()[0]->IsNull() ? -1 : q.Fields()[0]->AsInteger();
    if (code >= 0 && code <= 20) Names[code] = q.Fields()[1]->AsString();
  }
  q.Close();
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  if (reg.Locate("ID", platform::TVariant(kXchgExchangeMarksRegistId), 0)) {
    const std::string marks = reg.FieldByName("S1")->AsString().bytes();
    // Department d sits at position d - 1. A stored "0101" marks departments 2 and 4, and 5 to 20
    // become 0 because the text ends before them.
    for (int d = 1; d <= 20; ++d) Marks[d] = static_cast<std::size_t>(d - 1) < marks.size() && marks[d - 1] == '1';
  }
  reg.Close();
  kura::TKuraTable headm;
  PointTable(headm, "HM", "HeadM");
  headm.Open();
  if (!headm.IsEmpty()) {
    const Cp932String stored = TrimSpaces(headm.FieldByName("PathName3")->AsString());
    if (!stored.empty()) Folder = stored;
  }
  headm.Close();
}

bool DepartmentExchangeModel::SetMark(int dept, const Cp932String& text) {
  if (dept < 1 || dept > 20) return false;
  const TAmountReading mark = ReadAmount(text);
  // An empty text reads as Ok without a value, so it passes here and becomes 0 below; a 2 reads as
  // Ok too but is refused.
  if (!mark.Ok() || (mark.Value && *mark.Value != 0 && *mark.Value != 1)) {
    XchgTell("選択は 0 か 1 で入力してください。");
    return false;
  }
  Marks[dept] = mark.Value.value_or(0) == 1 ? 1 : 0;
  return true;
}

void DepartmentExchangeModel::FormClose() {
  std::string marks;
  // Marks on departments 2 and 4 give "01010000000000000000". The full length is written each
  // time, so old marks cannot linger.
  for (int d = 1; d <= 20; ++d) marks += Marks[d] == 1 ? '1' : '0';
  WriteRegistRow(program_.DM(), kXchgExchangeMarksRegistId, [&](kura::TKuraTable& reg) {
    reg.FieldByName("S1")->SetAsString(Cp932String(marks));
  });
  kura::TKuraTable headm;
  PointTable(headm, "HM", "HeadM");
  headm.Open();
  // The path belongs to a single row: the first save creates it, and later ones edit it.
  if (headm.IsEmpty())
    headm.Append();
  else
    headm.Edit();
  if (Folder.empty())
    headm.FieldByName("PathName3")->Clear();
  else
    headm.FieldByName("PathName3")->SetAsString(Folder);
  headm.Post();
  headm.Close();
}

void DepartmentExchangeModel::ManualLabelDblClick() {
  if (platform::MessageDlg(XchgJ("インターネットへ接続　説明書を表示します。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  std::string address = program_.Installation().HomePageAddress.bytes();
  // Adds the slash only where it is absent, so the joined address has exactly one there.
  if (address.empty() || address.back() != '/') address += '/';
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = Cp932String(address + "Manual/bumonInOut.pdf");
  mail.OpenHomePage();
}

std::string DepartmentExchangeModel::CheckedFolder() {
  std::string text = TrimSpaces(Folder).bytes();
  if (text.empty()) {
    XchgTell("パス名が不正であるので、実行できません。");
    return {};
  }
  const std::optional<std::string> resolved = platform::ResolveFilePath(text);
  if (!resolved) {
    XchgTell("パス名が不正であるので、実行できません。");
    return {};
  }
  fs::path path(*resolved);
  // A relative path is taken from the program's folder, not from the process's current directory.
  if (path.is_relative()) path = fs::path(program_.Folders().ProgramDir) / path;
  const fs::path data(program_.Folders().DataPath);
  // DataPath may be relative to the program's folder, so it is compared both as it stands and
  // joined to it. If it is absolute, the join yields the same path again.
  const fs::path in_program = fs::path(program_.Folders().ProgramDir) / program_.Folders().DataPath;
  if (XchgSameFolder(path, data) || XchgSameFolder(path, in_program)) {
    XchgTell("データパス名の設定が間違っていますので、この処理は中止します。");
    return {};
  }
  std::string folder = path.string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool DepartmentExchangeModel::Button1Click() {
  // Tested before any dialog, so a view-only login gets a plain false without a message.
  if (!Enabled()) return false;
  if (platform::MessageDlg(XchgJ("マークを付けた部門のデータを　指定したデータフォルダに出力します。"),
                           platform::TMsgDlgType::mtConfirmation, platform::mbYesNoCancel) != platform::mrYes)
    return false;
  const std::string folder = CheckedFolder();
  if (folder.empty()) return false;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    XchgTell("指定したデータフォルダが無いので、エクスポートできません。");
    return false;
  }
  const bool sibling = XchgIsSiblingProduct(program_);
  std::vector<const char*> tables = {"hojokamoku", "kamoku", "BUMON", "Head", "Mkamoku", "Mhojokamoku", "denpyou1"};
  if (!sibling) tables.insert(tables.end(), {"kamoku2", "Mkamoku2"});
  TXchgFolderDatabase target(folder);
  try {
    // The engine makes no table inside a transaction: the missing ones first.
    for (const char* name : tables) {
      if (TableExists(kXchgFolderDatabase, name)) continue;
      kura::TKuraTable source, destination;
      XchgPoint(source, "AAA", name);
      XchgPoint(destination, kXchgFolderDatabase, name);
      CreateTableLike(source, destination);
    }
    // Done before the transaction begins, so a refusal has copied and deleted no row.
    if (const std::string refusal = XchgVoucherRefusal("AAA", kXchgFolderDatabase, Marks, "出力先");
        !refusal.empty()) {
      platform::MessageDlg(XchgJ(refusal), platform::TMsgDlgType::mtError, platform::mbOK);
      return false;
    }
    // One transaction spans the charts and all marked departments: an exception at the last
    // department also undoes the first.
    InJournalTransaction(target.Database(), [&] {
      XchgCopy("AAA", kXchgFolderDatabase, "hojokamoku", 2, std::nullopt);
      XchgCopy("AAA", kXchgFolderDatabase, "kamoku", 1, std::nullopt);
      if (!sibling) XchgCopy("AAA", kXchgFolderDatabase, "kamoku2", 1, std::nullopt);
      XchgCopy("AAA", kXchgFolderDatabase, "BUMON", 1, std::nullopt);
      XchgCopy("AAA", kXchgFolderDatabase, "Head", 0, std::nullopt);
      for (int d = 1; d <= 20; ++d) {
        if (Marks[d] != 1) continue;
        XchgCopy("AAA", kXchgFolderDatabase, "Mkamoku", 2, d);
        if (!sibling) XchgCopy("AAA", kXchgFolderDatabase, "Mkamoku2", 2, d);
        XchgCopy("AAA", kXchgFolderDatabase, "Mhojokamoku", 3, d);
        // The deletion has to come before the copy; the other way round it would remove the rows
        // just copied.
        XchgDeleteVouchers(kXchgFolderDatabase, d);
        XchgCopy("AAA", kXchgFolderDatabase, "denpyou1", 2, d, "FlgT");
      }
      // Only department 0 and the marked departments stay named there; the
      // passwords (F2) stay as they are.
      kura::TKuraTable bumon;
      XchgPoint(bumon, kXchgFolderDatabase, "BUMON");
      bumon.Open();
      for (bumon.First(); !bumon.Eof(); bumon.Next()) {
        const int code = bumon.FieldByName("code")->IsNull() ? -1 : bumon.FieldByName("code")->AsInteger();
        // Skips null codes, department 0 and marked departments. The test against 20 guards the
        // Marks index, and codes above 20 lose their names like unmarked ones. With 2 and 5
        // marked, 1, 3, 4 and 6 onwards are cleared.
        if (code <= 0 || (code <= 20 && Marks[code] == 1)) continue;
        bumon.Edit();
        for (const char* field : {"Bumonmei", "Path", "F1"}) bumon.FieldByName(field)->Clear();
        bumon.Post();
      }
      bumon.Close();
    });
  } catch (const std::exception& bad) {
    ShowFailure(bad, XchgJ("エクスポートできませんでした。出力先は変更されていません。"));
    return false;
  }
  return true;
}

bool DepartmentExchangeModel::Button2Click() {
  if (!Enabled()) return false;
  if (platform::MessageDlg(XchgJ("マークを付けた部門のデータを 指定したデータフォルダから入力します。"),
                           platform::TMsgDlgType::mtConfirmation, platform::mbYesNoCancel) != platform::mrYes)
    return false;
  const std::string folder = CheckedFolder();
  if (folder.empty()) return false;
  const bool sibling = XchgIsSiblingProduct(program_);
  // Only tables with per-department rows are needed; the charts, BUMON and Head of the data folder
  // are not replaced by an import.
  std::vector<const char*> tables = {"Mkamoku", "Mhojokamoku", "denpyou1"};
  if (!sibling) tables.push_back("Mkamoku2");
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    XchgTell("指定したデータフォルダが無いので、インポートできません。");
    return false;
  }
  TXchgFolderDatabase source(folder);
  for (const char* name : tables)
    if (!TableExists(kXchgFolderDatabase, name)) {
      XchgTell(std::string("指定したデータフォルダに表 ") + name + " が無いので、インポートできません。");
      return false;
    }
  // Kept apart from the copying below, since a failure here comes from reading and is told as
  // trouble with the other folder, before anything has changed.
  try {
    if (const std::string refusal = XchgVoucherRefusal(kXchgFolderDatabase, "AAA", Marks, "データフォルダ");
        !refusal.empty()) {
      platform::MessageDlg(XchgJ(refusal), platform::TMsgDlgType::mtError, platform::mbOK);
      return false;
    }
  } catch (const std::exception& bad) {
    ShowFailure(DescribeSourceFailure(bad, folder, kXchgDamagedSource), XchgJ("指定したデータフォルダの伝票を読めないので、インポートできません。"));
    return false;
  }
  int done = 0;
  try {
    for (int d = 1; d <= 20; ++d) {
      if (Marks[d] != 1) continue;
      // Each department commits on its own. If the third marked one fails, the first two stay
      // imported, `done` is 2 and the message says so.
      InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
        XchgCopy(kXchgFolderDatabase, "AAA", "Mkamoku", 2, d);
        if (!sibling) XchgCopy(kXchgFolderDatabase, "AAA", "Mkamoku2", 2, d);
        XchgCopy(kXchgFolderDatabase, "AAA", "Mhojokamoku", 3, d);
        XchgDeleteVouchers("AAA", d);
        XchgCopy(kXchgFolderDatabase, "AAA", "denpyou1", 2, d, "FlgT");
      });
      ++done;
    }
  } catch (const std::exception& bad) {
    ShowFailure(bad, XchgJ("部門のインポートが途中で止まりました。" + std::to_string(done) +
                           " 部門は入力済みで、止まった部門は変更されていません。"));
    return false;
  }
  return true;
}

}  // namespace app
