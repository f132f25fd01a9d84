/*
 * Drives the trial balance: three statements, each with a query for the grid and a filtered table
 * from which the two totals are read. FormActivate sets the filters, reads the period and totals,
 * and opens the queries; FormClose closes the queries and the shared head table. A period re-run
 * closes the queries, shows the dialog and then repeats the reading. Side screens are opened by
 * name and find their account and statement in the request, which is therefore filled before the
 * screen is shown.
 */
#include "app/ledgers/trial_balance/trial_balance_model.h"

#include <cstdio>
#include <stdexcept>

#include "app/ledgers/trial_balance/trial_balance_sql.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/ui/modal_screens.h"

namespace app {

using platform::Cp932String;

namespace {

// Converts a field name to the CP932 bytes under which the datasets are searched, as the source
// text is UTF-8.
std::string TrialBalanceField(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A missing field, a null or a date that cannot be decoded gives an empty text; otherwise the
// result looks like 2024/04/01.
std::string PeriodDayText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field == nullptr || field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
  return text;
}

}  // namespace

// The sources are declared last and so destroyed first, while the queries they point to still
// exist.
struct TrialBalanceModel::TDataSets {
  std::array<kura::TKuraQuery, kTabCount> queries;
  std::array<kura::TKuraTable, kTabCount> tables;
  std::array<platform::TDataSource, kTabCount> sources;
};

// Without a handover the request goes into the model's own member. A given handover is kept as a
// pointer and must outlive the model.
TrialBalanceModel::TrialBalanceModel(TProgram& program, TTrialBalanceRequest* handover)
    : program_(program), data_(std::make_unique<TDataSets>()), request_(handover ? handover : &own_request_) {
  const char* statements[kTabCount] = {trial_balance_sql::kQuery1, trial_balance_sql::kQuery2,
                                       trial_balance_sql::kQuery3};
  const char* tables[kTabCount] = {trial_balance_sql::kTable1, trial_balance_sql::kTable2,
                                   trial_balance_sql::kTable3};
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    query.SetName("Query" + std::to_string(tab + 1));
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(statements[tab]);
    data_->sources[tab].SetDataSet(&query);
    data_->tables[tab].SetName("Table" + std::to_string(tab + 1));
    PointTable(data_->tables[tab], "WWW", tables[tab]);
  }
}

TrialBalanceModel::~TrialBalanceModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; nothing was written.
  }
}

// The at() calls throw std::out_of_range for a tab outside 0 to 2.
kura::TKuraQuery& TrialBalanceModel::Query(int tab) { return data_->queries.at(tab); }
platform::TDataSource& TrialBalanceModel::Source(int tab) { return data_->sources.at(tab); }

// The filters must be set before CalcTotals, which takes the last two rows the filter lets
// through. PageControl1Change follows CalcTotals because it copies the totals for display.
void TrialBalanceModel::FormActivate() {
  const char* filters[kTabCount] = {trial_balance_sql::kBalanceSheetFilter, trial_balance_sql::kStatementFilter,
                                    trial_balance_sql::kStatementFilter};
  for (int tab = 0; tab < kTabCount; ++tab) {
    data_->tables[tab].SetFilterText(Cp932String(filters[tab]));
    data_->tables[tab].SetFiltered(true);
  }
  caption_ = "データパス名【" + program_.Folders().DataPath + "】" + program_.Department().DeptName.ToUtf8();
  ReadPeriod();
  CalcTotals();
  PageControl1Change(active_page_);
  OpenQueries();
}

// Leaves the head table open; FormClose closes it.
void TrialBalanceModel::ReadPeriod() {
  kura::TKuraTable& head = *program_.DM().head;
  if (!head.Active()) head.Open();
  head.First();
  period_from_ = head.IsEmpty() ? "" : PeriodDayText(head.FindField(TrialBalanceField("自期日")));
  period_to_ = head.IsEmpty() ? "" : PeriodDayText(head.FindField(TrialBalanceField("至期日")));
}

void TrialBalanceModel::CalcTotals() {
  const std::string balance = TrialBalanceField("残高合計");
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraTable& table = data_->tables[tab];
    table.Open();
    // Starting from empty texts clears the figures of an earlier run when the statement now has
    // fewer than two rows.
    TStatementTotals totals;
    // The statement's last two rows are the chart's debit-total and
    // credit-total lines; a view without both has no totals to show, and
    // reading one row twice would show a figure as both sides.
    if (table.RecordCount() >= 2) {
      // The credit line is the very last row and the debit line the one before it, hence the
      // backward reading.
      table.Last();
      totals.Credit = table.FieldByName(balance)->AsString();
      table.Prior();
      totals.Debit = table.FieldByName(balance)->AsString();
    }
    totals_[tab] = totals;
    table.Close();
  }
}

