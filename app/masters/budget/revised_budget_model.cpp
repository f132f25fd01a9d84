/*
 * Turns the dialog's options into one print run. The options are loaded and stored through lists
 * of key and pointer pairs, so both directions share the same keys. A run first checks the typed
 * numbers, then rebuilds the work table from the department's chart, reads the period from the
 * heading table, and opens a filtered query over the work table for the printer. Each step needs
 * the one before it: the query reads what BuildWorkTable has just written.
 */
#include "app/masters/budget/revised_budget_model.h"

#include "app/core/failure_message.h"
#include "app/masters/budget/statement_options.h"
#include "app/masters/budget/statement_query.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

constexpr int kRevisedBudgetRegistId = 204;
constexpr char kWorkTable[] = "WKTBL";

// The literals here are UTF-8, while the Japanese column names are looked up by their code page
// 932 bytes, so they pass through this conversion first.
Cp932String RevisedUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// `code` keeps the account code of an activity row as text: the line
// number `SNo` is its position in code order, so a code that is not a
// number still prints in its place.

const char* const kRevisedFlagNames[] = {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"};

// The list points into `o`, so the options must outlive it. Loading writes through these pointers
// and storing reads through them. Revision, statement, page numbers and dates are not listed and
// so are not kept between dialogs.
std::vector<TStoredChoice> RevisedStoredChoices(TRevisedBudgetOptions& o) {
  return {{"P1", &o.ZeroRows},  {"P2", &o.DetailRows},      {"P4", &o.ZeroPrint}, {"P6", &o.PageBreak},
          {"P7", &o.LargeRows}, {"P8", &o.Shading},         {"P9", &o.PrintDatePrint},
          {"P10", &o.Notes},    {"P11", &o.PeriodPrint},    {"P12", &o.DeptName}};
}

std::vector<TStoredText> RevisedStoredTexts(TRevisedBudgetOptions& o) {
  return {{"S1", &o.RowHeight}, {"S2", &o.FontSize}, {"S4", &o.LeftMargin}};
}

// The exception of WholeNumberOf serves as the test; the box name is empty because the message is
// dropped here.
bool RevisedWholeNumber(const Cp932String& text) {
  try {
    WholeNumberOf(text, "");
    return true;
  } catch (const EBudgetPrintBox&) {
    return false;
  }
}

// A missing amount becomes null, not 0, so an empty cell and a real zero stay distinct in the work
// table.
void SetRevisedAmount(platform::TField& field, const std::optional<long long>& amount) {
  if (amount) {
    field.SetAsFloat(static_cast<double>(*amount));
  } else {
    field.Clear();
  }
}

TBudgetStatementSource RevisedWorkRowSource(platform::TDataSet& row) {
  TBudgetStatementSource source;
  source.name = row.FieldByName("kamokumei")->AsString();
  source.FlgA = StatementFlagOf(row, "FlgA");
  source.FlgC = StatementFlagOf(row, "FlgC");
  source.FlgG = StatementFlagOf(row, "FlgG");
  return source;
}

}  // namespace

// The statement is copied once, here, while the request is kept by reference: it must outlive the
// model, and a later change of its department still takes effect.
RevisedBudgetModel::RevisedBudgetModel(TProgram& program, const TBudgetPrintRequest& request,
                                       TRevisedBudgetPrinter& printer)
    : program_(program), request_(request), printer_(printer) {
  Options.Statement = request.RevisedStatement;
}

// A negative department in the request means the program's current one; 0 counts as a real index.
int RevisedBudgetModel::Dept() const {
  return request_.Dept >= 0 ? request_.Dept : program_.Department().DeptIndex;
}

void RevisedBudgetModel::FormShow() {
  if (LoadStoredOptions(program_.DM(), kRevisedBudgetRegistId, RevisedStoredChoices(Options), RevisedStoredTexts(Options))) {
    // The order of the two tests matters, since WholeNumberOf throws on text that is no whole
    // number. A stored "x" or "12" falls back to "5", while "10" is kept.
    if (!RevisedWholeNumber(Options.RowHeight) || WholeNumberOf(Options.RowHeight, "") > 10)
      Options.RowHeight = Cp932String("5");
    Options.LeftMargin = ShownLeftMargin(Options.LeftMargin);
  }
}

void RevisedBudgetModel::FormActivate() {
  const platform::LocalDateTime today = platform::GetLocalTime();
  platform::TryEncodeDate(today.Year, today.Month, today.Day, Options.PrintDate);
}

void RevisedBudgetModel::RadioGroup1Click(int index) { Options.ZeroRows = index == 1 ? 1 : 0; }

