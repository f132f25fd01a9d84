#include "app/totals/calc2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/core/flag_is.h"
#include "app/program/data_module.h"
#include "app/tables/table_access.h"
#include "app/totals/fund_routing.h"
#include "app/totals/level_roll_up.h"
#include "app/totals/work_tables.h"
#include "platform/data/field.h"

namespace app {

// Named rather than anonymous: the build joins this file with the account
// totals, whose helpers have the same names.
namespace fund_totals {

using platform::TCurrency;
using platform::TField;
using Amount = std::optional<TCurrency>;
using Flag = std::optional<int>;

// The sixteen amount columns of a fund line that the roll-ups sum, in this
// order (the same as the accounts').
enum Column {
  kBudget = 6,     // 予算
  kOpening = 9,    // 期首繰越
  kBefore,         // 前残高
  kDebit,          // 借方
  kCredit,         // 貸方
  kMovement,       // 残高
  kBalance,        // 残高合計
  kDifference,     // 差異
  kColumnCount
};
constexpr const char* kColumnNames[kColumnCount] = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",   "前年度予算",
    "予算増減額", "期首繰越", "前残高",   "借方",     "貸方",     "残高",     "残高合計", "差異"};

constexpr int kPayments = kFundPayments;
constexpr int kReceipts = kFundReceipts;

// Account and fund-line codes of the special routing (`FlgH`).
constexpr int kFundAccount = 10;
constexpr int kFundAccountSubtracted = 20;
constexpr int kSumPlus = 216, kSumMinus = 213, kSumResult = 215;

TCurrency AmountValue(const Amount& amount) { return amount.value_or(0); }
void AddTo(Amount& amount, TCurrency value) { amount = CurrencySum(AmountValue(amount), value); }
TCurrency Negated(TCurrency value) { return CurrencyDifference(0, value); }
Amount ReadAmount(const TField& field) { return field.IsNull() ? Amount() : Amount(field.AsCurrency()); }
Flag ReadFlag(const TField& field) { return field.IsNull() ? Flag() : Flag(field.AsInteger()); }
double WholeDay(platform::TDateTime value) { return std::floor(value); }

std::array<TField*, kColumnCount> AmountFields(kura::TKuraTable& table) {
  std::array<TField*, kColumnCount> fields{};
  for (int i = 0; i < kColumnCount; ++i) fields[i] = table.FieldByName(EngineName(kColumnNames[i]));
  return fields;
}

// What the routing reads of an account of the work chart.
struct TAccountFlags {
  Flag FlgB, FlgG, FlgH;
};

// A fund account's columns as the account totals left them, in code order.
struct TFundAccount {
  int FlgH = 0;
  TCurrency opening = 0, before = 0, debit = 0, credit = 0;
};

struct TFundLine {
  int SNo = 0;
  Flag FlgA, FlgB, FlgC, FlgE, FlgH;
  std::string code;  // CP932 bytes of the CHARACTER(5) field, as stored
  std::array<Amount, kColumnCount> amounts;
  std::optional<double> ratio;
};

struct TFundChart : TFundLineIndex {
  std::vector<TFundLine> lines;  // in SNo order
};

// The fund chart, reset: the period columns and the ratio empty.
TFundChart ReadResetFundChart(kura::TKuraTable& kamoku2) {
  TFundChart chart;
  kamoku2.SetIndexName("");
  OpenPreferringExclusive(kamoku2);
  TField* sno = kamoku2.FieldByName("SNo");
  TField* code = kamoku2.FieldByName("code");
  TField* flg_a = kamoku2.FieldByName("FlgA");
  TField* flg_b = kamoku2.FieldByName("FlgB");
  TField* flg_c = kamoku2.FieldByName("FlgC");
  TField* flg_e = kamoku2.FieldByName("FlgE");
  TField* flg_h = kamoku2.FieldByName("FlgH");
  const std::array<TField*, kColumnCount> amounts = AmountFields(kamoku2);
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
    TFundLine line;
    line.SNo = sno->AsInteger();
    line.code = code->AsString().bytes();
    line.FlgA = ReadFlag(*flg_a);
    line.FlgB = ReadFlag(*flg_b);
    line.FlgC = ReadFlag(*flg_c);
    line.FlgE = ReadFlag(*flg_e);
    line.FlgH = ReadFlag(*flg_h);
    for (int i = 0; i < kBefore; ++i) line.amounts[i] = ReadAmount(*amounts[i]);
    chart.lines.push_back(std::move(line));
  }
  kamoku2.Close();
  // Lines without a side sort first, as empty values do in the index.
  std::vector<std::size_t> order(chart.lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto side_code = [&chart](std::size_t i) {
    const TFundLine& line = chart.lines[i];
    return std::make_tuple(line.FlgC.value_or(-1), line.code, line.SNo);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return side_code(a) < side_code(b); });
  for (const std::size_t i : order) {
    const TFundLine& line = chart.lines[i];
    if (line.FlgC) chart.by_side_code.emplace(std::make_pair(*line.FlgC, line.code), i);
    if (line.FlgH) chart.by_flgh.emplace(*line.FlgH, i);
  }
  return chart;
}

