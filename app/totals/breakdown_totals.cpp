#include "app/totals/breakdown_totals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/core/flag_is.h"
#include "app/tables/table_access.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/field_bytes.h"
#include "app/totals/fund_routing.h"
#include "app/totals/journal_line_fields.h"
#include "app/totals/level_roll_up.h"
#include "app/totals/work_tables.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"

namespace app {

// Named rather than anonymous: the build joins this file with the other
// totals, whose helpers have the same names.
namespace breakdown_totals {

using platform::TCurrency;
using platform::TField;
using Amount = std::optional<TCurrency>;
using Flag = std::optional<int>;

constexpr int kColumns = 20;
static_assert(kColumns == TColumnPairSums::kColumns);
// The amount columns of a row: the sixty column values first (部門k,
// 予算k, 残高k), then the four total columns.
constexpr int kColumnValues = 3 * kColumns;
enum TotalColumn { kBudget = kColumnValues, kBefore, kDeptTotal, kBudgetDifference, kAmountCount };
constexpr int Dept(int k) { return k - 1; }
constexpr int Budget(int k) { return kColumns + k - 1; }
constexpr int Balance(int k) { return 2 * kColumns + k - 1; }

// Account and fund-line codes (`FlgG`, `FlgH`) the breakdown acts on.
constexpr int kDifferenceLine = 110;
constexpr int kCarriedFromPreviousYear = 119;
constexpr int kCarriedToNextYear = 120;
constexpr int kFundAccount = 10;
constexpr int kFundAccountSubtracted = 20;
constexpr int kSumPlus = 216, kSumMinus = 213, kSumResult = 215;

constexpr int kPayments = kFundPayments;
constexpr int kReceipts = kFundReceipts;

// Fixed texts: the rows the user asked to leave out of the statements.
constexpr char kDeleteUnlistedAccounts[] = "Delete From Bumonbetu where FlgH=999 or FlgH=990";
constexpr char kDeleteUnlistedLines[] = "Delete From Bumonbetu2 where FlgH=999 or FlgH=990";

TCurrency AmountValue(const Amount& amount) { return amount.value_or(0); }
// A value added to a cell makes it a number, even when it adds 0; a sum
// beyond what an amount holds raises EAmountTooLarge.
void AddTo(Amount& amount, TCurrency value) { amount = CurrencySum(AmountValue(amount), value); }
// Running sums are kept wide and checked where a cell receives them.
using Wide = __int128;
Amount ReadAmount(const TField& field) { return field.IsNull() ? Amount() : Amount(field.AsCurrency()); }
Flag ReadFlag(const TField& field) { return field.IsNull() ? Flag() : Flag(field.AsInteger()); }
bool Unlisted(const Flag& FlgH) { return FlagIs(FlgH, 999) || FlagIs(FlgH, 990); }

// An ordinary column (`F1` "1") takes part in the total column.
bool Ordinary(const TDeptColumns& columns, int k) { return columns.DeptColumns[k][2].bytes() == "1"; }
int ColumnCount(const TDeptColumns& columns) { return std::clamp(columns.DeptColumnCount, 0, kColumns); }

// One row of either table as the steps work on it.
struct TRow {
  std::string code;  // CP932 bytes as stored
  int SNo = 0;       // the fund lines' key
  Flag FlgA, FlgB, FlgC, FlgE, FlgG, FlgH;
  std::array<Amount, kAmountCount> amounts;
};

std::array<TField*, kAmountCount> AmountFields(kura::TKuraTable& table) {
  std::array<TField*, kAmountCount> fields{};
  for (int k = 1; k <= kColumns; ++k) {
    fields[Dept(k)] = table.FieldByName(BreakdownColumnName("部門", k));
    fields[Budget(k)] = table.FieldByName(BreakdownColumnName("予算", k));
    fields[Balance(k)] = table.FieldByName(BreakdownColumnName("残高", k));
  }
  fields[kBudget] = table.FieldByName(EngineName("予算"));
  fields[kBefore] = table.FieldByName(EngineName("前残高"));
  fields[kDeptTotal] = table.FieldByName(EngineName("部門合計"));
  fields[kBudgetDifference] = table.FieldByName(EngineName("予算差異"));
  return fields;
}

// The table's rows in the order of `index` (the roll-ups' order).
std::vector<TRow> ReadRows(kura::TKuraTable& table, const char* index, bool fund_lines) {
  table.SetIndexName(index);
  OpenPreferringExclusive(table);
  TField* code = table.FieldByName("code");
  TField* sno = fund_lines ? table.FieldByName("SNo") : nullptr;
  TField* flg_a = table.FieldByName("FlgA");
  TField* flg_b = table.FieldByName("FlgB");
  TField* flg_c = table.FieldByName("FlgC");
  TField* flg_e = table.FieldByName("FlgE");
  TField* flg_g = table.FieldByName("FlgG");
  TField* flg_h = table.FieldByName("FlgH");
  const auto amounts = AmountFields(table);
  std::vector<TRow> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    TRow row;
    row.code = code->AsString().bytes();
    if (sno != nullptr) row.SNo = sno->AsInteger();
    row.FlgA = ReadFlag(*flg_a);
    row.FlgB = ReadFlag(*flg_b);
    row.FlgC = ReadFlag(*flg_c);
    row.FlgE = ReadFlag(*flg_e);
    row.FlgG = ReadFlag(*flg_g);
    row.FlgH = ReadFlag(*flg_h);
    for (int i = 0; i < kAmountCount; ++i) row.amounts[i] = ReadAmount(*amounts[i]);
    rows.push_back(std::move(row));
  }
  table.Close();
  table.SetIndexName("");
  return rows;
}

// Every row back by its key (`code`, or `SNo` for the fund lines); only
// the amount columns change.
void WriteRows(kura::TKuraTable& table, const std::vector<TRow>& rows, bool fund_lines) {
  std::map<std::string, std::size_t> by_code;
  std::unordered_map<int, std::size_t> by_sno;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (fund_lines) by_sno.emplace(rows[i].SNo, i);
    else by_code.emplace(rows[i].code, i);
  }
  table.SetIndexName("");
  OpenPreferringExclusive(table);
  TField* key = table.FieldByName(fund_lines ? "SNo" : "code");
  const auto amounts = AmountFields(table);
  for (table.First(); !table.Eof(); table.Next()) {
    std::optional<std::size_t> at;
    if (fund_lines) {
      if (const auto found = by_sno.find(key->AsInteger()); found != by_sno.end()) at = found->second;
    } else {
      if (const auto found = by_code.find(key->AsString().bytes()); found != by_code.end()) at = found->second;
    }
    if (!at) continue;
    const TRow& row = rows[*at];
    table.Edit();
    for (int i = 0; i < kAmountCount; ++i) {
      if (row.amounts[i]) amounts[i]->SetAsCurrency(*row.amounts[i]);
      else amounts[i]->Clear();
    }
    table.Post();
  }
  table.Close();
}

