#include "app/ledgers/monthly/monthly_totals_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/core/flag_is.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/journal_line_fields.h"
#include "app/totals/fund_routing.h"
#include "app/totals/level_roll_up.h"
#include "app/totals/scanned_line_field.h"
#include "app/totals/work_journal.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"

namespace app {

// Named rather than anonymous: the build joins this file with others whose
// helpers have the same names.
namespace monthly_rows {

using platform::TCurrency;
using platform::TField;
using Amount = std::optional<TCurrency>;
using Flag = std::optional<int>;

// The nineteen amount columns of both tables, in this order.
constexpr int kBudget = 0;       // 予算
constexpr int kBefore = 1;       // 前残高
constexpr int kMonthTotal = 2;   // 月合計
constexpr int kBudgetDiff = 3;   // 予算差異
constexpr int kFirstMonth = 4;   // M1 … M15 follow
constexpr int kMonthColumns = 15;
constexpr int kColumnCount = kFirstMonth + kMonthColumns;
constexpr int Month(int n) { return kFirstMonth + n - 1; }

// Special-line codes (`FlgG`) of the work form of the chart.
constexpr int kBalanceSheetDifference = 110;
constexpr int kCarriedFromPreviousYear = 119;
// The sibling product whose activity statement carries the previous year's
// excess on its 112 line, fills no 120 line, totals its sides differently
// and has the signed totals of levels 6 and 7.
constexpr char kSiblingProduct[] = "vesW8K3";
constexpr int kSiblingCarriedFromPreviousYear = 112;
constexpr int kCarriedToNextYear = 120;
// Fund links (`FlgH`) of the carried-funds lines.
constexpr int kFundAccount = 10;
constexpr int kFundAccountSubtracted = 20;

TCurrency Value(const Amount& amount) { return amount.value_or(0); }
// Sums beyond what an amount holds raise EAmountTooLarge: a running sum is
// kept wide and checked where a cell receives it.
void AddTo(Amount& amount, TCurrency value) { amount = CurrencySum(Value(amount), value); }
using Wide = __int128;
Amount Shown(Wide sum) { return sum == 0 ? Amount() : Amount(CheckedCurrency(sum)); }
Amount ReadAmount(const TField& field) { return field.IsNull() ? Amount() : Amount(field.AsCurrency()); }
Flag ReadFlag(const TField& field) { return field.IsNull() ? Flag() : Flag(static_cast<int>(field.AsInteger())); }
void WriteFlag(TField& field, const Flag& flag) {
  if (flag) {
    field.SetAsInteger(*flag);
  } else {
    field.Clear();
  }
}

std::array<std::string, kColumnCount> ColumnNames() {
  std::array<std::string, kColumnCount> names;
  names[kBudget] = EngineName("予算");
  names[kBefore] = EngineName("前残高");
  names[kMonthTotal] = EngineName("月合計");
  names[kBudgetDiff] = EngineName("予算差異");
  for (int n = 1; n <= kMonthColumns; ++n) names[Month(n)] = "M" + std::to_string(n);
  return names;
}

std::array<TField*, kColumnCount> AmountFields(kura::TKuraTable& table) {
  const std::array<std::string, kColumnCount> names = ColumnNames();
  std::array<TField*, kColumnCount> fields{};
  for (int i = 0; i < kColumnCount; ++i) fields[i] = table.FieldByName(names[i]);
  return fields;
}

// One row of `tukibetu` or `tukibetu2`.
struct TRow {
  std::string code;  // CP932 bytes as stored
  int SNo = 0;
  Flag FlgA, FlgB, FlgC, FlgE, FlgG, FlgH;
  bool special_moved = false;  // the chart's FlgE moved to FlgG
  std::array<Amount, kColumnCount> amounts;
};

// The run's period: the fiscal start S and the period end T as whole days,
// the fiscal start's year and month, the end offset E.
struct TMonthlyPeriod {
  double start = 0, end = 0;
  int start_year = 1899, start_month = 12;
  int end_offset = 0;
};

// A date of the first record of `table`, opened for the read when closed.
std::optional<double> HeadDay(kura::TKuraTable& table, const char* utf8_field) {
  const bool was_open = table.Active();
  if (!was_open) table.Open();
  table.First();
  const TField* field = table.IsEmpty() ? nullptr : table.FindField(EngineName(utf8_field));
  std::optional<double> day;
  if (field != nullptr && !field->IsNull()) day = std::floor(field->AsDateTime());
  if (!was_open) table.Close();
  return day;
}

TMonthlyPeriod ReadPeriod(TDM& dm) {
  TMonthlyPeriod period;
  // A work header that never got the fiscal start: the data folder's
  // header holds it.
  std::optional<double> start = HeadDay(*dm.head, "会計期首");
  if (!start) start = HeadDay(*dm.MHead, "会計期首");
  period.start = start.value_or(0);
  period.end = HeadDay(*dm.head, "至期日").value_or(0);
  int day = 0, end_year = 0, end_month = 0;
  platform::TryDecodeDate(period.start, period.start_year, period.start_month, day);
  if (!platform::TryDecodeDate(period.end, end_year, end_month, day)) end_month = period.start_month;
  period.end_offset = EndOffset(period.start_month, end_month);
  return period;
}

// The department of the run: the chosen department's number as text, or
// its index when the text is empty.
int DeptOfRun(const TProgram& program) {
  const std::string& id = program.Department().DeptIdText.bytes();
  return id.empty() ? program.Department().DeptIndex : std::stoi(id);
}

// The counted lines summed by month, debit account, credit account and
// whether the line's two amounts differ. Both computations add each line's
// amounts to rows its accounts choose, and the fund routing looks at nothing
// else of a line, so sums of alike lines give them what the lines would.
struct TLineSum {
  int month = 0;
  bool unequal = false;
  std::string lcode, rcode;
  TCurrency left = 0, right = 0;
};

class TLineSums {
 public:
  void Add(int month, const std::string& lcode, const std::string& rcode, TCurrency left, TCurrency right) {
    key_.assign(1, static_cast<char>(month));
    key_ += left != right ? '1' : '0';
    key_ += lcode;
    key_ += '\0';
    key_ += rcode;
    auto [at, made] = at_.try_emplace(key_, sums_.size());
    if (made) sums_.push_back({month, left != right, lcode, rcode, 0, 0});
    sums_[at->second].left = CurrencySum(sums_[at->second].left, left);
    sums_[at->second].right = CurrencySum(sums_[at->second].right, right);
  }
  const std::vector<TLineSum>& Sums() const { return sums_; }