// The order (`FlgC`, `FlgB`, `SNo`) that the roll-ups follow.
std::vector<std::size_t> RollUpOrder(const TFundChart& chart) {
  std::vector<std::size_t> order(chart.lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&chart](std::size_t i) {
    const TFundLine& line = chart.lines[i];
    return std::make_tuple(line.FlgC.value_or(-1), line.FlgB.value_or(-1), line.SNo);
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

struct TAccounts {
  std::unordered_map<std::string, TAccountFlags> flags;
  std::vector<TFundAccount> funds;  // FlgH 10 and 20, in code order
};

TAccounts ReadAccounts(kura::TKuraTable& kamoku) {
  TAccounts accounts;
  kamoku.SetIndexName("");
  OpenPreferringExclusive(kamoku);
  TField* code = kamoku.FieldByName("code");
  TField* flg_b = kamoku.FieldByName("FlgB");
  TField* flg_g = kamoku.FieldByName("FlgG");
  TField* flg_h = kamoku.FieldByName("FlgH");
  TField* opening = kamoku.FieldByName(EngineName("期首繰越"));
  TField* before = kamoku.FieldByName(EngineName("前残高"));
  TField* debit = kamoku.FieldByName(EngineName("借方"));
  TField* credit = kamoku.FieldByName(EngineName("貸方"));
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    const TAccountFlags flags{ReadFlag(*flg_b), ReadFlag(*flg_g), ReadFlag(*flg_h)};
    accounts.flags.emplace(code->AsString().bytes(), flags);
    if (FlagIs(flags.FlgH, kFundAccount) || FlagIs(flags.FlgH, kFundAccountSubtracted)) {
      accounts.funds.push_back({*flags.FlgH, AmountValue(ReadAmount(*opening)), AmountValue(ReadAmount(*before)),
                                AmountValue(ReadAmount(*debit)), AmountValue(ReadAmount(*credit))});
    }
  }
  kamoku.Close();
  return accounts;
}

// Books a side's amount on its fund line: before the period with the
// line's own sign, in the period as a debit or a credit.
void BookSide(TFundLine& line, bool credit, bool before, int side, TCurrency amount) {
  if (before) {
    const int gains = credit ? kReceipts : kPayments;
    AddTo(line.amounts[kBefore], side == gains ? amount : Negated(amount));
  } else {
    AddTo(line.amounts[credit ? kCredit : kDebit], amount);
  }
}

// The voucher pass: every counted line that touches funds booked on its
// fund lines; sides without a line listed as unrouted.
void RouteJournal(kura::TKuraTable& journal, const TAccounts& accounts, TFundChart& chart, double counting_day,
                  double start_day, double end_day, const TVoucherModes& modes,
                  std::vector<TUnroutedAmount>& unrouted) {
  TField* sno = journal.FieldByName("SNo");
  TField* sub_no = journal.FieldByName("Sub_No");
  TField* hizuke = journal.FieldByName("hizuke");
  TField* lcode_field = journal.FieldByName("Lcode");
  TField* rcode_field = journal.FieldByName("Rcode");
  TField* lkingaku = journal.FieldByName("Lkingaku");
  TField* rkingaku = journal.FieldByName("Rkingaku");
  TField* flg_u = journal.FieldByName("FlgU");
  TField* flg_v = journal.FieldByName("FlgV");
  const TAccountFlags missing;
  auto flags_of = [&](const std::string& code) -> const TAccountFlags& {
    const auto found = accounts.flags.find(code);
    return found == accounts.flags.end() ? missing : found->second;
  };
  for (journal.First(); !journal.Eof(); journal.Next()) {
    const std::string lcode = lcode_field->AsString().bytes();
    const std::string rcode = rcode_field->AsString().bytes();
    const TCurrency left = AmountValue(ReadAmount(*lkingaku));
    const TCurrency right = AmountValue(ReadAmount(*rkingaku));

    const TAccountFlags& l = flags_of(lcode);
    const TAccountFlags& r = flags_of(rcode);
    const TFundRoute route =
        RouteFundLine(chart, lcode, rcode, left != right, {l.FlgB, l.FlgG, l.FlgH}, {r.FlgB, r.FlgG, r.FlgH});
    if (!route.counts) continue;

    // The counting rules of the account totals.
    const bool unsettled = modes.UnsettledVoucherMode == 1 && FlagIs(ReadFlag(*flg_v), 1);
    const bool adjusting = FlagIs(ReadFlag(*flg_u), 1);
    const double day = hizuke->IsNull() ? 0 : WholeDay(hizuke->AsDateTime());
    if (day < counting_day || day > end_day || unsettled) continue;
    if (modes.AdjustVoucherMode == 1 && adjusting) continue;
    const bool before = (modes.AdjustVoucherMode == 2 && !adjusting) || day < start_day;

    // A side of no amount leaves nothing out (the empty side of a compound
    // voucher's line).
    auto unroutable = [&](bool credit, const std::string& account, const TFundSide& side, TCurrency amount) {
      if (amount == 0) return;
      unrouted.push_back({sno->AsInteger(), sub_no->IsNull() ? 0 : sub_no->AsInteger(), credit, account, side.target,
                          side.sought_flgh, amount});
    };

    if (route.debit.side) {
      if (route.debit.line) {
        BookSide(chart.lines[*route.debit.line], false, before, *route.debit.side, left);
      } else {
        unroutable(false, lcode, route.debit, left);
      }
    }
    if (route.credit.side) {
      if (route.credit.line) {
        BookSide(chart.lines[*route.credit.line], true, before, *route.credit.side, right);
      } else {
        unroutable(true, rcode, route.credit, right);
      }
    }
  }
}

// The counted lines booked pair by pair, as the line-by-line pass would
// book them one by one. False, with nothing booked, when a pair has a side
// without its fund line that carries an amount: only the journal's lines
// can say which (a side that carries nothing, such as the empty side of a
// compound voucher's line, leaves nothing out).
bool RoutePairs(const TAccountPairSums& pairs, const TAccounts& accounts, TFundChart& chart) {
  const TAccountFlags missing;
  auto flags_of = [&](const std::string& code) -> const TAccountFlags& {
    const auto found = accounts.flags.find(code);
    return found == accounts.flags.end() ? missing : found->second;
  };
  std::vector<std::pair<TFundRoute, const TAccountPairSums::TSums::value_type*>> routes;
  for (const auto& entry : pairs.Sums()) {
    const TAccountPair& pair = entry.first;
    const TAccountFlags& l = flags_of(pair.debit);
    const TAccountFlags& r = flags_of(pair.credit);
    TFundRoute route = RouteFundLine(chart, pair.debit, pair.credit, pair.unequal, {l.FlgB, l.FlgG, l.FlgH},
                                     {r.FlgB, r.FlgG, r.FlgH});
    if (!route.counts) continue;
    if (route.debit.side && !route.debit.line && entry.second.debit != 0) return false;
    if (route.credit.side && !route.credit.line && entry.second.credit != 0) return false;
    routes.emplace_back(std::move(route), &entry);
  }
  for (const auto& [route, entry] : routes) {
    const bool before = entry->first.bucket == kPairBefore;
    if (route.debit.line)
      BookSide(chart.lines[*route.debit.line], false, before, *route.debit.side, entry->second.debit);
    if (route.credit.line)
      BookSide(chart.lines[*route.credit.line], true, before, *route.credit.side, entry->second.credit);
  }
  return true;
}

// The funds carried into the year ("#1020") and to the period end
// ("#0020"), from the fund accounts' own columns.
void CarryFunds(const TAccounts& accounts, TFundChart& chart) {
  const std::optional<std::size_t> end = chart.Find(kPayments, "#0020");
  const std::optional<std::size_t> start = chart.Find(kReceipts, "#1020");
  for (const TFundAccount& account : accounts.funds) {
    const bool added = account.FlgH == kFundAccount;
    if (end) {
      TFundLine& line = chart.lines[*end];
      AddTo(line.amounts[kBefore], added ? account.before : Negated(account.before));
      AddTo(line.amounts[kDebit], account.debit);
      AddTo(line.amounts[kCredit], account.credit);
    }
    if (start) AddTo(chart.lines[*start].amounts[kBefore], added ? account.opening : Negated(account.opening));
  }
}

void LineBalances(TFundLine& line) {
  if (!SetMovementAndBalance(line, kDebit, kCredit, kBefore, kMovement, kBalance)) return;
  const TCurrency balance = AmountValue(line.amounts[kBalance]);
  line.amounts[kDifference] = FlagIs(line.FlgB, 1) ? CurrencyDifference(balance, AmountValue(line.amounts[kOpening]))
                                                   : CurrencyDifference(AmountValue(line.amounts[kBudget]), balance);
}

// The lines with `FlgH` 215 show the sum of the 216 lines less the sum of
// the 213 lines.
void SpecialTotals(std::vector<TFundLine>& lines) {
  TCurrency total = 0;
  for (const TFundLine& line : lines) {
    if (FlagIs(line.FlgH, kSumPlus)) total = CurrencySum(total, AmountValue(line.amounts[kBalance]));
    if (FlagIs(line.FlgH, kSumMinus)) total = CurrencyDifference(total, AmountValue(line.amounts[kBalance]));
  }
  for (TFundLine& line : lines) {
    if (!FlagIs(line.FlgH, kSumResult)) continue;
    line.amounts[kBalance] = total;
    line.amounts[kDifference] = CurrencyDifference(AmountValue(line.amounts[kBudget]), total);
  }
}

// Written back once per line, matched by `SNo` (the key); only the
// computed columns change.
void WriteFundChart(kura::TKuraTable& kamoku2, const TFundChart& chart) {
  kamoku2.SetIndexName("");
  OpenPreferringExclusive(kamoku2);
  const std::array<TField*, kColumnCount> amounts = AmountFields(kamoku2);
  TField* ratio = kamoku2.FieldByName(EngineName("比"));
  TField* sno = kamoku2.FieldByName("SNo");
  std::unordered_map<int, std::size_t> by_sno;
  for (std::size_t i = 0; i < chart.lines.size(); ++i) by_sno.emplace(chart.lines[i].SNo, i);
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
    const auto found = by_sno.find(sno->AsInteger());
    if (found == by_sno.end()) continue;
    const TFundLine& line = chart.lines[found->second];
    kamoku2.Edit();
    for (int c = 0; c < kColumnCount; ++c) {
      if (line.amounts[c]) {
        amounts[c]->SetAsCurrency(*line.amounts[c]);
      } else {
        amounts[c]->Clear();
      }
    }
    if (line.ratio) {
      ratio->SetAsFloat(*line.ratio);
    } else {
      ratio->Clear();
    }
    kamoku2.Post();
  }
  kamoku2.Close();
}