// Runs the fixed deletion and drops the same rows from `rows`, so that the
// totals that follow leave them out.
void DeleteUnlisted(kura::TKuraQuery& query, const char* statement, std::vector<TRow>& rows) {
  query.SetSQL(statement);
  query.ExecSQL();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TRow& row) { return Unlisted(row.FlgH); }),
             rows.end());
}

std::vector<std::size_t> InOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

// The total column over the ordinary columns; `前残高` keeps what it holds.
void TotalColumn(std::vector<TRow>& rows, const TDeptColumns& columns) {
  auto shown = [](Wide sum) { return sum == 0 ? Amount() : Amount(CheckedCurrency(sum)); };
  for (TRow& row : rows) {
    Wide budget = 0, total = 0, before = AmountValue(row.amounts[kBefore]);
    for (int k = 1; k <= kColumns; ++k) {
      if (!Ordinary(columns, k)) continue;
      total += AmountValue(row.amounts[Dept(k)]);
      budget += AmountValue(row.amounts[Budget(k)]);
      before += AmountValue(row.amounts[Balance(k)]);
    }
    row.amounts[kBudget] = shown(budget);
    row.amounts[kDeptTotal] = shown(total);
    row.amounts[kBefore] = shown(before);
  }
}

// The voucher selection both steps share.
struct TSelection {
  double start = 0, end = 0;
  TVoucherModes modes;

