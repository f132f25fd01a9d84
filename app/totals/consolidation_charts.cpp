#include "app/totals/consolidation_charts.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

void AddInto(TAmount& target, const TAmount& value) {
  if (value) target = target.value_or(0) + *value;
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
  TLineKey key;  // `FlgC` is read for the fund lines only
  TSummed amounts;
  platform::Cp932String note;  // `注記`, fund lines only
};

// Department `dept`'s rows of `table` (a per-department chart), ordered by
// `FlgC` (when `by_side`) and `code`.
std::vector<TDeptRow> ReadDeptRows(kura::TKuraTable& table, int dept, bool by_side) {
  table.Close();
  table.SetFilterText(DeptFilter(dept));
  table.SetFiltered(true);
  table.Open();
  const auto summed = SummedFields(table);
  TField* code = table.FieldByName("code");
  TField* side = by_side ? table.FieldByName("FlgC") : nullptr;
  TField* note = by_side ? table.FieldByName(EngineName("注記")) : nullptr;
  std::vector<TDeptRow> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    rows.push_back({{FlagOf(side), code->AsString().bytes()}, ReadSummed(summed),
                    note != nullptr ? note->AsString() : platform::Cp932String()});
  }
  table.Close();
  std::stable_sort(rows.begin(), rows.end(), [](const TDeptRow& a, const TDeptRow& b) { return a.key < b.key; });
  return rows;
}

// Per column k (1 to 20) the breakdown's three amounts: 部門, 予算, 残高.
using TColumnCells = std::array<std::array<TAmount, 3>, kDeptCount>;

struct TBreakdownRow {
  std::optional<int> FlgB, FlgG;
  TColumnCells cells{};
};

// Empties the breakdown's amount columns of the current row.
void ClearBreakdownRow(platform::TDataSet& table) {
  for (const char* name : {"予算", "前残高", "部門合計", "予算差異"})
    if (TField* field = table.FindField(EngineName(name))) field->Clear();
  for (const char* kind : {"部門", "予算", "残高"})
    for (int k = 1; k <= 20; ++k)
      if (TField* field = table.FindField(BreakdownColumnName(kind, k))) field->Clear();
}

void StoreCells(platform::TDataSet& table, const TColumnCells& cells, int count) {
  constexpr const char* kKinds[] = {"部門", "予算", "残高"};
  for (int k = 1; k <= count; ++k)
    for (int kind = 0; kind < 3; ++kind)
      if (cells[k][kind])
        if (TField* field = table.FindField(BreakdownColumnName(kKinds[kind], k))) Store(field, cells[k][kind]);
}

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