// The fund chart for display: the amount columns empty become 0, and all
// become empty on lines whose `FlgA` is empty or 9.
void TidyFundChart(kura::TKuraTable& kamoku2) {
  kamoku2.SetIndexName("");
  OpenPreferringExclusive(kamoku2);
  TField* flg_a = kamoku2.FieldByName("FlgA");
  const std::array<TField*, kColumnCount> amounts = AmountFields(kamoku2);
  for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
    const Flag level = ReadFlag(*flg_a);
    kamoku2.Edit();
    for (TField* field : amounts) {
      if (!level || *level == 9) {
        field->Clear();
      } else if (field->IsNull()) {
        field->SetAsInteger(0);
      }
    }
    kamoku2.Post();
  }
}

void RunFundTotals(TCalc2& calc, const TCountedRange& range, const TAccountPairSums* counted,
                   std::vector<TUnroutedAmount>& unrouted) {
  const TAccounts accounts = ReadAccounts(*calc.KamokuTB);
  TFundChart chart = ReadResetFundChart(*calc.Kamoku2TB);

  if (counted == nullptr || !counted->Counted(range) || !RoutePairs(*counted, accounts, chart)) {
    calc.Denpyou1TB->SetIndexName("");
    OpenPreferringExclusive(*calc.Denpyou1TB);
    RouteJournal(*calc.Denpyou1TB, accounts, chart, range.counting_day, range.start_day, range.end_day, range.modes,
                 unrouted);
    calc.Denpyou1TB->Close();
  }

  CarryFunds(accounts, chart);
  for (TFundLine& line : chart.lines) LineBalances(line);
  RollUpLevels(chart.lines, RollUpOrder(chart), kColumnCount,
               [](const TFundLine& line, int column) { return AmountValue(line.amounts[column]); });
  for (TFundLine& line : chart.lines) SetBudgetRatio(line, kBudget, kBalance);
  SpecialTotals(chart.lines);
  WriteFundChart(*calc.Kamoku2TB, chart);
}

}  // namespace fund_totals