  bool Counts(TField& hizuke, TField& flg_u, TField& flg_v) const {
    if (hizuke.IsNull()) return false;
    return CountsOn(hizuke.AsDateTime(), flg_u, flg_v);
  }
  // The same for a line dated `date`.
  bool CountsOn(platform::TDateTime date, TField& flg_u, TField& flg_v) const {
    // An empty flag reads as 0: neither unsettled nor adjusting.
    return CountsOn(date, flg_u.AsInteger(), flg_v.AsInteger());
  }
  // The same with the line's flags `FlgU` and `FlgV`.
  bool CountsOn(platform::TDateTime date, int flg_u, int flg_v) const {
    const double day = std::floor(date);
    if (day < start || day > end) return false;
    if (modes.UnsettledVoucherMode == 1 && flg_v == 1) return false;
    if (modes.AdjustVoucherMode == 0) return true;
    const bool adjusting = flg_u == 1;
    if (modes.AdjustVoucherMode == 1 && adjusting) return false;
    if (modes.AdjustVoucherMode == 2 && !adjusting) return false;
    return true;
  }
  TCountedRange Range() const { return {start, start, end, modes}; }
};

// The fields of a journal line both steps read.
struct TJournalFields : TJournalLineFields {
  TField *sno, *sub_no;
  explicit TJournalFields(platform::TDataSet& journal)
      : TJournalLineFields(journal), sno(journal.FieldByName("SNo")), sub_no(journal.FieldByName("Sub_No")) {}
  // The line's consolidation column, nullopt outside 1 to 20 (an empty
  // `FlgT` reads as 0). Each field is read once: this runs for every line.
  std::optional<int> Column() const {
    const int k = flg_t->AsInteger();
    return k >= 1 && k <= kColumns ? std::optional<int>(k) : std::nullopt;
  }
};

// The line's date with one read of the field, where IsNull and the value
// read it twice (nullopt: empty): a date field's day count converts as its
// AsDateTime does.
class TLineDate {
 public:
  explicit TLineDate(TField& field)
      : field_(field),
        days_(dynamic_cast<const platform::TDateTimeField*>(&field) != nullptr &&
              field.DataType() == platform::ftDate) {}
  std::optional<platform::TDateTime> operator()() const {
    if (!days_) return field_.IsNull() ? std::nullopt : std::optional<platform::TDateTime>(field_.AsDateTime());
    std::int32_t days = 0;
    if (!field_.GetData(&days)) return std::nullopt;
    return platform::DayCountToDateTime(days);
  }

 private:
  TField& field_;
  bool days_;
};

// Keeps the line the fields hold when CalcA counts it. It runs for every
// line the consolidation writes: the codes are read into buffers, not
// strings, and each field once.
void CountLine(const TJournalFields& line, const TLineDate& date, const TSelection& selection,
               TColumnPairSums& pairs) {
  const std::optional<int> k = line.Column();
  if (!k) return;
  const std::optional<platform::TDateTime> day = date();
  if (!day || !selection.CountsOn(*day, *line.flg_u, *line.flg_v)) return;
  TFieldBytes::TBuffer debit, credit;
  // An empty amount reads as 0.
  pairs.Add(*k, line.lcode.View(debit), line.rcode.View(credit), line.lkingaku->AsCurrency(),
            line.rkingaku->AsCurrency());
}

// The same for a line the consolidation hands over as it writes it.
void CountWrittenLine(const TWrittenLine& line, const TSelection& selection, TColumnPairSums& pairs) {
  if (line.Column < 1 || line.Column > kColumns) return;
  if (!line.Day || !selection.CountsOn(*line.Day, line.Adjusting, line.Unsettled)) return;
  pairs.Add(line.Column, line.DebitCode, line.CreditCode, line.Debit, line.Credit);
}

// The counted lines of the consolidated journal, per column and pair of
// accounts: CalcA's movements and CalcB's fund lines both come from this
// one reading.
void CountJournal(kura::TKuraTable& journal, const TSelection& selection, TColumnPairSums& pairs) {
  journal.SetIndexName("");
  OpenPreferringExclusive(journal);
  const TJournalFields line(journal);
  pairs.Reserve(static_cast<std::size_t>(std::max(journal.RecordCount(), 0)));
  // The table is read as it lies in its file, which is the order its lines
  // were written in: the order TBreakdownLines hears them in.
  const TLineDate date(*line.hizuke);
  journal.ScanRecords([&] { CountLine(line, date, selection, pairs); });
  journal.Close();
}

