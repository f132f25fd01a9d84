/*
 * Holds the state and actions of the link window: what the user picks lives in the model's lists
 * and row numbers, and the actions work on those and report through message boxes. FormCreate
 * loads the lists, link edits are saved to the link tables at once, and Reload re-reads the lists
 * after a bulk change. The two imports read those tables afresh rather than the lists. They need a
 * department chosen after PageControl1Change, build the whole result in memory and write it with a
 * single ApplyDeptImport call.
 */
#include "app/journal/link/link_model.h"

#include <exception>
#include <map>
#include <set>

#include "app/core/failure_message.h"
#include "app/journal/link/link_edits.h"
#include "app/journal/link/product_folder.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

constexpr int kLinkRegistId = 1526;

void LinkMessage(const std::string& utf8, platform::TMsgDlgType type = platform::TMsgDlgType::mtError) {
  platform::MessageDlg(Cp932String::FromUtf8(utf8), type, platform::mbOK);
}

// True only for Yes; No and Cancel both count as a refusal.
bool LinkAskYes(const std::string& utf8, platform::TMsgDlgType type, platform::TMsgDlgButtons buttons) {
  return platform::MessageDlg(Cp932String::FromUtf8(utf8), type, buttons) == platform::mrYes;
}

}  // namespace

LinkModel::LinkModel(TProgram& program) : program_(program) {}

std::string LinkModel::Caption() const { return "データパス名【" + program_.Folders().DataPath + "】"; }

Cp932String LinkModel::DeptName() const { return program_.Department().DeptName; }

// Replaces the lists in memory and sets all four current rows back to 0. In an empty list row 0
// does not exist, so users of these numbers must check the range.
void LinkModel::Reload() {
  Links = ReadLinkRows(TLinkKind::Link);
  Funds = ReadLinkRows(TLinkKind::LinkCF);
  Accounts = ReadSchoolChart(false);
  FundLines = ReadSchoolChart(true);
  LinkRow = FundRow = AccountRow = FundLineRow = 0;
}

void LinkModel::FormCreate() {
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  // The row must be found before S1 is read; a missing row or a null or empty S1 leaves `Folder`
  // as it was.
  if (reg.Locate("ID", platform::TVariant(kLinkRegistId), 0) && !reg.FieldByName("S1")->IsNull() &&
      !reg.FieldByName("S1")->AsString().empty())
    Folder = reg.FieldByName("S1")->AsString();
  reg.Close();
  // The tables must exist before the name checks read them, and Reload comes last so that the
  // lists show the names as the checks left them.
  CreateLinkTables();
  for (TLinkKind kind : {TLinkKind::Link, TLinkKind::LinkCF})
    for (const Cp932String& message : CheckLinkNames(kind))
      platform::MessageDlg(message, platform::TMsgDlgType::mtWarning, platform::mbOK);
  Reload();
}

void LinkModel::FormClose() {
  WriteRegistRow(program_.DM(), kLinkRegistId, [&](kura::TKuraTable& reg) {
    // S1 holds up to 50 characters.
    const std::string folder = Folder.bytes().substr(0, 50);
    SetTextOrClear(*reg.FieldByName("S1"), Cp932String(folder));
  });
}

bool LinkModel::TypeAccountCode(int row, const Cp932String& typed) {
  if (row < 0 || row >= static_cast<int>(Links.size())) return false;
  Cp932String code;
  if (!TypedSchoolCode(typed, code)) return false;
  // A reference into `Links`, so the list changes together with the saved row. A refused entry has
  // returned before this and alters neither.
  TLinkRow& link = Links[static_cast<std::size_t>(row)];
  link.GCode = code;
  SaveLinkRow(TLinkKind::Link, link);
  return true;
}

bool LinkModel::TypeFundNumber(int row, const Cp932String& typed) {
  if (row < 0 || row >= static_cast<int>(Funds.size())) return false;
  std::optional<int> number;
  if (!TypedWholeNumber(typed, "連番", number)) return false;
  TLinkRow& fund = Funds[static_cast<std::size_t>(row)];
  fund.GSNo = number;
  SaveLinkRow(TLinkKind::LinkCF, fund);
  return true;
}

void LinkModel::Button1Click() {
  if (!LinkAskYes("リンクテーブルが新規に作成されます。\r\n\n既にテーブルを作成している場合は現在の科目に変更されます。",
              platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel))
    return;
  TProductFolder product;
  if (!product.Open(program_, Folder, "kamoku")) {
    LinkMessage(product.Error);
    return;
  }
  try {
    RefreshLinkRows(*program_.DM().KuraDatabase1, TLinkKind::Link, ReadProductChart(kProductDatabase, "kamoku", false));
    RefreshLinkRows(*program_.DM().KuraDatabase1, TLinkKind::LinkCF, ReadProductChart(kProductDatabase, "kamoku2", true));
  } catch (const std::exception& bad) {
    // The two tables are refreshed by separate calls, so `Link` may already be changed when
    // `LinkCF` fails; the lists are re-read to match the tables.
    Reload();
    ShowFailure(bad);
    return;
  }
  Reload();
}