void MergeChartsOf(TDM& dm, const TDeptColumns& columns_, bool second_balance) {
  const int count = std::clamp(columns_.DeptColumnCount, 0, 20);
  RebuildBreakdownTables(dm);
  LoadDeptChart(dm, 0);

  TClosingTables closing{dm.MkamokuTB,     dm.Mkamoku2TB,    dm.MhojokamokuTB, dm.WkamokuTB,
                         dm.Wkamoku2TB,    dm.WhojokamokuTB, dm.WbumonbetuTB,  dm.Wbumonbetu2TB};

  // What the work folder has: account codes, the breakdown's flags, the
  // fund-line keys.
  std::map<std::string, TSummed> accounts;
  OpenPreferringExclusive(*dm.WkamokuTB);
  for (dm.WkamokuTB->First(); !dm.WkamokuTB->Eof(); dm.WkamokuTB->Next())
    accounts.try_emplace(dm.WkamokuTB->FieldByName("code")->AsString().bytes());
  std::map<std::string, TBreakdownRow> breakdown;
  OpenPreferringExclusive(*dm.WbumonbetuTB);
  for (dm.WbumonbetuTB->First(); !dm.WbumonbetuTB->Eof(); dm.WbumonbetuTB->Next()) {
    breakdown.try_emplace(dm.WbumonbetuTB->FieldByName("code")->AsString().bytes(),
                          TBreakdownRow{FlagOf(dm.WbumonbetuTB->FieldByName("FlgB")),
                                        FlagOf(dm.WbumonbetuTB->FieldByName("FlgG")), {}});
  }

  // Accounts: ordinary columns only, in column order and code order, as
  // the remembered balances carry from one row to the next.
  TCurrency carried = 0;
  TCurrency carried2 = 0;
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns_, k);
    if (!dept || columns_.DeptColumns[k][2].bytes() != "1") continue;
    for (const TDeptRow& row : ReadDeptRows(*dm.MkamokuTB, *dept, false)) {
      const std::string& code = row.key.second;
      if (const auto account = accounts.find(code); account != accounts.end()) AddAll(account->second, row.amounts);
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

  // Sub-accounts and fund lines: every column, subtotal columns too.
  std::map<std::pair<std::string, std::string>, std::array<TAmount, 3>> subs;
  std::map<TLineKey, TSummed> fund_lines;
  std::map<TLineKey, TColumnCells> fund_breakdown;
  std::map<TLineKey, platform::Cp932String> notes;
  OpenPreferringExclusive(*dm.Wkamoku2TB);
  for (dm.Wkamoku2TB->First(); !dm.Wkamoku2TB->Eof(); dm.Wkamoku2TB->Next())
    fund_lines.try_emplace(
        TLineKey{FlagOf(dm.Wkamoku2TB->FieldByName("FlgC")), dm.Wkamoku2TB->FieldByName("code")->AsString().bytes()});
  OpenPreferringExclusive(*dm.Wbumonbetu2TB);
  for (dm.Wbumonbetu2TB->First(); !dm.Wbumonbetu2TB->Eof(); dm.Wbumonbetu2TB->Next())
    fund_breakdown.try_emplace(TLineKey{FlagOf(dm.Wbumonbetu2TB->FieldByName("FlgC")),
                                        dm.Wbumonbetu2TB->FieldByName("code")->AsString().bytes()});
  for (const TDeptRow& row : ReadDeptRows(*dm.Mkamoku2TB, 0, true)) notes.try_emplace(row.key, row.note);

  kura::TKuraTable& dept_subs = *dm.MhojokamokuTB;
  for (int k = 1; k <= count; ++k) {
    const std::optional<int> dept = ColumnDept(columns_, k);
    if (!dept) continue;
    dept_subs.Close();
    dept_subs.SetFilterText(DeptFilter(*dept));
    dept_subs.SetFiltered(true);
    dept_subs.Open();
    TField* account = dept_subs.FieldByName("kamoku_CD");
    TField* sub = dept_subs.FieldByName("hojo_CD");
    const std::array<TField*, 3> amounts = {dept_subs.FieldByName(EngineName("予算")),
                                            dept_subs.FieldByName(EngineName("期首繰越")),
                                            dept_subs.FieldByName(EngineName("前残高"))};
    for (dept_subs.First(); !dept_subs.Eof(); dept_subs.Next()) {
      std::array<TAmount, 3>& sums = subs[{account->AsString().bytes(), sub->AsString().bytes()}];
      for (int i = 0; i < 3; ++i) AddInto(sums[i], AmountOf(amounts[i]));
    }
    dept_subs.Close();

    for (const TDeptRow& row : ReadDeptRows(*dm.Mkamoku2TB, *dept, true)) {
      if (row.key.second.empty() || row.key.second == "*****") continue;
      const auto line = fund_lines.find(row.key);
      if (line == fund_lines.end()) continue;
      AddAll(line->second, row.amounts);
      if (const auto cells = fund_breakdown.find(row.key); cells != fund_breakdown.end()) {
        cells->second[k][1] = row.amounts[kBudget];
        cells->second[k][2] = row.amounts[kNextYearBudget];
      }
    }
  }

  // Writes every work row once: cleared, then the sums.
  auto write_chart = [](kura::TKuraTable& table, auto key_of, auto& sums, const auto* row_notes) {
    const auto summed = SummedFields(table);
    std::vector<TField*> totalled;
    for (const char* name : kTotalled) totalled.push_back(table.FieldByName(EngineName(name)));
    TField* note = row_notes != nullptr ? table.FieldByName(EngineName("注記")) : nullptr;
    for (table.First(); !table.Eof(); table.Next()) {
      const auto key = key_of(table);
      const auto found = sums.find(key);
      table.Edit();
      for (std::size_t i = 0; i < summed.size(); ++i)
        Store(summed[i], found != sums.end() ? found->second[i] : TAmount());
      for (TField* field : totalled) field->Clear();
      if (note != nullptr)
        if (const auto text = row_notes->find(key); text != row_notes->end()) note->SetAsString(text->second);
      table.Post();
    }
  };
  auto code_of = [](kura::TKuraTable& table) { return table.FieldByName("code")->AsString().bytes(); };
  auto line_key_of = [](kura::TKuraTable& table) {
    return TLineKey{FlagOf(table.FieldByName("FlgC")), table.FieldByName("code")->AsString().bytes()};
  };
  write_chart(*dm.WkamokuTB, code_of, accounts, static_cast<const std::map<std::string, platform::Cp932String>*>(nullptr));
  write_chart(*dm.Wkamoku2TB, line_key_of, fund_lines, &notes);

  kura::TKuraTable& work_subs = *dm.WhojokamokuTB;
  OpenPreferringExclusive(work_subs);
  const std::array<TField*, 3> sub_fields = {work_subs.FieldByName(EngineName("予算")),
                                             work_subs.FieldByName(EngineName("期首繰越")),
                                             work_subs.FieldByName(EngineName("前残高"))};
  for (work_subs.First(); !work_subs.Eof(); work_subs.Next()) {
    const auto found = subs.find({work_subs.FieldByName("kamoku_CD")->AsString().bytes(),
                                  work_subs.FieldByName("hojo_CD")->AsString().bytes()});
    work_subs.Edit();
    for (int i = 0; i < 3; ++i) Store(sub_fields[i], found != subs.end() ? found->second[i] : TAmount());
    work_subs.Post();
  }

  kura::TKuraTable& accounts_breakdown = *dm.WbumonbetuTB;
  for (accounts_breakdown.First(); !accounts_breakdown.Eof(); accounts_breakdown.Next()) {
    const auto found = breakdown.find(code_of(accounts_breakdown));
    accounts_breakdown.Edit();
    ClearBreakdownRow(accounts_breakdown);
    if (found != breakdown.end()) StoreCells(accounts_breakdown, found->second.cells, count);
    accounts_breakdown.Post();
  }
  kura::TKuraTable& lines_breakdown = *dm.Wbumonbetu2TB;
  for (lines_breakdown.First(); !lines_breakdown.Eof(); lines_breakdown.Next()) {
    const auto found = fund_breakdown.find(line_key_of(lines_breakdown));
    lines_breakdown.Edit();
    ClearBreakdownRow(lines_breakdown);
    if (found != fund_breakdown.end()) StoreCells(lines_breakdown, found->second, count);
    lines_breakdown.Post();
  }
}

}  // namespace consolidation_charts_detail

}  // namespace app
