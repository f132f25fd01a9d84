/*
 * Recalculates opening balances stored in the account tables and adds them up across departments.
 * Balance-sheet work goes through a view filtered to one department: rows are read into memory,
 * rolled up there, compared with what was read and written back where they differ. Consolidation
 * instead collects sums by key from several departments before it touches department 0. Callers
 * lend one table component, which is pointed at different tables and filters in turn, so its
 * pointing and position must not be relied on after a call. An empty balance is kept apart from 0
 * throughout.
 */
#include "app/masters/carry_forward/opening_tables.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "app/core/posts_together.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/progress_gauge.h"

namespace app {

namespace {

using platform::TField;

TOpeningFlag ReadOpeningFlag(const TField& field) { return field.IsNull() ? TOpeningFlag() : TOpeningFlag(field.AsInteger()); }

// Amounts are stored as floating point; rounding to the nearest whole number, and not cutting off,
// keeps a stored 999.9999 at 1000.
TOpeningAmount ReadOpeningAmount(const TField& field) {
  return field.IsNull() ? TOpeningAmount() : TOpeningAmount(std::llround(field.AsFloat()));
}

// An amount that is not set clears the field, so that an empty balance does not come back as 0 on
// the next read.
void WriteOpeningAmount(TField& field, const TOpeningAmount& amount) {
  if (amount)
    field.SetAsFloat(static_cast<double>(*amount));
  else
    field.Clear();
}

TField* OpeningField(kura::TKuraTable& table) { return table.FieldByName(Cp932Name("期首繰越")); }

// Opens `view` unless it is open already; closes it again on the way out
// when it opened it.
class TOpeningViewOpened {
 public:
  // Whether the view was open is noted before opening it, so a view the caller had open stays open
  // afterwards. An early exit by exception closes only what was opened here.
  explicit TOpeningViewOpened(kura::TKuraTable& view) : view_(view), opened_(!view.Active()) {
    if (opened_) view_.Open();
  }
  ~TOpeningViewOpened() {
    if (opened_) view_.Close();
  }
  TOpeningViewOpened(const TOpeningViewOpened&) = delete;
  TOpeningViewOpened& operator=(const TOpeningViewOpened&) = delete;

 private:
  kura::TKuraTable& view_;
  bool opened_;
};

// Walks the view in step with the two vectors, so both must hold the same rows in the view's
// current order. Posting does not disturb this, because the balance is neither in the index nor in
// the filter that PointOpeningView sets.
void WriteOpeningRows(kura::TKuraTable& view, const std::vector<TOpeningRow>& before,
                      const std::vector<TOpeningRow>& after) {
  TField* opening = OpeningField(view);
  TPostsTogether posts(view);
  std::size_t at = 0;
  for (view.First(); !view.Eof() && at < after.size(); view.Next(), ++at) {
    // Unchanged rows are not posted. An empty balance and 0 count as different here, so a change
    // from one to the other is written.
    if (before[at].Opening == after[at].Opening) continue;
    view.Edit();
    WriteOpeningAmount(*opening, after[at].Opening);
    view.Post();
  }
  posts.Finish();
}

// Sums `key_of`'s rows of the open, filtered `table` into `sums` where a
// department-0 row of that key exists; empty amounts add nothing.
template <class KeyOf>
void AddDepartmentOpenings(kura::TKuraTable& table, KeyOf key_of, std::map<std::string, TOpeningAmount>& sums) {
  TField* opening = OpeningField(table);
  for (table.First(); !table.Eof(); table.Next()) {
    if (opening->IsNull()) continue;
    const auto found = sums.find(key_of());
    // The keys were seeded from department 0, so an account it lacks is left out of the sums and
    // no row is created for it.
    if (found == sums.end()) continue;
    // The first balance turns an empty sum into a number: empty, then 1000, then 500 gives 1500. A
    // stored 0 does so as well, leaving 0 and not empty.
    found->second = found->second.value_or(0) + std::llround(opening->AsFloat());
  }
}

// Writes `sums` into department 0's rows of the open, filtered `table`.
template <class KeyOf>
void WriteDepartmentZeroOpenings(kura::TKuraTable& table, KeyOf key_of, const std::map<std::string, TOpeningAmount>& sums) {
  TField* opening = OpeningField(table);
  for (table.First(); !table.Eof(); table.Next()) {
    // at() throws for an unknown key, so the map must have been seeded from the same rows that are
    // walked here.
    const TOpeningAmount sum = sums.at(key_of());
    if (ReadOpeningAmount(*opening) == sum) continue;
    table.Edit();
    WriteOpeningAmount(*opening, sum);
    table.Post();
  }
}

void SetOpeningFilter(kura::TKuraTable& table, const std::string& filter) {
  table.SetFilterText(platform::Cp932String(filter));
  table.SetFiltered(true);
}

}  // namespace

// Without this, an amount still being typed would be missing from the rows read next. A closed
// table, or one that is not being edited, is left alone.
void PostPendingEdit(kura::TKuraTable& table) {
  if (table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert)) table.Post();
}

void PointOpeningView(kura::TKuraTable& view, int dept) {
  view.Close();
  PointTable(view, "AAA", "Mkamoku");
  // Within a department the index puts one side after the other and sorts each by code;
  // RollUpOpening receives the rows in this order.
  view.SetIndexFieldNames("B_ID;FlgC;FlgB;code");
  SetOpeningFilter(view, "B_ID=" + std::to_string(dept) + " and FlgB=1");
}

