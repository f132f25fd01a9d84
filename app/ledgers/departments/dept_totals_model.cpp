/*
 * Runs the department totals screen: one query per tab, all set up from the kTabs table. The
 * constructor names the queries and ties each to its data source; FormActivate creates their
 * fields, attaches the calculation and filter handlers, opens them and then loads titles and
 * colours. RadioGroup1Click switches the filter that hides zero lines, and Button2Click hands the
 * current tab, the column count and the titles to the print screen. FormClose closes the queries
 * and the shared head table, and the destructor calls it too.
 */
#include "app/ledgers/departments/dept_totals_model.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/departments/dept_totals_sql.h"
#include "app/masters/budget/statement_query.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/ui/modal_screens.h"

namespace app {

using platform::Cp932String;

namespace {

namespace sql = dept_totals_sql;

// The row order is the tab number, and the tab number is also passed on as the print's statement,
// so it must match TBreakdownStatement. ZeroRuleOf depends on the same order.
constexpr TDeptTotalsTab kTabs[DeptTotalsModel::kTabCount] = {
    {"Query1", "貸借対照表", sql::kBalanceSheet, "部門合計", "部門", "#,###", false},
    {"Query2", "消費収支計算書", sql::kActivity, "部門合計", "部門", "#,###", false},
    {"Query3", "資金収支計算書", sql::kFund, "部門合計", "部門", "#,#", false},
    {"Query4", "消費収支予算書", sql::kActivity, "予算", "予算", "#,#", false},
    {"Query5", "資金収支予算書", sql::kFund, "予算", "予算", "#,#", false},
    {"Query11", "次年度消費収支予算書", sql::kActivity, "次年度予算合計", "残高", "#,#", true},
    {"Query12", "次年度資金収支予算書", sql::kFund, "次年度予算合計", "残高", "#,#", true},
    {"Query14", "人件費内訳表", sql::kPersonnel, "部門合計", "部門", "#,#", false},
    {"Query13", "人件費予算書", sql::kPersonnel, "予算", "予算", "#,#", false},
    {"Query15", "次年度人件費予算書", sql::kPersonnel, "次年度予算合計", "残高", "#,#", true},
};

// Which lines "しない" keeps on a tab.
enum class TZeroRule { Amounts, Budget, NextYearBudget, None };

// Tests tab positions, so moving a row of kTabs means changing these numbers as well.
TZeroRule ZeroRuleOf(int tab) {
  if (tab <= 2) return TZeroRule::Amounts;
  if (tab == 5 || tab == 6) return TZeroRule::NextYearBudget;
  if (tab == 9) return TZeroRule::None;
  return TZeroRule::Budget;
}

// A missing field, a null and a zero all count as no amount.
bool NonZero(platform::TDataSet& row, const std::string& field) {
  const platform::TField* value = row.FindField(field);
  return value != nullptr && !value->IsNull() && value->AsFloat() != 0;
}

}  // namespace

const TDeptTotalsTab& DeptTotalsModel::Tab(int tab) { return kTabs[tab]; }

// Members are destroyed in reverse order, so the data sources go before the queries they point to.
struct DeptTotalsModel::TDataSets {
  std::array<kura::TKuraQuery, kTabCount> queries;
  std::array<platform::TDataSource, kTabCount> sources;
};

// Without a handover the request goes to the model's own copy, so request_ is never null.
DeptTotalsModel::DeptTotalsModel(TProgram& program, TBreakdownPrintRequest* handover)
    : program_(program), data_(std::make_unique<TDataSets>()), request_(handover ? handover : &own_request_) {
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    query.SetName(kTabs[tab].QueryName);
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(kTabs[tab].Sql);
    // The source keeps the query's address, which stays fixed because the data sets live on the
    // heap behind data_.
    data_->sources[tab].SetDataSet(&query);
  }
  titles_.fill(Cp932String(" "));
  colours_.fill(kPlainColumnColour);
}

DeptTotalsModel::~DeptTotalsModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; nothing was written.
  }
}

