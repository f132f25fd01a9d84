/*
 * Recalculates, zero-fills, sums, consolidates and copies budget amounts held in chart tables.
 * Most functions share one shape: TOpenedView makes sure the view is open, the rows are read into
 * a `before` vector, a copy is changed in memory, and WriteBudgetRows walks the view again to
 * store the differences. Rows are paired by position in that second walk, so filter and index
 * order must be the same as when they were read. PointBudgetView sets both up, and
 * ConsolidateBudget, which changes the filter on the way, restores it before writing. The copy
 * between the charts skips the vectors and moves field values record by record.
 */
#include "app/masters/budget/budget_tables.h"

#include <cmath>
#include <map>

#include "app/core/posts_together.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/progress_gauge.h"

namespace app {

namespace {

using platform::TField;
using platform::TVariant;

// The fields of one view, looked up once before a walk so that the row loop need not search by
// name. Index c stands for the same column here, in kBudgetColumnNames and in TBudgetRow::amounts.
struct TBudgetFields {
  TField *FlgA, *FlgC, *FlgE, *FlgG, *key;
  std::array<TField*, kBudgetColumnCount> amounts;
};

TBudgetFields BudgetFieldsOf(kura::TKuraTable& view) {
  TBudgetFields fields{view.FieldByName("FlgA"), view.FieldByName("FlgC"), view.FieldByName("FlgE"),
                       view.FieldByName("FlgG"), nullptr, {}};
  // Fund lines carry a code too, but are keyed by their line number.
  fields.key = view.FindField("SNo") ? view.FieldByName("SNo") : view.FieldByName("code");
  for (int c = 0; c < kBudgetColumnCount; ++c) fields.amounts[c] = view.FieldByName(Cp932Name(kBudgetColumnNames[c]));
  return fields;
}

// A null flag becomes an empty value and not 0, because 0 is a real flag: FlgC 0 is the
// expenditure side.
TBudgetFlag ReadBudgetFlag(const TField& field) {
  return field.IsNull() ? TBudgetFlag() : TBudgetFlag(field.AsInteger());
}

// Amounts are whole numbers in memory. llround rounds halves away from zero, so 2.5 becomes 3 and
// -2.5 becomes -3; null stays empty, distinct from 0.
TBudgetAmount ReadBudgetAmount(const TField& field) {
  return field.IsNull() ? TBudgetAmount() : TBudgetAmount(std::llround(field.AsFloat()));
}

// The reverse of ReadBudgetAmount: an empty amount is stored as null, so reading and writing back
// keeps empty and 0 apart.
void WriteBudgetAmount(TField& field, const TBudgetAmount& amount) {
  if (amount)
    field.SetAsFloat(static_cast<double>(*amount));
  else
    field.Clear();
}

// rows[i] and keys[i] describe the same record; both are filled in step.
struct TKeyedRows {
  std::vector<TBudgetRow> rows;
  std::vector<std::string> keys;  // code or line number as stored
};

// Leaves the view's cursor at the end, so a caller that needs the records again has to start with
// First().
TKeyedRows ReadKeyedRows(kura::TKuraTable& view) {
  TKeyedRows read;
  const TBudgetFields fields = BudgetFieldsOf(view);
  for (view.First(); !view.Eof(); view.Next()) {
    TBudgetRow row{ReadBudgetFlag(*fields.FlgA), ReadBudgetFlag(*fields.FlgC), ReadBudgetFlag(*fields.FlgE),
                   ReadBudgetFlag(*fields.FlgG), {}};
    for (int c = 0; c < kBudgetColumnCount; ++c) row.amounts[c] = ReadBudgetAmount(*fields.amounts[c]);
    read.rows.push_back(row);
    read.keys.push_back(fields.key->AsString().bytes());
  }
  return read;
}

// Opens `view` on the department's budget rows unless it is open already;
// closes it again on the way out when it opened it.
class TOpenedView {
 public:
  explicit TOpenedView(kura::TKuraTable& view) : view_(view), opened_(!view.Active()) {
    if (opened_) view_.Open();
  }
  ~TOpenedView() {
    if (opened_) view_.Close();
  }
  // Not copyable, because two copies would each close the view.
  TOpenedView(const TOpenedView&) = delete;
  TOpenedView& operator=(const TOpenedView&) = delete;

