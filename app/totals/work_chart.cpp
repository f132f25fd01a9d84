#include "app/totals/work_chart.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "app/program/data_module.h"
#include "app/totals/work_tables.h"

namespace app {

namespace {

using platform::TVariant;

struct TChartPair {
  kura::TKuraTable* dept;  // the data folder's per-department table
  kura::TKuraTable* work;  // the work folder's chart
  TWorkChart chart;
};

std::array<TChartPair, 3> ChartPairs(TDM& dm) {
  return {{{dm.MkamokuTB, dm.WkamokuTB, TWorkChart::Accounts},
           {dm.Mkamoku2TB, dm.Wkamoku2TB, TWorkChart::FundLines},
           {dm.MhojokamokuTB, dm.WhojokamokuTB, TWorkChart::SubAccounts}}};
}

// A table's filter setting, given back when it goes out of scope (after
// the table is closed, so that turning it on filters nothing).
class TFilterState {
 public:
  explicit TFilterState(kura::TKuraTable& table) : table_(&table), filtered_(table.Filtered()) {}
  TFilterState(TFilterState&& other) noexcept : table_(std::exchange(other.table_, nullptr)), filtered_(other.filtered_) {}
  ~TFilterState() {
    if (table_ != nullptr) table_->SetFiltered(filtered_);
  }
  TFilterState(const TFilterState&) = delete;
  TFilterState& operator=(const TFilterState&) = delete;
  TFilterState& operator=(TFilterState&&) = delete;

 private:
  kura::TKuraTable* table_;
  bool filtered_;
};

void OpenDeptRows(kura::TKuraTable& table, int dept) {
  table.SetFilterText(DeptFilter(dept));
  table.SetFiltered(true);
  table.Open();
}

// The work columns that have a department column after `B_ID`.
int SharedColumns(kura::TKuraTable& dept, kura::TKuraTable& work) {
  return std::min(dept.FieldCount() - 1, work.FieldCount());
}

// The key of the work row as the department table's key: the department,
// then the work table's key fields.
std::vector<TVariant> DeptKey(int dept, kura::TKuraTable& work, std::initializer_list<const char*> key_fields) {
  std::vector<TVariant> key{TVariant(dept)};
  for (const char* field : key_fields) key.push_back(work.FieldByName(field)->Value());
  return key;
}

void AppendFlagRows(kura::TKuraTable& from, int from_first, kura::TKuraTable& to, int count, bool with_code,
                    TBatchedWrites* batch = nullptr, const TWorkRowFill& fill = {},
                    TWorkChart chart = TWorkChart::Accounts) {
  platform::TField* from_code = with_code ? from.FieldByName("code") : nullptr;
  platform::TField* to_code = with_code ? to.FieldByName("code") : nullptr;
  for (from.First(); !from.Eof(); from.Next()) {
    if (batch != nullptr) batch->Step();
    to.Append();
    CopyFieldsByPosition(from, from_first, to, 0, count);
    if (with_code) CopyFieldValue(*from_code, *to_code);
    if (fill) fill(chart, to);
    to.Post();
  }
}

}  // namespace

void LoadDeptChart(TDM& dm, int dept, const TWorkRowFill& fill) {
  const auto pairs = ChartPairs(dm);
  TClosingTables closing{dm.MkamokuTB, dm.Mkamoku2TB, dm.MhojokamokuTB};
  TRefilledTable accounts(*dm.WkamokuTB), fund_lines(*dm.Wkamoku2TB), sub_accounts(*dm.WhojokamokuTB);
  const std::array<TRefilledTable*, 3> refilled{&accounts, &fund_lines, &sub_accounts};
  for (const TChartPair& pair : pairs) OpenDeptRows(*pair.dept, dept);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const TChartPair& pair = pairs[i];
    // The emptied table is filled in bulk where the engine can (each row
    // only added, its indexes built once, no transaction to journal), else
    // in batches, a commit per batch rather than one per row.
    TRefillRows rows(*refilled[i], *dm.KuraDatabase2);
    const int count = SharedColumns(*pair.dept, *pair.work);
    for (pair.dept->First(); !pair.dept->Eof(); pair.dept->Next()) {
      rows.Step();
      rows.NewRow();
      CopyFieldsByPosition(*pair.dept, 1, *pair.work, 0, count);
      if (fill) fill(pair.chart, *pair.work);
      rows.Post();
    }
    rows.Finish();
  }
}

