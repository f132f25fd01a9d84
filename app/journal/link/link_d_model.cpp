/*
 * Carries product data from an outside converter into the selected department in three stages that
 * build on each other. Button8Click runs the converter in a fresh folder and keeps that folder in
 * RunFolder only when the run succeeded and left its files; Button1Click loads them into the
 * scratch tables and refreshes the link tables. Between that and the import, the typing methods
 * save each accepted link edit at once. Button2Click then reads links and scratch rows back from
 * the tables, builds the whole new department in memory, checks it, and only then writes. Reload
 * refills the lists in memory from the tables.
 */
#include "app/journal/link/link_d_model.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "app/core/failure_message.h"
#include "app/core/table_copy.h"
#include "app/core/table_csv.h"
#include "app/core/text_helpers.h"
#include "app/journal/link/link_edits.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/os/private_folder.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr int kLinkDRegistId = 1526;

void LinkDMessage(const std::string& utf8, platform::TMsgDlgType type = platform::TMsgDlgType::mtError) {
  platform::MessageDlg(Cp932String::FromUtf8(utf8), type, platform::mbOK);
}

bool LinkDAskYes(const std::string& utf8, platform::TMsgDlgType type, platform::TMsgDlgButtons buttons) {
  return platform::MessageDlg(Cp932String::FromUtf8(utf8), type, buttons) == platform::mrYes;
}

// The six files that `folder` lacks, by name.
std::vector<std::string> MissingFiles(const std::string& folder) {
  std::vector<std::string> missing;
  for (const char* name : kConverterFiles) {
    std::error_code error;
    // An empty folder counts as lacking all six; otherwise the bare names would be looked up in
    // the current folder. The error_code form makes a path that cannot be examined count as
    // missing instead of throwing.
    if (folder.empty() || !fs::is_regular_file(fs::path(folder) / name, error)) missing.push_back(name);
  }
  return missing;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : "、") + name;
  return text;
}

std::string OutcomeText(const TConverterOutcome& outcome) {
  switch (outcome.Kind) {
    case TConverterOutcome::TKind::Finished:
      return "終了コード " + std::to_string(outcome.ExitCode) + " で終了しました";
    case TConverterOutcome::TKind::NotStarted: return "起動できませんでした";
    case TConverterOutcome::TKind::Crashed: return "異常終了しました";
    case TConverterOutcome::TKind::Cancelled: return "中止されました";
    // The ten minutes are written out here, so a change of kConverterTimeLimitMs needs this text
    // changed too.
    case TConverterOutcome::TKind::TimedOut: return "10分以内に終了しなかったため中止しました";
  }
  return {};
}

}  // namespace

LinkDModel::LinkDModel(TProgram& program, TConverterRunner runner) : program_(program), runner_(std::move(runner)) {}

// Covers a model that goes away without FormClose; after FormClose, RunFolder is empty and nothing
// is left to do.
LinkDModel::~LinkDModel() { RemoveRunFolder(); }

// A failed removal is passed over, since this also runs from the destructor. RunFolder is cleared
// either way, so Button1Click can no longer read from that folder.
void LinkDModel::RemoveRunFolder() {
  if (RunFolder.empty()) return;
  std::error_code ignored;
  fs::remove_all(RunFolder, ignored);
  RunFolder.clear();
}

std::string LinkDModel::Caption() const { return "データパス名【" + program_.Folders().DataPath + "】"; }

Cp932String LinkDModel::DeptName() const { return program_.Department().DeptName; }

// Replaces the lists wholesale: changes in memory that were not saved are lost, and the four
// selected rows go back to 0.
void LinkDModel::Reload() {
  Links = ReadLinkRows(TLinkKind::LinkD);
  Funds = ReadLinkRows(TLinkKind::LinkCFD);
  Accounts = ReadSchoolChart(false);
  FundLines = ReadSchoolChart(true);
  LinkRow = FundRow = AccountRow = FundLineRow = 0;
  Depts.clear();
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("WWW");
  q.SetSQL("Select code, bumonmei, P1 From SDBumon Order By code");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    TProductDept d;
    d.code = q.FieldByName("code")->AsInteger();
    d.name = TrimSpaces(q.FieldByName("bumonmei")->AsString());
    // A null mark stays an empty optional, distinct from a stored 0.
    if (!q.FieldByName("P1")->IsNull()) d.P1 = q.FieldByName("P1")->AsInteger();
    Depts.push_back(std::move(d));
  }
  q.Close();
}