// The rows of the pair's two accounts, when the table has them.
struct TPairRows {
  TRow* debit = nullptr;
  TRow* credit = nullptr;
};

void RunAccounts(TBreakdownTotals& holder, const TColumnPairSums& pairs, const TDeptColumns& columns,
                 bool omit_unlisted) {
  std::vector<TRow> rows = ReadRows(*holder.BumonbetuTB, "FlgCBcode", false);
  std::unordered_map<std::string, std::size_t> by_code;
  for (std::size_t i = 0; i < rows.size(); ++i) by_code.emplace(rows[i].code, i);
  // The row of each code the pairs name, found once per code.
  std::vector<TRow*> row_of_code;
  row_of_code.reserve(pairs.Codes().size());
  for (const std::string& code : pairs.Codes()) {
    const auto found = by_code.find(code);
    row_of_code.push_back(found == by_code.end() ? nullptr : &rows[found->second]);
  }

  // 1. The period's movement in each account's own direction.
  for (const TColumnPairSums::TPair& pair : pairs.Pairs()) {
    const TPairRows at{row_of_code[pair.debit_number], row_of_code[pair.credit_number]};
    for (int k = 1; k <= kColumns; ++k) {
      if (!pair.counted.test(static_cast<std::size_t>(k))) continue;
      const TPairAmounts& sums = pair.sums[static_cast<std::size_t>(k)];
      if (at.debit != nullptr) {
        if (FlagIs(at.debit->FlgC, 0)) AddTo(at.debit->amounts[Dept(k)], sums.debit);
        if (FlagIs(at.debit->FlgC, 1)) AddTo(at.debit->amounts[Dept(k)], -sums.debit);
      }
      if (at.credit != nullptr) {
        if (FlagIs(at.credit->FlgC, 1)) AddTo(at.credit->amounts[Dept(k)], sums.credit);
        if (FlagIs(at.credit->FlgC, 0)) AddTo(at.credit->amounts[Dept(k)], -sums.credit);
      }
    }
  }

  // 2, 3. The balance sheet's excess of debits goes to the difference line,
  // the activity side's excess of income to the line carried forward.
  std::array<Wide, kColumns + 1> a{}, b{};
  for (const TRow& row : rows) {
    if (!FlagIs(row.FlgA, 0)) continue;
    for (int k = 1; k <= kColumns; ++k) {
      const TCurrency value = AmountValue(row.amounts[Dept(k)]);
      if (FlagIs(row.FlgB, 1) && FlagIs(row.FlgC, 0)) a[k] += value;
      if (FlagIs(row.FlgB, 1) && FlagIs(row.FlgC, 1)) a[k] -= value;
      const bool carried = FlagIs(row.FlgG, kCarriedFromPreviousYear);
      if (FlagIs(row.FlgB, 2) && (FlagIs(row.FlgC, 1) || carried)) b[k] += value;
      if (FlagIs(row.FlgB, 2) && FlagIs(row.FlgC, 0) && !carried) b[k] -= value;
    }
  }
  for (TRow& row : rows) {
    for (int k = 1; k <= kColumns; ++k) {
      Amount& cell = row.amounts[Dept(k)];
      if (FlagIs(row.FlgG, kDifferenceLine)) cell = CheckedCurrency(AmountValue(cell) + a[k]);
      if (FlagIs(row.FlgG, kCarriedToNextYear)) cell = CheckedCurrency(b[k]);
    }
  }

  // 4. Only now: the unlisted rows still counted in the lines above.
  if (omit_unlisted) DeleteUnlisted(*holder.DeleteQuery, kDeleteUnlistedAccounts, rows);

  // 5, 6. Level totals of the sixty column values; the line carried from
  // the previous year counts negated.
  RollUpLevels(rows, InOrder(rows.size()), kColumnValues, [](const TRow& row, int column) {
    const TCurrency v = AmountValue(row.amounts[column]);
    return FlagIs(row.FlgG, kCarriedFromPreviousYear) ? -v : v;
  });
  // 7.
  TotalColumn(rows, columns);
  WriteRows(*holder.BumonbetuTB, rows, false);
}

