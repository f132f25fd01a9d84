#include "app/totals/consolidation_charts.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/data_module.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/work_chart.h"
#include "app/totals/work_tables.h"
#include "platform/data/field.h"

namespace app {

namespace consolidation_charts_detail {

void MergeChartsOf(TDM& dm, const TDeptColumns& columns_, bool second_balance);

using platform::TCurrency;
using platform::TField;
using TAmount = std::optional<TCurrency>;

// The thirteen columns a consolidation sums, in this order.
constexpr std::array<const char*, 13> kSummed = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４",
                                                 "補正額５", "予算",     "前年度予算", "予算増減額", "次年度予算",
                                                 "予算増減額２", "期首繰越", "前残高"};
constexpr int kBudget = 6;
constexpr int kNextYearBudget = 9;
constexpr int kOpening = 11;
// The columns the totals fill, emptied with the summed ones.
constexpr std::array<const char*, 6> kTotalled = {"借方", "貸方", "残高", "残高合計", "差異", "比"};

using TSummed = std::array<TAmount, kSummed.size()>;

// A sum beyond what an amount holds raises EAmountTooLarge.
void AddInto(TAmount& target, const TAmount& value) {
  if (value) target = CurrencySum(target.value_or(0), *value);
}

void AddAll(TSummed& target, const TSummed& values) {
  for (std::size_t i = 0; i < target.size(); ++i) AddInto(target[i], values[i]);
}

TAmount AmountOf(const TField* field) { return field->IsNull() ? TAmount() : TAmount(field->AsCurrency()); }

void Store(TField* field, const TAmount& value) {
  if (value) field->SetAsCurrency(*value);
  else field->Clear();
}

std::optional<int> FlagOf(const TField* field) {
  return field == nullptr || field->IsNull() ? std::nullopt : std::optional<int>(field->AsInteger());
}

std::array<TField*, kSummed.size()> SummedFields(platform::TDataSet& table) {
  std::array<TField*, kSummed.size()> fields{};
  for (std::size_t i = 0; i < kSummed.size(); ++i) fields[i] = table.FieldByName(EngineName(kSummed[i]));
  return fields;
}

TSummed ReadSummed(const std::array<TField*, kSummed.size()>& fields) {
  TSummed values;
  for (std::size_t i = 0; i < fields.size(); ++i) values[i] = AmountOf(fields[i]);
  return values;
}

// A fund line's key: `FlgC` and `code`.
using TLineKey = std::pair<std::optional<int>, std::string>;

// One row of a department's chart as the consolidation reads it.
struct TDeptRow {
  TLineKey key;                  // `FlgC` is read for the fund lines only
  std::optional<int> number;     // `SNo`, fund lines only
  TSummed amounts;
  platform::Cp932String note;    // `注記`, fund lines only
};

// A department's sub-account amounts: `予算`, `期首繰越`, `前残高`.
using TSubKey = std::pair<std::string, std::string>;  // `kamoku_CD`, `hojo_CD`
struct TSubRow {
  TSubKey key;
  std::array<TAmount, 3> amounts;
};

// A data-folder table opened without its filter for a read of the whole
// table; the filter, which each reader of the table sets for itself, is
// put back when it closes.
class TUnfiltered {
 public:
  explicit TUnfiltered(kura::TKuraTable& table)
      : table_(table), text_(table.Filter()), filtered_(table.Filtered()) {
    table_.Close();
    table_.SetFiltered(false);
    table_.SetFilterText(platform::Cp932String());
    table_.Open();
  }
  ~TUnfiltered() {
    table_.Close();
    table_.SetFilterText(text_);
    table_.SetFiltered(filtered_);
  }
  TUnfiltered(const TUnfiltered&) = delete;
  TUnfiltered& operator=(const TUnfiltered&) = delete;