 private:
  kura::TKuraTable& view_;
  bool opened_;
};

}  // namespace

const char* BudgetTableName(TBudgetChart chart) { return chart == TBudgetChart::Activity ? "Mkamoku" : "Mkamoku2"; }

// Closes the view before changing table, index and filter, and leaves it closed for the caller to
// open. Department 3 with Income gives "B_ID=3 and FlgB=2 and FlgC=1"; All adds no FlgC condition.
void PointBudgetView(kura::TKuraTable& view, TBudgetChart chart, int dept, TBudgetSide side) {
  view.Close();
  PointTable(view, "AAA", BudgetTableName(chart));
  view.SetIndexFieldNames(chart == TBudgetChart::Activity ? "B_ID;FlgC;FlgB;code" : "B_ID;FlgC;FlgB;SNo");
  std::string filter = "B_ID=" + std::to_string(dept) + " and FlgB=2";
  if (side != TBudgetSide::All) filter += " and FlgC=" + std::to_string(static_cast<int>(side));
  view.SetFilterText(platform::Cp932String(filter));
  view.SetFiltered(true);
}

std::vector<TBudgetRow> ReadBudgetRows(kura::TKuraTable& view) { return ReadKeyedRows(view).rows; }

// `before` must have at least as many rows as `after`, since the loop is bounded by `after` alone.
// Flags are not written, only amounts, and within a changed row only the columns that differ.
void WriteBudgetRows(kura::TKuraTable& view, const std::vector<TBudgetRow>& before,
                     const std::vector<TBudgetRow>& after) {
  const TBudgetFields fields = BudgetFieldsOf(view);
  // Finish() is reached only when the whole walk went through; an exception from a post leaves
  // through the destructor instead.
  TPostsTogether posts(view);
  std::size_t at = 0;
  for (view.First(); !view.Eof() && at < after.size(); view.Next(), ++at) {
    if (before[at].amounts == after[at].amounts) continue;
    view.Edit();
    for (int c = 0; c < kBudgetColumnCount; ++c)
      if (before[at].amounts[c] != after[at].amounts[c]) WriteBudgetAmount(*fields.amounts[c], after[at].amounts[c]);
    view.Post();
  }
  posts.Finish();
}

TLevelFiveTotals CalcBudgetView(kura::TKuraTable& view, const TCorrectionSwitches& switches) {
  TOpenedView open(view);
  const std::vector<TBudgetRow> before = ReadBudgetRows(view);
  std::vector<TBudgetRow> after = before;
  const TLevelFiveTotals footer = RollUpBudget(after, switches);
  WriteBudgetRows(view, before, after);
  return footer;
}

TLevelFiveTotals CalcAndZeroSetBudgetView(kura::TKuraTable& view, const TCorrectionSwitches& switches) {
  TOpenedView open(view);
  const std::vector<TBudgetRow> before = ReadBudgetRows(view);
  std::vector<TBudgetRow> after = before;
  const TLevelFiveTotals footer = RollUpBudget(after, switches);
  // The fill has to follow the roll-up, which can leave totals empty; filled first, those totals
  // would be stored empty.
  for (TBudgetRow& row : after) ZeroFill(row);
  WriteBudgetRows(view, before, after);
  return footer;
}

void ZeroSetBudgetView(kura::TKuraTable& view) {
  TOpenedView open(view);
  const std::vector<TBudgetRow> before = ReadBudgetRows(view);
  std::vector<TBudgetRow> after = before;
  for (TBudgetRow& row : after) ZeroFill(row);
  WriteBudgetRows(view, before, after);
}

TPostingSums SumBudgetView(kura::TKuraTable& view) {
  TOpenedView open(view);
  return SumPostingRows(ReadBudgetRows(view));
}

void ConsolidateBudget(kura::TKuraTable& table, TBudgetChart chart, const std::array<int, 21>& kinds) {
  PointBudgetView(table, chart, 0);
  TOpenedView open(table);
  const TKeyedRows total = ReadKeyedRows(table);
  // Only the first kRollUpColumnCount columns are emptied. The others keep the values just read,
  // so the write at the end finds no difference in them.
  std::vector<TBudgetRow> sums = total.rows;
  for (TBudgetRow& row : sums)
    for (int c = 0; c < kRollUpColumnCount; ++c) row.amounts[c].reset();
  std::map<std::string, std::size_t> row_of_key;
  // emplace keeps the first row of a repeated key, so a later row with the same key receives no
  // sums.
  for (std::size_t i = 0; i < total.keys.size(); ++i) row_of_key.emplace(total.keys[i], i);

  platform::ScopedProgress progress(platform::Cp932String::FromUtf8("予算を合計しています"), 20);
  for (int dept = 1; dept <= 20; ++dept) {
    // Stepped before the kind is checked, so the gauge also moves for departments that are passed
    // over.
    progress.gauge().Step();
    if (kinds[dept] != 1) continue;
    table.SetFilterText(platform::Cp932String("B_ID=" + std::to_string(dept) + " and FlgB=2"));
    const TKeyedRows rows = ReadKeyedRows(table);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
      // A key that department 0 does not have is left out of the sums; no row is added for it.
      const auto found = row_of_key.find(rows.keys[i]);
      if (found != row_of_key.end()) AddRollUpColumns(sums[found->second], rows.rows[i]);
    }
  }
  // Back to department 0 before writing: under the last department's filter the sums would land on
  // that department's rows.
  table.SetFilterText(platform::Cp932String("B_ID=0 and FlgB=2"));
  WriteBudgetRows(table, total.rows, sums);
}

void CopyActivityBudgetToFund(kura::TKuraTable& activity, kura::TKuraTable& fund, int dept, bool next_year,
                              bool with_notes) {
  PointBudgetView(activity, TBudgetChart::Activity, dept);
  PointBudgetView(fund, TBudgetChart::Fund, dept);
  // Replaces the index PointBudgetView has just set, so it must come after it. FindKey below
  // passes department, side and code, and the line-number index has no code.
  fund.SetIndexFieldNames("B_ID;FlgC;code");
  TOpenedView open_activity(activity), open_fund(fund);
  std::vector<const char*> columns;
  if (next_year) {
    columns = {"次年度予算"};
    if (with_notes) columns.push_back("注記２");
  } else {
    columns = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "前年度予算"};
    if (with_notes) columns.push_back("注記");
  }
  TField* code = activity.FieldByName("code");
  for (activity.First(); !activity.Eof(); activity.Next()) {
    const TVariant key = code->Value();
    // Side 1 is looked up only when side 0 has no such code. A code found on neither side is
    // skipped, and one activity row fills at most one fund line.
    if (!fund.FindKey({TVariant(dept), TVariant(0), key}) && !fund.FindKey({TVariant(dept), TVariant(1), key}))
      continue;
    fund.Edit();
    for (const char* column : columns) {
      const std::string name = Cp932Name(column);
      // An empty activity amount is copied too, so it clears an amount already standing in the
      // fund line.
      fund.FieldByName(name)->SetValue(activity.FieldByName(name)->Value());
    }
    fund.Post();
  }
}

}  // namespace app