std::vector<TOpeningRow> ReadOpeningRows(kura::TKuraTable& view) {
  TField* level = view.FieldByName("FlgA");
  TField* side = view.FieldByName("FlgC");
  TField* small = view.FieldByName("FlgE");
  TField* special = view.FieldByName("FlgG");
  TField* opening = OpeningField(view);
  std::vector<TOpeningRow> rows;
  for (view.First(); !view.Eof(); view.Next())
    rows.push_back({ReadOpeningFlag(*level), ReadOpeningFlag(*side), ReadOpeningFlag(*small), ReadOpeningFlag(*special), ReadOpeningAmount(*opening)});
  return rows;
}

// Works on two copies of the rows: RollUpOpening changes one, and the other shows which rows need
// posting. The sums come from the memory copy, so the view is not read a second time. A view that
// was already open ends on its first row.
TOpeningSideSums CalcOpeningView(kura::TKuraTable& view, const TOpeningVariant& variant) {
  PostPendingEdit(view);
  TOpeningViewOpened open(view);
  const std::vector<TOpeningRow> before = ReadOpeningRows(view);
  std::vector<TOpeningRow> after = before;
  RollUpOpening(after, variant);
  WriteOpeningRows(view, before, after);
  view.First();
  return SumOpeningSides(after);
}

// Changes no balances apart from storing a pending edit. A view that was already open is left at
// its end by the reading.
TOpeningSideSums SumOpeningView(kura::TKuraTable& view) {
  PostPendingEdit(view);
  TOpeningViewOpened open(view);
  return SumOpeningSides(ReadOpeningRows(view));
}

// Does the same three steps for the accounts and then for the sub-accounts: seed a map with
// department 0's keys, add the balances of the departments of kind 1, and write the sums to
// department 0. kinds is indexed by department number, and its entry 0 is not used. With 1000 and
// 500 in two departments of kind 1 and 250 in one of kind 2, department 0 gets 1500.
void ConsolidateOpening(kura::TKuraTable& table, const std::array<int, 21>& kinds) {
  platform::ScopedProgress progress(platform::Cp932String::FromUtf8("期首繰越を合計しています"), 20);
  {
    PointOpeningView(table, 0);
    TOpeningViewOpened open(table);
    // The field pointers and key_of are used for every department, which works because the table
    // stays open and only its filter changes.
    TField* code = table.FieldByName("code");
    const auto key_of = [code] { return code->AsString().bytes(); };
    std::map<std::string, TOpeningAmount> sums;
    // Seeding with empty amounts drops department 0's old balances; an account that no department
    // fills therefore ends up empty instead of keeping a stale figure.
    for (table.First(); !table.Eof(); table.Next()) sums.emplace(key_of(), TOpeningAmount());
    for (int dept = 1; dept <= 20; ++dept) {
      // The step comes before the kind is checked, so skipped departments count too and the gauge
      // reaches its 20.
      progress.gauge().Step();
      if (kinds[dept] != 1) continue;
      SetOpeningFilter(table, "B_ID=" + std::to_string(dept) + " and FlgB=1");
      AddDepartmentOpenings(table, key_of, sums);
    }
    SetOpeningFilter(table, "B_ID=0 and FlgB=1");
    WriteDepartmentZeroOpenings(table, key_of, sums);
  }
  table.Close();
  PointTable(table, "AAA", "Mhojokamoku");
  table.SetIndexFieldNames("B_ID;kamoku_CD;hojo_CD");
  SetOpeningFilter(table, "B_ID=0");
  TOpeningViewOpened open(table);
  TField* account = table.FieldByName("kamoku_CD");
  TField* sub = table.FieldByName("hojo_CD");
  // The two codes have fixed widths, so joined they are a unique key.
  const auto key_of = [account, sub] { return account->AsString().bytes() + '\t' + sub->AsString().bytes(); };
  std::map<std::string, TOpeningAmount> sums;
  for (table.First(); !table.Eof(); table.Next()) sums.emplace(key_of(), TOpeningAmount());
  // The same departments as the accounts: a subtotal department's
  // sub-accounts repeat those of the departments it totals.
  for (int dept = 1; dept <= 20; ++dept) {
    if (kinds[dept] != 1) continue;
    SetOpeningFilter(table, "B_ID=" + std::to_string(dept));
    AddDepartmentOpenings(table, key_of, sums);
  }
  SetOpeningFilter(table, "B_ID=0");
  WriteDepartmentZeroOpenings(table, key_of, sums);
}

std::int64_t SumSubAccountOpenings(kura::TKuraTable& table, int dept, const std::string& code) {
  table.Close();
  PointTable(table, "AAA", "Mhojokamoku");
  table.SetIndexFieldNames("B_ID;kamoku_CD;hojo_CD");
  // The component may have served the balance-sheet view, whose filter
  // names fields the sub-account table lacks; the range alone limits it.
  table.SetFilterText(platform::Cp932String());
  table.SetFiltered(false);
  table.Open();
  // Both ends of the range name only the first two index fields, which takes in each sub-account
  // of this account and department. The range is set after Open, on the index chosen above.
  table.SetRange({platform::TVariant(dept), platform::TVariant(platform::Cp932String(code))},
                 {platform::TVariant(dept), platform::TVariant(platform::Cp932String(code))});
  std::int64_t sum = 0;
  TField* opening = OpeningField(table);
  for (table.First(); !table.Eof(); table.Next()) sum += ReadOpeningAmount(*opening).value_or(0);
  table.Close();
  return sum;
}

}  // namespace app