void LinkDModel::FormCreate() {
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  if (reg.Locate("ID", platform::TVariant(kLinkDRegistId), 0) && !reg.FieldByName("S2")->IsNull())
    Folder = TrimSpaces(reg.FieldByName("S2")->AsString());
  reg.Close();
  // Also reached when the stored text is nothing but spaces, because it is trimmed first.
  if (Folder.empty()) Folder = Cp932String::FromUtf8("C:\\コンバート\\");
  // Has to come before FormShow, whose Reload reads the link and scratch tables.
  CreateLinkTables();
  CreateScratchTables();
}

void LinkDModel::FormShow() { Reload(); }

void LinkDModel::FormClose() {
  WriteRegistRow(program_.DM(), kLinkDRegistId, [&](kura::TKuraTable& reg) {
    // At most 50 bytes are stored, counted in CP932, where a kanji takes two.
    const std::string folder = Folder.bytes().substr(0, 50);
    SetTextOrClear(*reg.FieldByName("S2"), Cp932String(folder));
  });
  // A row whose school code was erased can still hold the old school name or flags. Such leftovers
  // are cleared and saved here; rows that are linked or already blank are not written.
  for (TLinkRow& row : Links)
    if (row.GCode.empty() && (!row.GName.empty() || row.G != TLinkFlags{})) {
      ClearSchoolSide(row);
      SaveLinkRow(TLinkKind::LinkD, row);
    }
  // The link of a fund row is its line number, so a school code without a number counts as a
  // leftover too.
  for (TLinkRow& row : Funds)
    if (!row.GSNo && (!row.GName.empty() || !row.GCode.empty() || row.G != TLinkFlags{})) {
      ClearSchoolSide(row);
      SaveLinkRow(TLinkKind::LinkCFD, row);
    }
  RemoveRunFolder();
}

bool LinkDModel::Button8Click() {
  // The converter: a regular executable file of that name in the typed
  // folder (a relative folder from the program folder), confirmed with its
  // full path before it starts.
  const std::string text = TrimSpaces(Folder).bytes();
  // A folder that cannot be resolved becomes an empty path, which the check below refuses with the
  // same message as a missing program.
  const std::optional<std::string> os_folder = platform::ResolveFilePath(text);
  fs::path folder = os_folder ? fs::path(*os_folder) : fs::path();
  if (!folder.empty() && folder.is_relative()) folder = fs::path(program_.Folders().ProgramDir) / folder;
  const fs::path program = (folder / kConverterProgram).lexically_normal();
  std::error_code error;
  // X_OK alone would also pass a folder, whose execute permission only means it can be entered, so
  // the regular file test is needed beside it.
  if (folder.empty() || !fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
    LinkDMessage("変換プログラム「" + program.string() + "」が見つからないか、実行できません。");
    return false;
  }
  // Asked before the earlier run folder is removed, so after a No the files of that run can still
  // be loaded.
  if (!LinkDAskYes("変換プログラム「" + program.string() + "」を実行しますか？", platform::TMsgDlgType::mtConfirmation,
                   platform::mbYesNo))
    return false;
  // An earlier run's files never outlive a new run, whatever its end.
  RemoveRunFolder();
  std::string base;
  if (const int failed = platform::UserPrivateFolder(base); failed != 0) {
    LinkDMessage("作業用のフォルダを作成できません。");
    return false;
  }
  std::string pattern = base + "convert-XXXXXX";
  // mkdtemp replaces the six X in the buffer itself and creates a new folder open to this user
  // only. Afterwards `pattern` holds the real name, and the folder starts empty, so a file found
  // in it later came from this run.
  if (::mkdtemp(pattern.data()) == nullptr) {
    LinkDMessage("作業用のフォルダを作成できません。");
    return false;
  }
  const std::string run_folder = pattern;
  const TConverterOutcome outcome = runner_(program.string(), run_folder);
  // A process that ended by itself with a code other than 0 is treated as failed, whatever files
  // it left.
  const bool finished = outcome.Kind == TConverterOutcome::TKind::Finished && outcome.ExitCode == 0;
  // Files are looked for only after a good end, so the message names a single cause.
  const std::vector<std::string> missing = finished ? MissingFiles(run_folder) : std::vector<std::string>{};
  if (!finished || !missing.empty()) {
    std::error_code ignored;
    fs::remove_all(run_folder, ignored);
    if (!finished)
      LinkDMessage(std::string("変換プログラム「") + kConverterProgram + "」は" + OutcomeText(outcome) +
                   "。社福データは読み込みません。");
    else
      LinkDMessage(std::string("変換プログラム「") + kConverterProgram + "」が次のファイルを作成しませんでした: " +
                   JoinNames(missing) + "。社福データは読み込みません。");
    return false;
  }
  // Set only after every check has passed; on the failing paths above RunFolder stays empty and
  // Button1Click refuses.
  RunFolder = run_folder;
  LinkDMessage("社福データの取出が終わりました。「社福データ読込」で読み込んでください。",
               platform::TMsgDlgType::mtInformation);
  return true;
}

