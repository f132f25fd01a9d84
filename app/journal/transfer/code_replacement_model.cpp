/*
 * Replaces account or sub-account codes in journal lines according to a list of old and new codes.
 * The list is stored in a work table, and rows_ mirrors it for the grid: edits go through
 * StoreRows, while a CSV import rebuilds rows_ from the table. FormActivate has to come first,
 * since it points list_ at its table and creates or empties it. Button3Click reads the stored
 * list, checks it, gathers the changed lines in memory and tests them against the books' rules
 * before it writes. A refusal at one of those steps returns 0 with the journal unchanged.
 */
#include "app/journal/transfer/code_replacement_model.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "app/core/failure_message.h"
#include "app/core/table_csv.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/data/index_defs.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

constexpr char kReplListTable[] = "Conv$$";

bool ReplAsk(const char* utf8) {
  return platform::MessageDlg(TransferText(utf8), platform::TMsgDlgType::mtWarning, platform::mbYesNo) == platform::mrYes;
}

// Only prepares the query; the caller still binds the parameters and opens or executes it.
void ReplPrepare(kura::TKuraQuery& q, const std::string& sql) {
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(sql);
}

Cp932String ReplTrimmed(const Cp932String& text) { return TrimSpaces(text); }


// A line whose codes the run changes: its key and its new codes of the mode.
struct TReplChange {
  // Both sides are kept even if only one changes, because the update writes both. They are Lcode
  // and Rcode in account mode, LHcode and RHcode in sub-account mode.
  int SNo, Sub_No;
  Cp932String left, right;
};

// The breaches of the books' rules that the changes would bring into their
// vouchers, one per line of the message; a breach a voucher already had
// stays its own (a replacement may be what mends it).
std::string ReplNewBreaches(const TJournalRules& rules, const std::vector<TReplChange>& changes, bool sub_mode) {
  if (changes.empty()) return {};
  std::map<std::pair<int, int>, const TReplChange*> by_key;
  std::set<int> numbers;
  // The map points into changes, so that vector must not grow or be reordered while the map is in
  // use.
  for (const TReplChange& c : changes) by_key[{c.SNo, c.Sub_No}] = &c, numbers.insert(c.SNo);
  std::vector<VoucherLine> before;
  for (const VoucherLine& v :
       ReadJournalLines("AAA", "Select * From denpyou1 where SNo>=:A and SNo<=:B Order By SNo, Sub_No",
                        [&](kura::TKuraQuery& q) {
                          // The query reads the span from the lowest to the highest number, and
                          // the filter below keeps the touched vouchers. Changes in vouchers 3 and
                          // 9 read 3 to 9 and drop 4 to 8. The early return for no changes
                          // guarantees that the set has a first and a last element.
                          q.ParamByName("A").SetAsInteger(*numbers.begin());
                          q.ParamByName("B").SetAsInteger(*numbers.rbegin());
                        }))
    if (numbers.count(v.SNo)) before.push_back(v);
  // Starts as a full copy, so that untouched lines of the same vouchers are the same on both sides
  // of the comparison.
  std::vector<VoucherLine> after = before;
  for (VoucherLine& v : after) {
    const auto change = by_key.find({v.SNo, v.Sub_No});
    if (change == by_key.end()) continue;
    (sub_mode ? v.LHcode : v.Lcode) = change->second->left;
    (sub_mode ? v.RHcode : v.Rcode) = change->second->right;
  }
  return NewJournalBreachText(rules, before, after);
}

}  // namespace

CodeReplacementModel::CodeReplacementModel(TProgram& program, TTransferFileChooser chooser)
    : program_(program), chooser_(std::move(chooser)) {}

CodeReplacementModel::~CodeReplacementModel() {
  try {
    // A failure to close is swallowed, since an exception leaving the destructor would end the
    // program.
    list_.Close();
  } catch (const std::exception&) {
  }
}

// The class reopens the list through this method, so the headings are set again after each
// opening.
void CodeReplacementModel::OpenList() {
  list_.Open();
  list_.FieldByName("OldCode")->SetDisplayLabel(TransferText("変更前").bytes());
  list_.FieldByName("NewCode")->SetDisplayLabel(TransferText("変更後").bytes());
}