void LinkModel::LibXGrid1DblClick() {
  if (AccountRow < 0 || AccountRow >= static_cast<int>(Accounts.size())) return;
  // The call also moves `LinkRow` on after a link is made, so repeated double-clicks work down the
  // list. Only NotNeeded gets a message; a total row chosen on the school side is passed over
  // silently.
  if (LinkRowToSchool(TLinkKind::Link, Links, LinkRow, Accounts[static_cast<std::size_t>(AccountRow)], {0}) ==
      TLinkClick::NotNeeded)
    LinkMessage("この科目には連結は不要です。", platform::TMsgDlgType::mtInformation);
}

void LinkModel::LibXGrid4DblClick() {
  if (FundLineRow < 0 || FundLineRow >= static_cast<int>(FundLines.size())) return;
  if (LinkRowToSchool(TLinkKind::LinkCF, Funds, FundRow, FundLines[static_cast<std::size_t>(FundLineRow)], {0}) ==
      TLinkClick::NotNeeded)
    LinkMessage("この科目には連結は不要です。", platform::TMsgDlgType::mtInformation);
}

void LinkModel::Button4Click() {
  bool reset = false;
  // Yes keeps the manual links. No leads to the second question, where Yes sets `reset`. No to
  // both does not cancel: the automatic link still runs and keeps the manual ones.
  if (!LinkAskYes("現在の連結を初期化せずに、自動連結のみを更新しますか？　初期化して連結する場合は「いいえ」を選択してください。",
              platform::TMsgDlgType::mtConfirmation, platform::mbYesNo))
    reset = LinkAskYes("手動で行った連結は初期化されますが、よいですか？", platform::TMsgDlgType::mtConfirmation,
                   platform::mbYesNo);
  AutoLinkFunds(TLinkKind::LinkCF, Funds, Links, FundLines, reset);
  Reload();
}

void LinkModel::PageControl2Change(int tab) { AutoLinkVisible = tab == 1; }

void LinkModel::PageControl1Change(int tab) {
  // Emptied before anything can fail, so a product folder that does not open leaves no department
  // to choose and `DeptChoice` at -1.
  DeptItems.clear();
  DeptChoice = -1;
  if (tab != 1) return;
  TProductFolder product;
  if (!product.Open(program_, Folder, "Bumon")) {
    LinkMessage(product.Error);
    return;
  }
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName(kProductDatabase);
  q.SetSQL("Select Bumonmei From Bumon");
  q.Open();
  bool first = true;
  for (q.First(); !q.Eof(); q.Next()) {
    // The first row is left out, so item 0 stands for the second row; the imports add 1 to
    // `DeptChoice` to get the product's department number.
    if (!first) DeptItems.push_back(q.FieldByName("Bumonmei")->AsString());
    first = false;
  }
  q.Close();
}

bool LinkModel::RefuseViewOnly() {
  if (program_.Login().ViewOnly != 1) return false;
  LinkMessage("閲覧のみのログインではインポートできません。");
  return true;
}