bool LinkDModel::Button1Click() {
  // Only the files of this screen's last converter run are read; a file
  // left in the current folder or an earlier run's folder never is.
  const std::vector<std::string> missing = MissingFiles(RunFolder);
  if (RunFolder.empty() || !missing.empty()) {
    LinkDMessage(RunFolder.empty() ? "読み込む社福データがありません。先に「社福データ取出」を実行してください。"
                                   : "社福データのファイルがありません: " + JoinNames(missing));
    return false;
  }
  ReadEnabled = false;
  // The destructor turns ReadEnabled on again on each way out, including an exception from the
  // steps after the try block.
  struct TReadAgain {
    bool& enabled;
    ~TReadAgain() { enabled = true; }
  } read_again{ReadEnabled};
  // Each file goes into a new table beside its scratch table; only when all
  // six were read do they take the scratch tables' places.
  std::vector<std::string> loaded;
  try {
    for (std::size_t i = 0; i < kConverterFiles.size(); ++i) {
      // The two name arrays are matched by index: for i = 1, Skamoku.CSV goes into a table laid
      // out like SDkamoku, under an unused name built from SDkamoku_new.
      kura::TKuraTable scratch, load;
      PointTable(scratch, "WWW", kScratchTables[i]);
      const std::string name = UnusedTableName("WWW", std::string(kScratchTables[i]) + "_new");
      PointTable(load, "WWW", name);
      CreateTableLike(scratch, load);
      // Noted before the import, so that a table half filled by a failing file is dropped as well.
      loaded.push_back(name);
      ImportTableCsv(Cp932String((fs::path(RunFolder) / kConverterFiles[i]).string()), load, 0);
      load.Close();
    }
  } catch (const std::exception& bad) {
    for (const std::string& name : loaded) {
      // Each drop has its own try, so one that fails neither keeps the others from being dropped
      // nor hides the first error.
      try {
        DeleteTable("WWW", name);
      } catch (const std::exception&) {
      }
    }
    ShowFailure(bad, Cp932String::FromUtf8("社福データを読み込めませんでした。作業テーブルは変更していません。"));
    return false;
  }
  // `loaded` was filled in the order of kScratchTables, so index i names the matching pair. The
  // old table goes first to free its name.
  for (std::size_t i = 0; i < kScratchTables.size(); ++i) {
    DeleteTable("WWW", kScratchTables[i]);
    RenameTable("WWW", loaded[i], kScratchTables[i]);
  }
  // Has to follow the renaming, because the product charts are read from the scratch tables just
  // put in place.
  RefreshLinkRows(*program_.DM().KuraDatabase1, TLinkKind::LinkD, ReadProductChart("WWW", "SDkamoku", false));
  RefreshLinkRows(*program_.DM().KuraDatabase1, TLinkKind::LinkCFD, ReadProductChart("WWW", "SDkamoku2", true));
  for (TLinkKind kind : {TLinkKind::LinkD, TLinkKind::LinkCFD})
    for (const Cp932String& message : CheckLinkNames(kind))
      platform::MessageDlg(message, platform::TMsgDlgType::mtWarning, platform::mbOK);
  Reload();
  return true;
}