 private:
  kura::TKuraTable& table_;
  platform::Cp932String text_;
  bool filtered_;
};

// The rows of each department of `depts` in a per-department chart, read
// in one pass over the table's file for all of them rather than a filtered
// walk per department. Each department's rows are ordered by `FlgC` (fund
// lines) and `code`, and lines of one key by `SNo`: the order a stable sort
// gives a walk of the primary index (`B_ID`, then `code` or `SNo`).
std::map<int, std::vector<TDeptRow>> ReadDeptRows(kura::TKuraTable& table, const std::set<int>& depts,
                                                  bool fund_lines) {
  std::map<int, std::vector<TDeptRow>> rows;
  if (depts.empty()) return rows;
  TUnfiltered whole(table);
  const auto summed = SummedFields(table);
  TField* dept = table.FieldByName("B_ID");
  TField* code = table.FieldByName("code");
  TField* side = fund_lines ? table.FieldByName("FlgC") : nullptr;
  TField* number = fund_lines ? table.FieldByName("SNo") : nullptr;
  TField* note = fund_lines ? table.FieldByName(EngineName("注記")) : nullptr;
  table.ScanRecords([&] {
    const std::optional<int> of_dept = FlagOf(dept);
    if (!of_dept || depts.count(*of_dept) == 0) return;
    rows[*of_dept].push_back({{FlagOf(side), code->AsString().bytes()}, FlagOf(number), ReadSummed(summed),
                              note != nullptr ? note->AsString() : platform::Cp932String()});
  });
  for (auto& entry : rows)
    std::sort(entry.second.begin(), entry.second.end(), [](const TDeptRow& a, const TDeptRow& b) {
      return std::tie(a.key, a.number) < std::tie(b.key, b.number);
    });
  return rows;
}

// The sub-accounts of each department of `depts`, in one pass over the
// table's file: only their sums are taken, in any order.
std::map<int, std::vector<TSubRow>> ReadDeptSubRows(kura::TKuraTable& table, const std::set<int>& depts) {
  std::map<int, std::vector<TSubRow>> rows;
  if (depts.empty()) return rows;
  TUnfiltered whole(table);
  TField* dept = table.FieldByName("B_ID");
  TField* account = table.FieldByName("kamoku_CD");
  TField* sub = table.FieldByName("hojo_CD");
  const std::array<TField*, 3> amounts = {table.FieldByName(EngineName("予算")),
                                          table.FieldByName(EngineName("期首繰越")),
                                          table.FieldByName(EngineName("前残高"))};
  table.ScanRecords([&] {
    const std::optional<int> of_dept = FlagOf(dept);
    if (!of_dept || depts.count(*of_dept) == 0) return;
    rows[*of_dept].push_back({{account->AsString().bytes(), sub->AsString().bytes()},
                              {AmountOf(amounts[0]), AmountOf(amounts[1]), AmountOf(amounts[2])}});
  });
  return rows;
}

template <typename TRow>
const std::vector<TRow>& RowsOf(const std::map<int, std::vector<TRow>>& by_dept, int dept) {
  static const std::vector<TRow> none;
  const auto found = by_dept.find(dept);
  return found != by_dept.end() ? found->second : none;
}

// Per column k (1 to 20) the breakdown's three amounts: 部門, 予算, 残高.
using TColumnCells = std::array<std::array<TAmount, 3>, kDeptCount>;

struct TBreakdownRow {
  std::optional<int> FlgB, FlgG;
  TColumnCells cells{};
};

// A breakdown table's amount columns, looked up once a run rather than by
// name for every row.
class TBreakdownFields {
 public:
  explicit TBreakdownFields(platform::TDataSet& table) {
    for (const char* name : {"予算", "前残高", "部門合計", "予算差異"})
      if (TField* field = table.FindField(EngineName(name))) cleared_.push_back(field);
    constexpr const char* kKinds[] = {"部門", "予算", "残高"};
    for (int kind = 0; kind < 3; ++kind)
      for (int k = 1; k <= 20; ++k)
        if (TField* field = table.FindField(BreakdownColumnName(kKinds[kind], k))) {
          cleared_.push_back(field);
          cells_[k][kind] = field;
        }
  }

  // Empties the current row's amount columns, then stores the cells of the
  // first `count` columns that hold a value (`values` nullptr: none).
  void Store(const TColumnCells* values, int count) const {
    for (TField* field : cleared_) field->Clear();
    if (values == nullptr) return;
    for (int k = 1; k <= count; ++k)
      for (int kind = 0; kind < 3; ++kind)
        if ((*values)[k][kind] && cells_[k][kind] != nullptr)
          consolidation_charts_detail::Store(cells_[k][kind], (*values)[k][kind]);
  }