TCalc2::TCalc2(TDM& dm, platform::TComponent* owner) : platform::TComponent(owner) {
  (void)dm;  // the tables are the data module's work folder "WWW"
  SetName("Calc2");
  KamokuTB = MakeWorkTable("KamokuTB", "kamoku");
  Kamoku2TB = MakeWorkTable("Kamoku2TB", "kamoku2");
  Denpyou1TB = MakeWorkTable("Denpyou1TB", "denpyou1");
}

TCalc2::~TCalc2() = default;

kura::TKuraTable* TCalc2::MakeWorkTable(const char* name, const char* table) {
  auto* component = new kura::TKuraTable(this);
  component->SetName(name);
  PointTable(*component, "WWW", table);
  return component;
}

void TCalc2::CalcA(platform::TDateTime counting_start, platform::TDateTime period_start,
                   platform::TDateTime period_end, const TVoucherModes& modes) {
  Run(counting_start, period_start, period_end, modes, nullptr);
}

void TCalc2::CalcA(platform::TDateTime counting_start, platform::TDateTime period_start,
                   platform::TDateTime period_end, const TVoucherModes& modes, const TAccountPairSums& counted) {
  Run(counting_start, period_start, period_end, modes, &counted);
}

void TCalc2::Run(platform::TDateTime counting_start, platform::TDateTime period_start, platform::TDateTime period_end,
                 const TVoucherModes& modes, const TAccountPairSums* counted) {
  unrouted_.clear();
  TClosingTables closing{KamokuTB, Kamoku2TB, Denpyou1TB};
  const TCountedRange range{std::floor(counting_start), std::floor(period_start), std::floor(period_end), modes};
  fund_totals::RunFundTotals(*this, range, counted, unrouted_);
}

void TCalc2::CalcC() {
  TClosingTables closing{Kamoku2TB};
  fund_totals::TidyFundChart(*Kamoku2TB);
}

}  // namespace app