 private:
  std::string key_;
  std::unordered_map<std::string, std::size_t> at_;
  std::vector<TLineSum> sums_;
};

// What the reading takes of a journal line.
using TJournalFields = TJournalLineFields;

// The line's month when the period and the voucher treatments let it
// count, else 0.
int CountedMonth(const TJournalFields& line, const TMonthlyPeriod& period, const TVoucherModes& modes) {
  if (line.hizuke->IsNull()) return 0;
  const double day = std::floor(line.hizuke->AsDateTime());
  int y = 0, m = 0, d = 0;
  if (!platform::TryDecodeDate(day, y, m, d)) return 0;
  const int month = MonthNumber(period.start_year, period.start_month, y, m);
  const bool adjusting = FlagIs(ReadFlag(*line.flg_u), 1);
  const bool unsettled = FlagIs(ReadFlag(*line.flg_v), 1);
  const bool counted = day >= period.start && day <= period.end && month >= 1 && month <= 12 &&
                       !(modes.UnsettledVoucherMode == 1 && unsettled) &&
                       !(modes.AdjustVoucherMode == 1 && adjusting) && !(modes.AdjustVoucherMode == 2 && !adjusting);
  return counted ? month : 0;
}

// The department's lines, counted into `sums`; returns how many lines the
// department has. A department above 0 reads the data folder's journal as
// the work journal would take it (TDM::BuildWorkJournal): the department's
// own lines and its shares of the common lines (`FlgT` 0), a common line
// that leaves it nothing being none of its lines. Reading them there spares
// writing the work journal only to read it back. Department 0 reads the work
// journal as it stands. The sums do not depend on the lines' order, so the
// table is read as it lies in its file.
std::int64_t CountDeptLines(TDM& dm, int dept, const TMonthlyPeriod& period, const TVoucherModes& modes,
                            TLineSums& sums) {
  kura::TKuraTable journal;
  PointTable(journal, dept > 0 ? "AAA" : "WWW", "denpyou1");
  TClosingTables closing{&journal, dm.AnbunTB};
  const TDeptLineRule rule(dept, dept > 0 ? ReadPercentages(*dm.AnbunTB) : TPercentagesByCode{});
  if (dept > 0) {
    journal.Open();
  } else {
    OpenPreferringExclusive(journal);
  }
  const TJournalFields line(journal);
  // Read from the record's bytes: the count reads `FlgT` of every line.
  const TScannedLineField flg_t(journal, "FlgT");
  std::int64_t count = 0;
  std::string lcode, rcode;
  journal.ScanRecordBytes([&](const std::uint8_t* record) {
    // Most lines are other departments': they are left at their `FlgT`.
    const std::optional<int> line_dept = flg_t.Integer(record);
    std::optional<TLineAmounts> amounts;
    if (dept > 0 && line_dept == 0) {
      bool split = false;
      amounts = rule.KeepsOfCommon(line.lcode, line.rcode, *line.lkingaku, *line.rkingaku, split);
      if (!amounts) return;
    } else if (!rule.TakesOwn(line_dept)) {
      return;
    } else {
      amounts = TLineAmounts{Value(ReadAmount(*line.lkingaku)), Value(ReadAmount(*line.rkingaku))};
    }
    lcode = line.lcode();
    rcode = line.rcode();
    ++count;
    const int month = CountedMonth(line, period, modes);
    if (month != 0) sums.Add(month, lcode, rcode, amounts->Debit, amounts->Credit);
  });
  return count;
}

// Reads every row of `table` (its primary order) with its flags, amounts
// empty; `with_sno` for the fund lines.
std::vector<TRow> ReadRows(kura::TKuraTable& table, bool with_sno) {
  std::vector<TRow> rows;
  table.SetIndexName("");
  table.SetFiltered(false);
  OpenPreferringExclusive(table);
  TField* code = table.FieldByName("code");
  TField* sno = with_sno ? table.FieldByName("SNo") : nullptr;
  TField* flags[6] = {table.FieldByName("FlgA"), table.FieldByName("FlgB"), table.FieldByName("FlgC"),
                      table.FieldByName("FlgE"), table.FieldByName("FlgG"), table.FieldByName("FlgH")};
  for (table.First(); !table.Eof(); table.Next()) {
    TRow row;
    row.code = code->AsString().bytes();
    if (sno != nullptr) row.SNo = static_cast<int>(sno->AsInteger());
    row.FlgA = ReadFlag(*flags[0]);
    row.FlgB = ReadFlag(*flags[1]);
    row.FlgC = ReadFlag(*flags[2]);
    row.FlgE = ReadFlag(*flags[3]);
    row.FlgG = ReadFlag(*flags[4]);
    row.FlgH = ReadFlag(*flags[5]);
    rows.push_back(std::move(row));
  }
  table.Close();
  return rows;
}

// Writes the amounts (and the moved special-line flags) back, one pass in
// the table's primary order; `key` gives a record's row.
template <class Key>
void WriteRows(kura::TKuraTable& table, const std::vector<TRow>& rows, Key key) {
  table.SetIndexName("");
  table.SetFiltered(false);
  OpenPreferringExclusive(table);
  const std::array<TField*, kColumnCount> amounts = AmountFields(table);
  TField* flg_e = table.FieldByName("FlgE");
  TField* flg_g = table.FieldByName("FlgG");
  for (table.First(); !table.Eof(); table.Next()) {
    const std::optional<std::size_t> at = key(table);
    if (!at) continue;
    const TRow& row = rows[*at];
    table.Edit();
    if (row.special_moved) {
      WriteFlag(*flg_e, row.FlgE);
      WriteFlag(*flg_g, row.FlgG);
    }
    for (int c = 0; c < kColumnCount; ++c) {
      if (row.amounts[c]) {
        amounts[c]->SetAsCurrency(*row.amounts[c]);
      } else {
        amounts[c]->Clear();
      }
    }
    table.Post();
  }
  table.Close();
}

// The order (`FlgC`, `FlgB`, key) of the roll-ups; rows without a flag
// sort first, as empty values do in the index.
std::vector<std::size_t> RollUpOrder(const std::vector<TRow>& rows, bool by_sno) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) {
    const TRow& row = rows[i];
    return std::make_tuple(row.FlgC.value_or(-1), row.FlgB.value_or(-1), by_sno ? std::string() : row.code, row.SNo);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

// The running balance up to the period end's month (cumulative mode) or
// the months' sum (monthly mode).
void ApplyMode(TRow& row, int mode, int end_offset) {
  if (mode == kMonthlyBalances) {
    row.amounts[Month(1)] = CurrencySum(Value(row.amounts[Month(1)]), Value(row.amounts[kBefore]));
    row.amounts[kMonthTotal].reset();
    const int last = std::min(end_offset + 1, 12);
    for (int n = 2; n <= last; ++n)
      row.amounts[Month(n)] = CurrencySum(Value(row.amounts[Month(n)]), Value(row.amounts[Month(n - 1)]));
  } else {
    Wide sum = 0;
    for (int n = 1; n <= 12; ++n) sum += Value(row.amounts[Month(n)]);
    row.amounts[kMonthTotal] = CheckedCurrency(sum);
  }
}

// `M15` the twelve months' sum; zeros in the months, `M15` and `月合計`
// stored empty.
void FinalValues(TRow& row) {
  Wide sum = 0;
  for (int n = 1; n <= 12; ++n) sum += Value(row.amounts[Month(n)]);
  row.amounts[Month(15)] = CheckedCurrency(sum);
  for (int n = 1; n <= 12; ++n)
    if (row.amounts[Month(n)] && *row.amounts[Month(n)] == 0) row.amounts[Month(n)].reset();
  for (const int c : {Month(15), kMonthTotal})
    if (row.amounts[c] && *row.amounts[c] == 0) row.amounts[c].reset();
}

// The fund lines' roll-up: as the accounts', but payment lines (`FlgC` 0)
// count negated into the sums and their totals negate them back, and a
// line of level 4 to 8 keeps the level-1 sum running.
// `receipts_total` (the sibling product): the side total runs on over the
// whole chart and sums only the receipt lines.
void RollUpFundLines(std::vector<TRow>& rows, const std::vector<std::size_t>& order, bool receipts_total) {
  auto shown = [](Wide sum) { return Shown(sum); };
  for (int column = 0; column < kColumnCount; ++column) {
    Wide l1 = 0, l2 = 0, l3 = 0;
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
      TRow& row = rows[*at];
      const bool payments = FlagIs(row.FlgC, 0);
      if (row.FlgA && *row.FlgA > 3 && *row.FlgA != 9) {
        l3 = l2 = 0;
      } else if (FlagIs(row.FlgA, 3)) {
        row.amounts[column] = shown(payments ? -l3 : l3);
        l3 = l2 = 0;
      } else if (FlagIs(row.FlgA, 2)) {
        row.amounts[column] = shown(payments ? -l2 : l2);
        l2 = l1 = 0;
      } else if (FlagIs(row.FlgA, 1)) {
        row.amounts[column] = shown(payments ? -l1 : l1);
        l1 = 0;
      } else if (FlagIs(row.FlgA, 0)) {
        Wide v = Value(row.amounts[column]);
        if (FlagIs(row.FlgG, kCarriedFromPreviousYear)) v = -v;
        if (payments) v = -v;
        l3 += v;
        l2 += v;
        if (FlagIs(row.FlgE, 1)) l1 += v;
      }
    }
    Wide b4 = 0, b5 = 0;
    for (const std::size_t at : order) {
      TRow& row = rows[at];
      const bool payments = FlagIs(row.FlgC, 0);
      if (FlagIs(row.FlgA, 5)) {
        row.amounts[column] = shown(payments ? -b5 : b5);
        if (!receipts_total) b5 = 0;
      } else if (FlagIs(row.FlgA, 4)) {
        row.amounts[column] = shown(payments ? -b4 : b4);
        b4 = 0;
      } else if (FlagIs(row.FlgA, 0)) {
        const Wide v = payments ? -Wide{Value(row.amounts[column])} : Value(row.amounts[column]);
        b4 += v;
        if (!receipts_total || FlagIs(row.FlgC, 1)) b5 += v;
      }
    }
  }
}

// The sibling product's side totals (level 5): the sum runs on over the
// whole chart, of the credit-side posting rows only.
void SiblingSideTotals(std::vector<TRow>& rows, const std::vector<std::size_t>& order) {
  for (int column = 0; column < kColumnCount; ++column) {
    Wide b5 = 0;
    for (const std::size_t at : order) {
      TRow& row = rows[at];
      if (FlagIs(row.FlgA, 5)) {
        row.amounts[column] = Shown(b5);
      } else if (FlagIs(row.FlgA, 0) && FlagIs(row.FlgC, 1)) {
        const TCurrency v = Value(row.amounts[column]);
        b5 += FlagIs(row.FlgG, kCarriedFromPreviousYear) ? -v : v;
      }
    }
  }
}

// The sibling product's signed totals of the activity statement, in code
// order: credit-side posting rows add, debit-side ones subtract; a level-6
// row takes the sum since the previous level-6 row, a level-7 row the sum
// from the top.
void SiblingSignedTotals(std::vector<TRow>& rows) {
  for (int column = 0; column < kColumnCount; ++column) {
    Wide s6 = 0, s7 = 0;
    for (TRow& row : rows) {
      if (!FlagIs(row.FlgB, 2)) continue;
      if (FlagIs(row.FlgA, 6)) {
        row.amounts[column] = Shown(s6);
        s6 = 0;
      } else if (FlagIs(row.FlgA, 7)) {
        row.amounts[column] = Shown(s7);
      } else if (FlagIs(row.FlgA, 0)) {
        const TCurrency v = Value(row.amounts[column]);
        const Wide signed_v = FlagIs(row.FlgC, 1) ? Wide{v} : FlagIs(row.FlgC, 0) ? -Wide{v} : 0;
        s6 += signed_v;
        s7 += signed_v;
      }
    }
  }
}

std::unordered_map<std::string, std::size_t> ByCode(const std::vector<TRow>& rows) {
  std::unordered_map<std::string, std::size_t> by_code;
  for (std::size_t i = 0; i < rows.size(); ++i) by_code.emplace(rows[i].code, i);
  return by_code;
}

}  // namespace monthly_rows

