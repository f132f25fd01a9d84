/*
 * Computes the schedule's rows in memory, writes them to the work table, and can later move the
 * totals after edits. `TFundSources` reads account totals, sub-account totals and the counted
 * journal lines once; the fund functions then append rows in rising `ID` from that reading. A
 * block too large for its numbering throws during the computation, before `WriteFundJournalRows`
 * touches the table. `TotalsCounting` recognises a row's block from its number alone, so a change
 * to the numbering must be made there too.
 */
#include "app/statements/schedules/basic_fund_journal_rows.h"

#include <map>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/statements/schedules/borrowing_rows.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

using platform::TCurrency;
using platform::TField;
using std::optional;


// The ranges of the numbering.
constexpr int kMaxSubAccounts = 7;
// Lines of a sub-account take base + 11 up to base + 89, one below the 小計 at base + 90, so an
// eightieth would collide with it. Likewise seven sub-accounts end at 1790, just before the
// carry-over heading at 1800.
constexpr int kMaxSubAccountLines = 79;
// Lines run from 1801 and the 小計 sits two past the last, so 97 lines end at 1897 with the 小計 at
// 1899, the last number before the fund's 計 at 1900.
constexpr int kMaxCarryOverLines = 97;
// Lines step by 5 from the side's heading, so the nineteenth lands on start + 95 and a twentieth
// would pass the 計 at start + 99.
constexpr int kMaxFundLines = 19;

Cp932String JText(const char* utf8) { return Cp932String::FromUtf8(utf8); }
std::string JName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }
Cp932String Joined(const char* utf8, const Cp932String& text) {
  return Cp932String(Cp932String::FromUtf8(utf8).bytes() + text.bytes());
}

