/*
 * Turns journal lines into a list of breaches, each tied to a line and a column, and words them
 * for the user. Of loads the chart, sub-accounts, fiscal start and tax classes into memory, so
 * Check reads no table itself. Check splits the lines into vouchers and asks VoucherRules for
 * faults, which name only a rule and a line number; TRulesBreachFinder then looks at the line
 * again to find the column and the reason. NewJournalBreaches compares two such checks, and the
 * text functions format the result using the same column numbers.
 */
#include "app/journal/entry/journal_rules.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "app/core/text_helpers.h"
#include "app/program/tax_rates.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

constexpr std::size_t kRulesListed = 20;
constexpr char kTotalAccountWhy[] = "見出しか合計の科目ですので、仕訳には使えません。";

std::string RulesYen(Yen value) { return AmountShownText(value).ToUtf8(); }

// A missing value gives empty text, which keeps it apart from a stored 0, shown as "0".
std::string RulesOptional(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); }

// A missing flag and any value other than 1 both count as not set, so a line with no flag agrees
// with one that holds 0.
bool RulesIsOne(const std::optional<int>& flag) { return flag && *flag == 1; }

// Why a line breaks `rule`, field by field; several fields may be at fault.
class TRulesBreachFinder {
 public:
  // Only references are kept, so the lookup, the rules and the output list must outlive the
  // finder. One finder serves a whole Check, so seen_ covers all its vouchers.
  TRulesBreachFinder(const TVoucherAccountLookup& accounts, const VoucherRules& rules,
                     std::vector<TJournalBreach>& out)
      : accounts_(accounts), rules_(rules), out_(out) {}

  // Finds the fields behind a fault by testing the line again under the given rule. The caller
  // supplies what a single line cannot show: the voucher's first line and whether an earlier line
  // has the same number.
  void Line(TVoucherRule rule, std::size_t index, const VoucherLine& line, const VoucherLine& first,
            bool repeated_number) {
    switch (rule) {
      case TVoucherRule::LineCount:
        // Only the first reason that applies is told: a number out of range, then a repeated
        // number, then missing amounts.
        if (line.Sub_No < 1 || line.Sub_No > kVoucherLineCount)
          Add(index, 2, "行番号は 1 から 20 までです。");
        else if (repeated_number)
          Add(index, 2, "同じ伝票に同じ行番号がすでにあります。");
        else if (!line.HasAmount())
          Add(index, 8, "借方にも貸方にも金額がありません。");
        break;
      case TVoucherRule::CodeWithAmount:
        // Each side's amount column is its code column plus 4: 4 leads to 8 for the debit and 5 to
        // 9 for the credit. Only an absent amount counts as missing; a stored 0 is an amount.
        for (auto [code, amount, code_column] : {std::tuple(&line.Lcode, &line.Lkingaku, 4),
                                                 std::tuple(&line.Rcode, &line.Rkingaku, 5)}) {
          if (!code->empty() && !*amount) Add(index, code_column + 4, "科目コードがあるのに金額がありません。");
          if (code->empty() && *amount) Add(index, code_column, "金額があるのに科目コードがありません。");
        }
        break;
      case TVoucherRule::SubAccount:
        for (auto [code, sub, column] : {std::tuple(&line.Lcode, &line.LHcode, 6),
                                         std::tuple(&line.Rcode, &line.RHcode, 7)}) {
          if (code->empty()) {
            if (!sub->empty()) Add(index, column, "科目コードがないのに補助コードがあります。");
            continue;
          }
          const std::optional<TVoucherAccount> account = accounts_ ? accounts_(*code) : std::nullopt;
          // A code the chart lacks is passed over here, because the UnknownAccount rule has its
          // own message for it.
          if (!account) continue;
          if (account->KeepsSubAccounts && sub->empty())
            Add(index, column, "補助科目のある科目ですので、補助コードが必要です。");
          if (!account->KeepsSubAccounts && !sub->empty())
            Add(index, column, "補助科目のない科目ですので、補助コードは付けられません。");
          if (account->KeepsSubAccounts && !KnowsSubAccount(*account, *sub))
            Add(index, column, "この科目の補助科目にないコードです。");
        }
        break;
      case TVoucherRule::BeforeFiscalStart:
        Add(index, 3, line.hizuke == 0 ? "日付がありません。" : "会計期首よりも古い日付です。");
        break;
      case TVoucherRule::DepartmentZero:
        Add(index, 14, "部門 0（自動按分）の仕訳は、按分科目の借方と貸方が同じ金額の単一仕訳に限ります。");
        break;
      case TVoucherRule::SameOnAllLines:
        // Every field is compared with the first line, and the message goes to the line that
        // differs. The two marks are compared as set or not set, so empty and 0 are equal.
        if (line.hizuke != first.hizuke) Add(index, 3, "同じ伝票の 1 行目と日付が違います。");
        if (line.FlgT != first.FlgT) Add(index, 14, "同じ伝票の 1 行目と部門が違います。");
        if (RulesIsOne(line.FlgU) != RulesIsOne(first.FlgU)) Add(index, 15, "同じ伝票の 1 行目と決算整理の印が違います。");
        if (RulesIsOne(line.FlgV) != RulesIsOne(first.FlgV)) Add(index, 16, "同じ伝票の 1 行目と未決の印が違います。");
        break;
      case TVoucherRule::Department:
        Add(index, 14, "部門は 0 から 20 までです。");
        break;
      case TVoucherRule::UnknownAccount:
        // Without a lookup no code can be confirmed, so every code that is filled in is reported.
        for (auto [code, column] : {std::pair(&line.Lcode, 4), std::pair(&line.Rcode, 5)})
          if (!code->empty() && !(accounts_ && accounts_(*code))) Add(index, column, "科目にないコードです。");
        break;
      case TVoucherRule::TotalAccount:
        for (auto [code, column] : {std::pair(&line.Lcode, 4), std::pair(&line.Rcode, 5)}) {
          const std::optional<TVoucherAccount> account = code->empty() || !accounts_ ? std::nullopt : accounts_(*code);
          if (account && account->Total) Add(index, column, kTotalAccountWhy);
        }
        break;
      case TVoucherRule::TaxClass:
        for (auto [tax_class, column] : {std::pair(&line.LflgS, 12), std::pair(&line.RflgS, 13)})
          if (!rules_.KnowsTaxClass(*tax_class)) Add(index, column, "税区分にない区分です。");
        break;
      // Balance concerns the whole voucher, so Check words it and calls Add directly.
      case TVoucherRule::Balance:
        break;
    }
  }

