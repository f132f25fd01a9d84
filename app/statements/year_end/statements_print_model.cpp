/*
 * Holds the options of the statements print and opens the datasets its pages are made from.
 * FormShow loads the options and prepares the work folder; after that OpenStatementRows serves
 * print A, while OpenAccounts and MoveDetail serve prints B and C as a pair of accounts and
 * detail. Both openers first close what was open, so a reference from an earlier call must not be
 * used again. CurrentLine and the size methods read the live options, while an open dataset keeps
 * the values it was opened with.
 */
#include "app/statements/year_end/statements_print_model.h"

#include <cstdlib>
#include <stdexcept>

#include "app/core/option_numbers.h"
#include "app/masters/budget/statement_options.h"
#include "app/masters/budget/statement_query.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/year_end/statement_tables.h"
#include "app/statements/year_end/statements_sql.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"

namespace app {

using platform::Cp932String;

namespace {

// The SQL is held as UTF-8 and converted here, because the query takes CP932 bytes. The query
// comes back closed, so calculated fields, filter and parameters can still be set before Open.
std::unique_ptr<kura::TKuraQuery> NewQuery(const char* name, const char* sql) {
  auto query = std::make_unique<kura::TKuraQuery>();
  query->SetName(name);
  query->SetSessionName("BBB");
  query->SetDatabaseName("WWW");
  query->SetSQL(Cp932String::FromUtf8(sql).bytes());
  return query;
}

// The calculated fields, the printed test and CurrentLine all take their input from here, so they
// judge a row alike. A dataset without a code or name field leaves that member at its default.
TStatementSource SourceOf(platform::TDataSet& row) {
  TStatementSource source;
  if (const platform::TField* code = row.FindField("code")) source.code = code->AsString();
  if (const platform::TField* name = row.FindField(Cp932String::FromUtf8("科目名").bytes())) source.name = name->AsString();
  source.FlgA = StatementFlagOf(row, "FlgA");
  source.FlgC = StatementFlagOf(row, "FlgC");
  source.FlgG = StatementFlagOf(row, "FlgG");
  source.FlgH = StatementFlagOf(row, "FlgH");
  source.budget = StatementAmountOf(row, "予算");
  source.initial_budget = StatementAmountOf(row, "当初予算");
  source.settled = StatementAmountOf(row, "残高合計");
  source.previous = StatementAmountOf(row, "前残高");
  source.difference = StatementAmountOf(row, "差異");
  return source;
}

// A missing amount becomes a null field, which keeps a blank cell apart from an amount of 0.
void SetAmountField(platform::TDataSet& row, const char* name, const std::optional<StatementYen>& amount) {
  platform::TField* field = row.FieldByName(name);
  if (amount) field->SetAsFloat(static_cast<double>(*amount));
  else field->Clear();
}

}  // namespace

// PrintA stays true from its default, so the personnel breakdown and an unknown statement number
// offer print A and nothing else.
TStatementsPrintControls StatementsPrintControlsFor(int statement) {
  TStatementsPrintControls c;
  switch (statement) {
    case kStatementBalanceSheet: c.PrintB = c.PrintC = c.Labels = c.AssetMethod = true; break;
    case kStatementActivity: c.PageBreak = c.PrintB = c.PrintC = c.Labels = true; break;
    case kStatementFund: c.PageBreak = true; break;
    default: break;
  }
  return c;
}

// The cast drops the fraction: 10 mm is 37.795 and gives 37.
int StatementRowHeight(int millimetres) { return static_cast<int>(millimetres * 3.7795); }

std::string StatementsPrintTitle(TStatementsPrint print, int statement, int adjust_mode) {
  // Both arrays are indexed by the statement number, so their order must follow the kStatement
  // constants. A number outside 0 to 3 takes the balance sheet's title.
  static const char* spaced[] = {"貸 借 対 照 表", "消 費 収 支 計 算 書", "資 金 収 支 計 算 書", "人 件 費 支 出 内 訳 表"};
  static const char* items[] = {"貸借対照表", "消費収支計算書", "資金収支計算書", "人件費内訳表"};
  const int at = statement >= 0 && statement <= 3 ? statement : 0;
  std::string title;
  switch (print) {
    case TStatementsPrint::A: title = spaced[at]; break;
    case TStatementsPrint::B: title = std::string(items[at]) + "（補助科目集計）"; break;
    case TStatementsPrint::C: title = std::string(items[at]) + "（摘要名集計）"; break;
  }
  if (adjust_mode == 1) title += " 【整理伝票を除く】";
  if (adjust_mode == 2) title += " 【整理伝票のみ】";
  return title;
}

// Defined here so that the header needs no more than a forward declaration of the query class. A
// holder is null until its print is first opened.
struct StatementsPrintModel::TQueries {
  std::unique_ptr<kura::TKuraQuery> rows;
  std::unique_ptr<kura::TKuraQuery> accounts;
  std::unique_ptr<kura::TKuraQuery> detail;
};

StatementsPrintModel::StatementsPrintModel(TProgram& program, int statement)
    : program_(program), queries_(std::make_unique<TQueries>()) {
  options_.Statement = statement;
  controls_ = StatementsPrintControlsFor(statement);
}

// Has to stand in this file, where TQueries is complete, or the unique_ptr could not delete it.
StatementsPrintModel::~StatementsPrintModel() {
  try {
    CloseQueries();
  } catch (...) {
    // Closing on the way out must not throw; the queries only read.
  }
}

void StatementsPrintModel::FormShow() {
  font_.reset();
  TStatementsPrintOptions& o = options_;
  LoadStoredOptions(program_.DM(), kStatementsPrintRegistId,
                    {{"P1", &o.ZeroAccounts}, {"P2", &o.Range}, {"P4", &o.PageBreak}, {"P5", &o.PageNumbers},
                     {"P6", &o.AssetMethod}, {"P7", &o.ZeroLargeAccounts}, {"P8", &o.Shading},
                     {"P9", &o.Parentheses}, {"P12", &o.DeptNameShown}},
                    {{"S1", &o.RowSpacing}, {"S2", &o.FontSize}, {"S3", &o.StartPage}});
  // Must follow the load: for the balance sheet it sets PageBreak to 1, which a stored P4 would
  // otherwise overwrite.
  RadioGroup3Click(o.Statement);
  // Runs before a dataset is opened, so the rows read later already hold the split lines.
  SplitExcessLines(program_.DM());
  FormActivate();
}

void StatementsPrintModel::FormActivate() { reserve_ = ReadReserveTransfers(program_.DM()); }

// A number out of range leaves the options and controls as they were. A dataset already open is
// not reopened, so call OpenStatementRows again before using CurrentLine.
void StatementsPrintModel::RadioGroup3Click(int statement) {
  if (statement < 0 || statement > 3) return;
  options_.Statement = statement;
  controls_ = StatementsPrintControlsFor(statement);
  // The balance sheet runs its sections on.
  if (statement == kStatementBalanceSheet) options_.PageBreak = 1;
}

// The keys and members must match the lists in FormShow, or an option would be stored under one
// key and loaded from another.
void StatementsPrintModel::FormClose() {
  TStatementsPrintOptions& o = options_;
  StoreOptions(program_.DM(), kStatementsPrintRegistId,
               {{"P1", &o.ZeroAccounts}, {"P2", &o.Range}, {"P4", &o.PageBreak}, {"P5", &o.PageNumbers},
                {"P6", &o.AssetMethod}, {"P7", &o.ZeroLargeAccounts}, {"P8", &o.Shading}, {"P9", &o.Parentheses},
                {"P12", &o.DeptNameShown}},
               {{"S1", &o.RowSpacing}, {"S2", &o.FontSize}, {"S3", &o.StartPage}});
}

int StatementsPrintModel::RowHeightUnits() const { return StatementRowHeight(OptionWholeOrRaise(options_.RowSpacing)); }
int StatementsPrintModel::FontSizePoints() const { return OptionWholeOrRaise(options_.FontSize); }
int StatementsPrintModel::LeftMarginMillimetres() const { return OptionWhole(options_.LeftMargin.bytes()).value_or(20); }
int StatementsPrintModel::StartPageNumber() const { return OptionWhole(options_.StartPage.bytes()).value_or(1); }

kura::TKuraQuery& StatementsPrintModel::OpenStatementRows() {
  CloseQueries();
  const int statement = options_.Statement;
  const char* sql = statements_sql::kPrintPersonnel;
  const char* name = "Query3";
  switch (statement) {
    case kStatementBalanceSheet:
      name = "Table1";
      if (options_.AssetMethod == 0) {
        // The direct method reads a table that has to be built before the query opens; a value of
        // AssetMethod other than 0 takes the indirect method.
        BuildDirectBalanceSheet(program_.DM());
        sql = statements_sql::kPrintBalanceSheetDirect;
      } else {
        sql = statements_sql::kPrintBalanceSheetView;
      }
      break;
    case kStatementActivity: sql = statements_sql::kPrintActivity; name = "Query1"; break;
    case kStatementFund: sql = statements_sql::kPrintFund; name = "Query2"; break;
    default: break;
  }
  queries_->rows = NewQuery(name, sql);
  kura::TKuraQuery& rows = *queries_->rows;
  // The fields must be declared before Open, since the callbacks look them up by name: three
  // amounts for the balance sheet, four for the other statements.
  std::vector<TCalculatedField> calculated = {{"Tkamokumei", platform::ftString, 100}};
  if (statement == kStatementBalanceSheet) {
    calculated.push_back({"FlgX", platform::ftInteger});
    for (const char* kin : {"kinA", "kinB", "kinC"}) calculated.push_back({kin, platform::ftCurrency});
  } else {
    for (const char* kin : {"kin1", "kin2", "kin3", "kin4"}) calculated.push_back({kin, platform::ftCurrency});
  }
  // Copied for the callbacks, which run while rows are read and so after this method has returned.
  // Changing an option later does not alter the open dataset.
  const int parentheses = options_.Parentheses;
  const TReserveTransfers reserve = reserve_;
  PrepareStatementQuery(
      rows, calculated,
      [statement, parentheses, reserve](platform::TDataSet& row) {
        const TStatementLine line = StatementLineFor(statement, SourceOf(row), parentheses, reserve);
        row.FieldByName("Tkamokumei")->SetAsString(line.name);
        if (statement == kStatementBalanceSheet) {
          row.FieldByName("FlgX")->SetAsInteger(line.section);
          SetAmountField(row, "kinA", line.kin[0]);
          SetAmountField(row, "kinB", line.kin[1]);
          SetAmountField(row, "kinC", line.kin[2]);
        } else {
          SetAmountField(row, "kin1", line.kin[0]);
          SetAmountField(row, "kin2", line.kin[1]);
          SetAmountField(row, "kin3", line.kin[2]);
          SetAmountField(row, "kin4", line.kin[3]);
        }
      },
      [statement, parentheses, reserve](platform::TDataSet& row) {
        // A second test after the filter text: a row that passes the filter is still dropped when
        // its line is not to be printed.
        return StatementLineFor(statement, SourceOf(row), parentheses, reserve).printed;
      });
  std::string filter = BuildRowFilter(options_.ZeroAccounts, options_.ZeroLargeAccounts, statement, options_.Range);
  if (statement == kStatementBalanceSheet) filter = statements_sql::kBalanceSheetPrefix + filter;
  rows.SetFilterText(Cp932String::FromUtf8(filter));
  rows.SetFiltered(true);
  rows.Open();
  return rows;
}

// Uses a query of its own, so the position in the open rows is not disturbed. Without a row of
// FlgG 500 the result is empty; such a row with a null amount gives 0.
std::optional<StatementYen> StatementsPrintModel::PersonnelTotal() {
  auto query = NewQuery("Query3Total", statements_sql::kPrintPersonnel);
  query->Open();
  std::optional<StatementYen> total;
  for (query->First(); !query->Eof(); query->Next())
    if (StatementFlagOf(*query, "FlgG").value_or(0) == 500) total = StatementAmountOf(*query, "残高合計").value_or(0);
  query->Close();
  return total;
}

// Works the line out again from the source fields, because it carries marks, such as
// strike_difference, that have no calculated field. With no open rows it returns a default line.
TStatementLine StatementsPrintModel::CurrentLine() {
  if (!queries_->rows || !queries_->rows->Active() || queries_->rows->IsEmpty()) return {};
  return StatementLineFor(options_.Statement, SourceOf(*queries_->rows), options_.Parentheses, reserve_);
}

// Any statement but the balance sheet gets the activity SQL; whether the statement offers the
// print is not tested here.
kura::TKuraQuery& StatementsPrintModel::OpenAccounts(TStatementsPrint print) {
  CloseQueries();
  const bool sheet = options_.Statement == kStatementBalanceSheet;
  const bool b = print == TStatementsPrint::B;
  const char* sql = b ? (sheet ? statements_sql::kPrintBSheet : statements_sql::kPrintBActivity)
                      : (sheet ? statements_sql::kPrintCSheet : statements_sql::kPrintCActivity);
  queries_->accounts = NewQuery(b ? "Query5a" : "query1Ca", sql);
  queries_->detail = NewQuery(b ? "Query5b" : "Query1Cb", b ? statements_sql::kSubAccounts : statements_sql::kDescriptions);
  kura::TKuraQuery& accounts = *queries_->accounts;
  accounts.SetFilterText(Cp932String::FromUtf8(
      BuildRowFilter(options_.ZeroAccounts, options_.ZeroLargeAccounts, options_.Statement, options_.Range)));
  accounts.SetFiltered(true);
  accounts.Open();
  detail_code_.clear();
  MoveDetail(print);
  return accounts;
}

// Needs OpenAccounts first, as both queries are dereferenced. The detail does not follow the
// accounts by itself: call this after each move.
kura::TKuraQuery& StatementsPrintModel::MoveDetail(TStatementsPrint print) {
  kura::TKuraQuery& accounts = *queries_->accounts;
  kura::TKuraQuery& detail = *queries_->detail;
  const std::string code = accounts.IsEmpty() ? std::string() : accounts.FieldByName("code")->AsString().bytes();
  // The same account again keeps the open detail and its current position; it is not moved back to
  // the first row.
  if (detail.Active() && code == detail_code_) return detail;
  detail.Close();
  // The parameter's spelling differs between the two SQL texts and must match the one in use.
  detail.ParamByName(print == TStatementsPrint::B ? "code" : "Code").SetAsString(Cp932String(code));
  detail.Open();
  detail_code_ = code;
  return detail;
}

// Closes the queries but keeps the objects. The remembered code is cleared with them, so it does
// not outlast the rows it stood for.
void StatementsPrintModel::CloseQueries() {
  for (auto* query : {queries_->rows.get(), queries_->accounts.get(), queries_->detail.get()})
    if (query != nullptr) query->Close();
  detail_code_.clear();
}

}  // namespace app