optional<TCurrency> JAmount(const TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

// What the schedule reads of an account or a sub-account; a missing one
// reads 0.
struct TFundTotals {
  TCurrency opening = 0, debit = 0, credit = 0, closing = 0;
  bool debit_or_credit = false;  // 借方 or 貸方 is not empty
  Cp932String name;
};

struct TFundLine {
  std::string Lcode, Rcode, LHcode, RHcode;
  TCurrency Lkingaku = 0;
  Cp932String tekiyou1, tekiyou2;
};

class TFundSources {
 public:
  explicit TFundSources(TProgram& program) {
    const std::string opening = JName("期首繰越"), debit = JName("借方"), credit = JName("貸方"),
                      closing = JName("残高合計"), sub_name = JName("補助科目名");
    auto read = [&](kura::TKuraTable& table, TFundTotals& totals) {
      totals.opening = JAmount(table.FindField(opening)).value_or(0);
      const optional<TCurrency> d = JAmount(table.FindField(debit)), c = JAmount(table.FindField(credit));
      totals.debit = d.value_or(0);
      totals.credit = c.value_or(0);
      totals.debit_or_credit = d.has_value() || c.has_value();
      totals.closing = JAmount(table.FindField(closing)).value_or(0);
    };
    {
      kura::TKuraTable kamoku;
      PointTable(kamoku, "WWW", "kamoku");
      kamoku.Open();
      for (kamoku.First(); !kamoku.Eof(); kamoku.Next())
        read(kamoku, accounts_[kamoku.FieldByName("code")->AsString().bytes()]);
      kamoku.Close();
    }
    {
      kura::TKuraTable subs;
      PointTable(subs, "WWW", "hojokamoku");
      subs.SetIndexFieldNames("kamoku_CD;hojo_CD");
      subs.Open();
      for (subs.First(); !subs.Eof(); subs.Next()) {
        const std::string code = subs.FieldByName("kamoku_CD")->AsString().bytes();
        const std::string sub = subs.FieldByName("hojo_CD")->AsString().bytes();
        TFundTotals& totals = subs_[{code, sub}];
        read(subs, totals);
        if (const TField* name = subs.FindField(sub_name)) totals.name = name->AsString();
        // The index above sorts by account and then sub-account, so this list is in sub-account
        // order and decides which block is numbered from 1100, which from 1200 and so on.
        if (code == "79510") sub_order_.push_back(sub);
      }
      subs.Close();
    }
    // The period's lines, as the totals count them.
    const TBorrowingScope scope = ReadBorrowingScope(program);
    kura::TKuraTable journal;
    PointTable(journal, "WWW", "denpyou1");
    journal.Open();
    const TField* hizuke = journal.FieldByName("hizuke");
    const TField* flg_u = journal.FindField("FlgU");
    const TField* flg_v = journal.FindField("FlgV");
    auto flag = [](const TField* field) { return field == nullptr || field->IsNull() ? 0 : int(field->AsInteger()); };
    for (journal.First(); !journal.Eof(); journal.Next()) {
      if (hizuke->IsNull() || !BorrowingLineCounts(hizuke->AsDateTime(), flag(flg_u), flag(flg_v), scope)) continue;
      TFundLine line;
      line.Lcode = journal.FieldByName("Lcode")->AsString().bytes();
      line.Rcode = journal.FieldByName("Rcode")->AsString().bytes();
      line.LHcode = journal.FieldByName("LHcode")->AsString().bytes();
      line.RHcode = journal.FieldByName("RHcode")->AsString().bytes();
      line.Lkingaku = JAmount(journal.FieldByName("Lkingaku")).value_or(0);
      line.tekiyou1 = journal.FieldByName("tekiyou1")->AsString();
      if (const TField* remark = journal.FindField("tekiyou2")) line.tekiyou2 = remark->AsString();
      lines_.push_back(std::move(line));
    }
    journal.Close();
  }

  TFundTotals Account(const std::string& code) const {
    const auto found = accounts_.find(code);
    return found == accounts_.end() ? TFundTotals() : found->second;
  }
  TFundTotals Sub(const std::string& code, const std::string& sub) const {
    const auto found = subs_.find({code, sub});
    return found == subs_.end() ? TFundTotals() : found->second;
  }
  const std::vector<std::string>& SubsOf79510() const { return sub_order_; }
  const std::vector<TFundLine>& Lines() const { return lines_; }

 private:
  std::map<std::string, TFundTotals> accounts_;
  std::map<std::pair<std::string, std::string>, TFundTotals> subs_;
  std::vector<std::string> sub_order_;
  std::vector<TFundLine> lines_;
};

TFundJournalRow FundRow(int id, const Cp932String& text) {
  TFundJournalRow row;
  row.ID = id;
  row.meisyo = text;
  return row;
}

void Overflow(const std::string& utf8) { throw EFundJournalOverflow(utf8); }

struct TFundSums {
  TCurrency youkumi = 0, kumi = 0, mikumi = 0;
};

// Rows are left out by their text, not their `ID`, so the texts passed must match those given to
// the rows character for character, full-width spaces included. Empty amounts add 0.
TFundSums SumRows(const std::vector<TFundJournalRow>& rows, const Cp932String& skip1, const Cp932String& skip2) {
  TFundSums sums;
  for (const TFundJournalRow& row : rows) {
    if (row.meisyo == skip1 || row.meisyo == skip2) continue;
    sums.youkumi += row.youkumi.value_or(0);
    sums.kumi += row.kumi.value_or(0);
    sums.mikumi += row.mikumi.value_or(0);
  }
  return sums;
}

// Appends the first fund in `ID` order: opening, one block per sub-account, the carry-over block,
// 計 and closing. The sums at the end are taken over `rows` itself, so this must run while it holds
// no other fund's rows.
void FirstFund(const TFundSources& sources, std::vector<TFundJournalRow>& rows) {
  rows.push_back(FundRow(1000, JText("第１号基本金")));
  {
    TFundJournalRow row = FundRow(1001, JText("　前期繰越高"));
    row.kumi = sources.Sub("31010", "100").opening;
    // Sub-account 200 is shown with its sign turned. With openings of 900 on 100 and -100 on 200,
    // 未組入高 is 100 and 要組入高 is 1000.
    row.mikumi = -sources.Sub("31010", "200").opening;
    row.youkumi = *row.mikumi + *row.kumi;
    rows.push_back(row);
  }
  rows.push_back(FundRow(1100, JText(sources.Account("61040").closing < 0 ? "　当期取崩高" : "　当期組入高")));

  std::vector<std::string> blocks;
  // A sub-account whose 借方 and 貸方 are both empty gets no block, while one holding an explicit 0
  // does. Lines with 999 on the left feed the carry-over block below instead.
  for (const std::string& sub : sources.SubsOf79510())
    if (sub != "001" && sub != "999" && sub != "100" && sources.Sub("79510", sub).debit_or_credit)
      blocks.push_back(sub);
  if (static_cast<int>(blocks.size()) > kMaxSubAccounts)
    Overflow("第１号基本金の補助科目（79510）が7件を超えるため、基本金明細表を作成できません。");
  const Cp932String subtotal = JText("　　　　小　計");
  for (std::size_t i = 1; i <= blocks.size(); ++i) {
    const std::string& h = blocks[i - 1];
    const int base = 1000 + 100 * static_cast<int>(i);
    TFundJournalRow heading = FundRow(base + 10, Joined("　　", sources.Sub("79510", h).name));
    TCurrency required = 0;
    std::vector<TFundJournalRow> lines;
    for (const TFundLine& line : sources.Lines()) {
      if (line.Rcode != "31010" || line.LHcode != h) continue;
      // This runs before the row test below, so a line that gets no row of its own, such as a
      // positive one with 999 on the right, still counts in the heading's 要組入高.
      if (line.Lkingaku > 0 && line.RHcode != "200") required += line.Lkingaku;
      // Codes are compared as text: what passes is anything sorting before 200, an empty code
      // included, plus negative 999 lines, which reduce 要組入高.
      if (!(line.RHcode < "200" || (line.RHcode == "999" && line.Lkingaku < 0))) continue;
      TFundJournalRow row = FundRow(0, Joined("　　　", line.tekiyou1));
      row.tekiyou = line.tekiyou2;
      if (line.RHcode == "100") {
        row.kumi = line.Lkingaku;
        // Only positive amounts reach `required`, so a negative line carries its own 要組入高. With
        // 100 and -30 on code 100 and 40 on 150, the heading holds 140, this row -30, and the 小計
        // shows 110, 70 and 40.
        if (line.Lkingaku < 0) row.youkumi = line.Lkingaku;
      } else if (line.RHcode == "150") {
        row.mikumi = line.Lkingaku;
      } else if (line.RHcode == "999") {
        row.youkumi = line.Lkingaku;
      }
      lines.push_back(row);
    }
    if (static_cast<int>(lines.size()) > kMaxSubAccountLines)
      Overflow("第１号基本金「" + sources.Sub("79510", h).name.ToUtf8() +
               "」の仕訳が79件を超えるため、基本金明細表を作成できません。");
    if (required != 0) heading.youkumi = required;
    TFundJournalRow sub_total = FundRow(base + 90, subtotal);
    TFundSums sums;
    for (std::size_t j = 1; j <= lines.size(); ++j) {
      lines[j - 1].ID = base + 10 + static_cast<int>(j);
      sums.youkumi += lines[j - 1].youkumi.value_or(0);
      sums.kumi += lines[j - 1].kumi.value_or(0);
      sums.mikumi += lines[j - 1].mikumi.value_or(0);
    }
    sub_total.youkumi = heading.youkumi.value_or(0) + sums.youkumi;
    sub_total.kumi = sums.kumi;
    sub_total.mikumi = sums.mikumi;
    rows.push_back(heading);
    rows.insert(rows.end(), lines.begin(), lines.end());
    rows.push_back(sub_total);
  }

  std::vector<TFundJournalRow> carried;
  for (const TFundLine& line : sources.Lines()) {
    if (line.LHcode != "999" || line.Lkingaku <= 0) continue;
    TFundJournalRow row = FundRow(1800 + static_cast<int>(carried.size()) + 1, Joined("　　　", line.tekiyou1));
    row.tekiyou = line.tekiyou2;
    row.kumi = line.Lkingaku;
    // The same amount enters 組入高 and leaves 未組入高, so 要組入高 is not affected: a line of 300 gives 300
    // and -300.
    row.mikumi = -line.Lkingaku;
    carried.push_back(row);
  }
  if (static_cast<int>(carried.size()) > kMaxCarryOverLines)
    Overflow("過年度未組入の当期組入高の仕訳が97件を超えるため、基本金明細表を作成できません。");
  if (!carried.empty()) {
    rows.push_back(FundRow(1800, JText("　　過年度未組入の当期組入高")));
    TCurrency sum = 0;
    for (const TFundJournalRow& row : carried) sum += *row.kumi;
    rows.insert(rows.end(), carried.begin(), carried.end());
    // Three lines take 1801 to 1803 and this row 1805. `FollowedFundJournalTotals` finds it as the
    // last built row between 1800 and 1900, so no other row may follow it in that range.
    TFundJournalRow total = FundRow(1800 + static_cast<int>(carried.size()) + 2, subtotal);
    total.youkumi = 0;
    total.kumi = sum;
    total.mikumi = -sum;
    rows.push_back(total);
  }

  const Cp932String sum_text = JText("　　　　　計");
  // The period's movement: headings and lines, without the 小計 rows that would count them twice and
  // without the opening.
  const TFundSums items = SumRows(rows, subtotal, JText("　前期繰越高"));
  TFundJournalRow sum_row = FundRow(1900, sum_text);
  sum_row.youkumi = items.youkumi;
  sum_row.kumi = items.kumi;
  sum_row.mikumi = items.mikumi;
  rows.push_back(sum_row);
  // `sum_row` is already in `rows`, so it is skipped by its text, and the opening is now counted.
  // An opening of 500 and items of 30 give a closing of 530.
  const TFundSums closing = SumRows(rows, subtotal, sum_text);
  TFundJournalRow closing_row = FundRow(1910, JText("　当期末残高"));
  closing_row.youkumi = closing.youkumi;
  closing_row.kumi = closing.kumi;
  closing_row.mikumi = closing.mikumi;
  rows.push_back(closing_row);
}

// The second (31020) or third (31030) fund; every row but the heading
// dashes 要組入高 and 未組入高.
void LineFund(const TFundSources& sources, std::vector<TFundJournalRow>& rows, int base, const char* code,
              const char* heading, bool increase_from_79510_only) {
  // Opening, closing and each 計 come from the account's totals, while the rows between them come
  // from journal lines; the 計 is not a sum of those rows.
  const TFundTotals account = sources.Account(code);
  const std::string fund_name = Cp932String::FromUtf8(heading).ToUtf8();
  std::vector<TFundJournalRow> block;
  block.push_back(FundRow(base, JText(heading)));
  auto dashed = [](TFundJournalRow row) {
    row.P1 = 1;
    return row;
  };
  TFundJournalRow before = FundRow(base + 1, JText("　前期繰越高"));
  before.kumi = account.opening;
  block.push_back(dashed(before));
  for (int side = 0; side < 2; ++side) {
    const int start = base + (side == 0 ? 100 : 200);
    block.push_back(dashed(FundRow(start, JText(side == 0 ? "　当期組入高" : "　当期取崩高"))));
    int j = 0;
    for (const TFundLine& line : sources.Lines()) {
      // The fund's code on the right makes a line an increase, on the left a decrease. For the
      // second fund an increase also needs 79510 on the left.
      const bool taken = side == 0 ? line.Rcode == code && (!increase_from_79510_only || line.Lcode == "79510")
                                   : line.Lcode == code;
      if (!taken) continue;
      if (++j > kMaxFundLines)
        Overflow(fund_name + "の" + (side == 0 ? "当期組入高" : "当期取崩高") +
                 "の仕訳が19件を超えるため、基本金明細表を作成できません。");
      TFundJournalRow row = FundRow(start + 5 * j, Joined("　　", line.tekiyou1));
      row.tekiyou = line.tekiyou2;
      // Decreases are stored as negatives, like their 計 below, so `FollowedFundJournalTotals` can
      // add changes without asking which side a row is on.
      row.kumi = side == 0 ? line.Lkingaku : -line.Lkingaku;
      block.push_back(dashed(row));
    }
    TFundJournalRow sum = FundRow(start + 99, JText("　　　　　計"));
    sum.kumi = side == 0 ? account.credit : -account.debit;
    block.push_back(dashed(sum));
  }
  TFundJournalRow closing = FundRow(base + 900, JText("　当期末残高"));
  closing.kumi = account.closing;
  block.push_back(dashed(closing));
  rows.insert(rows.end(), block.begin(), block.end());
}

// The figures come from the account and its sub-accounts 100 and 200, with no journal-line rows.
// `TotalsCounting` returns nothing for the 4000 numbers, so later edits to these rows move no
// total.
void FourthFund(const TFundSources& sources, std::vector<TFundJournalRow>& rows) {
  const TFundTotals account = sources.Account("31040");
  const TFundTotals incorporated = sources.Sub("31040", "100");
  const TFundTotals pending = sources.Sub("31040", "200");
  rows.push_back(FundRow(4000, JText("第４号基本金")));
  TFundJournalRow before = FundRow(4010, JText("　前期繰越高"));
  before.kumi = incorporated.opening;
  before.mikumi = pending.opening;
  before.youkumi = pending.opening + incorporated.opening;
  rows.push_back(before);
  TFundJournalRow up = FundRow(4020, JText("　当期組入高"));
  up.youkumi = incorporated.credit;
  up.kumi = account.credit;
  up.mikumi = incorporated.credit - account.credit;
  rows.push_back(up);
  TFundJournalRow down = FundRow(4030, JText("　当期取崩高"));
  down.youkumi = incorporated.debit;
  down.kumi = account.debit;
  down.mikumi = incorporated.debit - account.debit;
  rows.push_back(down);
  TFundJournalRow closing = FundRow(4040, JText("　当期末残高"));
  closing.kumi = account.closing;
  closing.mikumi = pending.closing;
  closing.youkumi = pending.closing + account.closing;
  rows.push_back(closing);
}

// `P1` goes with what is left empty: opening and closing leave 要組入高 unset and take 2, increase and
// decrease also leave 未組入高 unset and take 1. 未組入高 is sub-account 200 of 31010 with its sign
// turned, as in the first fund.
void Totals(const TFundSources& sources, std::vector<TFundJournalRow>& rows) {
  const TFundTotals total = sources.Account("31000");
  const TFundTotals pending = sources.Sub("31010", "200");
  rows.push_back(FundRow(10000, JText("合　　計")));
  TFundJournalRow before = FundRow(10001, JText("　前期繰越高"));
  before.kumi = total.opening;
  before.mikumi = -pending.opening;
  before.P1 = 2;
  rows.push_back(before);
  TFundJournalRow up = FundRow(10002, JText("　当期組入高"));
  up.kumi = total.credit;
  up.P1 = 1;
  rows.push_back(up);
  TFundJournalRow down = FundRow(10003, JText("　当期取崩高"));
  down.kumi = -total.debit;
  down.P1 = 1;
  rows.push_back(down);
  TFundJournalRow closing = FundRow(10004, JText("　当期末残高"));
  closing.kumi = total.closing;
  closing.mikumi = -pending.closing;
  closing.P1 = 2;
  rows.push_back(closing);
}

}  // namespace