void CodeReplacementModel::FormActivate() {
  FromDate = ToDate = TodayDate();
  PointTable(list_, "WWW", kReplListTable);
  try {
    if (list_.Exists()) list_.DeleteTable();
  } catch (const std::exception&) {
    // A list left open elsewhere is emptied below instead.
  }
  // Asked a second time because the deletion above may have failed; a surviving table is emptied
  // instead of created.
  if (!list_.Exists()) {
    DefineTable(list_, CodeReplacementLayout());
    list_.CreateTable();
  } else {
    list_.EmptyTable();
  }
  OpenList();
  rows_.clear();

  // Sized in advance so that the index equals the department number and a gap in the codes leaves
  // an empty name.
  dept_names_.assign(kDeptCount, Cp932String());
  kura::TKuraQuery q;
  ReplPrepare(q, "SELECT code, Bumonmei FROM BUMON ORDER BY code");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    // A null code becomes -1, which the range check drops together with codes beyond the list.
    const int code = q.Fields()[0]->IsNull() ? -1 : q.Fields()[0]->AsInteger();
    if (code >= 0 && code < kDeptCount) dept_names_[code] = q.Fields()[1]->AsString();
  }
  q.Close();
  // Assigned after the loop, so it replaces the name of a department stored under code 0.
  dept_names_[0] = TransferText("自動按分");
  const int chosen = program_.Department().DeptIndex;
  DeptItem = chosen >= 0 && chosen < kDeptCount ? chosen : 0;
}

void CodeReplacementModel::FormClose() { list_.Close(); }

std::vector<TCodePair> CodeReplacementModel::Pairs() {
  std::vector<TCodePair> pairs;
  // The list may have been closed by FormClose, so it is reopened when needed.
  if (!list_.Active()) OpenList();
  for (list_.First(); !list_.Eof(); list_.Next())
    pairs.emplace_back(ReplTrimmed(list_.FieldByName("OldCode")->AsString()),
                       ReplTrimmed(list_.FieldByName("NewCode")->AsString()));
  return pairs;
}

// Works in two passes: the first checks all pairs, and only then does the second empty and refill
// the table. A refusal therefore costs nothing already stored.
bool CodeReplacementModel::StorePairs(const std::vector<TCodePair>& pairs) {
  std::set<std::string> seen;
  for (const auto& [old_code, new_code] : pairs) {
    const Cp932String code = ReplTrimmed(old_code);
    // Wholly blank pairs are passed over, so several of them do not count as duplicates. Two pairs
    // with only a new code do clash, because both have the empty old code.
    if (code.empty() && ReplTrimmed(new_code).empty()) continue;
    if (code.size() > 5 || ReplTrimmed(new_code).size() > 5) {
      platform::MessageDlg(TransferText("コードは5文字以内で入力してください。"), platform::TMsgDlgType::mtError,
                           platform::mbOK);
      return false;
    }
    if (!seen.insert(code.bytes()).second) {
      platform::MessageDlg(TransferText("変更前のコード「" + code.ToUtf8() + "」は既に入力されています。"),
                           platform::TMsgDlgType::mtError, platform::mbOK);
      return false;
    }
  }
  list_.Close();
  list_.EmptyTable();
  OpenList();
  for (const auto& [old_code, new_code] : pairs) {
    if (ReplTrimmed(old_code).empty() && ReplTrimmed(new_code).empty()) continue;
    list_.Append();
    list_.FieldByName("OldCode")->SetAsString(ReplTrimmed(old_code));
    list_.FieldByName("NewCode")->SetAsString(ReplTrimmed(new_code));
    list_.Post();
  }
  return true;
}

bool CodeReplacementModel::StoreRows(const std::vector<TCodePair>& rows) {
  if (!StorePairs(rows)) return false;
  // Updated only after the table took the pairs. Blank rows stay here but are not stored, so a row
  // index need not match a record position in the table.
  rows_ = rows;
  return true;
}

bool CodeReplacementModel::SetCell(std::size_t row, int column, const Cp932String& code) {
  // With two rows, row 2 is the empty row and adds a pair, while row 3 is refused without a
  // message.
  if (row > rows_.size() || column < 0 || column > 1) return false;
  // The edit is made on a copy, so a refused code leaves the grid's rows as they were.
  std::vector<TCodePair> rows = rows_;
  if (row == rows.size()) rows.emplace_back();
  (column == 0 ? rows[row].first : rows[row].second) = ReplTrimmed(code);
  return StoreRows(rows);
}

