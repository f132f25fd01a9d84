/*
 * Prepares one print of a department breakdown: it turns the chosen options into a plan and fills
 * the work table `wkBmn` with the statement's rows. FormShow and FormClose bracket the window by
 * loading and storing the options. Button2Click does the preparation in a fixed order: check the
 * numbers, pass the settings to the program, build title and period, copy the rows, then count the
 * runs. The statement number is the shared key that selects the title, the kind of period and the
 * source of the rows.
 */
#include "app/ledgers/departments/breakdown_print_model.h"

#include <stdexcept>
#include <string>

#include "app/core/option_numbers.h"
#include "app/ledgers/departments/breakdown_rules.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/departments/dept_totals_sql.h"
#include "app/masters/budget/statement_options.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

using platform::Cp932String;

namespace {

namespace sql = dept_totals_sql;

// The source of each statement: its SQL, total field and column prefix.
struct TBreakdownSource {
  const char* Sql;
  // Null where the total has to be summed from the columns; CopyRows branches on it.
  const char* TotalField;
  const char* ColumnPrefix;
};

// Indexed by statement number, so the order must match the titles in BreakdownTitle. Several
// statements share one query and differ only in the columns read: 1, 3 and 5 all use
// kPrintActivity, with the prefixes 部門, 予算 and 残高.
constexpr TBreakdownSource kSources[kBreakdownStatementCount] = {
    {sql::kBalanceSheet, "部門合計", "部門"},  {sql::kPrintActivity, "部門合計", "部門"},
    {sql::kPrintFund, "部門合計", "部門"},     {sql::kPrintActivity, "予算", "予算"},
    {sql::kPrintFund, "予算", "予算"},         {sql::kPrintActivity, nullptr, "残高"},
    {sql::kPrintFund, nullptr, "残高"},        {sql::kPrintPersonnel, "部門合計", "部門"},
    {sql::kPrintPersonnel, "予算", "予算"},    {sql::kPrintPersonnel, nullptr, "残高"},
};

// Field names are looked up by their CP932 bytes, while the literals here are UTF-8.
std::string Field(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A source field that is missing or null leaves the target as Append made it, which lets queries
// with different fields share one copying loop. The target is not checked and must exist.
void CopyValue(const platform::TField* from, platform::TField* to) {
  if (from != nullptr && !from->IsNull()) to->SetValue(from->Value());
}

// 0 stands for no date, whether the table is empty, the field is missing or its value is null.
// Callers test for 0 before formatting.
platform::TDateTime HeadDate(kura::TKuraTable& head, const char* utf8) {
  const platform::TField* field = head.IsEmpty() ? nullptr : head.FindField(Field(utf8));
  return field == nullptr || field->IsNull() ? 0 : field->AsDateTime();
}

}  // namespace

const char* BreakdownTitle(int statement) {
  static const char* const kTitles[kBreakdownStatementCount] = {
      "貸 借 対 照 表 の 内 訳 表",     "消　費　収　支　内　訳　表",     "資　金　収　支　内　訳　表",
      "消 費 収 支 予 算 内 訳 表",     "資 金 収 支 予 算 内 訳 表",     "消 費 収 支 予 算 内 訳 表",
      "資 金 収 支 予 算 内 訳 表",     "人 件 費 支 出 内 訳 表",        "人 件 費 支 出 予 算 内 訳 表",
      "次 年 度 人 件 費 予 算 内 訳 表"};
  return statement >= 0 && statement < kBreakdownStatementCount ? kTitles[statement] : "";
}

// A start of 2024-04-01 gives 2025-04-01 to 2026-03-31, the end being one day before 2026-04-01. A
// start of 2024-02-29 counts as the 28th and gives 2025-02-28 to 2026-02-27. A start that cannot
// be decoded leaves both dates at 0.
void NextYearPeriod(platform::TDateTime start, platform::TDateTime& from, platform::TDateTime& to) {
  int y = 0, m = 0, d = 0;
  from = to = 0;
  if (!platform::TryDecodeDate(start, y, m, d)) return;
  // No year but a leap year has 29 February: the next year starts on the 28th.
  if (m == 2 && d == 29) d = 28;
  platform::TDateTime end = 0;
  platform::TryEncodeDate(y + 1, m, d, from);
  platform::TryEncodeDate(y + 2, m, d, end);
  to = end - 1;
}

// Only the statement and the column count come from the screen; the other options hold their
// defaults until FormShow.
BreakdownPrintModel::BreakdownPrintModel(TProgram& program, const TBreakdownPrintRequest& request)
    : program_(program), request_(request) {
  options_.Statement = request.Statement;
  options_.Columns = request.ColumnCountText;
}

void BreakdownPrintModel::FormShow() {
  LoadStoredOptions(program_.DM(), kBreakdownPrintRegistId,
                    {{"P1", &options_.ZeroAccounts},
                     {"P2", &options_.SubLevels},
                     {"P4", &options_.PageBreak},
                     {"P5", &options_.PageNumbers},
                     {"P8", &options_.Shading},
                     {"P7", &options_.ZeroLarge},
                     {"P10", &options_.Orientation},
                     {"P11", &options_.PaperSize}},
                    {{"S1", &options_.RowHeight},
                     {"S2", &options_.FontSize},
                     {"S3", &options_.StartPage},
                     {"S5", &options_.AmountFontSize}});
  // Loading writes ZeroLarge directly, so the level derived from it has to be worked out again
  // here.
  RadioGroup7Click(options_.ZeroLarge);
}

// Keeps the option and its derived level in step. Setting ZeroLarge through Options() alone would
// leave the old level in the next plan.
void BreakdownPrintModel::RadioGroup7Click(int index) {
  options_.ZeroLarge = index;
  zero_account_level_ = index == 0 ? 3 : 4;
}

// Each key must stand for the same option as in FormShow, or a value would come back in another
// field.
void BreakdownPrintModel::FormClose() {
  StoreOptions(program_.DM(), kBreakdownPrintRegistId,
               {{"P1", &options_.ZeroAccounts},
                {"P2", &options_.SubLevels},
                {"P4", &options_.PageBreak},
                {"P5", &options_.PageNumbers},
                {"P8", &options_.Shading},
                {"P7", &options_.ZeroLarge},
                {"P10", &options_.Orientation},
                {"P11", &options_.PaperSize}},
               {{"S1", &options_.RowHeight},
                {"S2", &options_.FontSize},
                {"S3", &options_.StartPage},
                {"S4", &options_.Columns},
                {"S5", &options_.AmountFontSize}});
}

bool BreakdownPrintModel::Button2Click(TBreakdownPrintPlan& plan) {
  const int statement = options_.Statement;
  // An unknown statement returns before the plan is reset, so the caller's plan stays untouched.
  // The check also guards the index into kSources.
  if (statement < 0 || statement >= kBreakdownStatementCount) return false;
  plan = {};
  plan.RowHeight = OptionWholeOrRaise(options_.RowHeight);
  plan.AmountFontSize = OptionWholeOrRaise(options_.AmountFontSize);
  plan.FontSize = OptionWholeOrRaise(options_.FontSize);
  // The runs divide by the column count: below 1 there is nothing to print.
  plan.PerPage = OptionWhole(options_.Columns.bytes()).value_or(6);
  // Text that is not a whole number has already become 6, so only a real number below 1, such as
  // 0, is refused. The refusal comes before the settings and `wkBmn` are touched.
  if (plan.PerPage < 1) {
    platform::ShowMessage(Cp932String::FromUtf8("列数は1以上の数を入力してください。"));
    return false;
  }
  // Works on a copy of the current settings, so those not assigned here keep their values when the
  // whole set is handed back.
  TPrintSettings print = program_.Print();
  print.PrintRowHeight = plan.RowHeight;
  print.PrintFontSize = plan.FontSize;
  print.PrintOptions[PrintOption::ZeroAccounts] = options_.ZeroAccounts;
  print.PrintOptions[PrintOption::SubLevels] = options_.SubLevels;
  print.PrintOptions[PrintOption::StatementKind] = statement;
  print.PrintOptions[PrintOption::PageBreak] = options_.PageBreak;
  print.PrintOptions[PrintOption::PageNumbers] = options_.PageNumbers;
  print.PrintOptions[PrintOption::Shading] = options_.Shading;
  print.PrintOptions[PrintOption::Orientation] = options_.Orientation;
  print.PrintOptions[PrintOption::PaperSize] = options_.PaperSize;
  program_.SetPrintOptions(print);

  plan.Title = Cp932String::FromUtf8(BreakdownTitle(statement));
  kura::TKuraTable& head = *program_.DM().head;
  // The table is shared with the rest of the program, so it is closed again only if it was opened
  // here.
  const bool head_open = head.Active();
  if (!head_open) head.Open();
  head.First();
  const platform::TDateTime from = HeadDate(head, "自期日");
  const platform::TDateTime to = HeadDate(head, "至期日");
  if (!head_open) head.Close();
  // A balance sheet states one day, so it gets the end date alone and Period2 stays empty. The
  // other statements get a start and an end, and a date of 0 leaves its text blank.
  if (statement == kBreakdownBalanceSheet) {
    if (to != 0) program_.FormatPeriodDate(0, plan.Period1, to);
  } else if (IsNextYearStatement(statement)) {
    platform::TDateTime next_from = 0, next_to = 0;
    // Only the start date counts here; next year's end is derived from it and not from the stored
    // end date.
    NextYearPeriod(from, next_from, next_to);
    if (next_from != 0) program_.FormatPeriodDate(1, plan.Period1, next_from);
    if (next_to != 0) program_.FormatPeriodDate(2, plan.Period2, next_to);
  } else {
    if (from != 0) program_.FormatPeriodDate(1, plan.Period1, from);
    if (to != 0) program_.FormatPeriodDate(2, plan.Period2, to);
  }

  CopyRows(statement);

  const TDeptColumns& columns = program_.Department().Columns;
  plan.Runs = BreakdownRunCount(columns.DeptColumnCountF3 - 1, plan.PerPage);
  plan.StartPage = options_.StartPage;
  plan.Options = options_;
  plan.ZeroAccountLevel = zero_account_level_;
  plan.Hidden = columns.DeptColumnHidden;
  plan.Titles = request_.Titles;
  // The count is carried through the runs of one print, so a value left from an earlier print
  // would pass over the wrong columns.
  dept_column_skip_ = 0;
  return true;
}

// Reads the statement's query row by row and writes one `wkBmn` row for each, mapping the
// differing source fields onto one common set of names.
void BreakdownPrintModel::CopyRows(int statement) {
  const TBreakdownSource& source = kSources[statement];
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  rows.SetSQL(source.Sql);
  kura::TKuraQuery empty;
  empty.SetSessionName("BBB");
  empty.SetDatabaseName("WWW");
  empty.SetSQL(sql::kEmptyPrintRows);
  // Has to run before the first Append, so that rows of an earlier print do not mix with the new
  // ones.
  empty.ExecSQL();
  kura::TKuraTable printed;
  PointTable(printed, "WWW", "wkBmn");
  rows.Open();
  printed.Open();
  // Closes both even when a copy raises. It is declared after the query and the table it refers
  // to, so it is destroyed while they still exist.
  struct CloseBoth {
    kura::TKuraQuery& rows;
    kura::TKuraTable& printed;
    ~CloseBoth() {
      rows.Close();
      printed.Close();
    }
  } close_both{rows, printed};

  const TDeptColumns& columns = program_.Department().Columns;
  const std::string name = Field("科目名");
  const std::string total = Field("部門合計");
  int position = 0;
  // The position becomes SNo and so preserves the order of the query.
  for (rows.First(); !rows.Eof(); rows.Next(), ++position) {
    printed.Append();
    printed.FieldByName("SNo")->SetAsInteger(position);
    for (const char* flag : {"code", "FlgA", "FlgB", "FlgC", "FlgE", "FlgG", "FlgH"})
      CopyValue(rows.FindField(flag), printed.FieldByName(flag));
    CopyValue(rows.FindField(name), printed.FieldByName(name));
    if (source.TotalField != nullptr) {
      CopyValue(rows.FindField(Field(source.TotalField)), printed.FieldByName(total));
    } else {
      // The next year's total over the ordinary columns only.
      double sum = 0;
      for (int k = 1; k <= kBreakdownColumnCount; ++k) {
        // Columns of another kind are left out of the sum. With kinds 1, 1 and 2 holding 100, 50
        // and 30, the total is 150; a null amount adds nothing.
        if (DeptColumnKindText(columns, k).bytes() != "1") continue;
        const platform::TField* value = rows.FindField(DeptAmountField("残高", k));
        if (value != nullptr && !value->IsNull()) sum += value->AsFloat();
      }
      printed.FieldByName(total)->SetAsFloat(sum);
    }
    // The target prefix is 部門 whatever the source prefix is, so 予算 or 残高 amounts of column k land
    // in 部門 column k and the report needs one set of names.
    for (int k = 1; k <= kBreakdownColumnCount; ++k)
      CopyValue(rows.FindField(DeptAmountField(source.ColumnPrefix, k)), printed.FieldByName(DeptAmountField("部門", k)));
    // The personnel heading line prints last, as the statement's total.
    const platform::TField* special = rows.FindField("FlgG");
    // Comes after the general copies because it replaces the SNo and name they set. The number
    // 99999 puts the row behind the positions counted from 0.
    if (IsPersonnelStatement(statement) && special != nullptr && !special->IsNull() && special->AsInteger() == 500) {
      printed.FieldByName("SNo")->SetAsInteger(99999);
      printed.FieldByName(name)->SetAsString(Cp932String::FromUtf8("　　　　　　計"));
    }
    printed.Post();
  }
}

}  // namespace app
