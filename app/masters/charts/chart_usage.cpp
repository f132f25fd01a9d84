/*
 * Finds out, before a chart row is deleted, which departments use it, and words the refusal or the
 * question. The `...Uses` functions add voucher line counts and department amounts into one `Uses`
 * collector, and an empty list from them means that nothing stands in the way. Ties are kept
 * apart: they are rows that point at the account but do not block the deletion, and `TiesText`
 * words them. `MayDeleteChartRow` takes the finished list and shows either the departments or a
 * Yes/No question.
 */
#include "app/masters/charts/chart_usage.h"

#include <map>

#include "app/core/text_helpers.h"
#include "app/program/department_names.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

// Japanese literals are UTF-8 in the source while names and messages are CP932, so a literal is
// converted before its bytes are joined to a name; joining the two unconverted would mix encodings
// in one text.
Cp932String UsageText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// The columns of a department's chart row that hold what was typed for it:
// the opening balance, then the budget and its corrections.
constexpr const char* kOpening = "期首繰越";
// The order does not matter, since `ReadAmounts` only asks whether one of them is not zero. A
// table read with `budgets` must have all of these columns.
constexpr const char* kBudgetColumns[] = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４",
                                          "補正額５", "予算",     "前年度予算", "次年度予算"};

// Collects what several queries find into one entry for each department. The map keeps the entries
// sorted by number, so the message lists the departments in that order.
class Uses {
 public:
  // Makes the entry at the first call, which is why `Dept` is set each time. The callers add to
  // the entry, so counts and amounts from different queries sum up.
  TChartUse& Of(int dept) {
    TChartUse& use = by_dept_[dept];
    use.Dept = dept;
    return use;
  }
  // Entries with nothing to report are left out; callers rely on this when they take an empty list
  // as "not used".
  std::vector<TChartUse> List() const {
    std::vector<TChartUse> list;
    for (const auto& [dept, use] : by_dept_)
      if (use.VoucherLines > 0 || use.Opening != 0 || use.Budget) list.push_back(use);
    return list;
  }

 private:
  std::map<int, TChartUse> by_dept_;
};

// Takes the SQL as UTF-8 and converts it here. The parameters are bound after this call, once the
// text that names them is set.
void Prepare(kura::TKuraQuery& query, const std::string& sql_utf8) {
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(UsageText(sql_utf8).bytes());
}

// Counts the voucher lines the `where` text selects (its parameters set by
// `bind`), by department.
template <typename Bind>
void CountVoucherLines(Uses& uses, const std::string& where, Bind bind) {
  kura::TKuraQuery query;
  Prepare(query, "SELECT FlgT, COUNT(*) FROM denpyou1 WHERE " + where + " GROUP BY FlgT");
  bind(query);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    platform::TField& dept = *query.Fields()[0];
    // A line without a department counts for 0, the whole corporation. NULL and 0 are separate
    // groups in the result, so the counts are added: 2 lines with NULL and 3 with 0 give 5.
    uses.Of(dept.IsNull() ? 0 : dept.AsInteger()).VoucherLines += query.Fields()[1]->AsInteger();
  }
  query.Close();
}

// `AsCurrency` is scaled by `kCurrencyScale`, so the division brings it back to yen. An amount
// never filled in counts as 0.
Yen YenOf(const platform::TField& field) {
  return field.IsNull() ? 0 : field.AsCurrency() / platform::kCurrencyScale;
}

// Reads the opening balance and, with `budgets`, the budget columns of the
// department rows the `where` text selects.
template <typename Bind>
void ReadAmounts(Uses& uses, const char* table, const std::string& where, bool budgets, Bind bind) {
  // The positions matter below: field 0 is the department, field 1 the opening balance, and the
  // budget columns start at 2.
  std::string columns = std::string("B_ID, ") + kOpening;
  if (budgets)
    for (const char* column : kBudgetColumns) columns += std::string(", ") + column;
  kura::TKuraQuery query;
  Prepare(query, "SELECT " + columns + " FROM " + table + " WHERE " + where);
  bind(query);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const int dept = query.Fields()[0]->AsInteger();
    const Yen opening = YenOf(*query.Fields()[1]);
    bool budget = false;
    // Without `budgets` there are only two fields, so this loop does not run and `budget` stays
    // false. The columns are tested one by one and not summed, so corrections of +100 and -100
    // still count as a budget.
    for (int i = 2; i < query.FieldCount(); ++i) budget = budget || YenOf(*query.Fields()[i]) != 0;
    if (opening == 0 && !budget) continue;
    TChartUse& use = uses.Of(dept);
    // A department can have several rows, one for each sub-account for example: openings of 300
    // and 200 give 500.
    use.Opening += opening;
    use.Budget = use.Budget || budget;
  }
  query.Close();
}