void CodeReplacementModel::DeleteRow(std::size_t row) {
  if (row >= rows_.size()) return;
  std::vector<TCodePair> rows = rows_;
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
  StoreRows(rows);
}

void CodeReplacementModel::Edit6Enter(const Cp932String& text, QWidget* owner) {
  Cp932String code = ReplTrimmed(text);
  // Without a choice in the picker, the typed text stays as the code and goes through the lookup
  // below.
  if (!code.empty() && code.size() != 5) {
    TPicker picker(program_, TPickerKind::Accounts);
    picker.Position(code);
    const std::optional<TPickedRow> row = picker.Show(owner);
    if (row) code = ReplTrimmed(row->code);
  }
  AccountCode = code;
  // Cleared before the lookup, so that an unknown code does not keep the previous account's name.
  AccountName = Cp932String();
  kura::TKuraQuery q;
  ReplPrepare(q, TransferText("SELECT 科目名 FROM kamoku WHERE code = :C").bytes());
  q.ParamByName("C").SetAsString(code);
  q.Open();
  if (!q.IsEmpty()) AccountName = RemoveSpaces(q.Fields()[0]->AsString());
  q.Close();
}

void CodeReplacementModel::Button1Click() {
  const std::optional<Cp932String> file = chooser_(true, TransferText("科目コード変換対応表.CSV"));
  if (!file) return;
  if (!list_.Active()) OpenList();
  list_.First();
  ExportTableCsv(list_, *file);
  // Leaves the list open even if the export closed it.
  if (!list_.Active()) OpenList();
}

void CodeReplacementModel::Button2Click() {
  const std::optional<Cp932String> file = chooser_(false, TransferText("科目コード変換対応表.CSV"));
  if (!file) return;
  list_.Close();
  try {
    ImportTableCsv(*file, list_, 1);
  } catch (const std::exception& bad) {
    ShowFailure(bad);
  }
  // Also reached after a failed import: the rows are then rebuilt from whatever the table holds,
  // so grid and table still agree.
  OpenList();
  rows_ = Pairs();
}