// What the routing reads of an account's breakdown row.
struct TAccountFacts {
  Flag FlgB, FlgG, FlgH;
  std::array<TCurrency, kColumns + 1> dept{}, balance{};
};

std::unordered_map<std::string, TAccountFacts> ReadAccountFacts(kura::TKuraTable& table) {
  std::unordered_map<std::string, TAccountFacts> facts;
  for (const TRow& row : ReadRows(table, "", false)) {
    TAccountFacts account{row.FlgB, row.FlgG, row.FlgH, {}, {}};
    for (int k = 1; k <= kColumns; ++k) {
      account.dept[k] = AmountValue(row.amounts[Dept(k)]);
      account.balance[k] = AmountValue(row.amounts[Balance(k)]);
    }
    facts.emplace(row.code, account);
  }
  return facts;
}

// The fund lines with their look-ups: the first line of each (`FlgC`,
// `code`), and of each `FlgH`, in (`FlgC`, `code`) order.
struct TFundLines : TFundLineIndex {
  std::vector<TRow> rows;  // in (FlgC, FlgB, SNo) order

  void Index() {
    std::vector<std::size_t> order = InOrder(rows.size());
    auto side_code = [this](std::size_t i) {
      return std::make_tuple(rows[i].FlgC.value_or(-1), rows[i].code, rows[i].SNo);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return side_code(x) < side_code(y); });
    for (const std::size_t i : order) {
      if (rows[i].FlgC) by_side_code.emplace(std::make_pair(*rows[i].FlgC, rows[i].code), i);
      if (rows[i].FlgH) by_flgh.emplace(*rows[i].FlgH, i);
    }
  }
};

using TAccountFactsByCode = std::unordered_map<std::string, TAccountFacts>;

const TAccountFacts& FactsOf(const TAccountFactsByCode& accounts, const std::string& code) {
  static const TAccountFacts missing;
  const auto found = accounts.find(code);
  return found == accounts.end() ? missing : found->second;
}

TFundRoute RouteOf(const TAccountFactsByCode& accounts, const TFundLines& lines, const std::string& lcode,
                   const std::string& rcode, bool unequal) {
  const TAccountFacts& l = FactsOf(accounts, lcode);
  const TAccountFacts& r = FactsOf(accounts, rcode);
  return RouteFundLine(lines, lcode, rcode, unequal, {l.FlgB, l.FlgG, l.FlgH}, {r.FlgB, r.FlgG, r.FlgH});
}

// Debit side: its payments line gains, its receipts line loses; credit
// side: its receipts line gains, its payments line loses.
void BookSide(TFundLines& lines, const TFundSide& side, bool credit, int k, TCurrency amount) {
  const int gains = credit ? kReceipts : kPayments;
  AddTo(lines.rows[*side.line].amounts[Dept(k)], *side.side == gains ? amount : -amount);
}

// What the routing reads of one code, looked up once per code.
struct TCodeFacts {
  TRoutedAccount account;
  TCodeFundLines fund_lines;
};

