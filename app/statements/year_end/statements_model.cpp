/*
 * Keeps three statement queries and one personnel table open for the four tabs, and opens the
 * other screens by name. FormActivate opens the data sets; a period re-run closes them first and
 * reopens them after, because OpenAll leaves an open data set as it is and would keep showing old
 * rows. The request struct is the channel to the opened screens: handlers fill it before showing
 * one, and the notes handler reads it back afterwards.
 */
#include "app/statements/year_end/statements_model.h"

#include <cstdio>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/year_end/statement_notes.h"
#include "app/statements/year_end/statements_sql.h"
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

// Gives "" for a missing field, a null value or a date that does not decode; otherwise the parts
// are zero-padded, so 1 April 2024 becomes 2024/04/01.
std::string DayText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field == nullptr || field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
  return text;
}

const char* NotesCaption(int tab) {
  switch (tab) {
    case 1: return "消費収支脚注";
    case 2: return "資金収支脚注";
    default: return "貸借対照表脚注";
  }
}

}  // namespace

// The sources are declared last and so destroyed first, before the queries and the table they
// point to.
struct StatementsModel::TDataSets {
  std::array<kura::TKuraQuery, 3> queries;
  kura::TKuraTable table1;
  std::array<platform::TDataSource, kTabCount> sources;
};

// Without a handover the request pointer refers to the model's own member; a handover struct must
// outlive the model.
StatementsModel::StatementsModel(TProgram& program, TStatementsRequest* handover)
    : program_(program), data_(std::make_unique<TDataSets>()), request_(handover ? handover : &own_request_) {
  // The array order is the tab order: tab 0 gets Query1, tab 2 gets Query3.
  const char* statements[] = {statements_sql::kBalanceSheet, statements_sql::kActivity, statements_sql::kFund};
  for (int tab = 0; tab < 3; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    query.SetName("Query" + std::to_string(tab + 1));
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(statements[tab]);
    data_->sources[tab].SetDataSet(&query);
  }
  data_->table1.SetName("Table1");
  PointTable(data_->table1, "WWW", statements_sql::kPersonnelTable);
  data_->table1.SetFilterText(Cp932String(statements_sql::kPersonnelFilter));
  data_->table1.SetFiltered(true);
  data_->sources[kPersonnelTab].SetDataSet(&data_->table1);
  notes_caption_ = NotesCaption(0);
}

StatementsModel::~StatementsModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; the grids only read.
  }
}

// The personnel tab is answered first because the query array ends at index 2; any other tab
// outside 0 to 2 makes at() throw.
platform::TDataSet& StatementsModel::DataSet(int tab) {
  if (tab == kPersonnelTab) return data_->table1;
  return data_->queries.at(tab);
}

platform::TDataSource& StatementsModel::Source(int tab) { return data_->sources.at(tab); }

void StatementsModel::FormActivate() {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】" + program_.Department().DeptName.ToUtf8();
  OpenAll();
}

void StatementsModel::OpenAll() {
  if (!data_->table1.Active()) data_->table1.Open();
  for (kura::TKuraQuery& query : data_->queries)
    if (!query.Active()) query.Open();
  ReadPeriod();
}

void StatementsModel::CloseAll() {
  data_->table1.Close();
  for (kura::TKuraQuery& query : data_->queries) query.Close();
  program_.DM().head->Close();
}

// Leaves the shared head table open, so CloseAll and the print button close it again. With no head
// row both dates become empty.
void StatementsModel::ReadPeriod() {
  kura::TKuraTable& head = *program_.DM().head;
  if (!head.Active()) head.Open();
  head.First();
  period_from_ = head.IsEmpty() ? "" : DayText(head.FindField(Cp932Name("自期日")));
  period_to_ = head.IsEmpty() ? "" : DayText(head.FindField(Cp932Name("至期日")));
}

void StatementsModel::PageControl1Change(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  active_page_ = tab;
  if (tab < kPersonnelTab) notes_caption_ = NotesCaption(tab);
}

void StatementsModel::Button1Click(QWidget* owner) {
  CloseAll();
  // OK stores the period and runs the totals; a cancel leaves the views.
  platform::ShowModalScreen("Tkikan", owner);
  OpenAll();
}

// Only the head table is released while the print form is up; the grids stay open, and ReadPeriod
// reopens the head.
void StatementsModel::Button5Click(QWidget* owner) {
  program_.DM().head->Close();
  request_->Statement = active_page_;
  platform::ShowModalScreen(kStatementsPrintScreen, owner);
  ReadPeriod();
}

void StatementsModel::Button17Click(QWidget* owner) {
  if (active_page_ >= kPersonnelTab) return;
  request_->Statement = active_page_;
  request_->NotesHeading = NotesHeading(active_page_);
  request_->Notes = NotesForEditor(program_, active_page_);
  platform::ShowModalScreen(kStatementNotesScreen, owner);
  // However the editor closed, its text becomes the department's file.
  WriteNotesFile(DeptNotesPath(program_, active_page_), request_->Notes);
}

// The filter text is set before filtering is switched on. Index 0 only switches filtering off and
// leaves the text in place.
void StatementsModel::RadioGroup1Click(int index) {
  if (index != 0 && index != 1) return;
  zero_accounts_index_ = index;
  const char* filters[] = {statements_sql::kBalanceSheetNonZero, statements_sql::kStatementNonZero,
                           statements_sql::kStatementNonZero};
  for (int tab = 0; tab < 3; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    if (index == 1) query.SetFilterText(Cp932String::FromUtf8(filters[tab]));
    query.SetFiltered(index == 1);
  }
}

void StatementsModel::OpenSchedule(const char* screen, QWidget* owner) { platform::ShowModalScreen(screen, owner); }

void StatementsModel::FormClose() { CloseAll(); }

}  // namespace app
