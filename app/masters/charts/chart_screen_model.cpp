/*
 * Keeps both charts in memory as sorted lists with a cursor each, and writes changes to the tables
 * one row at a time. FormActivate comes first: it chooses the database and fills the lists. A post
 * or delete checks the row against the lists and, outside template mode, against its uses, writes
 * through a short-lived ChartTable and then calls Load again, so row numbers held from before may
 * no longer fit. FormClose hands over to ChartSync.
 */
#include "app/masters/charts/chart_screen_model.h"

#include <algorithm>
#include <exception>

#include "app/core/failure_message.h"
#include "app/core/lib_mail.h"
#include "app/core/text_helpers.h"
#include "app/masters/charts/chart_rules.h"
#include "app/masters/charts/chart_usage.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String ScreenText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The flags the grids show and store; the other columns of a row stay.
constexpr int kEditedFlags[] = {0, 1, 2, 3, 4, 5, 6, 7};

// The null test comes first because AsInteger returns a plain int, in which an empty flag could
// not be told from a stored one.
TFlag FlagOf(platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

// The counterpart of FlagOf: an empty flag is written back as null, so loading and posting a row
// leaves its empty flags empty.
void SetFlag(platform::TField& field, const TFlag& value) {
  if (value)
    field.SetAsInteger(*value);
  else
    field.Clear();
}

// A table that is open for exactly as long as the object lives, so every return and exception in
// the methods below closes it. It is closed before Load where its block ends first.
class ChartTable {
 public:
  ChartTable(const std::string& database, const char* table) {
    PointTable(table_, database, table);
    table_.Open();
  }
  ~ChartTable() {
    try {
      // When an exception comes between Edit or Append and Post, the half-filled row is dropped
      // here and not stored. Nothing may leave this destructor: a second exception during
      // unwinding would end the program.
      if (table_.State() == platform::dsEdit || table_.State() == platform::dsInsert) table_.Cancel();
      table_.Close();
    } catch (...) {
      // The failure that brought us here is the one reported.
    }
  }
  ChartTable(const ChartTable&) = delete;
  ChartTable& operator=(const ChartTable&) = delete;
  kura::TKuraTable* operator->() { return &table_; }
  platform::TField& Field(const char* utf8) { return *table_.FieldByName(Cp932Name(utf8)); }

 private:
  kura::TKuraTable table_;
};

// The comparison is of exact text, and the template folders end in '/': "/p/Data1/" matches for
// the base "/p/", "/p/Data1" does not.
bool IsTemplateFolder(const std::string& program_dir, const std::string& folder) {
  for (int k = 1; k <= kTemplateChartCount; ++k)
    if (TemplateChartFolder(program_dir, k) == folder) return true;
  return false;
}

}  // namespace

// Method 0 lists the classes 0 to 4; any other value gets the list by kind of business, 0 to 6.
// Both end with the line for the blank class.
std::vector<Cp932String> TaxLegendLines(int method) {
  std::vector<const char*> lines;
  if (method == 0) {
    lines = {"【消費税区分の既定値】", " ※入力時に変更可能", "   0  非課税科目", " 　1  課税科目",
             " 　2  課税個別対応",     " 　3  使途特定",     " 　4  使途不特定", " 空白 消費税対象外の科目"};
  } else {
    lines = {"【消費税区分の既定値】", " ※入力時に変更可能",      "    0  非課税",
             "　  1  第一種事業(90%)", "　  2  第二種事業(80%)",   "　  3  第三種事業(70%)",
             "　  4  第四種事業(60%)", "　  5  第五種事業(50%)",   "　  6  第六種事業(40%)",
             "　空白消費税対象外の科目"};
  }
  std::vector<Cp932String> out;
  for (const char* line : lines) out.push_back(ScreenText(line));
  return out;
}