  // The same reason for the same field of a line is kept once, while different reasons for one
  // field all stay. The set takes a copy of the text before it is moved into the list.
  void Add(std::size_t index, int column, std::string why) {
    if (!seen_.insert({index, column, why}).second) return;
    out_.push_back({index, column, std::move(why)});
  }

 private:
  const TVoucherAccountLookup& accounts_;
  const VoucherRules& rules_;
  std::vector<TJournalBreach>& out_;
  std::set<std::tuple<std::size_t, int, std::string>> seen_;
};

}  // namespace

// Builds the chart in a shared map that the returned lookup keeps alive. Changes made to the
// tables later are not seen until Of is called again.
TJournalRules TJournalRules::Of(const std::string& database) {
  auto chart = std::make_shared<std::map<std::string, TVoucherAccount>>();
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL("Select code, FlgA, FlgD, A00 From kamoku");
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    platform::TField& flg_a = *query.FieldByName("FlgA");
    platform::TField& flg_d = *query.FieldByName("FlgD");
    platform::TField& a00 = *query.FieldByName("A00");
    TVoucherAccount account{!flg_d.IsNull() && TrimSpaces(flg_d.AsString()).bytes() == "1",
                            !a00.IsNull() && a00.AsInteger() == 100, nullptr};
    // An empty level reads as 0, a posting line.
    account.Total = !flg_a.IsNull() && WholeNumberText(TrimSpaces(flg_a.AsString())).value_or(0) != 0;
    (*chart)[TrimSpaces(query.FieldByName("code")->AsString()).bytes()] = std::move(account);
  }
  query.Close();

  // Each account's sub-accounts, so that a code the list lacks is refused.
  std::map<std::string, std::set<std::string>> subs;
  query.SetSQL("Select kamoku_CD, hojo_CD From hojokamoku");
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    subs[TrimSpaces(query.FieldByName("kamoku_CD")->AsString()).bytes()].insert(
        TrimSpaces(query.FieldByName("hojo_CD")->AsString()).bytes());
  query.Close();
  // Each account of the chart gets a set, empty when hojokamoku has no row for it. Moving the set
  // out is possible because a code occurs once in the map; sub-accounts of codes outside the chart
  // are dropped.
  for (auto& [code, account] : *chart) {
    auto found = subs.find(code);
    account.SubAccounts = std::make_shared<const std::set<std::string>>(
        found == subs.end() ? std::set<std::string>() : std::move(found->second));
  }

  kura::TKuraTable head;
  PointTable(head, database, "Head");
  head.Open();
  // The start stays 0 when Head has no row or its date is empty.
  platform::TDateTime start = 0;
  if (!head.IsEmpty()) {
    platform::TField& field = *head.FieldByName(Cp932Name("会計期首"));
    if (!field.IsNull()) start = field.AsDateTime();
  }
  head.Close();

  // The lambda holds the shared pointer by value, so copies of the lookup share one chart after
  // this function has ended.
  return TJournalRules(
      [chart](const Cp932String& code) -> std::optional<TVoucherAccount> {
        // The keys were stored trimmed, so the code must be trimmed too or a padded code would not
        // be found.
        const auto found = chart->find(TrimSpaces(code).bytes());
        if (found == chart->end()) return std::nullopt;
        return found->second;
      },
      start, TaxClassesOf(database));
}