// The counted lines booked pair by pair, as the line-by-line pass would
// book them one by one. False, with nothing booked, when a pair has a side
// without its fund line that carries an amount: only the journal's lines
// can say which.
bool RoutePairs(const TColumnPairSums& pairs, const TAccountFactsByCode& accounts, TFundLines& lines) {
  std::vector<TCodeFacts> facts;
  facts.reserve(pairs.Codes().size());
  for (const std::string& code : pairs.Codes()) {
    const TAccountFacts& account = FactsOf(accounts, code);
    facts.push_back({{account.FlgB, account.FlgG, account.FlgH}, CodeFundLinesOf(lines, code)});
  }
  std::vector<std::pair<TFundRoute, const TColumnPairSums::TPair*>> routes;
  routes.reserve(pairs.Pairs().size());
  for (const TColumnPairSums::TPair& pair : pairs.Pairs()) {
    const TCodeFacts& l = facts[pair.debit_number];
    const TCodeFacts& r = facts[pair.credit_number];
    TFundRoute route = RouteFundLine(lines, pair.debit, pair.credit, l.fund_lines, r.fund_lines, pair.unequal,
                                     l.account, r.account);
    if (!route.counts) continue;
    auto carries = [&pair](bool credit) {
      for (const TPairAmounts& sums : pair.sums)
        if ((credit ? sums.credit : sums.debit) != 0) return true;
      return false;
    };
    if (route.debit.side && !route.debit.line && carries(false)) return false;
    if (route.credit.side && !route.credit.line && carries(true)) return false;
    routes.emplace_back(std::move(route), &pair);
  }
  for (const auto& [route, pair] : routes) {
    for (int k = 1; k <= kColumns; ++k) {
      if (!pair->counted.test(static_cast<std::size_t>(k))) continue;
      const TPairAmounts& sums = pair->sums[static_cast<std::size_t>(k)];
      if (route.debit.line) BookSide(lines, route.debit, false, k, sums.debit);
      if (route.credit.line) BookSide(lines, route.credit, true, k, sums.credit);
    }
  }
  return true;
}

// The journal line by line, listing the sides that find no fund line.
void RouteJournal(kura::TKuraTable& journal, const TAccountFactsByCode& accounts, TFundLines& lines,
                  const TSelection& selection, std::vector<TUnroutedAmount>& unrouted) {
  journal.SetIndexName("");
  OpenPreferringExclusive(journal);
  const TJournalFields line(journal);
  for (journal.First(); !journal.Eof(); journal.Next()) {
    const std::optional<int> k = line.Column();
    if (!k || !selection.Counts(*line.hizuke, *line.flg_u, *line.flg_v)) continue;
    const std::string lcode = line.lcode();
    const std::string rcode = line.rcode();
    const TCurrency left = AmountValue(ReadAmount(*line.lkingaku));
    const TCurrency right = AmountValue(ReadAmount(*line.rkingaku));
    const TFundRoute route = RouteOf(accounts, lines, lcode, rcode, left != right);
    if (!route.counts) continue;
    // A side of no amount leaves nothing out.
    auto unroutable = [&](bool credit, const std::string& account, const TFundSide& side, TCurrency amount) {
      if (amount == 0) return;
      unrouted.push_back({line.sno->AsInteger(), line.sub_no->IsNull() ? 0 : line.sub_no->AsInteger(), credit,
                          account, side.target, side.sought_flgh, amount});
    };
    if (route.debit.side) {
      if (route.debit.line) BookSide(lines, route.debit, false, *k, left);
      else unroutable(false, lcode, route.debit, left);
    }
    if (route.credit.side) {
      if (route.credit.line) BookSide(lines, route.credit, true, *k, right);
      else unroutable(true, rcode, route.credit, right);
    }
  }
  journal.Close();
}

void RunFundLines(TBreakdownTotals& holder, const TSelection& selection, const TColumnPairSums* counted,
                  const TDeptColumns& columns, bool omit_unlisted, std::vector<TUnroutedAmount>& unrouted) {
  const auto accounts = ReadAccountFacts(*holder.BumonbetuTB);
  TFundLines lines;
  lines.rows = ReadRows(*holder.Bumonbetu2TB, "FlgCBSNo", true);
  lines.Index();

  if (counted == nullptr || !RoutePairs(*counted, accounts, lines))
    RouteJournal(*holder.Denpyou1TB, accounts, lines, selection, unrouted);

  // 7. The fund accounts' columns carried into "#0020" (the period's end)
  // and, from their balances, into "#1020".
  const std::optional<std::size_t> end = lines.Find(kPayments, "#0020");
  const std::optional<std::size_t> start = lines.Find(kReceipts, "#1020");
  for (const auto& [code, account] : accounts) {
    const int sign = FlagIs(account.FlgH, kFundAccount) ? 1 : FlagIs(account.FlgH, kFundAccountSubtracted) ? -1 : 0;
    if (sign == 0) continue;
    for (int k = 1; k <= kColumns; ++k) {
      if (end) AddTo(lines.rows[*end].amounts[Dept(k)], sign * account.dept[k]);
      if (start) AddTo(lines.rows[*start].amounts[Dept(k)], sign * account.balance[k]);
    }
  }

  // 8.
  if (omit_unlisted) DeleteUnlisted(*holder.DeleteQuery, kDeleteUnlistedLines, lines.rows);
  // 9. Level totals of every amount column.
  RollUpLevels(lines.rows, InOrder(lines.rows.size()), kAmountCount,
               [](const TRow& row, int column) { return AmountValue(row.amounts[column]); });
  // 10. The difference lines.
  std::array<Wide, kAmountCount> difference{};
  for (const TRow& row : lines.rows) {
    const int sign = FlagIs(row.FlgH, kSumPlus) ? 1 : FlagIs(row.FlgH, kSumMinus) ? -1 : 0;
    if (sign == 0) continue;
    for (int i = 0; i < kAmountCount; ++i) difference[i] += sign * AmountValue(row.amounts[i]);
  }
  for (TRow& row : lines.rows)
    if (FlagIs(row.FlgH, kSumResult))
      for (int i = 0; i < kAmountCount; ++i) row.amounts[i] = CheckedCurrency(difference[i]);
  // 11.
  TotalColumn(lines.rows, columns);
  WriteRows(*holder.Bumonbetu2TB, lines.rows, true);
}