TEnterMove ChartScreenModel::AccountEnter(int column) {
  // After FlgH (column 8) and after the last column: the next row's first.
  if (column >= 8) return {1, 0};
  // Column 3 gives {0, 4}. Because the row changes after column 8, Enter does not stop at FlgF in
  // column 9.
  return {0, column + 1};
}

TEnterMove ChartScreenModel::FundEnter(int column) {
  // After "小科目" (FlgE, column 6): the next row's first.
  if (column >= 6) return {1, 0};
  // Enter does not stop at FlgG and FlgH, columns 7 and 8.
  return {0, column + 1};
}

// The folder is tested before any member changes, so a refusal leaves the model as it was. The
// database must be set before Load, which opens both charts in it.
bool ChartScreenModel::FormActivate() {
  const std::string& folder = program_.Folders().DeptDataDir;
  if (!folder.empty()) {
    if (!IsTemplateFolder(program_.Folders().ProgramDir, folder)) {
      platform::ShowMessage(ScreenText("雛形科目のフォルダが正しくありませんので、表示できません。"));
      return false;
    }
    template_folder_ = folder;
    database_ = folder;
  }
  caption_ = program_.Department().DeptName;
  Load();
  int method = 0;
  {
    // The tax method is read from "AAA" even when the charts come from a template folder. An empty
    // table or an empty PM3 counts as method 0.
    ChartTable head("AAA", "Head");
    head->First();
    if (!head->Eof()) method = FlagOf(head.Field("PM3")).value_or(0);
  }
  tax_legend_ = TaxLegendLines(method);
  return true;
}

void ChartScreenModel::Load() {
  accounts_.clear();
  fund_lines_.clear();
  {
    ChartTable kamoku(database_, "kamoku");
    for (kamoku->First(); !kamoku->Eof(); kamoku->Next()) {
      TKamokuRow row;
      row.code = kamoku.Field("code").AsString();
      row.name = kamoku.Field("科目名").AsString();
      // All ten flags are read, though a post writes only those in kEditedFlags.
      for (int i = 0; i < 10; ++i) row.flags[i] = FlagOf(kamoku.Field(kFlagNamesAJ[i]));
      accounts_.push_back(std::move(row));
    }
  }
  // Codes are ordered by their bytes, so "#0020" comes before "10110". The stable sort leaves rows
  // with equal codes in table order.
  std::stable_sort(accounts_.begin(), accounts_.end(),
                   [](const TKamokuRow& a, const TKamokuRow& b) { return a.code.bytes() < b.code.bytes(); });
  {
    ChartTable kamoku2(database_, "kamoku2");
    for (kamoku2->First(); !kamoku2->Eof(); kamoku2->Next()) {
      TKamoku2Row row;
      platform::TField& sno = kamoku2.Field("SNo");
      if (!sno.IsNull()) row.SNo = sno.AsInteger();
      row.name = kamoku2.Field("科目名").AsString();
      row.code = kamoku2.Field("code").AsString();
      for (int i = 0; i < 10; ++i) row.flags[i] = FlagOf(kamoku2.Field(kFlagNamesAJ[i]));
      fund_lines_.push_back(std::move(row));
    }
  }
  // A line without a number sorts as 0 and so comes before the lines with positive numbers.
  std::stable_sort(fund_lines_.begin(), fund_lines_.end(),
                   [](const TKamoku2Row& a, const TKamoku2Row& b) { return a.SNo.value_or(0) < b.SNo.value_or(0); });
  // A cursor beyond the new end moves to the last row: 9 becomes 8 when nine rows are left. The
  // inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in order.
  // The cursor is then 0 with no row behind it, so users of it test for an empty list first.
  account_row_ = std::clamp(account_row_, 0, std::max(0, static_cast<int>(accounts_.size()) - 1));
  fund_row_ = std::clamp(fund_row_, 0, std::max(0, static_cast<int>(fund_lines_.size()) - 1));
}

// A row outside the list is ignored and the cursor stays, which keeps it a valid index.
void ChartScreenModel::SetAccountRow(int row) {
  if (row >= 0 && row < static_cast<int>(accounts_.size())) account_row_ = row;
}

