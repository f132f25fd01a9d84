/*
 * Turns the statement kind and print options into a checked job, an open query and one call to the
 * printer. FormShow loads the stored options and has to run before a print, and FormClose writes
 * them back. Both print buttons end in Print, which reads the boxes, builds the title and period,
 * prepares and opens the query, and then hands rows and job to the printer. The query and the
 * heading table are open only for that call, so a printer has to finish with the rows before it
 * returns.
 */
#include "app/masters/budget/budget_statement_model.h"

#include "app/core/failure_message.h"
#include "app/masters/budget/statement_options.h"
#include "app/masters/budget/statement_query.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

constexpr int kBudgetStatementRegistId = 203;

// Field names and captions are UTF-8 literals here, while the datasets take CP932.
Cp932String StatementFormUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// Kinds 0, 1 and 4 cover the current year; 2, 3 and 5 are their next-year counterparts.
bool StatementCurrentYearKind(int kind) { return kind == 0 || kind == 1 || kind == 4; }

// The same day `years` later (29 February becomes 28 February).
platform::TDateTime StatementYearsLater(platform::TDateTime date, int years) {
  int year = 0, month = 0, day = 0;
  // A date that can't be decoded comes back unchanged.
  if (!platform::TryDecodeDate(date, year, month, day)) return date;
  platform::TDateTime result = date;
  // From 29 February 2024, one year later fails to encode as 29 February 2025, so the second
  // attempt with day 28 gives the result.
  if (!platform::TryEncodeDate(year + years, month, day, result))
    platform::TryEncodeDate(year + years, month, day - 1, result);
  return result;
}

// The list points into `o`, so loading writes straight into the options and `o` has to outlive the
// list. The keys are what saved settings are found by; changing one loses the value stored under
// it.
std::vector<TStoredChoice> StatementStoredChoices(TBudgetStatementOptions& o) {
  return {{"P1", &o.ZeroRows},    {"P2", &o.DetailRows}, {"P4", &o.ZeroPrint}, {"P5", &o.PageBreak},
          {"P6", &o.PageNumbers}, {"P7", &o.LargeRows},  {"P8", &o.Shading},   {"P10", &o.Notes},
          {"P12", &o.DeptName}};
}

std::vector<TStoredText> StatementStoredTexts(TBudgetStatementOptions& o) {
  return {{"S1", &o.RowSpacing}, {"S2", &o.FontSize}, {"S3", &o.LeftMargin}};
}

// A missing amount becomes null, not 0, so the layout can tell "never typed" from a typed zero.
void SetStatementAmount(platform::TDataSet& row, const char* name, const TBudgetAmount& amount) {
  platform::TField& field = *row.FieldByName(name);
  if (amount) {
    field.SetAsFloat(static_cast<double>(*amount));
  } else {
    field.Clear();
  }
}

}  // namespace

// Next-year kinds shift the columns by one year: kind 2 takes A from 次年度予算 and compares it with 予算
// as B, where kind 0 takes 予算 and compares it with 前年度予算.
TBudgetStatementSource StatementSourceOf(platform::TDataSet& row, int kind) {
  TBudgetStatementSource source;
  source.name = row.FieldByName(StatementFormUtf8("科目名").bytes())->AsString();
  source.FlgA = StatementFlagOf(row, "FlgA");
  source.FlgC = StatementFlagOf(row, "FlgC");
  source.FlgG = StatementFlagOf(row, "FlgG");
  const bool next_year = kind == 2 || kind == 3 || kind == 5;
  source.A = StatementAmountOf(row, next_year ? "次年度予算" : "予算");
  source.B = StatementAmountOf(row, next_year ? "予算" : "前年度予算");
  source.D = StatementAmountOf(row, next_year ? "予算増減額２" : "予算増減額");
  return source;
}

// The kind is copied once, but the request is kept by reference and its department is read again
// at each print, so the request has to outlive the model.
BudgetStatementModel::BudgetStatementModel(TProgram& program, const TBudgetPrintRequest& request,
                                           TBudgetStatementPrinter& printer)
    : program_(program), request_(request), printer_(printer), kind_(request.StatementKind) {}

const char* BudgetStatementModel::KindCaption(int kind) {
  static const char* const captions[] = {"消費収支予算書",       "資金収支予算書", "次年度消費収支予算書",
                                         "次年度資金収支予算書", "人件費予算書",   "次年度人件費予算書"};
  return kind >= 0 && kind <= 5 ? captions[kind] : "";
}