// `FirstFund` has to come first, since it sums everything already in `rows`. The others append in
// rising `ID`, which keeps the whole list ordered without a sort.
std::vector<TFundJournalRow> ComputeFundJournalRows(TProgram& program) {
  const TFundSources sources(program);
  std::vector<TFundJournalRow> rows;
  FirstFund(sources, rows);
  LineFund(sources, rows, 2000, "31020", "第２号基本金", true);
  LineFund(sources, rows, 3000, "31030", "第３号基本金", false);
  FourthFund(sources, rows);
  Totals(sources, rows);
  return rows;
}

namespace {

// A total a row counts in, and whether only its 組入高 counts there.
struct TCountedIn {
  int total;
  bool kumi_only;
};

// The totals that count row `id`; `carry_subtotal` is the ID of the
// carry-over block's 小計 (0: no such block).
std::vector<TCountedIn> TotalsCounting(int id, int carry_subtotal) {
  // 1211 gives 11 and so counts in 1290, 1900, 1910, 10002 and 10004. The heading at 10 is
  // included because it holds 要組入高; the 小計 at 90 is not, being a total itself.
  const int in_block = id % 100;
  if (id > 1100 && id < 1800 && in_block >= 10 && in_block < 90)
    return {{id - in_block + 90, false}, {1900, false}, {1910, false}, {10002, true}, {10004, true}};
  if (carry_subtotal != 0 && id > 1800 && id < carry_subtotal)
    return {{carry_subtotal, false}, {1900, false}, {1910, false}, {10002, true}, {10004, true}};
  for (const int fund : {2000, 3000}) {
    if (id > fund + 100 && id < fund + 199) return {{fund + 199, false}, {fund + 900, false}, {10002, true}, {10004, true}};
    if (id > fund + 200 && id < fund + 299) return {{fund + 299, false}, {fund + 900, false}, {10003, true}, {10004, true}};
  }
  return {};
}

// No change returns the built value untouched, so an empty amount stays empty instead of turning
// into 0.
std::optional<TCurrency> Moved(const std::optional<TCurrency>& built, TCurrency change) {
  if (change == 0) return built;
  return CurrencySum(built.value_or(0), change);
}

}  // namespace