struct MonthlyTotals::TCountedLines {
  monthly_rows::TLineSums sums;
};

int MonthNumber(int start_year, int start_month, int year, int month) {
  return (year - start_year) * 12 + month - start_month + 1;
}

int EndOffset(int start_month, int end_month) {
  const int offset = end_month - start_month;
  return offset < 0 ? offset + 12 : offset;
}

platform::Cp932String MonthCaption(int start_year, int start_month, int n) {
  const int year = start_year + (start_month + n - 2) / 12;
  const int month = (start_month + n - 2) % 12 + 1;
  char text[32];
  std::snprintf(text, sizeof text, " %02d年%02d月", ((year % 100) + 100) % 100, month);
  return platform::Cp932String::FromUtf8(text);
}

MonthlyTotals::MonthlyTotals(TProgram& program) : program_(program) {}
MonthlyTotals::~MonthlyTotals() = default;
MonthlyTotals::MonthlyTotals(MonthlyTotals&&) noexcept = default;

void MonthlyTotals::Calc(int mode) {
  using namespace monthly_rows;
  TDM& dm = program_.DM();
  // Step 1: the period.
  const TMonthlyPeriod period = ReadPeriod(dm);

  // Step 2: the department's work chart (department 0's stands as the
  // consolidation left it).
  const int dept = DeptOfRun(program_);
  if (dept > 0) dm.LoadDeptChart(dept);

  // Step 3: the rows, with the chart's special lines in their work form
  // (FlgE 2 or more becomes FlgG 100 + FlgE), as the totals read them.
  dm.WtukibetuTB->Close();
  dm.LoadMonthlyWorkTables(dept);
  std::vector<TRow> rows = ReadRows(*dm.WtukibetuTB, false);
  for (TRow& row : rows) {
    if (row.FlgE && *row.FlgE >= 2) {
      row.FlgG = 100 + *row.FlgE;
      row.FlgE.reset();
      row.special_moved = true;
    }
  }
  const std::unordered_map<std::string, std::size_t> by_code = ByCode(rows);
  const bool sibling = program_.Settings().ProductCode.bytes() == kSiblingProduct;
  const int carried_line = sibling ? kSiblingCarriedFromPreviousYear : kCarriedFromPreviousYear;

  // Step 4: budgets and opening balances from the work chart, paired by
  // code; in cumulative mode the line carried from the previous year starts
  // from the last difference line's opening balance before it.
  {
    kura::TKuraTable chart;
    PointTable(chart, "WWW", "kamoku");
    TClosingTables closing{&chart};
    OpenPreferringExclusive(chart);
    TField* code = chart.FieldByName("code");
    TField* budget = chart.FieldByName(EngineName("予算"));
    TField* opening = chart.FieldByName(EngineName("期首繰越"));
    std::unordered_map<std::string, std::pair<Amount, Amount>> values;
    for (chart.First(); !chart.Eof(); chart.Next())
      values.emplace(code->AsString().bytes(), std::make_pair(ReadAmount(*budget), ReadAmount(*opening)));
    Amount carried;
    for (TRow& row : rows) {  // code order
      const auto found = values.find(row.code);
      if (found == values.end()) continue;
      row.amounts[kBudget] = found->second.first;
      row.amounts[kBefore] = found->second.second;
      if (mode == kMonthlyBalances) {
        if (FlagIs(row.FlgG, kBalanceSheetDifference)) carried = found->second.second;
        if (FlagIs(row.FlgG, carried_line)) row.amounts[Month(1)] = carried;
      }
    }
  }

  // Step 5: the journal's lines into their months, signed by each
  // account's side.
  // Calc2 takes its lines from the same reading.
  counted_ = std::make_unique<TCountedLines>();
  lines_read_ = CountDeptLines(dm, dept, period, program_.VoucherModes(), counted_->sums);
  for (const TLineSum& line : counted_->sums.Sums()) {
    if (const auto found = by_code.find(line.lcode); found != by_code.end()) {
      TRow& row = rows[found->second];
      if (FlagIs(row.FlgC, 0)) AddTo(row.amounts[Month(line.month)], line.left);
      if (FlagIs(row.FlgC, 1)) AddTo(row.amounts[Month(line.month)], -line.left);
    }
    if (const auto found = by_code.find(line.rcode); found != by_code.end()) {
      TRow& row = rows[found->second];
      if (FlagIs(row.FlgC, 1)) AddTo(row.amounts[Month(line.month)], line.right);
      if (FlagIs(row.FlgC, 0)) AddTo(row.amounts[Month(line.month)], -line.right);
    }
  }

  // Step 6: the balancing lines.
  std::array<Wide, kMonthColumns + 1> bs{}, pl{};
  for (const TRow& row : rows) {
    if (!FlagIs(row.FlgA, 0)) continue;
    for (int j = 1; j <= kMonthColumns; ++j) {
      const TCurrency v = Value(row.amounts[Month(j)]);
      if (FlagIs(row.FlgB, 1)) {
        if (FlagIs(row.FlgC, 0)) bs[j] += v;
        if (FlagIs(row.FlgC, 1)) bs[j] -= v;
      } else if (FlagIs(row.FlgB, 2)) {
        if (FlagIs(row.FlgC, 1) || FlagIs(row.FlgG, kCarriedFromPreviousYear)) {
          pl[j] += v;
        } else if (FlagIs(row.FlgC, 0)) {
          pl[j] -= v;
        }
      }
    }
  }
  for (TRow& row : rows) {
    const bool difference = FlagIs(row.FlgG, kBalanceSheetDifference);
    if (!difference && (sibling || !FlagIs(row.FlgG, kCarriedToNextYear))) continue;
    for (int j = 1; j <= kMonthColumns; ++j) row.amounts[Month(j)] = CheckedCurrency(difference ? bs[j] : pl[j]);
  }

  // Step 7: the mode.
  for (TRow& row : rows) ApplyMode(row, mode, period.end_offset);

  // Steps 8 and 9: the level totals; the line carried from the previous
  // year counts negated.
  const std::vector<std::size_t> order = RollUpOrder(rows, false);
  RollUpLevels(rows, order, kColumnCount, [](const TRow& row, int column) {
    const TCurrency v = Value(row.amounts[column]);
    return FlagIs(row.FlgG, kCarriedFromPreviousYear) ? -v : v;
  });
  if (sibling) {
    SiblingSideTotals(rows, order);
    SiblingSignedTotals(rows);
  }

  // Step 10.
  for (TRow& row : rows) FinalValues(row);

  TField* key = nullptr;
  kura::TKuraTable& table = *dm.WtukibetuTB;
  WriteRows(table, rows, [&](kura::TKuraTable& t) -> std::optional<std::size_t> {
    if (key == nullptr) key = t.FieldByName("code");
    const auto found = by_code.find(key->AsString().bytes());
    return found == by_code.end() ? std::nullopt : std::optional<std::size_t>(found->second);
  });

  // Step 11: the month captions.
  for (int n = 1; n <= 12; ++n) captions_[n - 1] = MonthCaption(period.start_year, period.start_month, n);
}