void SubtotalColumns(std::vector<TRow>& rows, const TDeptColumns& columns) {
  const int count = ColumnCount(columns);
  for (TRow& row : rows) {
    // Per level 2 to 5 the running sums of 部門, 予算, 残高.
    std::array<std::array<Wide, 3>, 6> sums{};
    for (int k = count; k >= 1; --k) {
      const std::string& kind = columns.DeptColumns[k][2].bytes();
      const int cells[3] = {Dept(k), Budget(k), Balance(k)};
      if (kind == "1") {
        for (int level = 2; level <= 5; ++level)
          for (int c = 0; c < 3; ++c) sums[level][c] += AmountValue(row.amounts[cells[c]]);
      } else if (kind.size() == 1 && kind[0] >= '2' && kind[0] <= '5') {
        const int level = kind[0] - '0';
        for (int c = 0; c < 3; ++c) row.amounts[cells[c]] = CheckedCurrency(sums[level][c]);
        for (int deeper = level; deeper <= 5; ++deeper) sums[deeper] = {};
      }
    }
  }
}

void TidyRows(std::vector<TRow>& rows, const TDeptColumns& columns) {
  const int count = ColumnCount(columns);
  for (TRow& row : rows) {
    const bool shown = row.FlgA && *row.FlgA >= 0 && *row.FlgA <= 5;
    for (int k = 1; k <= kColumns; ++k) {
      for (const int cell : {Dept(k), Budget(k), Balance(k)}) {
        if (k > count) row.amounts[cell].reset();
        else if (shown && !row.amounts[cell]) row.amounts[cell] = 0;
      }
    }
    if (shown)
      for (const int cell : {kBudget, kBefore, kDeptTotal, kBudgetDifference})
        if (!row.amounts[cell]) row.amounts[cell] = 0;
  }
}

// Reads both tables, applies `step` to each and writes them back.
template <class Step>
void OnBothTables(TBreakdownTotals& holder, Step step) {
  for (const bool fund_lines : {false, true}) {
    kura::TKuraTable& table = fund_lines ? *holder.Bumonbetu2TB : *holder.BumonbetuTB;
    std::vector<TRow> rows = ReadRows(table, "", fund_lines);
    step(rows);
    WriteRows(table, rows, fund_lines);
  }
}

TSelection SelectionOf(platform::TDateTime start, platform::TDateTime end, const TVoucherModes& modes) {
  return {std::floor(start), std::floor(end), modes};
}

}  // namespace breakdown_totals

struct TBreakdownLines::TReading {
  breakdown_totals::TSelection selection;
};

TBreakdownLines::TBreakdownLines(platform::TDateTime start, platform::TDateTime end, const TVoucherModes& modes)
    : range_(breakdown_totals::SelectionOf(start, end, modes).Range()) {}

TBreakdownLines::~TBreakdownLines() = default;