// Refreshes the fund links only, from the SDkamoku2 already loaded; the account links stay as they
// are.
void LinkDModel::Button5Click() {
  if (!LinkDAskYes("リンクテーブルが新規に作成されます。\r\n\n既にテーブルを作成している場合は現在の科目に変更されます。",
                   platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel))
    return;
  RefreshLinkRows(*program_.DM().KuraDatabase1, TLinkKind::LinkCFD, ReadProductChart("WWW", "SDkamoku2", true));
  Reload();
}

void LinkDModel::Button4Click() {
  // The account links in memory go in beside the fund rows, and the Reload afterwards shows what
  // the tables then hold.
  AutoLinkFunds(TLinkKind::LinkCFD, Funds, Links, FundLines, false);
  Reload();
}

void LinkDModel::Button6Click() {
  const bool accounts = InnerTab == 0;
  if (!LinkDAskYes(accounts ? "勘定科目の連結テーブルを削除してもよいですか？" : "資金収支科目の連結テーブルを削除してもよいですか？",
                   platform::TMsgDlgType::mtInformation, platform::mbYesNo))
    return;
  EmptyLinkTable(accounts ? TLinkKind::LinkD : TLinkKind::LinkCFD);
  Reload();
}

// Unlike Button6Click, this keeps the product rows and empties only their school side. It works
// for accounts alone, so on the other tab it returns before asking.
void LinkDModel::Button7Click() {
  if (InnerTab != 0) return;
  if (!LinkDAskYes("勘定科目の連結テーブルの学校法人会計科目を削除してもよいですか？", platform::TMsgDlgType::mtInformation,
                   platform::mbYesNo))
    return;
  for (TLinkRow& row : Links) {
    ClearSchoolSide(row);
    SaveLinkRow(TLinkKind::LinkD, row);
  }
  Reload();
}

void LinkDModel::LibXGrid1DblClick() {
  if (AccountRow < 0 || AccountRow >= static_cast<int>(Accounts.size())) return;
  if (LinkRowToSchool(TLinkKind::LinkD, Links, LinkRow, Accounts[static_cast<std::size_t>(AccountRow)], {0}) ==
      TLinkClick::NotNeeded)
    LinkDMessage("この科目には連結は不要です。", platform::TMsgDlgType::mtInformation);
}

void LinkDModel::LibXGrid4DblClick() {
  // The grid's row number can lie outside the list, for instance 0 when the list is empty.
  if (FundLineRow < 0 || FundLineRow >= static_cast<int>(FundLines.size())) return;
  // The set of levels is wider than the {0} used for accounts: with it, a fund row whose SFlgA is
  // 10 can be linked.
  if (LinkRowToSchool(TLinkKind::LinkCFD, Funds, FundRow, FundLines[static_cast<std::size_t>(FundLineRow)],
                      {0, 10, 8}) == TLinkClick::NotNeeded)
    LinkDMessage("この科目には連結は不要です。", platform::TMsgDlgType::mtInformation);
}

// An empty text is accepted and removes the link. Name and flags of the old account then stay in
// the row until ClearUnlinkedAccountRow or FormClose clears them.
bool LinkDModel::TypeAccountCode(int row, const Cp932String& typed) {
  if (row < 0 || row >= static_cast<int>(Links.size())) return false;
  Cp932String code;
  // The text is checked into a local first, so a refused one leaves both the row and the table as
  // they were.
  if (!TypedSchoolCode(typed, code)) return false;
  TLinkRow& link = Links[static_cast<std::size_t>(row)];
  link.GCode = code;
  SaveLinkRow(TLinkKind::LinkD, link);
  return true;
}