 private:
  std::vector<TField*> cleared_;
  std::array<std::array<TField*, 3>, kDeptCount> cells_{};
};

}  // namespace consolidation_charts_detail

std::string BreakdownColumnName(const char* kind, int k) {
  static constexpr const char* kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string name = kind;
  if (k >= 10) name += kDigits[k / 10];
  name += kDigits[k % 10];
  return EngineName(name.c_str());
}

void THeigou2::MergeCharts() {
  consolidation_charts_detail::MergeChartsOf(dm_, columns_, product_code_.bytes() == "vesT8K3");
}

namespace consolidation_charts_detail {

// The master chart's accounts: the breakdown rows' flags by code.
std::map<std::string, TBreakdownRow> ReadBreakdownRows(kura::TKuraTable& chart) {
  std::map<std::string, TBreakdownRow> rows;
  TUnfiltered whole(chart);
  TField* code = chart.FieldByName("code");
  TField* flg_b = chart.FieldByName("FlgB");
  TField* flg_g = chart.FieldByName("FlgG");
  chart.ScanRecords([&] { rows.try_emplace(code->AsString().bytes(), TBreakdownRow{FlagOf(flg_b), FlagOf(flg_g), {}}); });
  return rows;
}

// A work chart's summed and totalled columns, looked up once a run.
struct TChartFields {
  std::array<TField*, kSummed.size()> summed;
  std::vector<TField*> totalled;
  TField* note;  // `注記`, fund lines only

  TChartFields(platform::TDataSet& table, bool with_note)
      : summed(SummedFields(table)), note(with_note ? table.FieldByName(EngineName("注記")) : nullptr) {
    for (const char* name : kTotalled) totalled.push_back(table.FieldByName(EngineName(name)));
  }
  // The row's sums (`sums` nullptr: none), the totalled columns empty.
  void Store(const TSummed* sums) const {
    for (std::size_t i = 0; i < summed.size(); ++i) consolidation_charts_detail::Store(summed[i], sums ? (*sums)[i] : TAmount());
    for (TField* field : totalled) field->Clear();
  }
};

template <typename TKey, typename TValue>
const TValue* Found(const std::map<TKey, TValue>& map, const TKey& key) {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

void MergeChartsOf(TDM& dm, const TDeptColumns& columns_, bool second_balance) {
  const int count = std::clamp(columns_.DeptColumnCount, 0, 20);

  // The departments' rows: each table is read once for all the columns.
  std::set<int> ordinary_depts, column_depts;
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns_, k);
    if (!dept) continue;
    column_depts.insert(*dept);
    if (columns_.DeptColumns[k][2].bytes() == "1") ordinary_depts.insert(*dept);
  }
  std::set<int> with_own = column_depts;
  with_own.insert(0);
  std::map<std::string, TBreakdownRow> breakdown;
  std::map<int, std::vector<TDeptRow>> dept_accounts, dept_lines;
  std::map<int, std::vector<TSubRow>> dept_subs;
  {
    TClosingTables closing{dm.kamokuTB, dm.MkamokuTB, dm.Mkamoku2TB, dm.MhojokamokuTB};
    breakdown = ReadBreakdownRows(*dm.kamokuTB);
    dept_accounts = ReadDeptRows(*dm.MkamokuTB, ordinary_depts, false);
    dept_lines = ReadDeptRows(*dm.Mkamoku2TB, with_own, true);
    dept_subs = ReadDeptSubRows(*dm.MhojokamokuTB, column_depts);
  }