void LoadDeptSubAccountNames(TDM& dm, int dept) {
  TClosingTables closing{dm.MhojokamokuTB, dm.WhojokamokuTB};
  dm.WhojokamokuTB->Open();
  OpenDeptRows(*dm.MhojokamokuTB, dept);
  const std::string name = EngineName("補助科目名");
  const platform::TField& from = *dm.MhojokamokuTB->FieldByName(name);
  platform::TField& to = *dm.WhojokamokuTB->FieldByName(name);
  // Mostly the work chart was loaded from these rows just before: only a
  // name that differs is written, and the writes share a few commits.
  TBatchedWrites batch(*dm.KuraDatabase2);
  for (dm.MhojokamokuTB->First(); !dm.MhojokamokuTB->Eof(); dm.MhojokamokuTB->Next()) {
    const std::vector<TVariant> key{dm.MhojokamokuTB->FieldByName("kamoku_CD")->Value(),
                                    dm.MhojokamokuTB->FieldByName("hojo_CD")->Value()};
    if (!dm.WhojokamokuTB->FindKey(key) || SameFieldValue(from, to)) continue;
    batch.Step();
    dm.WhojokamokuTB->Edit();
    CopyFieldValue(from, to);
    dm.WhojokamokuTB->Post();
  }
  batch.Finish();
}

void SaveDeptChart(TDM& dm, int dept) {
  const auto pairs = ChartPairs(dm);
  // Each row is found by its key, which begins with the department: the
  // department tables are read without their filter, which would walk the
  // other departments' rows, and find it on again once closed.
  std::vector<TFilterState> filters;
  for (const TChartPair& pair : pairs) filters.emplace_back(*pair.dept);
  TClosingTables closing{dm.MkamokuTB, dm.Mkamoku2TB, dm.MhojokamokuTB,
                         dm.WkamokuTB, dm.Wkamoku2TB, dm.WhojokamokuTB};
  for (const TChartPair& pair : pairs) pair.work->Open();
  for (const TChartPair& pair : pairs) {
    pair.dept->SetFilterText(DeptFilter(dept));
    pair.dept->SetFiltered(false);
    pair.dept->Open();
  }
  const std::initializer_list<const char*> keys[] = {{"code"}, {"SNo"}, {"kamoku_CD", "hojo_CD"}};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const TChartPair& pair = pairs[i];
    const int count = SharedColumns(*pair.dept, *pair.work);
    for (pair.work->First(); !pair.work->Eof(); pair.work->Next()) {
      if (!pair.dept->FindKey(DeptKey(dept, *pair.work, keys[i]))) continue;
      pair.dept->Edit();
      CopyFieldsByPosition(*pair.work, 0, *pair.dept, 1, count);
      pair.dept->Post();
    }
  }
}

void LoadMonthlyWorkTables(TDM& dm, int dept) {
  // Key, name and the flags FlgA to FlgL: the fourteen columns after `B_ID`.
  constexpr int kFlagColumns = 14;
  TClosingTables closing{dm.MkamokuTB, dm.Mkamoku2TB};
  TRefilledTable accounts(*dm.WtukibetuTB);
  OpenDeptRows(*dm.MkamokuTB, dept);
  AppendFlagRows(*dm.MkamokuTB, 1, *dm.WtukibetuTB, kFlagColumns, false);
  TRefilledTable fund_lines(*dm.Wtukibetu2TB);
  OpenDeptRows(*dm.Mkamoku2TB, dept);
  AppendFlagRows(*dm.Mkamoku2TB, 1, *dm.Wtukibetu2TB, kFlagColumns, true);
}

void RebuildBreakdownTables(TDM& dm, const TWorkRowFill& fill) {
  // Key, name and the flags FlgA to FlgI.
  constexpr int kFlagColumns = 11;
  TClosingTables closing{dm.kamokuTB, dm.kamoku2TB};
  TRefilledTable accounts(*dm.WbumonbetuTB), fund_lines(*dm.Wbumonbetu2TB);
  dm.kamokuTB->Open();
  dm.kamoku2TB->Open();
  // The rows go in batches, a commit per batch rather than one per row.
  TBatchedWrites batch(*dm.KuraDatabase2);
  AppendFlagRows(*dm.kamokuTB, 0, *dm.WbumonbetuTB, kFlagColumns, false, &batch, fill, TWorkChart::Accounts);
  AppendFlagRows(*dm.kamoku2TB, 0, *dm.Wbumonbetu2TB, kFlagColumns, true, &batch, fill, TWorkChart::FundLines);
  batch.Finish();
}

void TDM::LoadDeptChart(int dept) { app::LoadDeptChart(*this, dept); }
void TDM::LoadDeptSubAccountNames(int dept) { app::LoadDeptSubAccountNames(*this, dept); }
void TDM::SaveDeptChart(int dept) { app::SaveDeptChart(*this, dept); }
void TDM::LoadMonthlyWorkTables(int dept) { app::LoadMonthlyWorkTables(*this, dept); }
void TDM::RebuildBreakdownTables() { app::RebuildBreakdownTables(*this); }

}  // namespace app