// Index 1 switches page numbers off and any other index switches them on, which also makes
// Button1Click read the start page.
void RevisedBudgetModel::RadioGroup7Click(int index) { Options.PageNumbers = index == 1 ? 1 : 0; }

void RevisedBudgetModel::FormClose() {
  StoreOptions(program_.DM(), kRevisedBudgetRegistId, RevisedStoredChoices(Options), RevisedStoredTexts(Options));
}

void RevisedBudgetModel::BuildWorkTable(int statement, int revision) {
  kura::TKuraTable work;
  PointTable(work, "WWW", kWorkTable);
  try {
    work.DeleteTable();
  } catch (const std::exception&) {
    // A table that is not there leaves room already.
  }
  RunScript("WWW", CreateTableScript(RevisedBudgetLayout()));

  kura::TKuraQuery source;
  source.SetSessionName("BBB");
  source.SetDatabaseName("AAA");
  // The activity chart must come in code order, because the line number is counted from it below;
  // the other chart carries its own SNo.
  source.SetSQL(statement == 0 ? "Select * From Mkamoku where B_ID=:B_ID Order By code"
                               : "Select * From Mkamoku2 where B_ID=:B_ID Order By SNo");
  source.ParamByName("B_ID").SetAsInteger(Dept());
  source.Open();
  work.Open();
  try {
    int position = 0;
    for (source.First(); !source.Eof(); source.Next()) {
      // With the codes 10000, 10100, 1010A and 10200 the rows get 1, 2, 3 and 4, so the third
      // keeps its place although it is not a number.
      ++position;
      TBudgetRow row;
      for (int k = 0; k <= 4; ++k)
        row.amounts[kInitialBudget + k] = StatementAmountOf(source, kBudgetColumnNames[kInitialBudget + k]);
      // With an initial 1,000,000, a first correction of 50,000 and a third of -20,000, revision 3
      // gives kin1 1,050,000, kin2 -20,000 and kin3 1,030,000.
      const TRevisionAmounts amounts = RevisionAmounts(row, revision);
      const std::optional<int> level = StatementFlagOf(source, "FlgA");
      // Rows of level 9, or without a level, leave kin1 to kin3 null even when the chart holds
      // amounts for them.
      const bool no_amounts = !level || *level == 9;
      work.Append();
      if (statement == 0) {
        work.FieldByName("SNo")->SetAsInteger(position);
        work.FieldByName("code")->SetAsString(source.FieldByName("code")->AsString());
      } else {
        work.FieldByName("SNo")->SetAsInteger(source.FieldByName("SNo")->AsInteger());
        work.FieldByName("code")->SetAsString(source.FieldByName("code")->AsString());
      }
      work.FieldByName("kamokumei")->SetAsString(source.FieldByName(RevisedUtf8("科目名").bytes())->AsString());
      for (const char* flag : kRevisedFlagNames) {
        const platform::TField& from = *source.FieldByName(flag);
        // A null flag stays null in the copy, so StatementFlagOf can still tell it from 0.
        if (!from.IsNull()) work.FieldByName(flag)->SetAsInteger(from.AsInteger());
      }
      if (!no_amounts) {
        SetRevisedAmount(*work.FieldByName("kin1"), amounts.kin1);
        SetRevisedAmount(*work.FieldByName("kin2"), amounts.kin2);
        SetRevisedAmount(*work.FieldByName("kin3"), amounts.kin3);
      }
      work.FieldByName("Memo")->SetAsString(source.FieldByName(RevisedUtf8("注記").bytes())->AsString());
      work.Post();
    }
  } catch (...) {
    // A row that was appended but not posted is dropped before the table closes; the error then
    // goes on to the caller.
    if (work.State() != platform::dsBrowse) work.Cancel();
    work.Close();
    throw;
  }
  work.Close();
}