// The shown totals are a copy, so this has to run again after each CalcTotals, even when the tab
// stays the same. A tab out of range changes nothing.
void TrialBalanceModel::PageControl1Change(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  active_page_ = tab;
  shown_ = totals_[tab];
}

void TrialBalanceModel::OpenQueries() {
  for (kura::TKuraQuery& query : data_->queries)
    if (!query.Active()) query.Open();
}

void TrialBalanceModel::CloseQueries() {
  for (kura::TKuraQuery& query : data_->queries) query.Close();
}

// The grids let go of the work charts before the dialog's run rewrites them.
void TrialBalanceModel::Button1Click(QWidget* owner) {
  CloseQueries();
  // The dialog stores the period and runs the totals when confirmed; a
  // cancel leaves the work charts as they were, and either way the screen
  // shows them afresh.
  platform::ShowModalScreen("Tkikan1B", owner);
  CalcTotals();
  ReadPeriod();
  PageControl1Change(active_page_);
  OpenQueries();
}

void TrialBalanceModel::RadioGroup1Click(int index) {
  if (index != 0 && index != 1) return;
  zero_accounts_index_ = index;
  const char* filters[kTabCount] = {trial_balance_sql::kBalanceSheetNonZero, trial_balance_sql::kStatementNonZero,
                                    trial_balance_sql::kStatementNonZero};
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    // The filter belongs to the query object and outlasts closing and reopening, so a period
    // re-run keeps the choice. Choice 0 switches the filter off and leaves its text in place.
    if (index == 1) query.SetFilterText(Cp932String::FromUtf8(filters[tab]));
    query.SetFiltered(index == 1);
  }
}

bool TrialBalanceModel::CurrentRowRed(int tab) {
  kura::TKuraQuery& query = Query(tab);
  // A closed or empty query has no current record to judge.
  if (!query.Active() || query.IsEmpty()) return false;
  const platform::TField* flag = query.FindField("FlgD");
  return flag != nullptr && !flag->IsNull() && flag->AsInteger() == 1;
}

void TrialBalanceModel::Button2Click(QWidget* owner) {
  *request_ = {};
  // The request was just reset, so no code or name from an earlier side screen is passed along.
  request_->Statement = active_page_;
  platform::ShowModalScreen(kTrialBalancePrintScreen, owner);
}

void TrialBalanceModel::Button4Click(QWidget* owner) {
  if (!SideButtonsVisible()) return;
  kura::TKuraQuery& query = Query(active_page_);
  if (!query.Active() || query.IsEmpty()) return;
  *request_ = {};
  request_->Statement = active_page_;
  // A null mark means no sub-accounts: 10110 is passed as "00000", while 10120 carries the mark
  // and is passed as itself.
  const platform::TField* flag = query.FieldByName("FlgD");
  request_->Code = flag->IsNull() ? Cp932String("00000") : query.FieldByName("code")->AsString();
  platform::ShowModalScreen(kSubAccountTotalsScreen, owner);
}

void TrialBalanceModel::Button5Click(QWidget* owner) {
  if (!SideButtonsVisible()) return;
  kura::TKuraQuery& query = Query(active_page_);
  if (!query.Active() || query.IsEmpty()) return;
  // Heading and total rows stop here, before the request is touched, so the previous request stays
  // as it was.
  if (query.FieldByName("FlgA")->AsString().bytes() != "0") return;
  *request_ = {};
  request_->Statement = active_page_;
  request_->Code = query.FieldByName("code")->AsString();
  request_->Name = query.FieldByName(TrialBalanceField("科目名"))->AsString();
  platform::ShowModalScreen(kDescriptionTotalsScreen, owner);
}

// The request is left alone, since the check list depends on neither row nor tab.
void TrialBalanceModel::Button8Click(QWidget* owner) { platform::ShowModalScreen(kCheckListScreen, owner); }

// May run twice, as the destructor calls it again after the screen has closed.
void TrialBalanceModel::FormClose() {
  CloseQueries();
  kura::TKuraTable& head = *program_.DM().head;
  if (head.Active()) head.Close();
}

}  // namespace app