// at() throws for a tab outside the table instead of reading past the array.
kura::TKuraQuery& DeptTotalsModel::Query(int tab) { return data_->queries.at(static_cast<std::size_t>(tab)); }
platform::TDataSource& DeptTotalsModel::Source(int tab) { return data_->sources.at(static_cast<std::size_t>(tab)); }

// Judges the row the tab's query currently stands on. Amount tabs look at the total first and then
// each department column; the budget rules look at a single field.
bool DeptTotalsModel::ZeroLineShown(int tab) {
  platform::TDataSet& row = Query(tab);
  switch (ZeroRuleOf(tab)) {
    case TZeroRule::Amounts: {
      if (NonZero(row, Cp932String::FromUtf8(kTabs[tab].TotalField).bytes())) return true;
      for (int k = 1; k <= kColumns; ++k)
        if (NonZero(row, DeptAmountField(kTabs[tab].ColumnPrefix, k))) return true;
      // Lines of level 5 and above stay even when all their amounts are zero.
      const platform::TField* level = row.FindField("FlgA");
      return level != nullptr && !level->IsNull() && level->AsInteger() >= 5;
    }
    case TZeroRule::Budget: return NonZero(row, Cp932String::FromUtf8("予算").bytes());
    case TZeroRule::NextYearBudget: return NonZero(row, Cp932String::FromUtf8("前残高").bytes());
    case TZeroRule::None: return true;
  }
  return true;
}

void DeptTotalsModel::FormActivate() {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】";
  // This table is shared through the data module; FormClose closes it again.
  kura::TKuraTable& head = *program_.DM().head;
  if (!head.Active()) head.Open();
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    if (query.Active()) continue;
    // Fields and handlers are set up only while the query has no fields, so activating again does
    // not add them twice. This has to come before Open.
    if (query.FieldCount() == 0) {
      // Tabs with the same statement have the same fields: the statement
      // runs once to tell them, not once per tab.
      kura::TKuraQuery* described = nullptr;
      // Tab 3 uses the same statement as tab 1, so it copies tab 1's field definitions and only
      // the first of the two calls InitFieldDefs.
      for (int earlier = 0; earlier < tab && described == nullptr; ++earlier)
        if (std::string_view(kTabs[earlier].Sql) == kTabs[tab].Sql) described = &data_->queries[earlier];
      if (described == nullptr) {
        query.InitFieldDefs();
        described = &query;
      }
      for (int i = 0; i < described->FieldDefs().Count(); ++i) query.AddField(described->FieldDefs()[i].CreateField());
      // The next year's total is no column of the statement, so it is added as a calculated field.
      if (kTabs[tab].NextYearTotal) {
        auto total = platform::CreateFieldOfType(platform::ftCurrency, 0);
        total->SetFieldName(Cp932String::FromUtf8(kTabs[tab].TotalField).bytes());
        total->SetFieldKind(platform::fkCalculated);
        query.AddField(std::move(total));
        // Only the ordinary columns count toward the next year's total.
        query.OnCalcFields = [this, tab](platform::TDataSet& row) {
          const TDeptColumns& columns = program_.Department().Columns;
          double sum = 0;
          for (int k = 1; k <= kColumns; ++k) {
            // With kinds 1, 2, 1 and amounts 100, 100, 50 the total is 150; the subtotal column is
            // left out.
            if (DeptColumnKindText(columns, k).bytes() != "1") continue;
            const platform::TField* value = row.FindField(DeptAmountField("残高", k));
            if (value != nullptr && !value->IsNull()) sum += value->AsFloat();
          }
          row.FieldByName(Cp932String::FromUtf8(kTabs[tab].TotalField).bytes())->SetAsFloat(sum);
        };
      }
      // Attached once here; RadioGroup1Click decides whether the filter is on.
      query.SetOnFilterRecord([this, tab](platform::TDataSet&, bool& accept) { accept = ZeroLineShown(tab); });
    }
    query.Open();
  }
  TitleColumns();
  ColourColumns();
}