bool LinkDModel::TypeFundNumber(int row, const Cp932String& typed) {
  if (row < 0 || row >= static_cast<int>(Funds.size())) return false;
  std::optional<int> number;
  if (!TypedWholeNumber(typed, "連番", number)) return false;
  TLinkRow& fund = Funds[static_cast<std::size_t>(row)];
  fund.GSNo = number;
  SaveLinkRow(TLinkKind::LinkCFD, fund);
  return true;
}

void LinkDModel::ClearUnlinkedAccountRow() {
  if (LinkRow < 0 || LinkRow >= static_cast<int>(Links.size())) return;
  TLinkRow& row = Links[static_cast<std::size_t>(LinkRow)];
  // A row that still has a code is linked and must keep its school side.
  if (!row.GCode.empty()) return;
  ClearSchoolSide(row);
  SaveLinkRow(TLinkKind::LinkD, row);
}

void LinkDModel::ClearUnlinkedFundRow() {
  if (FundRow < 0 || FundRow >= static_cast<int>(Funds.size())) return;
  TLinkRow& row = Funds[static_cast<std::size_t>(FundRow)];
  // Tests whether a number is present, not its value, so a stored 0 would count as linked.
  if (row.GSNo) return;
  ClearSchoolSide(row);
  SaveLinkRow(TLinkKind::LinkCFD, row);
}

void LinkDModel::PageControl2Change(int tab) {
  InnerTab = tab;
  FundButtonsVisible = tab == 1;
}

// Changes the list and then the SDBumon record found by the department's code. An empty mark
// clears the field instead of writing 0; with no such record, only the list changes.
void LinkDModel::SetMark(std::size_t index, std::optional<int> p1) {
  if (index >= Depts.size()) return;
  Depts[index].P1 = p1;
  kura::TKuraTable t;
  PointTable(t, "WWW", "SDBumon");
  t.Open();
  if (t.FindKey({platform::TVariant(Depts[index].code)})) {
    t.Edit();
    if (p1)
      t.FieldByName("P1")->SetAsInteger(*p1);
    else
      t.FieldByName("P1")->Clear();
    t.Post();
  }
  t.Close();
}

bool LinkDModel::TypeMark(std::size_t index, const Cp932String& typed) {
  if (index >= Depts.size()) return false;
  std::optional<int> p1;
  if (!TypedWholeNumber(typed, "選択", p1)) return false;
  SetMark(index, p1);
  return true;
}