// The rules are built from the members, not from the parameters, which have been moved from by
// then. This relies on accounts_ and tax_classes_ being declared before rules_ in the class.
TJournalRules::TJournalRules(TVoucherAccountLookup accounts, platform::TDateTime fiscal_start,
                             TTaxClassSet tax_classes)
    : accounts_(std::move(accounts)), tax_classes_(std::move(tax_classes)),
      rules_(accounts_, fiscal_start, tax_classes_) {}

std::set<int> TaxClassesOf(const std::string& database) {
  std::set<int> classes;
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL("Select zeiID From syohizei");
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    platform::TField& id = *query.FieldByName("zeiID");
    if (!id.IsNull()) classes.insert(id.AsInteger());
  }
  query.Close();

  kura::TKuraTable head;
  PointTable(head, database, "Head");
  head.Open();
  // An empty Head or an empty PM3 counts as method 0.
  int method = 0;
  if (!head.IsEmpty()) {
    platform::TField& pm3 = *head.FieldByName("PM3");
    if (!pm3.IsNull()) method = pm3.AsInteger();
  }
  head.Close();
  TTaxClassNames names;
  ApplyTaxClassNames(method, names);
  // The position in names is the class number, and blank names are skipped: text at 0 and 2 alone
  // would add classes 0 and 2. The set merges them with the table's classes.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!TrimSpaces(names[i]).empty()) classes.insert(static_cast<int>(i));
  return classes;
}

bool TJournalRules::KnowsAccount(const Cp932String& code) const {
  return accounts_ && accounts_(code).has_value();
}

std::vector<TJournalBreach> TJournalRules::Check(const std::vector<VoucherLine>& lines) const {
  // The vouchers in the order their first lines come.
  std::vector<int> order;
  // The map sorts by voucher number, so order keeps the sequence of first appearance. Lines
  // numbered 7, 3, 7 give order 7, 3 and members 0 and 2 for voucher 7.
  std::map<int, std::vector<std::size_t>> vouchers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& members = vouchers[lines[i].SNo];
    if (members.empty()) order.push_back(lines[i].SNo);
    members.push_back(i);
  }

  std::vector<TJournalBreach> breaches;
  TRulesBreachFinder finder(accounts_, rules_, breaches);
  for (int number : order) {
    const std::vector<std::size_t>& members = vouchers[number];
    // Position k in this copy is line members[k] of the caller's list; the breaches need that step
    // back to the caller's index.
    std::vector<VoucherLine> voucher;
    for (std::size_t i : members) voucher.push_back(lines[i]);
    // The voucher's lines by line number, each marked when its number came
    // before; a fault is told once for every line of its number.
    std::map<int, std::vector<std::size_t>> by_number;
    // Line numbers 1, 2, 2 give false, false, true: only the later line is called a repeat.
    std::vector<bool> repeated(voucher.size());
    for (std::size_t k = 0; k < voucher.size(); ++k) {
      auto& same = by_number[voucher[k].Sub_No];
      repeated[k] = !same.empty();
      same.push_back(k);
    }
    // Faults are told apart by rule and line number, and the loop below visits all lines with that
    // number, so a second equal fault would only repeat the work.
    std::set<std::pair<TVoucherRule, int>> told;
    for (const TVoucherFault& fault : rules_.Check(voucher)) {
      if (!told.insert({fault.Rule, fault.Sub_No}).second) continue;
      if (fault.Sub_No == 0 || fault.Rule == TVoucherRule::Balance) {
        // A fault of the whole voucher is told at its first line.
        if (fault.Rule == TVoucherRule::Balance) {
          // A missing amount counts as 0 in the totals. Debits of 5,000 and 3,000 against one
          // credit of 5,000 are told as 8,000 and 5,000, at the voucher number of its first line.
          Yen debits = 0, credits = 0;
          for (const VoucherLine& v : voucher) debits += v.Lkingaku.value_or(0), credits += v.Rkingaku.value_or(0);
          finder.Add(members.front(), 1,
                     "この伝票は借方合計 " + RulesYen(debits) + " と貸方合計 " + RulesYen(credits) + " が一致しません。");
        } else if (fault.Rule == TVoucherRule::LineCount) {
          finder.Add(members.front(), 1,
                     "この伝票は " + std::to_string(voucher.size()) + " 行です。伝票は 1 行から 20 行までです。");
        }
        continue;
      }
      // If two lines share number 2, both are tested for the fault, each with its own repeat mark.
      for (std::size_t k : by_number[fault.Sub_No])
        finder.Line(fault.Rule, members[k], voucher[k], voucher.front(), repeated[k]);
    }
  }
  // Breaches were added voucher by voucher, so mixed vouchers leave them out of line order. The
  // stable sort restores that order and keeps the sequence of the reasons within a line.
  std::stable_sort(breaches.begin(), breaches.end(),
                   [](const TJournalBreach& a, const TJournalBreach& b) { return a.Index < b.Index; });
  return breaches;
}