void RevisedBudgetModel::Button1Click() {
  TRevisedBudgetJob job;
  try {
    // The boxes are read first: a wrong one stops the run before anything
    // is built.
    job.RowHeightMm = WholeNumberOf(Options.RowHeight, "行間隔");
    job.FontSize = WholeNumberOf(Options.FontSize, "フォントサイズ");
    job.LeftMarginMm = WholeNumberOf(Options.LeftMargin, "左余白");
    // The start page is read only when page numbers are printed, so wrong text in the unused box
    // does not stop a run and the job keeps page 1.
    if (Options.PageNumbers == 0) job.StartPage = WholeNumberOf(Options.StartPage, "開始ページ番号");
  } catch (const EBudgetPrintBox& e) {
    ShowFailure(e);
    return;
  }
  const int statement = Options.Statement >= 0 && Options.Statement <= 2 ? Options.Statement : 0;
  // The choice counts from 0 and the revision from 1: choice 1 becomes revision 2. A choice out of
  // range becomes revision 1, as a statement out of range becomes 0.
  const int revision = Options.Revision >= 0 && Options.Revision <= 3 ? Options.Revision + 1 : 1;
  job.Statement = statement;
  job.Revision = revision;
  job.Title = RevisedBudgetTitle(revision, statement);
  // For the notes and most switches below 0 means yes; ZeroPrint is the other way round, as 1
  // hides the zeros. The personnel statement gets no page break whatever the option says.
  job.Columns = RevisedColumns(Options.Notes == 0);
  job.PeriodShown = Options.PeriodPrint == 0;
  job.DeptName = Options.DeptName == 0;
  job.PageNumbers = Options.PageNumbers == 0;
  job.PageBreak = Options.PageBreak == 0 && statement != 2;
  job.HideZeros = Options.ZeroPrint == 1;
  job.Shading = Options.Shading == 0;
  if (Options.PrintDatePrint == 0)
    job.PrintDate = Cp932String(platform::FormatDateTime("yyyy/mm/dd", Options.PrintDate));

  BuildWorkTable(statement, revision);

  kura::TKuraTable& head = *program_.DM().head;
  {
    const bool was_open = head.Active();
    if (!was_open) head.Open();
    const platform::TField& from = *head.FieldByName(RevisedUtf8("自期日").bytes());
    const platform::TField& to = *head.FieldByName(RevisedUtf8("至期日").bytes());
    Cp932String start, end;
    if (!from.IsNull()) program_.FormatPeriodDate(1, start, from.AsDateTime());
    // The end date chosen in the dialog wins over the one in the heading table. A null date leaves
    // its line empty, but the line break stays, so the period keeps two lines.
    if (Options.UseEndDate) {
      program_.FormatPeriodDate(2, end, Options.EndDate);
    } else if (!to.IsNull()) {
      program_.FormatPeriodDate(2, end, to.AsDateTime());
    }
    job.Period = Cp932String(start.bytes() + "\r\n" + end.bytes());
    if (!was_open) head.Close();
  }

  TStatementSelection selection;
  selection.ZeroRows = Options.ZeroRows;
  selection.LargeRows = Options.LargeRows;
  selection.DetailRows = Options.DetailRows;
  kura::TKuraQuery query;
  query.SetName("Query1");
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(Cp932String::FromUtf8(RevisedBudgetSql(statement, selection)).bytes());
  // Both functions derive the line from the same work row: the first fills the two added columns,
  // the second decides whether the row is kept. The personnel statement takes the name as stored
  // and keeps all rows that the SQL selects.
  PrepareStatementQuery(
      query, {{"PrintName", platform::ftString, 50}, {"SideTitle", platform::ftString, 50}},
      [statement](platform::TDataSet& row) {
        const TBudgetStatementLine line = RevisedStatementLine(RevisedWorkRowSource(row), statement);
        row.FieldByName("PrintName")->SetAsString(statement == 2 ? row.FieldByName("kamokumei")->AsString()
                                                                 : line.kamokumei);
        row.FieldByName("SideTitle")->SetAsString(line.side_title);
      },
      [statement](platform::TDataSet& row) {
        return statement == 2 || RevisedStatementLine(RevisedWorkRowSource(row), statement).printed;
      });
  kura::TKuraTable& heading = *program_.DM().DispHead;
  const bool heading_open = heading.Active();
  query.Open();
  try {
    if (statement == 2) {
      for (query.First(); !query.Eof(); query.Next()) {
        // A null FlgG counts as 0 and is passed over. If several rows carry 500 the last one wins;
        // with none the three totals stay empty.
        if (StatementFlagOf(query, "FlgG").value_or(0) != 500) continue;
        job.PersonnelTotal = {StatementAmountOf(query, "kin1"), StatementAmountOf(query, "kin2"),
                              StatementAmountOf(query, "kin3")};
      }
      // The search above ran to the end of the query, so it is rewound before the printer gets it.
      query.First();
    }
    if (!heading_open) heading.Open();
    printer_.PrintRevised(query, job);
  } catch (...) {
    query.Close();
    // The heading is closed only if this run opened it; Active() is asked because Open itself may
    // be what failed.
    if (!heading_open && heading.Active()) heading.Close();
    throw;
  }
  query.Close();
  if (!heading_open) heading.Close();
}

}  // namespace app