int CodeReplacementModel::Button3Click() {
  // Keyed by the old code. If an imported list has the same old code twice, the later row wins;
  // rows without an old code are left out, so empty sides of a line never match.
  std::map<std::string, Cp932String> list;
  for (const auto& [old_code, new_code] : Pairs())
    if (!old_code.empty()) list[old_code.bytes()] = new_code;
  const bool sub_mode = Mode == 1;
  if (!ReplAsk(sub_mode ? "補助科目コードの変更を行います。" : "科目コードの変更を行います。")) return 0;

  // A pair without a new code would leave lines with an amount and no code.
  for (const auto& [old_code, new_code] : list)
    if (ReplTrimmed(new_code).empty()) {
      platform::ShowMessage(TransferText("【" + Cp932String(old_code).ToUtf8() +
                                         "】の変更後のコードが空欄ですので処理を中断します。"));
      return 0;
    }
  const TJournalRules rules = TJournalRules::Of("AAA");
  // Only the new codes must exist in the chart, so an old code that is no longer there can still
  // be replaced.
  if (!sub_mode)
    for (const auto& [old_code, new_code] : list)
      if (!rules.KnowsAccount(ReplTrimmed(new_code))) {
        platform::ShowMessage(Cp932String(ReplTrimmed(new_code).bytes() +
                                          TransferText("は存在しない科目コードですので処理を中断します。").bytes()));
        return 0;
      }

  const Cp932String account = ReplTrimmed(AccountCode);
  std::set<std::string> subs;  // the account's sub-account codes
  if (sub_mode) {
    kura::TKuraQuery q;
    ReplPrepare(q, "SELECT hojo_CD FROM hojokamoku WHERE kamoku_CD = :K");
    q.ParamByName("K").SetAsString(account);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) subs.insert(ReplTrimmed(q.Fields()[0]->AsString()).bytes());
    q.Close();
    // In sub-account mode the old and the new code must both belong to the chosen account.
    for (const auto& [old_code, new_code] : list)
      for (const std::string& code : {old_code, new_code.bytes()})
        if (!subs.count(code)) {
          platform::ShowMessage(Cp932String(code + TransferText("は存在しない補助コードですので処理を中断します。").bytes()));
          return 0;
        }
  }

  // The restriction from fixed fragments, its values as parameters.
  const bool one_dept = !AllDepts, one_period = !AllDates;
  std::string sql = "SELECT SNo, Sub_No, Lcode, Rcode, LHcode, RHcode FROM denpyou1";
  // One department alone gives "WHERE FlgT = :D"; with a period as well, " AND " joins the two
  // parts. Both end dates are included.
  if (one_dept || one_period) sql += " WHERE ";
  if (one_dept) sql += "FlgT = :D";
  if (one_dept && one_period) sql += " AND ";
  if (one_period) sql += "hizuke >= :A AND hizuke <= :B";
  sql += " ORDER BY SNo, Sub_No";
  std::vector<TReplChange> changes;
  {
    kura::TKuraQuery q;
    ReplPrepare(q, sql);
    // Each value is bound under the same condition that put its parameter into the statement.
    if (one_dept) q.ParamByName("D").SetAsInteger(DeptItem);
    if (one_period) {
      q.ParamByName("A").SetAsDate(FromDate);
      q.ParamByName("B").SetAsDate(ToDate);
    }
    q.Open();
    // A pair with equal old and new codes still marks the line as changed, so the line is written
    // and counted.
    auto replaced = [&](const Cp932String& code, bool& changed) -> Cp932String {
      const auto found = list.find(code.bytes());
      if (found == list.end()) return code;
      changed = true;
      return found->second;
    };
    for (q.First(); !q.Eof(); q.Next()) {
      const Cp932String L = ReplTrimmed(q.FieldByName("Lcode")->AsString());
      const Cp932String R = ReplTrimmed(q.FieldByName("Rcode")->AsString());
      const Cp932String LH = ReplTrimmed(q.FieldByName("LHcode")->AsString());
      const Cp932String RH = ReplTrimmed(q.FieldByName("RHcode")->AsString());
      bool changed = false;
      // L and R are only starting values. Both branches below assign both sides, which in
      // sub-account mode keeps account codes out of the sub-account fields.
      TReplChange c{q.FieldByName("SNo")->AsInteger(), q.FieldByName("Sub_No")->AsInteger(), L, R};
      if (!sub_mode) {
        c.left = replaced(L, changed);
        c.right = replaced(R, changed);
      } else {
        // The sub-account code is replaced only beside the chosen account. With account 10120 and
        // the pair 1 to 2, a side holding 10120 with 1 gets 2, while another account with 1 keeps
        // it.
        auto sub_side = [&](const Cp932String& code, const Cp932String& sub) {
          if (sub.empty() || code != account || !subs.count(sub.bytes())) return sub;
          const auto found = list.find(sub.bytes());
          if (found == list.end() || !subs.count(found->second.bytes())) return sub;
          changed = true;
          return found->second;
        };
        c.left = sub_side(L, LH);
        c.right = sub_side(R, RH);
      }
      if (changed) changes.push_back(std::move(c));
    }
    q.Close();
  }
  // Tested before the transaction starts, so a breach in one voucher stops the whole run and not
  // just that voucher.
  if (const std::string breaches = ReplNewBreaches(rules, changes, sub_mode); !breaches.empty()) {
    platform::MessageDlg(TransferText("付け替えると帳簿の決まりに合わなくなる伝票があるため、処理を中断します。\n" + breaches),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    return 0;
  }
  // The reading query is closed by now and the changes are in memory, so the updates do not alter
  // rows under an open cursor.
  InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
    kura::TKuraQuery update;
    for (const TReplChange& c : changes) {
      update.Close();
      ReplPrepare(update, sub_mode ? "UPDATE denpyou1 SET LHcode = :L, RHcode = :R WHERE SNo = :S AND Sub_No = :N"
                               : "UPDATE denpyou1 SET Lcode = :L, Rcode = :R WHERE SNo = :S AND Sub_No = :N");
      // Binds both sides each time; a side that was not replaced gets its own trimmed value back.
      for (auto [name, text] : {std::pair("L", &c.left), std::pair("R", &c.right)}) {
        if (text->empty())
          update.ParamByName(name).SetAsString(Cp932String());
        else
          update.ParamByName(name).SetAsString(*text);
      }
      // SNo and Sub_No together identify one line, since the lines of a voucher share SNo.
      update.ParamByName("S").SetAsInteger(c.SNo);
      update.ParamByName("N").SetAsInteger(c.Sub_No);
      update.ExecSQL();
    }
  });
  // Counts lines, not sides: a line with both codes replaced counts once.
  return static_cast<int>(changes.size());
}

}  // namespace app