void TBreakdownLines::Begin(platform::TDataSet&, int source_lines) {
  whole_ = false;
  lines_.Begin(range_);
  // Room for twice the source lines (a common line is written once per
  // department it is shared with), so that the lines are seldom moved as
  // they come; room no line takes is never touched.
  lines_.Reserve(2 * static_cast<std::size_t>(std::max(source_lines, 0)));
  reading_ = std::make_unique<TReading>(TReading{{range_.start_day, range_.end_day, range_.modes}});
}

void TBreakdownLines::Line(const TWrittenLine& line) {
  breakdown_totals::CountWrittenLine(line, reading_->selection, lines_);
}

void TBreakdownLines::End() {
  reading_.reset();
  whole_ = true;
}

TBreakdownTotals::TBreakdownTotals(platform::TComponent* owner) : platform::TComponent(owner) {
  SetName("BreakdownTotals");
  BumonbetuTB = MakeWorkTable("BumonbetuTB", "Bumonbetu");
  Bumonbetu2TB = MakeWorkTable("Bumonbetu2TB", "Bumonbetu2");
  Denpyou1TB = MakeWorkTable("Denpyou1TB", "denpyou1");
  DeleteQuery = new kura::TKuraQuery(this);
  DeleteQuery->SetName("DeleteQuery");
  DeleteQuery->SetSessionName("BBB");
  DeleteQuery->SetDatabaseName("WWW");
}

TBreakdownTotals::~TBreakdownTotals() = default;

kura::TKuraTable* TBreakdownTotals::MakeWorkTable(const char* name, const char* table) {
  auto* component = new kura::TKuraTable(this);
  component->SetName(name);
  PointTable(*component, "WWW", table);
  return component;
}

void TBreakdownTotals::CalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
                             const TBreakdownChoices& choices) {
  RunCalcA(start, end, columns, choices, nullptr);
}

void TBreakdownTotals::CalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
                             const TBreakdownChoices& choices, TBreakdownLines& written) {
  RunCalcA(start, end, columns, choices, &written);
}

void TBreakdownTotals::RunCalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
                                const TBreakdownChoices& choices, TBreakdownLines* written) {
  TClosingTables closing{BumonbetuTB, Denpyou1TB, DeleteQuery};
  const breakdown_totals::TSelection selection = breakdown_totals::SelectionOf(start, end, choices.modes);
  if (written != nullptr && written->whole_ && written->range_ == selection.Range()) {
    counted_ = std::move(written->lines_);
    written->lines_ = TColumnPairSums();
    written->whole_ = false;
  } else {
    counted_.Begin(selection.Range());
    breakdown_totals::CountJournal(*Denpyou1TB, selection, counted_);
  }
  counted_.Sum();
  breakdown_totals::RunAccounts(*this, counted_, columns, choices.omit_unlisted);
  counted_.Complete();
}

void TBreakdownTotals::CalcB(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
                             const TBreakdownChoices& choices) {
  unrouted_.clear();
  TClosingTables closing{BumonbetuTB, Bumonbetu2TB, Denpyou1TB, DeleteQuery};
  const breakdown_totals::TSelection selection = breakdown_totals::SelectionOf(start, end, choices.modes);
  // CalcA's lines serve this one CalcB: a later one reads the journal.
  TColumnPairSums counted = std::move(counted_);
  counted_ = TColumnPairSums();
  breakdown_totals::RunFundLines(*this, selection, counted.Counted(selection.Range()) ? &counted : nullptr, columns,
                                 choices.omit_unlisted, unrouted_);
}

void TBreakdownTotals::CalcG(const TDeptColumns& columns) {
  TClosingTables closing{BumonbetuTB, Bumonbetu2TB};
  breakdown_totals::OnBothTables(
      *this, [&columns](std::vector<breakdown_totals::TRow>& rows) { breakdown_totals::SubtotalColumns(rows, columns); });
}

void TBreakdownTotals::CalcE(const TDeptColumns& columns) {
  TClosingTables closing{BumonbetuTB, Bumonbetu2TB};
  breakdown_totals::OnBothTables(
      *this, [&columns](std::vector<breakdown_totals::TRow>& rows) { breakdown_totals::TidyRows(rows, columns); });
}

}  // namespace app