void SetText(kura::TKuraQuery& query, const char* param, const Cp932String& value) {
  query.ParamByName(param).SetAsString(value);
}

// The voucher lines with `code` on either side.
void CountAccountLines(Uses& uses, const Cp932String& code) {
  // The OR stands in one WHERE, so a line with the code on both sides counts once. Two separate
  // counts would give 2 for it.
  CountVoucherLines(uses, "Lcode = :c1 OR Rcode = :c2", [&code](kura::TKuraQuery& query) {
    SetText(query, "c1", code);
    SetText(query, "c2", code);
  });
}

// The rows of `table` the `where` text selects (its parameters set by
// `bind`); 0 when the table is not there (the link tables and the templates
// exist once their screens made them).
template <typename Bind>
long long CountRows(const char* database, const char* table, const std::string& where, Bind bind) {
  if (!TableExists(database, table)) return 0;
  kura::TKuraQuery rows;
  Prepare(rows, std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + where);
  // Replaces the "AAA" that `Prepare` has set; the template lines are in "WWW".
  rows.SetDatabaseName(database);
  bind(rows);
  rows.Open();
  // COUNT without GROUP BY gives exactly one row, even when nothing matches, so no end-of-data
  // check is needed.
  const long long n = rows.Fields()[0]->AsInteger();
  rows.Close();
  return n;
}

// `names` is indexed by department number. A number outside the list or an empty name falls back
// to a made-up one: 0 gives "法人全体", 7 gives "部門7".
Cp932String DeptName(int dept, const std::vector<Cp932String>& names) {
  if (dept >= 0 && dept < static_cast<int>(names.size()) && !names[dept].empty()) return names[dept];
  return UsageText(dept == 0 ? "法人全体" : "部門" + std::to_string(dept));
}

}  // namespace

std::vector<TChartUse> AccountUses(const Cp932String& code) {
  Uses uses;
  CountAccountLines(uses, code);
  ReadAmounts(uses, "Mkamoku", "code = :c", true, [&code](kura::TKuraQuery& query) { SetText(query, "c", code); });
  // The opening balances of its sub-accounts are the account's too.
  ReadAmounts(uses, "Mhojokamoku", "kamoku_CD = :c", false,
              [&code](kura::TKuraQuery& query) { SetText(query, "c", code); });
  return uses.List();
}

// A voucher line counts only if the side that has the account also has a sub-account; a line that
// names the account alone does not. Budgets are not read here.
std::vector<TChartUse> SubAccountsUses(const Cp932String& code) {
  Uses uses;
  CountVoucherLines(uses, "(Lcode = :a1 AND LHcode IS NOT NULL) OR (Rcode = :a2 AND RHcode IS NOT NULL)",
                    [&code](kura::TKuraQuery& query) {
                      SetText(query, "a1", code);
                      SetText(query, "a2", code);
                    });
  ReadAmounts(uses, "Mhojokamoku", "kamoku_CD = :c", false,
              [&code](kura::TKuraQuery& query) { SetText(query, "c", code); });
  return uses.List();
}

// Collects what would still point at the account after its deletion: fund lines by name in `SNo`
// order, and the rows of the link tables and the templates by count only.
TAccountTies AccountTies(const Cp932String& code) {
  TAccountTies ties;
  kura::TKuraQuery query;
  Prepare(query, "SELECT SNo, 科目名 FROM kamoku2 WHERE code = :c ORDER BY SNo");
  SetText(query, "c", code);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) ties.FundLines.push_back(TrimSpaces(query.Fields()[1]->AsString()));
  query.Close();
  for (const char* table : {"Link", "LinkD", "LinkCF", "LinkCFD"})
    ties.LinkRows +=
        CountRows("AAA", table, "Gkamoku_CD = :c", [&code](kura::TKuraQuery& rows) { SetText(rows, "c", code); });
  ties.TemplateLines = CountRows("WWW", "DMem", "Lcode = :c1 OR Rcode = :c2", [&code](kura::TKuraQuery& rows) {
    SetText(rows, "c1", code);
    SetText(rows, "c2", code);
  });
  return ties;
}

// A fund line is tied by its `SNo` and not by a code, so only the two link tables with a
// `Gkamoku_SNo` are looked at, and the other ties stay empty.
TAccountTies FundLineTies(int sno) {
  TAccountTies ties;
  for (const char* table : {"LinkCF", "LinkCFD"})
    ties.LinkRows += CountRows("AAA", table, "Gkamoku_SNo = :s",
                               [sno](kura::TKuraQuery& rows) { rows.ParamByName("s").SetAsInteger(sno); });
  return ties;
}