void DeptTotalsModel::TitleColumns() {
  kura::TKuraTable bumon;
  bumon.SetName("Table2");
  PointTable(bumon, "AAA", "BUMON");
  bumon.Open();
  // Keyed by code, so titles follow code order whatever order the table gives, and a repeated code
  // keeps its last row.
  std::map<int, std::pair<Cp932String, int>> rows;
  const std::string name_field = "Bumonmei";
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const platform::TField* f1 = bumon.FieldByName("F1");
    rows[bumon.FieldByName("code")->AsInteger()] = {bumon.FieldByName(name_field)->AsString(),
                                                      f1->IsNull() ? 0 : f1->AsInteger()};
  }
  bumon.Close();
  titles_.fill(Cp932String(" "));
  int counter = 0;
  for (const auto& [code, row] : rows) {
    (void)code;
    // Rows whose F1 is null or below 1 get no title and are not counted.
    if (row.second < 1) continue;
    // The limit protects the title array only; the counter goes on, so the count text can exceed
    // the titles kept.
    if (counter <= kColumns) titles_[static_cast<std::size_t>(counter)] = row.first.empty() ? Cp932String(" ") : row.first;
    ++counter;
  }
  dept_count_text_ = Cp932String(std::to_string(counter));

  kura::TKuraTable& disp = *program_.DM().DispHead;
  // Remembers the state of the shared table so that it is left open or closed as it was found.
  const bool was_open = disp.Active();
  if (!was_open) disp.Open();
  disp.First();
  const platform::TField* name = disp.IsEmpty() ? nullptr : disp.FindField(Cp932String::FromUtf8("施設名").bytes());
  // Slot 0 took the first counted row above and is replaced here by 施設名, or by an empty text when
  // the table has no row or no such field.
  titles_[0] = name != nullptr ? name->AsString() : Cp932String();
  if (!was_open) disp.Close();
}

void DeptTotalsModel::ColourColumns() {
  const TDeptColumns& columns = program_.Department().Columns;
  for (int k = 1; k <= kColumns; ++k) {
    const int kind = BreakdownKind(DeptColumnKindText(columns, k));
    // Colours are indexed from 0 for column 1, whereas titles_ holds column k at index k.
    colours_[static_cast<std::size_t>(k - 1)] =
        kind == 2 ? kSubtotalColumnColour : kind == 3 ? kSubtotal3ColumnColour : kPlainColumnColour;
  }
}

void DeptTotalsModel::PageControl1Change(int tab) {
  // A tab number out of range leaves the current page unchanged.
  if (tab >= 0 && tab < kTabCount) active_page_ = tab;
}

void DeptTotalsModel::RadioGroup1Click(int index) {
  // Index 1 hides zero lines and 0 shows them; other values are ignored. Tab 9 has no zero rule
  // and is left unfiltered.
  if (index != 0 && index != 1) return;
  zero_lines_index_ = index;
  for (int tab = 0; tab < kTabCount; ++tab) {
    if (ZeroRuleOf(tab) == TZeroRule::None) continue;
    data_->queries[tab].SetFiltered(index == 1);
  }
}

void DeptTotalsModel::Button2Click(QWidget* owner) {
  request_->ColumnCountText = dept_count_text_;
  request_->Statement = active_page_;
  // Drops slot 0, so Titles[p] is the title of column p + 1, as ChooseBreakdownSlots expects. The
  // request is filled before the modal screen opens.
  request_->Titles.assign(titles_.begin() + 1, titles_.end());
  platform::ShowModalScreen(kBreakdownPrintScreen, owner);
}

void DeptTotalsModel::Button4Click(QWidget* owner) { platform::ShowModalScreen(kSurveyFormScreen, owner); }

void DeptTotalsModel::FormClose() {
  // Also runs from the destructor after an earlier close, so head is closed only if still open.
  for (kura::TKuraQuery& query : data_->queries) query.Close();
  kura::TKuraTable& head = *program_.DM().head;
  if (head.Active()) head.Close();
}

}  // namespace app