bool LinkModel::Button2Click() {
  if (RefuseViewOnly()) return false;
  if (!LinkAskYes("インポートされる部門は" + DeptName().ToUtf8() + "でよいですか？", platform::TMsgDlgType::mtWarning,
              platform::mbYesNoCancel) ||
      !LinkAskYes("この処理を実行すると、現在のデータは削除されて読込先のデータで上書されます。実行しますか。",
              platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel))
    return false;
  if (DeptChoice < 0 || DeptChoice >= static_cast<int>(DeptItems.size())) {
    LinkMessage("会計の選択が正しくありません。");
    return false;
  }
  const int source = DeptChoice + 1;
  const int dept = program_.Department().DeptIndex;
  CloseEnabled = false;
  // Its destructor enables closing again on each way out from here, early returns and exceptions
  // included.
  struct TCloseAgain {
    bool& enabled;
    ~TCloseAgain() { enabled = true; }
  } close_again{CloseEnabled};
  TProductFolder product;
  if (!product.Open(program_, Folder, "denpyou1")) {
    LinkMessage(product.Error);
    return false;
  }
  try {
    std::map<Cp932String, Cp932String> links;
    // Unlinked rows go in too, with an empty school code, which the mapping treats as an unlinked
    // side.
    for (const TLinkRow& row : ReadLinkRows(TLinkKind::Link)) links[row.SCode] = row.GCode;
    TProductJournal journal;
    journal.ProductDept = source;
    journal.Lines = ReadJournalLines(kProductDatabase, "Select * From denpyou1 Where FlgT = :PM1 Order By hizuke, SNo, Sub_No",
                                     [&](kura::TKuraQuery& q) { q.ParamByName("PM1").SetAsInteger(source); });
    TMappedJournal mapped = MapProductLines({journal}, links, dept, TLinkNumbering::ProductNumber,
                                            [](int number, const Cp932String& code) {
                                              LinkMessage(SkipMessage(number, code), platform::TMsgDlgType::mtWarning);
                                            });
    if (const std::string clash = FindKeyClashes(mapped.Lines, dept); !clash.empty()) {
      LinkMessage(clash);
      return false;
    }
    if (const std::string breaches = FindRuleBreaches(mapped); !breaches.empty()) {
      LinkMessage(breaches);
      return false;
    }
    if (dept == 0) mapped.Tally.DeptZeroBreaks = DeptZeroBreaks(mapped);
    TDeptImportPlan plan;
    plan.Dept = dept;
    plan.Journal = true;
    // The lines are moved out here, so whatever reads them, such as DeptZeroBreaks, has to run
    // before. `Tally` is not moved and still serves the closing message.
    plan.Lines = std::move(mapped.Lines);
    ApplyDeptImport(*program_.DM().KuraDatabase1, plan, AfterLineWritten);
    LinkMessage(TallyMessage(mapped.Tally), platform::TMsgDlgType::mtInformation);
    return true;
  } catch (const std::exception& bad) {
    ShowFailure(bad, Cp932String::FromUtf8("インポートを中止しました。部門のデータは変更していません。"));
    return false;
  }
}

bool LinkModel::Button9Click() {
  if (RefuseViewOnly()) return false;
  // A table with a single link row is refused like an empty one, before any question is asked.
  if (RowCountOf("AAA", "LinkCF") < 2) {
    LinkMessage("資金収支科目の連結がありませんので、この処理は実行できません。");
    return false;
  }
  if (!LinkAskYes("この処理を実行すると、現在のデータは削除されて読込先のデータで上書されます。実行しますか。",
              platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel))
    return false;
  if (DeptChoice < 0 || DeptChoice >= static_cast<int>(DeptItems.size())) {
    LinkMessage("会計の選択が正しくありません。");
    return false;
  }
  const int source = DeptChoice + 1;
  const int dept = program_.Department().DeptIndex;
  CloseEnabled = false;
  struct TCloseAgain {
    bool& enabled;
    ~TCloseAgain() { enabled = true; }
  } close_again{CloseEnabled};
  TProductFolder product;
  if (!product.Open(program_, Folder, "Mkamoku2")) {
    LinkMessage(product.Error);
    return false;
  }
  try {
    std::map<int, int> links;
    for (const TLinkRow& row : ReadLinkRows(TLinkKind::LinkCF))
      if (row.GSNo) links[row.SNo] = *row.GSNo;
    TDeptChartRows chart = ReadDeptChartRows(dept);
    std::set<Cp932String> fund_codes;
    // The department's fund lines are all cleared first, so the sums start from nothing and a line
    // that no product row reaches ends up blank instead of keeping its old budget.
    for (auto& [sno, fund] : chart.Funds) {
      fund_codes.insert(fund.code);
      fund.Budget.Clear();
    }
    for (auto& [code, account] : chart.Accounts)
      if (account.FlgB == 2 && fund_codes.count(code) > 0) account.Budget.Clear();
    for (const TProductBudget& row : ReadProductBudgets(kProductDatabase, "Mkamoku2", "B_ID", source, true)) {
      const auto link = links.find(row.SNo);
      if (link == links.end()) continue;
      const auto target = chart.Funds.find(link->second);
      // Several product lines may share one school line: 100000 and 50000 add up to 150000, with
      // the notes of the row added last. A link to a number the department lacks is dropped.
      if (target != chart.Funds.end()) target->second.Budget.Add(row.Budget);
    }
    chart.CopyFundsToAccounts();
    TDeptImportPlan plan;
    plan.Dept = dept;
    // `Journal` stays false, so the department's vouchers are not replaced.
    plan.Chart = std::move(chart);
    ApplyDeptImport(*program_.DM().KuraDatabase1, plan);
    LinkMessage("予算のインポートが終了しました。", platform::TMsgDlgType::mtInformation);
    return true;
  } catch (const std::exception& bad) {
    ShowFailure(bad, Cp932String::FromUtf8("インポートを中止しました。部門のデータは変更していません。"));
    return false;
  }
}

}  // namespace app