void ChartScreenModel::SetFundRow(int row) {
  if (row >= 0 && row < static_cast<int>(fund_lines_.size())) fund_row_ = row;
}

// The tests that need only the loaded list come first and the search for uses after them; the
// table is opened for writing only when all have passed.
bool ChartScreenModel::PostAccount(int row, const TKamokuRow& account) {
  if (ChartRules::CheckAccountCode(account.code) != TChartFault::None) {
    platform::ShowMessage(ScreenText("科目コードが不備です。科目コードの桁数などを確認してください。"));
    return false;
  }
  for (int i = 0; i < static_cast<int>(accounts_.size()); ++i) {
    // The edited row is skipped so that it can keep its own code. With row -1 nothing is skipped
    // and a new account is compared with all.
    if (i != row && accounts_[i].code.bytes() == account.code.bytes()) {
      platform::ShowMessage(ScreenText("科目コードが重複しています。"));
      return false;
    }
  }
  if (ChartRules::CheckAccountName(account.name) != TChartFault::None) {
    platform::ShowMessage(ChartRules::Message(TChartFault::AccountNameTooLong));
    return false;
  }
  try {
    // 補助 turned off: the close deletes the account's sub-accounts, which
    // would leave vouchers and opening balances naming sub-accounts the
    // account no longer has. Refused while anything uses them.
    if (!TemplateMode() && row >= 0 && row < static_cast<int>(accounts_.size()) &&
        accounts_[row].FlgD().value_or(0) == 1 && account.FlgD().value_or(0) != 1) {
      const TKamokuRow& stored = accounts_[row];
      // Uses are looked up under the stored code: the same edit may also change the code, and
      // existing entries still name the old one.
      const std::vector<TChartUse> uses = SubAccountsUses(stored.code);
      if (!uses.empty()) {
        ShowInUse(Cp932String(ScreenText("「").bytes() + TrimSpaces(stored.name).bytes() +
                              ScreenText("」の補助科目は次の部門で使われていますので、補助科目を使わない設定にはできません。")
                                  .bytes()),
                  uses);
        return false;
      }
    }
    ChartTable kamoku(database_, "kamoku");
    // The row is found by the code it was loaded with, so a changed code renames the row. With the
    // new code the search would miss it and a second row would be appended.
    if (row >= 0 && row < static_cast<int>(accounts_.size()) &&
        kamoku->FindKey({platform::TVariant(accounts_[row].code)})) {
      kamoku->Edit();
    } else {
      kamoku->Append();
    }
    kamoku.Field("code").SetAsString(account.code);
    kamoku.Field("科目名").SetAsString(account.name);
    for (const int i : kEditedFlags) SetFlag(kamoku.Field(kFlagNamesAJ[i]), account.flags[i]);
    kamoku->Post();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  // Copied before Load, which clears the list: `account` may refer to an element of it. The cursor
  // is then set by code, since a new or renamed account can land elsewhere in the sort order.
  const Cp932String code = account.code;
  Load();
  for (int i = 0; i < static_cast<int>(accounts_.size()); ++i)
    if (accounts_[i].code.bytes() == code.bytes()) account_row_ = i;
  return true;
}

bool ChartScreenModel::PostFundLine(int row, const TKamoku2Row& line) {
  if (!line.SNo) {
    platform::ShowMessage(ScreenText("連番がありませんので確認してください。"));
    return false;
  }
  for (int i = 0; i < static_cast<int>(fund_lines_.size()); ++i) {
    // line.SNo is known to hold a number here, and an empty optional never equals one, so lines
    // without a number do not count as duplicates.
    if (i != row && fund_lines_[i].SNo == line.SNo) {
      platform::ShowMessage(ScreenText("連番が重複しています。"));
      return false;
    }
  }
  if (ChartRules::CheckAccountName(line.name) != TChartFault::None) {
    platform::ShowMessage(ChartRules::Message(TChartFault::AccountNameTooLong));
    return false;
  }
  try {
    ChartTable kamoku2(database_, "kamoku2");
    if (row >= 0 && row < static_cast<int>(fund_lines_.size()) && fund_lines_[row].SNo &&
        kamoku2->FindKey({platform::TVariant(*fund_lines_[row].SNo)})) {
      kamoku2->Edit();
    } else {
      kamoku2->Append();
    }
    // The number is written along with the rest, so an edit can renumber the line that was found
    // by its old number.
    kamoku2.Field("SNo").SetAsInteger(*line.SNo);
    kamoku2.Field("code").SetAsString(line.code);
    kamoku2.Field("科目名").SetAsString(line.name);
    for (const int i : kEditedFlags) SetFlag(kamoku2.Field(kFlagNamesAJ[i]), line.flags[i]);
    kamoku2->Post();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return false;
  }
  // Kept for the same reason as the code in PostAccount: Load empties the list that `line` may
  // belong to, and a new number can move the line.
  const int sno = *line.SNo;
  Load();
  for (int i = 0; i < static_cast<int>(fund_lines_.size()); ++i)
    if (fund_lines_[i].SNo == sno) fund_row_ = i;
  return true;
}

// A refusal or a No returns at once and leaves the lists alone. After an attempt the charts are
// read again even when it failed, so the grid shows what the table really holds.
bool ChartScreenModel::DeleteAccount(int row) {
  if (row < 0 || row >= static_cast<int>(accounts_.size())) return false;
  const TKamokuRow account = accounts_[row];
  bool deleted = false;
  try {
    // A template chart is not searched for uses, so only the question stands before its deletion.
    const std::vector<TChartUse> uses = TemplateMode() ? std::vector<TChartUse>{} : AccountUses(account.code);
    // What stays behind matters only for the question, so it is gathered only when no use already
    // forbids the deletion.
    const Cp932String left_behind = TemplateMode() || !uses.empty() ? Cp932String() : TiesText(AccountTies(account.code));
    if (!MayDeleteChartRow(TrimSpaces(account.name), uses, left_behind)) return false;
    ChartTable kamoku(database_, "kamoku");
    // When the account is no longer in the table nothing is deleted and the result is false, but
    // the reload still takes it off the grid.
    if (kamoku->FindKey({platform::TVariant(account.code)})) {
      kamoku->Delete();
      deleted = true;
    }
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  Load();
  return deleted;
}

// Works as DeleteAccount does, with SNo as the key; a line without one cannot be looked up and is
// refused before anything is opened. Its uses are searched by number and code together.
bool ChartScreenModel::DeleteFundLine(int row) {
  if (row < 0 || row >= static_cast<int>(fund_lines_.size()) || !fund_lines_[row].SNo) return false;
  const TKamoku2Row line = fund_lines_[row];
  bool deleted = false;
  try {
    const std::vector<TChartUse> uses = TemplateMode() ? std::vector<TChartUse>{} : FundLineUses(*line.SNo, line.code);
    const Cp932String left_behind = TemplateMode() || !uses.empty() ? Cp932String() : TiesText(FundLineTies(*line.SNo));
    if (!MayDeleteChartRow(TrimSpaces(line.name), uses, left_behind)) return false;
    ChartTable kamoku2(database_, "kamoku2");
    if (kamoku2->FindKey({platform::TVariant(*line.SNo)})) {
      kamoku2->Delete();
      deleted = true;
    }
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  Load();
  return deleted;
}

bool ChartScreenModel::SubAccountPanelVisible() const {
  // The test for an empty list must come before account_row_ is used, which is 0 even without
  // rows.
  if (page_ != TChartPage::Accounts || TemplateMode() || accounts_.empty()) return false;
  const TKamokuRow& account = accounts_[account_row_];
  const int g = account.FlgG().value_or(0);
  return account.FlgD().value_or(0) == 1 && g != flg_g::kNoSubAccounts11 && g != flg_g::kNoSubAccounts920;
}

Cp932String ChartScreenModel::SubAccountButtonClick() const {
  if (accounts_.empty()) return {};
  const TKamokuRow& account = accounts_[account_row_];
  // Only FlgD decides here; the two FlgG codes that hide the panel are not looked at.
  if (account.FlgD().value_or(0) != 1) return {};
  return account.code;
}

Cp932String ChartScreenModel::AccountGridDblClick() const {
  if (accounts_.empty()) return {};
  if (accounts_[account_row_].FlgA() != 0) {
    platform::ShowMessage(ScreenText("ここは入力科目ではありませんので、補助科目の設定は出来ません。"));
    return {};
  }
  return SubAccountButtonClick();
}

void ChartScreenModel::DeptNamesButtonClick() {
  if (accounts_.empty()) return;
  // The refresh runs before the handler, so the names screen opens on sub-accounts already brought
  // up to date.
  ChartSync(program_).GentleRefresh();
  if (OnOpenDeptNames) OnOpenDeptNames(accounts_[account_row_].code);
}

// Walks the fund lines in steps of -1 or 1 until one has the current account's code. From the fund
// tab the walk begins beside the cursor, so repeated searches go on to the next match and do not
// wrap round at the ends.
void ChartScreenModel::Search(int step) {
  const int count = static_cast<int>(fund_lines_.size());
  int start = fund_row_;
  int at = fund_row_;
  if (page_ == TChartPage::Accounts) {
    page_ = TChartPage::FundLines;
    // The line placed on before the walk is checked too.
    start = step < 0 ? count - 1 : 0;
    // One place outside the list, because the loop steps before it looks. With five lines a
    // forward search begins at -1 and looks at 0 first, a backward one begins at 5 and looks at 4
    // first.
    at = step < 0 ? count : -1;
  }
  if (accounts_.empty() || count == 0) {
    // Without fund lines count - 1 is -1, and the outer max turns that into 0.
    fund_row_ = std::max(0, std::min(start, count - 1));
    return;
  }
  const std::string& code = accounts_[account_row_].code.bytes();
  for (at += step; at >= 0 && at < count; at += step) {
    if (fund_lines_[at].code.bytes() == code) {
      fund_row_ = at;
      return;
    }
  }
  // No match: a search from the fund tab leaves the cursor where it was, one from the account tab
  // leaves it on the first line, or on the last when going backward.
  fund_row_ = start;
}

void ChartScreenModel::SearchBackward() { Search(-1); }

void ChartScreenModel::SearchForward() { Search(1); }

void ChartScreenModel::HiddenSpotDblClick() {
  platform::ShowMessage(ScreenText("このボタンは、隠し機能です。万一このボタンが開いても絶対に実行しないでください。"
                                   "入力した伝票・予算等が失われます。"));
  tools_visible_ = true;
}

// Adds the '/' only when the site does not end in one, so the address never gets two in a row
// there.
Cp932String ChartManualAddress(const Cp932String& site) {
  std::string address = site.bytes();
  if (address.empty() || address.back() != '/') address += '/';
  return Cp932String(address + "Manual/kamoku_vesQ.pdf");
}

void ChartScreenModel::ManualLabelDblClick() {
  // Any answer but Yes, closing the box included, leaves before the mail component is touched.
  if (platform::MessageDlg(ScreenText("インターネットへ接続　説明書を表示します。"), platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  TLibMail& mail = program_.DM().LibMail1;
  // The address is set first because OpenHomePage takes no argument and works from this property.
  mail.HomePageAddress = ChartManualAddress(program_.Installation().HomePageAddress);
  mail.OpenHomePage();
}

TChartSyncResult ChartScreenModel::FormClose() {
  // The sync is told of template mode rather than skipped here, so the caller gets a result in
  // both cases.
  return ChartSync(program_).Run({dept_names_on_, TemplateMode()});
}

}  // namespace app