std::vector<TFundJournalRow> FollowedFundJournalTotals(const std::vector<TFundJournalRow>& built,
                                                       const std::map<int, TFundJournalRow>& held) {
  int carry_subtotal = 0;
  for (const TFundJournalRow& row : built)
    if (row.ID > 1800 && row.ID < 1900) carry_subtotal = row.ID;
  struct TChange {
    TCurrency youkumi = 0, kumi = 0, mikumi = 0;
  };
  std::map<int, TChange> changes;
  // Only built rows are visited, so a row found only in `held` moves nothing.
  for (const TFundJournalRow& row : built) {
    const std::vector<TCountedIn> totals = TotalsCounting(row.ID, carry_subtotal);
    if (totals.empty()) continue;
    const auto now = held.find(row.ID);
    // A deleted row is compared as one with empty amounts, so its change is minus what it had:
    // dropping a line of 300 gives -300 and takes a 小計 of 1000 to 700.
    const TFundJournalRow gone;
    const TFundJournalRow& after = now == held.end() ? gone : now->second;
    const TCurrency youkumi = CurrencyDifference(after.youkumi.value_or(0), row.youkumi.value_or(0));
    const TCurrency kumi = CurrencyDifference(after.kumi.value_or(0), row.kumi.value_or(0));
    const TCurrency mikumi = CurrencyDifference(after.mikumi.value_or(0), row.mikumi.value_or(0));
    for (const TCountedIn& in : totals) {
      // One row feeds several totals, so changes pile up per total `ID` before any is applied.
      // Dropping a second-fund decrease of -30 raises 10003 by 30.
      TChange& change = changes[in.total];
      change.kumi = CurrencySum(change.kumi, kumi);
      if (in.kumi_only) continue;
      change.youkumi = CurrencySum(change.youkumi, youkumi);
      change.mikumi = CurrencySum(change.mikumi, mikumi);
    }
  }
  std::vector<TFundJournalRow> totals;
  for (const TFundJournalRow& row : built) {
    const auto change = changes.find(row.ID);
    if (change == changes.end() || !held.contains(row.ID)) continue;
    TFundJournalRow total = row;
    total.youkumi = Moved(row.youkumi, change->second.youkumi);
    total.kumi = Moved(row.kumi, change->second.kumi);
    total.mikumi = Moved(row.mikumi, change->second.mikumi);
    totals.push_back(std::move(total));
  }
  return totals;
}

void PrepareFundJournalTable() {
  CreateMissingTable("WWW", BasicFundJournalLayout());
}

void WriteFundJournalRows(const std::vector<TFundJournalRow>& rows) {
  PrepareFundJournalTable();
  kura::TKuraTable table;
  PointTable(table, "WWW", kFundJournalTable);
  {
    TRefilledTable refilled(table);
    for (const TFundJournalRow& row : rows) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(row.ID);
      table.FieldByName("meisyo")->SetAsString(row.meisyo);
      auto amount = [&table](const char* field, const optional<TCurrency>& value) {
        // An empty amount is not assigned at all, which keeps it distinct from a written 0.
        if (value) table.FieldByName(field)->SetAsCurrency(*value);
      };
      amount("youkumi", row.youkumi);
      amount("kumi", row.kumi);
      amount("mikumi", row.mikumi);
      if (!row.tekiyou.bytes().empty()) table.FieldByName("tekiyou")->SetAsString(row.tekiyou);
      // Left unset when the row has no mark; the print reads a null `P1` as 0 and shows no dashes.
      if (row.P1) table.FieldByName("P1")->SetAsInteger(*row.P1);
      table.Post();
    }
  }
}

}  // namespace app
