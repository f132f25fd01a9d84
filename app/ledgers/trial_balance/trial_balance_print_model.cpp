/*
 * Decides what a trial balance print contains and holds the queries that supply it. Free functions
 * map the statement, button and options to a title, a filter and a plan; the model keeps the
 * options, loads and stores them, and runs the plan's queries. OpenMaster opens the filtered
 * accounts and places the detail query on the first one, then MoveDetail follows the master's
 * current row. The code last used for the detail is remembered, so that query is reopened only
 * when the account changes.
 */
#include "app/ledgers/trial_balance/trial_balance_print_model.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "app/core/option_numbers.h"
#include "app/masters/budget/statement_options.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"

namespace app {

using platform::Cp932String;

namespace trial_balance_print_parts {

// The filter's first half: every account, or only those with an amount
// (large accounts kept on request). Fixed fragments only: nothing typed
// reaches a filter.
constexpr char kAllRows[] = " 1=1 ";
// A bare chain of "or" terms: it relies on the parentheses BuildTrialBalanceFilter puts around the
// first half.
constexpr char kBalanceSheetAmounts[] = " ([前残高]<>0) or ([借方]<>0) or ([貸方]<>0) or ([残高合計]<>0) ";
constexpr char kStatementAmounts[] =
    " ([前残高]<>0) or ([借方]<>0) or ([貸方]<>0) or ([残高合計]<>0) or ([予算]<>0) ";
// Joined on inside those parentheses, so a kept large account must still pass the level condition.
constexpr char kKeepLarge[] = " or (FlgA>=3) ";
// The second half, by "小科目の印刷".
constexpr const char* kLevels[] = {"", " and (FlgE<>1)  and (FlgG<>510)",
                                   " and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ",
                                   " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120)) "};

constexpr char kSubAccountSql[] = "Select * From hojokamoku where kamoku_CD = :code Order By hojo_CD";
constexpr char kDescriptionSql[] = "Select * From WTBL7 where Code = :Code Order By Code";

}  // namespace trial_balance_print_parts

using namespace trial_balance_print_parts;

// The parentheses matter because "and" binds tighter than "or": without them the level would
// restrict only the last amount test. large_accounts counts only when zero_accounts is 1. For
// example (0, 0, 1, 1) gives "( 1=1 )  and (FlgE<>1)  and (FlgG<>510)", the large-account choice
// having no effect. A level outside 0 to 3 adds no condition.
std::string BuildTrialBalanceFilter(int statement, int zero_accounts, int large_accounts, int small_accounts) {
  std::string a = kAllRows;
  if (zero_accounts == 1) {
    a = statement == kBalanceSheet ? kBalanceSheetAmounts : kStatementAmounts;
    if (large_accounts == 0) a += kKeepLarge;
  }
  const std::string b = small_accounts >= 0 && small_accounts <= 3 ? kLevels[small_accounts] : "";
  return "(" + a + ") " + b;
}

// An adjust_mode other than 1 or 2 leaves the title without a mark.
std::string TrialBalanceTitle(const std::string& statement_text, int adjust_mode) {
  std::string title = "試算表（" + statement_text + "）";
  if (adjust_mode == 1) title += " 【整理伝票を除く】";
  if (adjust_mode == 2) title += " 【整理伝票のみ】";
  return title;
}

// A statement outside 0 to 2 gives an empty text, which also keeps the array index in range.
std::string TrialBalanceStatementText(int statement) {
  static const char* texts[] = {"貸借対照表", "消費収支計算書", "資金収支計算書"};
  return statement >= 0 && statement <= 2 ? texts[statement] : "";
}

// The cast drops the fraction and does not round: 10 mm is 37.795 and gives 37.
int TrialBalanceRowHeight(int millimetres) { return static_cast<int>(millimetres * 3.7795); }

TTrialBalanceButtons TrialBalanceButtonsFor(int statement) {
  switch (statement) {
    case kBalanceSheet: return {true, true, false, true, true};
    case kActivityStatement: return {true, true, true, true, true};
    default: return {true, false, false, false, false};
  }
}

// Each case that returns false leaves `plan` untouched. The Master and Detail names must be
// spelled exactly as the constructor registers them, because Query looks them up case-sensitively.
bool TrialBalancePlanFor(TTrialBalanceButton button, int statement, TTrialBalancePrintPlan& plan) {
  const bool sheet = statement == kBalanceSheet;
  switch (button) {
    case TTrialBalanceButton::A:
      if (statement == kFundStatement) {
        // The one plan without a detail query, and the only one that reads kamoku2. Callers test
        // Detail for empty before using it.
        plan = {"Query3", "Select * From kamoku2 where (FlgB=2) Order By FlgC Desc, SNo ", "",
                "ledgers/trial_balance_3.json", 7, false};
      } else if (sheet) {
        plan = {"Query5a", "Select * From kamoku where (kamoku.FlgB=1) Order By FlgC , code ", "Query5b",
                "ledgers/trial_balance_5a.json", 10, false};
      } else {
        plan = {"Query6a", "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC Desc, code ", "Query6b",
                "ledgers/trial_balance_6a.json", 13, false};
      }
      return true;
    case TTrialBalanceButton::B1:
      if (statement == kFundStatement) return false;
      // On the activity statement B1 and B2 select the same accounts in the same order; they
      // differ in layout, detail query and memo count (10 against 13).
      plan = {"Query5a",
              sheet ? "Select * From kamoku where (kamoku.FlgB=1) Order By FlgC , code "
                    : "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC Desc , code ",
              "Query5b", "ledgers/trial_balance_5a.json", 10, true};
      return true;
    case TTrialBalanceButton::B2:
      if (statement != kActivityStatement) return false;
      plan = {"Query6a", "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC Desc , code ", "Query6b",
              "ledgers/trial_balance_6a.json", 13, true};
      return true;
    case TTrialBalanceButton::C:
      if (statement == kFundStatement) return false;
      plan = {"query1Ca",
              sheet ? "Select * From kamoku where (kamoku.FlgB=1) Order By FlgC , Code "
                    : "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC DESC , Code ",
              "Query1Cb", "ledgers/trial_balance_c1.json", 11, true};
      return true;
  }
  return false;
}

// Defined here so that the header needs only a forward declaration of TKuraQuery. Map entries do
// not move, so references handed out by Query stay valid for the model's lifetime.
struct TrialBalancePrintModel::TQueries {
  std::map<std::string, kura::TKuraQuery> by_name;
};

TrialBalancePrintModel::TrialBalancePrintModel(TProgram& program, int statement)
    : program_(program), queries_(std::make_unique<TQueries>()) {
  options_.Statement = statement;
  for (const char* name : {"Query5a", "Query5b", "Query6a", "Query6b", "Query3", "query1Ca", "Query1Cb"}) {
    kura::TKuraQuery& query = queries_->by_name[name];
    query.SetName(name);
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
  }
  // The detail SQL is fixed, so it is set once and only its parameter changes later. The master
  // queries get their SQL in OpenMaster.
  queries_->by_name["Query5b"].SetSQL(Cp932String::FromUtf8(kSubAccountSql).bytes());
  queries_->by_name["Query6b"].SetSQL(Cp932String::FromUtf8(kSubAccountSql).bytes());
  queries_->by_name["Query1Cb"].SetSQL(Cp932String::FromUtf8(kDescriptionSql).bytes());
  buttons_ = TrialBalanceButtonsFor(statement);
}

TrialBalancePrintModel::~TrialBalancePrintModel() {
  try {
    CloseQueries();
  } catch (...) {
    // Closing on the way out must not throw; the queries only read.
  }
}

void TrialBalancePrintModel::FormShow() {
  // The store works with Cp932String while the options hold plain bytes, hence the copies. s4
  // starts empty so that an empty stored margin can be told apart and the current one kept.
  Cp932String s1(options_.RowSpacing), s2(options_.FontSize), s4;
  if (LoadStoredOptions(program_.DM(), kTrialBalancePrintRegistId,
                        {{"P1", &options_.ZeroAccounts},
                         {"P2", &options_.SmallAccounts},
                         {"P4", &options_.ZeroAmounts},
                         {"P7", &options_.LargeAccounts},
                         {"P8", &options_.Shading}},
                        {{"S1", &s1}, {"S2", &s2}, {"S4", &s4}})) {
    options_.RowSpacing = s1.bytes();
    options_.FontSize = s2.bytes();
    if (!s4.empty()) options_.LeftMargin = s4.bytes();
  }
  // Runs whether or not stored options were found. A stored "12" becomes "5" here.
  const std::optional<int> spacing = OptionWhole(options_.RowSpacing);
  if (!spacing || *spacing > 10) options_.RowSpacing = "5";
  RadioGroup3Click(options_.Statement);
}

void TrialBalancePrintModel::RadioGroup3Click(int statement) {
  // An index outside the three statements keeps the previous statement and its buttons.
  if (statement < 0 || statement > 2) return;
  options_.Statement = statement;
  buttons_ = TrialBalanceButtonsFor(statement);
}

// Writes the texts as they stand, with no range check; the row spacing is checked only when
// FormShow loads it again.
void TrialBalancePrintModel::FormClose() {
  Cp932String s1(options_.RowSpacing), s2(options_.FontSize), s4(options_.LeftMargin);
  StoreOptions(program_.DM(), kTrialBalancePrintRegistId,
               {{"P1", &options_.ZeroAccounts},
                {"P2", &options_.SmallAccounts},
                {"P4", &options_.ZeroAmounts},
                {"P7", &options_.LargeAccounts},
                {"P8", &options_.Shading}},
               {{"S1", &s1}, {"S2", &s2}, {"S4", &s4}});
}

int TrialBalancePrintModel::RowHeightUnits() const { return TrialBalanceRowHeight(OptionWholeOrRaise(options_.RowSpacing)); }
int TrialBalancePrintModel::FontSizePoints() const { return OptionWholeOrRaise(options_.FontSize); }
// Unlike the two above, a margin that is no whole number does not stop the print.
int TrialBalancePrintModel::LeftMarginMillimetres() const { return OptionWhole(options_.LeftMargin).value_or(0); }

// Callers set the options first: the filter is built from them at this moment, and a later change
// has no effect until the master is opened again.
bool TrialBalancePrintModel::OpenMaster(TTrialBalanceButton button, TTrialBalancePrintPlan& plan) {
  if (!TrialBalancePlanFor(button, options_.Statement, plan)) return false;
  kura::TKuraQuery& master = Query(plan.Master);
  master.Close();
  master.SetSQL(Cp932String::FromUtf8(plan.MasterSql).bytes());
  master.SetFilterText(Cp932String::FromUtf8(BuildTrialBalanceFilter(
      options_.Statement, options_.ZeroAccounts, options_.LargeAccounts, options_.SmallAccounts)));
  master.SetFiltered(true);
  master.Open();
  // Forgetting the last code makes MoveDetail run the query again for the first account, even if
  // it equals the last code of an earlier print.
  detail_code_.clear();
  // The detail opens on the first account; the print moves it row by row.
  if (!plan.Detail.empty()) MoveDetail(plan);
  return true;
}

// Needs a plan with a detail query and an open master. If the detail is already open on the
// current code it returns at once, so the first printed row reuses what OpenMaster opened; going
// from 10100 to 10110 closes and reopens it. An empty master gives an empty code.
void TrialBalancePrintModel::MoveDetail(const TTrialBalancePrintPlan& plan) {
  kura::TKuraQuery& master = Query(plan.Master);
  const std::string code = master.IsEmpty() ? std::string() : master.FieldByName("code")->AsString().bytes();
  kura::TKuraQuery& detail = Query(plan.Detail);
  if (detail.Active() && code == detail_code_) return;
  detail.Close();
  // The parameter name follows the spelling in each detail SQL: ":Code" in kDescriptionSql,
  // ":code" in kSubAccountSql.
  detail.ParamByName(plan.Detail == "Query1Cb" ? "Code" : "code").SetAsString(Cp932String(code));
  detail.Open();
  // Recorded only after Open succeeds, so a failed open is not taken for a finished move.
  detail_code_ = code;
}

// at() throws for an unknown name, where operator[] would quietly add a query with no session or
// database.
kura::TKuraQuery& TrialBalancePrintModel::Query(const std::string& name) { return queries_->by_name.at(name); }

// The remembered code is cleared together with the queries, so it never describes a detail that
// has been closed here.
void TrialBalancePrintModel::CloseQueries() {
  for (auto& entry : queries_->by_name) entry.second.Close();
  detail_code_.clear();
}

}  // namespace app