void BudgetStatementModel::FormShow() {
  LoadStoredOptions(program_.DM(), kBudgetStatementRegistId, StatementStoredChoices(Options), StatementStoredTexts(Options));
  Options.RowSpacing = ShownRowSpacing(Options.RowSpacing);
  Options.LeftMargin = ShownLeftMargin(Options.LeftMargin);
  // Runs after the load, so that a stored detail choice is reset when the form opens on a
  // personnel kind.
  RadioGroup3Click(kind_);
}

void BudgetStatementModel::FormClose() {
  StoreOptions(program_.DM(), kBudgetStatementRegistId, StatementStoredChoices(Options), StatementStoredTexts(Options));
}

void BudgetStatementModel::RadioGroup3Click(int kind) {
  if (kind < 0 || kind > 5) return;
  kind_ = kind;
  // Personnel statements have no detail choice. Going back to kinds 0 to 3 leaves it at 0; the
  // earlier choice is not restored.
  if (kind_ >= 4) Options.DetailRows = 0;
}

void BudgetStatementModel::Label4DblClick(const std::optional<TDetailFont>& chosen) {
  if (!chosen) return;
  DetailFont = chosen;
  Options.FontSize = Cp932String(std::to_string(chosen->Size));
}

void BudgetStatementModel::Button1Click() { Print(false); }

void BudgetStatementModel::Button2Click() {
  // The corrections exist for kinds 0 and 1 alone, so the handler checks this itself and does not
  // rely on the button being hidden.
  if (PrintBVisible()) Print(true);
}

Cp932String BudgetStatementModel::Title(int kind) const {
  const char* title = kind == 0 || kind == 2 ? " 消 費 収 支 予 算 書"
                      : kind == 1 || kind == 3 ? " 資 金 収 支 予 算 書"
                                               : "人件費支出内訳表";
  const int mode = program_.VoucherModes().AdjustVoucherMode;
  const char* suffix = mode == 1 ? " 【整理伝票を除く】" : mode == 2 ? " 【整理伝票のみ】" : "";
  return Cp932String(StatementFormUtf8(title).bytes() + StatementFormUtf8(suffix).bytes());
}

Cp932String BudgetStatementModel::Period(int kind, bool corrections) {
  kura::TKuraTable& head = *program_.DM().head;
  // The table may already be open for another user, so it is closed again only if it was opened
  // here. The date is copied out before that close.
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  const platform::TField& first = *head.FieldByName(StatementFormUtf8("会計期首").bytes());
  const bool empty = first.IsNull();
  const platform::TDateTime fiscal_start = empty ? 0 : first.AsDateTime();
  if (!was_open) head.Close();
  if (empty) return Cp932String();
  platform::TDateTime start = fiscal_start;
  // The last day is one day before the next fiscal year starts: a start of 1 April 2024 ends on 31
  // March 2025, and a next-year kind gives 1 April 2025 to 31 March 2026.
  platform::TDateTime end = StatementYearsLater(fiscal_start, 1) - 1;
  if (!StatementCurrentYearKind(kind) && !corrections) {
    start = StatementYearsLater(fiscal_start, 1);
    end = StatementYearsLater(fiscal_start, 2) - 1;
  } else if (Options.UseEndDate) {
    // The chosen end date replaces the end alone and does not reach next-year statements.
    end = Options.EndDate;
  }
  Cp932String from, to;
  program_.FormatPeriodDate(1, from, start);
  program_.FormatPeriodDate(2, to, end);
  return Cp932String(from.bytes() + "\r\n" + to.bytes());
}