void MonthlyTotals::Calc2(int mode) {
  using namespace monthly_rows;
  TDM& dm = program_.DM();
  const TMonthlyPeriod period = ReadPeriod(dm);

  // The fund lines and their look-ups by side and code (and by `FlgH`), the
  // first line of each in (`FlgC`, `code`) order.
  std::vector<TRow> lines = ReadRows(*dm.Wtukibetu2TB, true);
  TFundLineIndex index;
  {
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::make_tuple(lines[a].FlgC.value_or(-1), lines[a].code) <
             std::make_tuple(lines[b].FlgC.value_or(-1), lines[b].code);
    });
    for (const std::size_t i : order) {
      if (lines[i].FlgC) index.by_side_code.emplace(std::make_pair(*lines[i].FlgC, lines[i].code), i);
      if (lines[i].FlgH) index.by_flgh.emplace(*lines[i].FlgH, i);
    }
  }

  // What the routing reads of the work chart's accounts.
  std::unordered_map<std::string, TRoutedAccount> accounts;
  {
    kura::TKuraTable chart;
    PointTable(chart, "WWW", "kamoku");
    TClosingTables closing{&chart};
    OpenPreferringExclusive(chart);
    TField* code = chart.FieldByName("code");
    TField* flg_b = chart.FieldByName("FlgB");
    TField* flg_g = chart.FieldByName("FlgG");
    TField* flg_h = chart.FieldByName("FlgH");
    for (chart.First(); !chart.Eof(); chart.Next())
      accounts.emplace(code->AsString().bytes(), TRoutedAccount{ReadFlag(*flg_b), ReadFlag(*flg_g), ReadFlag(*flg_h)});
  }

  // Step 2: every counted line's sides onto their fund lines by the fund
  // totals' own routing; a side without a line is booked nowhere.
  const TRoutedAccount missing;
  auto account = [&](const std::string& code) -> const TRoutedAccount& {
    const auto found = accounts.find(code);
    return found == accounts.end() ? missing : found->second;
  };
  if (!counted_) {
    counted_ = std::make_unique<TCountedLines>();
    lines_read_ = CountDeptLines(dm, DeptOfRun(program_), period, program_.VoucherModes(), counted_->sums);
  }
  for (const TLineSum& line : counted_->sums.Sums()) {
    const TFundRoute route =
        RouteFundLine(index, line.lcode, line.rcode, line.unequal, account(line.lcode), account(line.rcode));
    if (!route.counts) continue;
    if (route.debit.side && route.debit.line)
      AddTo(lines[*route.debit.line].amounts[Month(line.month)],
            *route.debit.side == kFundPayments ? line.left : -line.left);
    if (route.credit.side && route.credit.line)
      AddTo(lines[*route.credit.line].amounts[Month(line.month)],
            *route.credit.side == kFundReceipts ? line.right : -line.right);
  }
  counted_.reset();

  // Step 3: the funds carried, from the account rows as Calc left them.
  const std::optional<std::size_t> carried_end = index.Find(kFundPayments, "#0020");
  const std::optional<std::size_t> carried_start = index.Find(kFundReceipts, "#1020");
  {
    kura::TKuraTable& table = *dm.WtukibetuTB;
    TClosingTables closing{&table};
    table.SetIndexName("");
    table.SetFiltered(false);
    OpenPreferringExclusive(table);
    TField* flg_h = table.FieldByName("FlgH");
    const std::array<TField*, kColumnCount> amounts = AmountFields(table);
    for (table.First(); !table.Eof(); table.Next()) {
      const Flag link = ReadFlag(*flg_h);
      if (!FlagIs(link, kFundAccount) && !FlagIs(link, kFundAccountSubtracted)) continue;
      const TCurrency sign = *link == kFundAccount ? 1 : -1;
      if (carried_end)
        for (int c = 0; c < kColumnCount; ++c)
          AddTo(lines[*carried_end].amounts[c], sign * Value(ReadAmount(*amounts[c])));
      if (carried_start) AddTo(lines[*carried_start].amounts[kBefore], sign * Value(ReadAmount(*amounts[kBefore])));
    }
  }

  // Step 4: the mode, except on the carried-funds line, which took the
  // accounts' values in the mode already.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!carried_end || i != *carried_end) ApplyMode(lines[i], mode, period.end_offset);

  // Steps 5 to 7.
  RollUpFundLines(lines, RollUpOrder(lines, true), program_.Settings().ProductCode.bytes() == kSiblingProduct);
  for (TRow& line : lines) FinalValues(line);

  std::unordered_map<int, std::size_t> by_sno;
  for (std::size_t i = 0; i < lines.size(); ++i) by_sno.emplace(lines[i].SNo, i);
  TField* key = nullptr;
  WriteRows(*dm.Wtukibetu2TB, lines, [&](kura::TKuraTable& t) -> std::optional<std::size_t> {
    if (key == nullptr) key = t.FieldByName("SNo");
    const auto found = by_sno.find(static_cast<int>(key->AsInteger()));
    return found == by_sno.end() ? std::nullopt : std::optional<std::size_t>(found->second);
  });
}

}  // namespace app