bool LinkDModel::Button2Click() {
  // Checked before the question, so a view-only login is never asked to confirm.
  if (program_.Login().ViewOnly == 1) {
    LinkDMessage("閲覧のみのログインではインポートできません。");
    return false;
  }
  if (!LinkDAskYes("この処理を実行すると、現在のデータは削除されて読込先のデータで上書されます。実行しますか。",
                   platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel))
    return false;
  std::vector<int> marked;
  // Only an exact 1 selects a department; 0, 2 or an empty mark leaves it out.
  for (const TProductDept& d : Depts)
    if (d.P1 == 1) marked.push_back(d.code);
  // Going on without a marked department would hand over a plan with no journal lines and cleared
  // budgets.
  if (marked.empty()) {
    LinkDMessage("読み込む部門の選択に１が入っていません。部門のデータは変更していません。");
    return false;
  }
  const int dept = program_.Department().DeptIndex;
  CloseEnabled = false;
  // Gives the close button back on each way out, refusals and exceptions included.
  struct TCloseAgain {
    bool& enabled;
    ~TCloseAgain() { enabled = true; }
  } close_again{CloseEnabled};
  try {
    // The links come from the tables, not from the grids. Unlinked accounts stay in this map with
    // an empty code, which the opening balance loop has to test for; unlinked fund rows are left
    // out of theirs.
    std::map<Cp932String, Cp932String> account_links;
    for (const TLinkRow& row : ReadLinkRows(TLinkKind::LinkD)) account_links[row.SCode] = row.GCode;
    std::map<int, int> fund_links;
    for (const TLinkRow& row : ReadLinkRows(TLinkKind::LinkCFD))
      if (row.GSNo) fund_links[row.SNo] = *row.GSNo;
    TDeptChartRows chart = ReadDeptChartRows(dept);
    // The old amounts are cleared in memory before anything is added, so a second import gives the
    // same sums instead of doubling them.
    for (auto& [code, account] : chart.Accounts) {
      account.Budget.Clear();
      account.Opening.reset();
      account.LastYear.reset();
    }
    for (auto& [sno, fund] : chart.Funds) fund.Budget.Clear();
    std::vector<TProductJournal> journals;
    for (int d : marked) {
      for (const TProductBudget& row : ReadProductBudgets("WWW", "SDMkamoku", "BID", d, false)) {
        const auto link = account_links.find(row.code);
        if (link == account_links.end() || link->second.empty()) continue;
        const auto target = chart.Accounts.find(link->second);
        // Amounts add up when several marked departments, or several product codes, lead to one
        // school account: openings of 5000 and 7000 give 12000. A link to a code the chart lacks
        // is passed over.
        if (target != chart.Accounts.end())
          target->second.Opening = target->second.Opening.value_or(0) + row.Opening.value_or(0);
      }
      for (const TProductBudget& row : ReadProductBudgets("WWW", "SDMkamoku2", "BID", d, true)) {
        const auto link = fund_links.find(row.SNo);
        if (link == fund_links.end()) continue;
        const auto target = chart.Funds.find(link->second);
        if (target != chart.Funds.end()) target->second.Budget.Add(row.Budget);
      }
      TProductJournal journal;
      journal.ProductDept = d;
      journal.Lines = ReadJournalLines("WWW", "Select * From SDdenpyou1 Where FlgT = :PM1 Order By SNo, Sub_No",
                                       [d](kura::TKuraQuery& q) { q.ParamByName("PM1").SetAsInteger(d); });
      journals.push_back(std::move(journal));
    }
    // Comes after the loop, so that the accounts receive the fund budgets summed over all marked
    // departments.
    chart.CopyFundsToAccounts();
    // All departments are mapped in one call, so the running voucher numbers go on from one
    // department to the next. The callback shows a message for a skipped line.
    TMappedJournal mapped = MapProductLines(journals, account_links, dept, TLinkNumbering::Running,
                                            [](int number, const Cp932String& code) {
                                              LinkDMessage(SkipMessage(number, code), platform::TMsgDlgType::mtWarning);
                                            });
    // This check and the next come before ApplyDeptImport, so a refusal leaves the stored
    // department as it was.
    if (const std::string clash = FindKeyClashes(mapped.Lines, dept); !clash.empty()) {
      LinkDMessage(clash);
      return false;
    }
    if (const std::string breaches = FindRuleBreaches(mapped); !breaches.empty()) {
      LinkDMessage(breaches);
      return false;
    }
    // Needs mapped.Lines, which is moved into the plan just below; the tally is not moved and can
    // still be shown at the end.
    if (dept == 0) mapped.Tally.DeptZeroBreaks = DeptZeroBreaks(mapped);
    TDeptImportPlan plan;
    plan.Dept = dept;
    plan.Journal = true;
    plan.Lines = std::move(mapped.Lines);
    plan.Chart = std::move(chart);
    // An exception from AfterLineWritten during the writing ends in the catch below.
    ApplyDeptImport(*program_.DM().KuraDatabase1, plan, AfterLineWritten);
    LinkDMessage(TallyMessage(mapped.Tally), platform::TMsgDlgType::mtInformation);
    return true;
  } catch (const std::exception& bad) {
    ShowFailure(bad, Cp932String::FromUtf8("インポートを中止しました。部門のデータは変更していません。"));
    return false;
  }
}

}  // namespace app