void BudgetStatementModel::PrepareQuery(kura::TKuraQuery& query, int kind, bool corrections) const {
  TStatementSelection selection;
  selection.ZeroRows = Options.ZeroRows;
  selection.LargeRows = Options.LargeRows;
  // Forced here as well, because callers may pass a kind other than the selected one.
  selection.DetailRows = kind >= 4 ? 0 : Options.DetailRows;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  // The fragments are written in UTF-8; the engine reads CP932.
  query.SetSQL(Cp932String::FromUtf8(BudgetStatementSql(kind, selection, corrections)).bytes());
  // A negative department in the request means the program's current department.
  const int dept = request_.Dept >= 0 ? request_.Dept : program_.Department().DeptIndex;
  query.ParamByName("B_ID").SetAsInteger(dept);
  if (kind == 1) query.ParamByName("B_ID2").SetAsInteger(dept);
  // The corrections print the selected rows as they are, without calculated fields or a filter.
  if (corrections) return;
  if (kind >= 4) {
    // The personnel total row prints in the closing line, not as a row.
    PrepareStatementQuery(
        query, {{"kin1", platform::ftCurrency}},
        [kind](platform::TDataSet& row) { SetStatementAmount(row, "kin1", StatementSourceOf(row, kind).A); },
        [](platform::TDataSet& row) { return StatementFlagOf(row, "FlgG").value_or(0) != 500; });
    return;
  }
  // The filter works the line out again from the source columns, so it does not depend on the
  // calculated fields having been filled first.
  PrepareStatementQuery(
      query,
      {{kStatementNameField, platform::ftString, 50},
       {"kin1", platform::ftCurrency},
       {"kin2", platform::ftCurrency},
       {"kin3", platform::ftCurrency},
       {kStatementStruckField, platform::ftInteger},
       {kStatementSideField, platform::ftString, 50}},
      [kind](platform::TDataSet& row) {
        const TBudgetStatementLine line = BudgetStatementLine(StatementSourceOf(row, kind), kind);
        row.FieldByName(kStatementNameField)->SetAsString(line.kamokumei);
        SetStatementAmount(row, "kin1", line.kin1);
        SetStatementAmount(row, "kin2", line.kin2);
        SetStatementAmount(row, "kin3", line.kin3);
        row.FieldByName(kStatementStruckField)->SetAsInteger(line.struck ? 1 : 0);
        row.FieldByName(kStatementSideField)->SetAsString(line.side_title);
      },
      [kind](platform::TDataSet& row) { return BudgetStatementLine(StatementSourceOf(row, kind), kind).printed; });
}

void BudgetStatementModel::Print(bool corrections) {
  const int kind = kind_;
  TBudgetStatementJob job;
  job.Kind = kind;
  job.Corrections = corrections;
  try {
    // Every box is read before anything is built, so a wrong one stops the
    // print with its name and leaves nothing half made.
    job.RowHeightMm = WholeNumberOf(Options.RowSpacing, "行間隔");
    job.FontSize = WholeNumberOf(Options.FontSize, "フォントサイズ");
    // Boxes the layout won't use are not read: a bad margin does not stop a personnel statement,
    // nor a bad start page a print without page numbers.
    if (kind <= 3 || corrections) job.LeftMarginMm = WholeNumberOf(Options.LeftMargin, "左余白");
    if (Options.PageNumbers == 0) job.StartPage = WholeNumberOf(Options.StartPage, "開始ページ番号");
  } catch (const EBudgetPrintBox& e) {
    ShowFailure(e);
    return;
  }
  job.Title = Title(kind);
  job.Period = Period(kind, corrections);
  // In most of these options index 0 means yes, but for ZeroPrint index 1 is the one that blanks
  // zeros.
  job.PageBreak = Options.PageBreak == 0 && kind <= 3;
  job.PageNumbers = Options.PageNumbers == 0;
  job.HideZeros = Options.ZeroPrint == 1;
  job.Shading = Options.Shading == 0;
  job.Notes = Options.Notes == 0 && kind <= 3 && !corrections;
  job.DeptName = Options.DeptName == 0;
  job.DetailFont = DetailFont;
  // The font dialog's size wins over the box, although the box still had to hold a whole number to
  // get this far.
  if (DetailFont) job.FontSize = DetailFont->Size;
  // Changes a copy and writes it back, so the other shared print settings keep their values.
  TPrintSettings print = program_.Print();
  print.PrintFontSize = job.FontSize;
  program_.SetPrintOptions(print);

  kura::TKuraQuery query;
  query.SetName("Query1");
  PrepareQuery(query, kind, corrections);
  kura::TKuraTable& heading = *program_.DM().DispHead;
  const bool heading_open = heading.Active();
  query.Open();
  if (kind >= 4 && !corrections) {
    // The filter hides the total row, so it is lifted while the rows are searched. It is then
    // restored and the cursor put back on the first row for the printer. If several rows carry
    // 500, the last one's amount is kept.
    query.SetFiltered(false);
    for (query.First(); !query.Eof(); query.Next()) {
      if (StatementFlagOf(query, "FlgG").value_or(0) == 500) job.PersonnelTotal = StatementSourceOf(query, kind).A;
    }
    query.SetFiltered(true);
    query.First();
  }
  try {
    if (!heading_open) heading.Open();
    printer_.PrintStatement(query, job);
  } catch (...) {
    // A failing print must not leave the query open, nor a heading table that was opened here; the
    // error then goes on to the caller.
    query.Close();
    if (!heading_open) heading.Close();
    throw;
  }
  query.Close();
  if (!heading_open) heading.Close();
}

}  // namespace app