  // Accounts: ordinary columns only, in column order and code order, as
  // the remembered balances carry from one row to the next.
  std::map<std::string, TSummed> accounts;
  TCurrency carried = 0;
  TCurrency carried2 = 0;
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns_, k);
    if (!dept || columns_.DeptColumns[k][2].bytes() != "1") continue;
    for (const TDeptRow& row : RowsOf(dept_accounts, *dept)) {
      const std::string& code = row.key.second;
      AddAll(accounts[code], row.amounts);
      const auto found = breakdown.find(code);
      if (found == breakdown.end()) continue;
      TBreakdownRow& line = found->second;
      const TAmount& opening = row.amounts[kOpening];
      line.cells[k][0] = opening;
      line.cells[k][1] = row.amounts[kBudget];
      line.cells[k][2] = line.FlgB == 1 ? opening : row.amounts[kNextYearBudget];
      const int special = line.FlgG.value_or(0);
      if (special == 110) carried = opening.value_or(0);
      if (special == 112 || special == 119) line.cells[k][0] = carried;
      if (second_balance && special == 130) carried2 = opening.value_or(0);
      if (second_balance && special == 132) line.cells[k][0] = line.cells[k][2] = carried2;
    }
  }

  // Sub-accounts and fund lines: every column, subtotal columns too. A
  // fund line counts only where department 0 has it (the work chart's
  // rows); department 0's first line of a key gives its note.
  std::map<TSubKey, std::array<TAmount, 3>> subs;
  std::map<TLineKey, TSummed> fund_lines;
  std::map<TLineKey, TColumnCells> fund_breakdown;
  std::map<TLineKey, platform::Cp932String> notes;
  for (const TDeptRow& row : RowsOf(dept_lines, 0)) {
    fund_lines.try_emplace(row.key);
    notes.try_emplace(row.key, row.note);
  }
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns_, k);
    if (!dept) continue;
    for (const TSubRow& row : RowsOf(dept_subs, *dept)) {
      std::array<TAmount, 3>& sums = subs[row.key];
      for (int i = 0; i < 3; ++i) AddInto(sums[i], row.amounts[i]);
    }
    for (const TDeptRow& row : RowsOf(dept_lines, *dept)) {
      if (row.key.second.empty() || row.key.second == "*****") continue;
      const auto line = fund_lines.find(row.key);
      if (line == fund_lines.end()) continue;
      AddAll(line->second, row.amounts);
      TColumnCells& cells = fund_breakdown[row.key];
      cells[k][1] = row.amounts[kBudget];
      cells[k][2] = row.amounts[kNextYearBudget];
    }
  }

  // The work rows take their final values as they are written: the
  // breakdown rows with their columns' amounts, department 0's chart rows
  // with the sums, the totalled columns empty.
  std::optional<TBreakdownFields> account_cells, line_cells;
  RebuildBreakdownTables(dm, [&](TWorkChart chart, kura::TKuraTable& work) {
    if (chart == TWorkChart::Accounts) {
      if (!account_cells) account_cells.emplace(work);
      const TBreakdownRow* row = Found(breakdown, work.FieldByName("code")->AsString().bytes());
      account_cells->Store(row != nullptr ? &row->cells : nullptr, count);
    } else {
      if (!line_cells) line_cells.emplace(work);
      const TLineKey key{FlagOf(work.FieldByName("FlgC")), work.FieldByName("code")->AsString().bytes()};
      line_cells->Store(Found(fund_breakdown, key), count);
    }
  });
  std::optional<TChartFields> account_fields, line_fields;
  std::optional<std::array<TField*, 3>> sub_fields;
  LoadDeptChart(dm, 0, [&](TWorkChart chart, kura::TKuraTable& work) {
    if (chart == TWorkChart::Accounts) {
      if (!account_fields) account_fields.emplace(work, false);
      account_fields->Store(Found(accounts, work.FieldByName("code")->AsString().bytes()));
    } else if (chart == TWorkChart::FundLines) {
      if (!line_fields) line_fields.emplace(work, true);
      const TLineKey key{FlagOf(work.FieldByName("FlgC")), work.FieldByName("code")->AsString().bytes()};
      line_fields->Store(Found(fund_lines, key));
      if (const platform::Cp932String* note = Found(notes, key)) line_fields->note->SetAsString(*note);
    } else {
      if (!sub_fields)
        sub_fields = {work.FieldByName(EngineName("予算")), work.FieldByName(EngineName("期首繰越")),
                      work.FieldByName(EngineName("前残高"))};
      const std::array<TAmount, 3>* sums =
          Found(subs, TSubKey{work.FieldByName("kamoku_CD")->AsString().bytes(), work.FieldByName("hojo_CD")->AsString().bytes()});
      for (int i = 0; i < 3; ++i) Store((*sub_fields)[i], sums != nullptr ? (*sums)[i] : TAmount());
    }
  });
}

}  // namespace consolidation_charts_detail

}  // namespace app