// The cases must stay in step with kJournalFieldNames and with the columns passed to Add. Empty
// optional values and a date of 0 read as empty text, and so does a column outside 1 to 17.
std::string JournalFieldText(const VoucherLine& line, int column) {
  switch (column) {
    case 1: return std::to_string(line.SNo);
    case 2: return std::to_string(line.Sub_No);
    case 3: return line.hizuke == 0 ? std::string() : platform::FormatDateTime("yyyy/mm/dd", line.hizuke);
    case 4: return line.Lcode.ToUtf8();
    case 5: return line.Rcode.ToUtf8();
    case 6: return line.LHcode.ToUtf8();
    case 7: return line.RHcode.ToUtf8();
    case 8: return line.Lkingaku ? RulesYen(*line.Lkingaku) : std::string();
    case 9: return line.Rkingaku ? RulesYen(*line.Rkingaku) : std::string();
    case 10: return line.tekiyou1.ToUtf8();
    case 11: return line.tekiyou2.ToUtf8();
    case 12: return RulesOptional(line.LflgS);
    case 13: return RulesOptional(line.RflgS);
    case 14: return std::to_string(line.FlgT);
    case 15: return RulesOptional(line.FlgU);
    case 16: return RulesOptional(line.FlgV);
    case 17: return std::to_string(line.FlgW);
  }
  return {};
}

// The caller's function words the place, so an import can name a row of its file where another
// writer names a voucher. No breaches give an empty text.
std::string JournalBreachText(const std::vector<TJournalBreach>& breaches,
                              const std::function<std::string(std::size_t index, int column)>& where) {
  std::string text;
  for (std::size_t i = 0; i < breaches.size() && i < kRulesListed; ++i) {
    if (i != 0) text += '\n';
    text += where(breaches[i].Index, breaches[i].Column) + "：" + breaches[i].Why;
  }
  // With 23 breaches, 20 are listed and the last line tells of 3 more.
  if (breaches.size() > kRulesListed)
    text += "\nほかに " + std::to_string(breaches.size() - kRulesListed) + " 件の誤りがあります。";
  return text;
}

std::string NewJournalBreachText(const TJournalRules& rules, const std::vector<VoucherLine>& before,
                                 const std::vector<VoucherLine>& after) {
  // The indexes come from checking after, so they must be looked up in after and not in before.
  return JournalBreachText(NewJournalBreaches(rules, before, after),
                           [&](std::size_t index, int column) { return JournalBreachPlace(after[index], column); });
}

// Both lists must have the same lines at the same places, since a breach is matched by its index;
// an inserted line would make old breaches behind it look new.
std::vector<TJournalBreach> NewJournalBreaches(const TJournalRules& rules, const std::vector<VoucherLine>& before,
                                               const std::vector<VoucherLine>& after) {
  const std::vector<TJournalBreach> had = rules.Check(before);
  std::vector<TJournalBreach> fresh;
  for (const TJournalBreach& b : rules.Check(after)) {
    const bool old = std::any_of(had.begin(), had.end(), [&b](const TJournalBreach& h) {
      // The reason is compared too, and a balance message holds the totals. A voucher that goes
      // from 5,000 against 4,000 to 5,000 against 4,500 is therefore reported again.
      return h.Index == b.Index && h.Column == b.Column && h.Why == b.Why;
    });
    if (!old) fresh.push_back(b);
  }
  return fresh;
}

// The column must be from 1 to 17, because it indexes the name array without a check.
std::string JournalBreachPlace(const VoucherLine& line, int column) {
  return "伝票番号 " + std::to_string(line.SNo) + " の " + std::to_string(line.Sub_No) + " 行目の" +
         kJournalFieldNames[static_cast<std::size_t>(column - 1)] + "「" + JournalFieldText(line, column) + "」";
}

}  // namespace app