// No ties give an empty text, which `MayDeleteChartRow` takes as nothing to add to its question.
Cp932String TiesText(const TAccountTies& ties) {
  if (ties.Empty()) return {};
  std::string text = UsageText("次のものはこの科目を指したまま残ります。").bytes();
  for (const Cp932String& line : ties.FundLines)
    text += "\r\n" + UsageText("資金収支科目「").bytes() + line.bytes() + UsageText("」").bytes();
  if (ties.LinkRows > 0) text += "\r\n" + UsageText("科目の連携表 " + std::to_string(ties.LinkRows) + "行").bytes();
  if (ties.TemplateLines > 0)
    text += "\r\n" + UsageText("仕訳の雛型 " + std::to_string(ties.TemplateLines) + "行").bytes();
  return Cp932String(text);
}

// The voucher lines are found through the line's account code, so two fund lines with the same
// code report the same vouchers. A line without a code skips that search and is judged by its
// amounts alone.
std::vector<TChartUse> FundLineUses(int sno, const Cp932String& code) {
  Uses uses;
  if (!code.empty()) CountAccountLines(uses, code);
  ReadAmounts(uses, "Mkamoku2", "SNo = :s", true,
              [sno](kura::TKuraQuery& query) { query.ParamByName("s").SetAsInteger(sno); });
  return uses.List();
}

std::vector<TChartUse> SubAccountUses(const Cp932String& account, const Cp932String& sub) {
  Uses uses;
  // Account and sub-account must match on the same side: a line with the account on the left and
  // this sub-account code under another account on the right does not count.
  CountVoucherLines(uses, "(Lcode = :a1 AND LHcode = :h1) OR (Rcode = :a2 AND RHcode = :h2)",
                    [&](kura::TKuraQuery& query) {
                      SetText(query, "a1", account);
                      SetText(query, "h1", sub);
                      SetText(query, "a2", account);
                      SetText(query, "h2", sub);
                    });
  ReadAmounts(uses, "Mhojokamoku", "kamoku_CD = :a AND hojo_CD = :h", false, [&](kura::TKuraQuery& query) {
    SetText(query, "a", account);
    SetText(query, "h", sub);
  });
  return uses.List();
}

Cp932String InUseMessage(const Cp932String& name, const std::vector<TChartUse>& uses,
                         const std::vector<Cp932String>& dept_names) {
  return InUseMessageLed(Cp932String(UsageText("「").bytes() + name.bytes() +
                                     UsageText("」は次の部門で使われていますので、削除できません。").bytes()),
                         uses, dept_names);
}

Cp932String InUseMessageLed(const Cp932String& lead, const std::vector<TChartUse>& uses,
                            const std::vector<Cp932String>& dept_names) {
  std::string text = lead.bytes();
  for (const TChartUse& use : uses) {
    std::string line = DeptName(use.Dept, dept_names).bytes();
    if (use.VoucherLines > 0)
      line += UsageText(std::string(use.Dept == 0 ? "　自動按分の伝票 " : "　伝票 ") + std::to_string(use.VoucherLines) + "行")
                  .bytes();
    // A negative opening balance is shown as well; only 0 is left out.
    if (use.Opening != 0)
      line += UsageText("　期首繰越 ").bytes() + AmountShownText(use.Opening).bytes() + UsageText("円").bytes();
    if (use.Budget) line += UsageText("　予算あり").bytes();
    text += "\r\n" + line;
  }
  return Cp932String(text);
}

void ShowChartRowInUse(const Cp932String& name, const std::vector<TChartUse>& uses) {
  ShowInUse(Cp932String(UsageText("「").bytes() + name.bytes() +
                        UsageText("」は次の部門で使われていますので、削除できません。").bytes()),
            uses);
}

// Reads the department names from BUMON at each call, so the message shows the names as they are
// now.
void ShowInUse(const Cp932String& lead, const std::vector<TChartUse>& uses) {
  kura::TKuraTable bumon;
  PointTable(bumon, "AAA", "BUMON");
  platform::MessageDlg(InUseMessageLed(lead, uses, ReadDepartmentNames(bumon)), platform::TMsgDlgType::mtWarning,
                       platform::mbOK);
}

// Only asks and answers; the deletion is left to the caller. With uses there is no question at
// all, just the warning and false, and otherwise only Yes gives true.
bool MayDeleteChartRow(const Cp932String& name, const std::vector<TChartUse>& uses, const Cp932String& left_behind) {
  if (!uses.empty()) {
    ShowChartRowInUse(name, uses);
    return false;
  }
  std::string text = UsageText("「").bytes() + name.bytes() + UsageText("」を削除してもよろしいですか？").bytes();
  if (!left_behind.empty()) text += "\r\n" + left_behind.bytes();
  const Cp932String question(text);
  return platform::MessageDlg(question, platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes;
}

}  // namespace app
