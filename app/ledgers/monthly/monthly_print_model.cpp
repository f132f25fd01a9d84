/*
 * Holds the options of the monthly print and turns them into a title, sizes, and a filtered query.
 * FormShow and FormClose load and store the options; the free functions build the filter, title
 * and SQL from plain values, without touching the model. OpenQuery1 combines them into a new query
 * that the model owns, and CloseQuery1 closes it but keeps the object until the next opening.
 */
#include "app/ledgers/monthly/monthly_print_model.h"

#include <cstdlib>
#include <stdexcept>

#include "app/core/option_numbers.h"
#include "app/core/text_helpers.h"
#include "app/ledgers/monthly/monthly_totals_sql.h"
#include "app/masters/budget/statement_options.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/numeric_field.h"

namespace app {

using platform::Cp932String;

namespace monthly_print_parts {

// The filter's fragments. Fixed texts only: nothing typed reaches a filter.
constexpr char kAllRows[] = " (1=1) ";
// Closes the chain of month tests, so unlike M1 to M11 it has no trailing "or".
constexpr char kLastMonth[] = " [M12] is not Null ";
constexpr char kKeepLarge[] = " or (FlgA>=3) ";
// Indexed by the range option: 0 adds no condition, 1 leaves out FlgE 1 and FlgG 510, 2 and 3 keep
// rows from FlgA 2 or 3 upwards plus three FlgG codes whatever their FlgA.
constexpr const char* kRanges[] = {"", " and (FlgE<>1)  and (FlgG<>510)",
                                   " and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120))  ",
                                   " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120))  "};
constexpr char kNamed[] = "and ([科目名] is Not Null)";
// Stands last and outside all parentheses. As "and" binds tighter than "or", a row with FlgA 9
// passes whatever the other conditions say.
constexpr char kComputed[] = " or FlgA=9 ";

}  // namespace monthly_print_parts

// With zero_accounts 1, large_zero 0 and range 0 the result reads: (M1 is Not Null or ... or [M12]
// is not Null or (FlgA>=3)) and the name is not null, or FlgA=9. A row thus needs one filled month
// unless its FlgA exempts it.
std::string BuildMonthlyFilter(int zero_accounts, int large_zero, int range) {
  using namespace monthly_print_parts;
  std::string zero = kAllRows;
  if (zero_accounts == 1) {
    zero = "(";
    for (int n = 1; n <= 11; ++n) zero += "M" + std::to_string(n) + " is Not Null or ";
    zero += kLastMonth;
    // Has to go in before the closing parenthesis, so that it loosens only the month test.
    // large_zero has no effect unless zero_accounts is 1.
    if (large_zero == 0) zero += kKeepLarge;
    zero += ")";
  }
  const std::string part = range >= 0 && range <= 3 ? kRanges[range] : "";
  return zero + part + kNamed + kComputed;
}

std::string MonthlyStatementTitle(int statement) {
  static const char* titles[] = {"月 別 集 計(貸借対照表)", "月別集計(消費収支計算書)", "月別集計(資金収支計算書)"};
  return statement >= 0 && statement <= 2 ? titles[statement] : "";
}

// Adjust mode 1 marks the title as without adjusting vouchers, 2 as adjusting vouchers only; other
// values add nothing.
std::string MonthlyTitleText(int statement, const std::string& mode_caption, int adjust_mode) {
  std::string title = MonthlyStatementTitle(statement) + mode_caption;
  if (adjust_mode == 1) title += " 【整理伝票を除く】";
  if (adjust_mode == 2) title += " 【整理伝票のみ】";
  return title;
}

// The product code chooses between two variants of the activity and funds queries. The balance
// sheet has one query, which also serves any unknown statement.
std::string MonthlyPrintSql(int statement, const std::string& product_code) {
  bool key_order = false;
  for (const char* code : monthly_totals_sql::kPrintKeyOrderProducts) key_order = key_order || product_code == code;
  switch (statement) {
    case kMonthlyActivity:
      return key_order ? monthly_totals_sql::kPrintActivityKeyOrder : monthly_totals_sql::kPrintActivity;
    case kMonthlyFunds:
      return key_order ? monthly_totals_sql::kPrintFundsKeyOrder : monthly_totals_sql::kPrintFunds;
    default:
      return monthly_totals_sql::kPrintBalanceSheet;
  }
}

// The cast cuts off the fraction: 5 mm gives 18.8975 and so 18, 10 mm gives 37.
int MonthlyRowHeight(int millimetres) { return static_cast<int>(millimetres * 3.7795); }

MonthlyPrintModel::MonthlyPrintModel(TProgram& program, const TMonthlyPrintRequest& request)
    : program_(program), request_(request) {
  // An index outside 0 to 2 falls back to 0, so the title lookup finds an entry.
  options_.Statement = request.Statement >= 0 && request.Statement <= 2 ? request.Statement : 0;
}

MonthlyPrintModel::~MonthlyPrintModel() {
  try {
    CloseQuery1();
  } catch (...) {
    // Closing on the way out must not throw; the query only reads.
  }
}

void MonthlyPrintModel::FormShow() {
  using namespace monthly_print_parts;
  // The two texts pass through CP932 copies that start from the current options and are taken over
  // only when loading reports success.
  Cp932String s1(options_.RowSpacing), s2(options_.FontSize);
  if (LoadStoredOptions(program_.DM(), kMonthlyPrintRegistId,
                        {{"P1", &options_.ZeroAccounts}, {"P2", &options_.Range}, {"P8", &options_.Shading}},
                        {{"S1", &s1}, {"S2", &s2}})) {
    options_.RowSpacing = s1.bytes();
    options_.FontSize = s2.bytes();
  }
  // A number above 10 is reset to 5. A text that yields no number counts as 5 in this test and
  // stays as it is, so it surfaces in RowHeightUnits.
  if (OptionWhole(options_.RowSpacing).value_or(5) > 10) options_.RowSpacing = "5";
}

void MonthlyPrintModel::FormClose() {
  Cp932String s1(options_.RowSpacing), s2(options_.FontSize);
  // The keys must stay the same as in FormShow, or a stored choice would not be found again.
  StoreOptions(program_.DM(), kMonthlyPrintRegistId,
               {{"P1", &options_.ZeroAccounts}, {"P2", &options_.Range}, {"P8", &options_.Shading}},
               {{"S1", &s1}, {"S2", &s2}});
}

// Row height and font size raise on a text that is not a whole number, while the top margin falls
// back to 10.
int MonthlyPrintModel::RowHeightUnits() const { return MonthlyRowHeight(OptionWholeOrRaise(options_.RowSpacing)); }
int MonthlyPrintModel::FontSizePoints() const { return OptionWholeOrRaise(options_.FontSize); }
int MonthlyPrintModel::TopMarginMillimetres() const { return OptionWhole(options_.TopMargin).value_or(10); }

std::string MonthlyPrintModel::TitleText() const {
  return MonthlyTitleText(options_.Statement, request_.ModeCaption.ToUtf8(),
                          program_.VoucherModes().AdjustVoucherMode);
}

std::string MonthlyPrintModel::ExportFileName() const {
  return MonthlyStatementTitle(options_.Statement) + " " + request_.ModeCaption.ToUtf8();
}

// Sets up the query completely before opening it: SQL, column definitions, field objects,
// calculated field, filter. The returned reference lasts until the next call, which replaces the
// query object.
kura::TKuraQuery& MonthlyPrintModel::OpenQuery1() {
  CloseQuery1();
  // A fresh query each print: the two tables have different columns, and the
  // persistent fields follow the statement's table.
  query1_ = std::make_unique<kura::TKuraQuery>();
  kura::TKuraQuery& query = *query1_;
  query.SetName("Query1");
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(MonthlyPrintSql(options_.Statement, program_.Settings().ProductCode.bytes()));
  query.InitFieldDefs();
  for (int i = 0; i < query.FieldDefs().Count(); ++i) query.AddField(query.FieldDefs()[i].CreateField());
  auto printed = platform::CreateFieldOfType(platform::ftString, 40);
  printed->SetFieldName("kamokumei");
  printed->SetFieldKind(platform::fkCalculated);
  query.AddField(std::move(printed));
  // The field name is converted once and copied into the handler, which runs for the rows long
  // after this function has returned.
  const std::string name = Cp932String::FromUtf8("科目名").bytes();
  query.OnCalcFields = [name](platform::TDataSet& row) {
    row.FieldByName("kamokumei")->SetAsString(ShortAccountName(row.FieldByName(name)->AsString()));
  };
  query.SetFilterText(Cp932String::FromUtf8(BuildMonthlyFilter(options_.ZeroAccounts, options_.LargeZero, options_.Range)));
  query.SetFiltered(true);
  query.Open();
  // The columns differ by statement, so an M column that is missing or not numeric gives a null
  // pointer and is passed over.
  for (int n = 1; n <= 15; ++n)
    if (auto* number = dynamic_cast<platform::TNumericField*>(query.FindField("M" + std::to_string(n))))
      number->DisplayFormat = Cp932String("#,#");
  return query;
}

// Throws only if no query was ever created; after CloseQuery1 it still returns the closed one.
kura::TKuraQuery& MonthlyPrintModel::Query1() {
  if (!query1_) throw std::logic_error("Query1 is not open");
  return *query1_;
}

void MonthlyPrintModel::CloseQuery1() {
  if (query1_) query1_->Close();
}

}  // namespace app
