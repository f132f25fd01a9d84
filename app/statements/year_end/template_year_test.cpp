// A new school's first year on each shipped template chart, through the
// real computations: the department register takes the template into an
// empty data folder, the chart screen's closing gives every named
// department its chart, a year of vouchers is totalled, and then the trial
// balance balances, the statements print the section totals worked out by
// hand below from the vouchers of template_year.h, the fund statement
// agrees with the activity statement, and the check list of activity
// against fund accounts finds nothing but the carried-over line; the
// standard's further accounts (software, short-term loans, current
// securities, notes, school bonds due within a year, the scholarship fund's
// income, the allowance for bad debts) each move their own fund line.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ledgers/fund_check/fund_check_model.h"
#include "app/ledgers/trial_balance/trial_balance_model.h"
#include "app/tables/table_access.h"
#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_rows.h"
#include "app/statements/schedules/fixed_asset_schedule_model.h"
#include "app/statements/year_end/statements_print_model.h"
#include "app/statements/year_end/testing/template_year.h"
#include "app/testing/books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using TLines = std::vector<std::string>;

std::string Amount(const std::optional<StatementYen>& amount) { return amount ? std::to_string(*amount) : ""; }

// The statement as print A prints it, every level, zero rows left out: one
// "name|amount|amount|amount" per printed row, the name without its indent.
TLines Printed(TProgram& program, int statement) {
  StatementsPrintModel model(program, statement);
  model.FormShow();
  model.Options().Range = 0;
  TLines lines;
  kura::TKuraQuery& rows = model.OpenStatementRows();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TStatementLine line = model.CurrentLine();
    if (!line.printed) continue;
    std::string name = line.name.ToUtf8();
    while (name.rfind("　", 0) == 0) name.erase(0, std::string("　").size());
    lines.push_back(name + "|" + Amount(line.kin[0]) + "|" + Amount(line.kin[1]) + "|" + Amount(line.kin[2]));
  }
  model.CloseQueries();
  return lines;
}

// The first column of the first row of a SELECT on `database`, as UTF-8.
std::string Value(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  query.Open();
  const std::string value = query.Eof() ? std::string() : query.Fields()[0]->AsString().ToUtf8();
  query.Close();
  return value;
}

// 残高合計 of the work chart's rows by code, and of the fund lines by code
// (posting lines) or by name (totals, whose code is a heading's or none).
std::map<std::string, long long> Balances(const char* table) {
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  rows.SetSQL(std::string("SELECT * FROM ") + table);
  rows.Open();
  std::map<std::string, long long> balances;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const platform::TField& balance = *rows.FieldByName(Cp932Name("残高合計"));
    const long long yen = balance.IsNull() ? 0 : balance.AsCurrency() / platform::kCurrencyScale;
    const std::string code = rows.FieldByName("code")->AsString().ToUtf8();
    std::string name = rows.FieldByName(Cp932Name("科目名"))->AsString().ToUtf8();
    while (name.rfind("　", 0) == 0) name.erase(0, std::string("　").size());
    const bool posting = rows.FieldByName("FlgA")->AsInteger() == 0;
    balances[posting && !code.empty() ? code : name] = yen;
  }
  rows.Close();
  return balances;
}

// The rows of the check list of activity against fund accounts that differ:
// "code:activity:fund".
std::vector<std::string> CheckListDifferences() {
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  rows.SetSQL("SELECT kamoku_ID, kin3, kin6 FROM WK05 WHERE kin3 <> 0 OR kin6 <> 0");
  rows.Open();
  std::vector<std::string> differences;
  for (rows.First(); !rows.Eof(); rows.Next())
    differences.push_back(rows.FieldByName("kamoku_ID")->AsString().bytes() + ":" +
                          std::to_string(rows.FieldByName("kin3")->AsCurrency() / platform::kCurrencyScale) + ":" +
                          std::to_string(rows.FieldByName("kin6")->AsCurrency() / platform::kCurrencyScale));
  rows.Close();
  return differences;
}

class TemplateYearTest : public platform::testing::TempFolderTest, public ::testing::WithParamInterface<int> {
 protected:
  TemplateYearTest() : year_(Folder(), GetParam()) {}
  bool Split() const { return GetParam() == 2; }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor busy_;
  testing::TTemplateYear year_;
};

TEST_P(TemplateYearTest, EveryNamedDepartmentHasTheWholeChart) {
  EXPECT_EQ(year_.Installed(), (std::vector<int>{1, 2}));
  const std::string accounts = Value("AAA", "SELECT COUNT(*) FROM kamoku");
  const std::string lines = Value("AAA", "SELECT COUNT(*) FROM kamoku2");
  const std::string subs = Value("AAA", "SELECT COUNT(*) FROM hojokamoku");
  EXPECT_EQ(accounts, Split() ? "146" : "133");
  EXPECT_EQ(subs, "8");
  for (const int d : {0, 1, 2}) {
    SCOPED_TRACE(d);
    const std::string where = " WHERE B_ID = " + std::to_string(d);
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku" + where), accounts);
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku2" + where), lines);
    EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mhojokamoku" + where), subs);
  }
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = 3"), "0");
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 0"), "合　計");
}

TEST_P(TemplateYearTest, TheTrialBalanceBalancesOnEveryStatement) {
  TrialBalanceModel trial(year_.Program());
  trial.FormActivate();
  const struct {
    int tab;
    const char* total;
  } cases[] = {{0, "161750000"}, {1, "35000000"}, {2, "55300000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    EXPECT_EQ(trial.Totals(c.tab).Debit.bytes(), c.total);
    EXPECT_EQ(trial.Totals(c.tab).Credit.bytes(), c.total);
  }
}

TEST_P(TemplateYearTest, TheBalanceSheetAsPrinted) {
  // Print A's direct method: each asset net of its accumulated depreciation.
  EXPECT_EQ(Printed(year_.Program(), kStatementBalanceSheet),
            (TLines{"固定資産|119500000|118000000|1500000",
                    "有形固定資産|119500000|118000000|1500000",
                    "土地|50000000|50000000|0",
                    "建物|64000000|64000000|0",
                    "教育研究用機器備品|5500000|4000000|1500000",
                    "流動資産|42250000|20300000|21950000",
                    "現金預金|42250000|20300000|21950000",
                    "現金|350000|300000|50000",
                    "普通預金|36900000|20000000|16900000",
                    "定期預金|5000000|0|5000000",
                    "資 産 の 部 合 計|161750000|138300000|23450000",
                    "固定負債|10000000|10000000|0",
                    "長期借入金|10000000|10000000|0",
                    "負債の部合計|10000000|10000000|0",
                    "基本金|110000000|110000000|0",
                    "第１号基本金|110000000|110000000|0",
                    "基本金の部合計|110000000|110000000|0",
                    "翌年度繰越消費収入超過額|41750000|18300000|23450000",
                    "消費収支差額の部合計|41750000|18300000|23450000",
                    "負債の部、基本金の部及び 消費収支差額の部合計|161750000|138300000|23450000"}));
}

TEST_P(TemplateYearTest, TheActivityStatementAsPrinted) {
  TLines expenses = {"経費|0|550000|-550000", "消耗品費|0|150000|-150000", "光熱水費|0|400000|-400000"};
  if (Split())
    expenses = {"教育研究経費|0|520000|-520000", "消耗品費|0|120000|-120000", "光熱水費|0|400000|-400000",
                "管理経費|0|30000|-30000", "消耗品費|0|30000|-30000"};
  TLines expected = {"学生生徒等納付金|0|35000000|-35000000",
                     "授業料|0|30000000|-30000000",
                     "入学金|0|5000000|-5000000",
                     "帰属収入合計|0|35000000|-35000000",
                     "消費収入の部合計|0|35000000|-35000000",
                     "人件費|0|11000000|-11000000",
                     "教員人件費|0|8000000|-8000000",
                     "職員人件費|0|3000000|-3000000"};
  expected.insert(expected.end(), expenses.begin(), expenses.end());
  // The reserve prints whatever its amounts; the carried-over lines print
  // no difference.
  expected.insert(expected.end(), {"〔予備費〕|0||0", "消費支出の部合計|0|11550000|-11550000",
                                   "当年度消費収入超過額|0|23450000|", "前年度繰越消費収入超過額|0|18300000|",
                                   "翌年度繰越消費収入超過額|0|41750000|"});
  EXPECT_EQ(Printed(year_.Program(), kStatementActivity), expected);
}

TEST_P(TemplateYearTest, TheFundStatementAsPrintedAgreesWithTheActivityStatement) {
  TLines expenses = {"経費支出|0|550000|-550000", "消耗品費支出|0|150000|-150000", "光熱水費支出|0|400000|-400000"};
  if (Split())
    expenses = {"教育研究経費支出|0|520000|-520000", "消耗品費支出|0|120000|-120000",
                "光熱水費支出|0|400000|-400000", "管理経費支出|0|30000|-30000", "消耗品費支出|0|30000|-30000"};
  TLines expected = {"学生生徒等納付金収入|0|35000000|-35000000",
                     "授業料収入|0|30000000|-30000000",
                     "入学金収入|0|5000000|-5000000",
                     "前年度繰越支払資金|0|20300000|",
                     "収入の部合計|0|55300000|-55300000",
                     "人件費支出|0|11000000|-11000000",
                     "教員人件費支出|0|8000000|-8000000",
                     "職員人件費支出|0|3000000|-3000000"};
  expected.insert(expected.end(), expenses.begin(), expenses.end());
  expected.insert(expected.end(), {"設備関係支出|0|1500000|-1500000", "教育研究用機器備品支出|0|1500000|-1500000",
                                   "〔予備費〕|0||0", "翌年度繰越支払資金|0|42250000|",
                                   "支出の部合計|0|55300000|-55300000"});
  EXPECT_EQ(Printed(year_.Program(), kStatementFund), expected);

  // The two statements agree: every receipt and payment of the activity
  // statement's accounts is the account's own amount; the funds carried in
  // and out are the balance sheet's cash and deposits at the two year ends;
  // what the fund statement has besides is the equipment bought.
  const std::map<std::string, long long> accounts = Balances("kamoku");
  const std::map<std::string, long long> funds = Balances("kamoku2");
  for (const std::string& code : std::vector<std::string>{"41010", "41020", "51010", "51020", year_.EducationSupplies(),
                                                          year_.AdministrationSupplies(), "52020"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(funds.at(code), accounts.at(code));
  }
  EXPECT_EQ(funds.at("#0020"), accounts.at("現金預金"));
  EXPECT_EQ(funds.at("#1020"), 20300000);
  EXPECT_EQ(funds.at("学生生徒等納付金収入"), accounts.at("帰属収入合計"));
  EXPECT_EQ(funds.at("11040"), accounts.at("11040") - 6000000);
  EXPECT_EQ(funds.at("収入の部合計") - funds.at("#1020"),
            accounts.at("帰属収入合計"));
  EXPECT_EQ(funds.at("支出の部合計") - funds.at("#0020") - funds.at("11040"), accounts.at("消費支出の部合計"));
}

TEST_P(TemplateYearTest, ThePersonnelBreakdownAsPrinted) {
  EXPECT_EQ(Printed(year_.Program(), kStatementPersonnel), (TLines{"教員人件費|8000000||", "職員人件費|3000000||"}))
      << "its first amount is the department's; the total goes to the total cell";
  StatementsPrintModel model(year_.Program(), kStatementPersonnel);
  model.FormShow();
  EXPECT_EQ(model.PersonnelTotal(), 11000000);
  model.CloseQueries();
}

// A second half-year on the accounts the standard lists besides those the
// first year used: each cash move lands on its own fund line (a small item
// under the standard's line where two accounts share it), what moves no
// funds lands on none, and the statements still agree.
TEST_P(TemplateYearTest, TheStandardsFurtherAccountsMoveTheirOwnFundLines) {
  using testing::BalancedLine;
  testing::WriteJournal({
      BalancedLine(11, "2024-10-01", "11910", "13130", 600000, "会計ソフト"),
      BalancedLine(12, "2024-10-02", "13400", "13130", 300000, "職員への貸付"),
      BalancedLine(13, "2025-02-01", "13130", "13400", 100000, "貸付金の返済"),
      BalancedLine(14, "2024-10-03", "13500", "13130", 1000000, "国債の購入"),
      BalancedLine(15, "2025-01-10", "13130", "13500", 400000, "国債の売却"),
      BalancedLine(16, "2024-10-04", "11050", "22016", 200000, "備品を手形で購入"),
      BalancedLine(17, "2025-01-31", "22016", "13130", 200000, "手形の決済"),
      BalancedLine(18, "2024-10-05", "13130", "21020", 500000, "学校債の発行"),
      BalancedLine(19, "2025-03-01", "21020", "22013", 100000, "１年以内償還分の振替"),
      BalancedLine(20, "2025-03-20", "22013", "13130", 100000, "学校債の償還"),
      BalancedLine(21, "2024-12-01", "13130", "45005", 50000, "奨学基金の利息"),
      BalancedLine(22, "2025-03-31", "55510", "13210", 30000, "徴収不能引当金の繰入"),
  });
  year_.RunYear();

  const std::map<std::string, long long> accounts = Balances("kamoku");
  EXPECT_EQ(accounts.at("45005"), 50000);
  EXPECT_EQ(accounts.at("55510"), 30000);
  EXPECT_EQ(accounts.at("13210"), -30000) << "the allowance stands against the receivables";
  EXPECT_EQ(accounts.at("22013"), 0);

  // The fund lines by name, each with its year's amount; the lines of the
  // accounts that moved no funds stay at nothing.
  const std::map<std::string, long long> funds = Balances("kamoku2");
  const std::map<std::string, long long> expected = {
      {"11910", 600000},
      {"貸付金支払支出", 300000},
      {"貸付金回収収入", 100000},
      {"有価証券購入支出", 1000000},
      {"有価証券売却収入", 400000},
      {"22016", 200000},
      {"学校債返済支出", 100000},
      {"45005", 50000},
      {"11050", 0},
  };
  for (const auto& [line, amount] : expected) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(funds.count(line));
    EXPECT_EQ(funds.at(line), amount);
  }

  TrialBalanceModel trial(year_.Program());
  trial.FormActivate();
  for (const int tab : {0, 1, 2}) {
    SCOPED_TRACE(tab);
    EXPECT_EQ(trial.Totals(tab).Debit.bytes(), trial.Totals(tab).Credit.bytes());
  }
  // Cash and deposits at the year end: the first year's less what the
  // further vouchers paid out, plus what they brought in.
  EXPECT_EQ(funds.at("#0020"), 42250000 - 600000 - 300000 + 100000 - 1000000 + 400000 - 200000 + 500000 - 100000 + 50000);
  EXPECT_EQ(funds.at("#0020"), accounts.at("現金預金"));

  FundCheckModel check(year_.Program());
  check.FormShow();
  // Besides the carried line (the year's excess, now with the fund's
  // interest and less the allowance), the allowance's charge, which moves
  // no funds, as the check list names every such item.
  EXPECT_EQ(CheckListDifferences(), (std::vector<std::string>{"55510:30000:0", "61030:23470000:0"}));
}

// The whole yen of `field` (first column when empty) in the first row of a
// SELECT on `database`; nothing when there is no row or the value is empty.
std::optional<long long> Yen(const char* database, const std::string& sql, const char* field = "") {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  query.Open();
  const platform::TField* value = *field ? query.FieldByName(Cp932Name(field)) : query.Fields()[0];
  std::optional<long long> yen;
  if (!query.Eof() && !value->IsNull()) yen = value->AsCurrency() / platform::kCurrencyScale;
  query.Close();
  return yen;
}

// Software bought with the school's own funds is a fixed asset of the first
// basic fund, as the standard's other fixed assets are: the fixed-asset
// schedule lists it under its heading and the basic-fund schedule gives it
// its block of four rows.
TEST_P(TemplateYearTest, SoftwareReachesTheFixedAssetAndBasicFundSchedules) {
  testing::WriteJournal({testing::BalancedLine(11, "2024-10-01", "11910", "13130", 600000, "会計ソフト")});
  year_.RunYear();
  BuildFixedAssetRows();
  EXPECT_EQ(Yen("AAA", "SELECT Lkin FROM koteimeisai WHERE code = '11910'"), 600000);
  EXPECT_EQ(Yen("AAA", "SELECT zankin FROM koteimeisai WHERE code = '11910'"), 600000);
  EXPECT_EQ(Value("AAA", "SELECT kubunmei FROM koteimeisai WHERE code = '11910'"), "　その他の固定資産");
  BuildBasicFundRows(year_.Program());
  EXPECT_EQ(Value("AAA", "SELECT kamoku FROM kihonkinmeisai WHERE code = '11910' AND Subcode = '100'"),
            "　　ソフトウェア");
  EXPECT_EQ(Yen("AAA", "SELECT kumiire FROM kihonkinmeisai WHERE code = '11910' AND Subcode = '200'"), 600000);
  EXPECT_EQ(Yen("AAA", "SELECT kumiire FROM kihonkinmeisai WHERE code = '11910' AND Subcode = '400'"), 600000);
}

// The heading その他の固定資産 stands among the fixed assets the schedule
// lists, but the chart's own total under it also holds the securities, the
// loans and the reserve assets the schedule leaves out: the schedule's
// heading row shows only the sum of the rows beneath it, the software, and
// the tangible assets' heading, all of whose members are listed, keeps the
// chart's total.
TEST_P(TemplateYearTest, TheOtherFixedAssetsHeadingShowsOnlyTheListedSoftware) {
  testing::WriteJournal({testing::BalancedLine(11, "2024-10-01", "11910", "13130", 600000, "会計ソフト"),
                         testing::BalancedLine(12, "2024-10-01", "12010", "13130", 2000000, "投資有価証券の購入")});
  year_.RunYear();
  FixedAssetScheduleModel model(year_.Program());
  model.FormShow();
  // "kamoku|kisyukin|Lkin|Rkin|zankin|ruikei|saikin" of the rows the screen shows, by code.
  std::map<std::string, std::string> shown;
  kura::TKuraTable& rows = model.Query1();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string line = rows.FieldByName("kamoku")->AsString().ToUtf8();
    for (const char* amount : {"kisyukin", "Lkin", "Rkin", "zankin", "ruikei", "saikin"}) {
      const platform::TField* field = rows.FieldByName(amount);
      line += "|" + (field->IsNull() ? std::string() : std::to_string(field->AsCurrency() / platform::kCurrencyScale));
    }
    shown[rows.FieldByName("code")->AsString().ToUtf8()] = line;
  }
  EXPECT_EQ(shown["11900"], "　その他の固定資産|0|600000|0|600000|0|600000");
  EXPECT_EQ(shown["11910"], "　　ソフトウェア|0|600000|0|600000|0|600000");
  EXPECT_EQ(shown.count("12010"), 0u);
  auto chart = [](const char* field) {
    return std::to_string(Yen("WWW", "SELECT * FROM kamoku WHERE code = '11000'", field).value_or(0));
  };
  EXPECT_EQ(shown["11000"], "　有形固定資産|" + chart("前残高") + "|" + chart("借方") + "|" + chart("貸方") + "|" +
                                chart("残高合計") + "|0|" + chart("残高合計"));
  model.FormClose();
}

// A gain on sold securities reaches the small item of the securities sold:
// fixed securities' on 有価証券売却収入（固定資産）, current securities' on
// 有価証券売却収入（流動資産）, each sale a compound voucher of the book value
// and the gain.
TEST_P(TemplateYearTest, EachSecuritiesGainReachesItsOwnSmallItem) {
  auto line = [](int sno, int sub, const char* debit, const char* credit, testing::Yen left, testing::Yen right) {
    testing::TBookLine l = testing::BalancedLine(sno, "2024-11-01", debit, credit, left, "有価証券の売却");
    l.Sub_No = sub;
    l.Rkingaku = right;
    return l;
  };
  testing::WriteJournal({
      testing::BalancedLine(11, "2024-10-01", "12010", "13130", 2000000, "投資有価証券の購入"),
      testing::BalancedLine(12, "2024-10-01", "13500", "13130", 1000000, "国債の購入"),
      line(13, 1, "13130", "12010", 2300000, 2000000),
      line(13, 2, "", "46020", 0, 300000),
      line(14, 1, "13130", "13500", 1050000, 1000000),
      line(14, 2, "", "46030", 0, 50000),
  });
  year_.RunYear();
  auto receipts = [](const char* code) {
    return Yen("WWW", std::string("SELECT * FROM kamoku2 WHERE FlgC = 1 AND code = '") + code + "'", "残高合計");
  };
  EXPECT_EQ(receipts("12010"), 2300000) << "有価証券売却収入（固定資産）";
  EXPECT_EQ(receipts("13500"), 1050000) << "有価証券売却収入（流動資産）";
  const std::map<std::string, long long> accounts = Balances("kamoku");
  EXPECT_EQ(accounts.at("46020"), 300000);
  EXPECT_EQ(accounts.at("46030"), 50000);
  EXPECT_EQ(accounts.at("12010"), 0);
  EXPECT_EQ(accounts.at("13500"), 0);
}

// Every activity account a voucher touched agrees with its fund line; the
// one row left is the line carried to the next year, which the totals give
// the year's excess and which moves no funds.
TEST_P(TemplateYearTest, TheCheckListOfActivityAgainstFundFindsOnlyTheCarriedLine) {
  FundCheckModel check(year_.Program());
  check.FormShow();
  EXPECT_EQ(CheckListDifferences(), std::vector<std::string>{"61030:23450000:0"});
  EXPECT_GT(Value("WWW", "SELECT COUNT(*) FROM WK05"), "0");
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateYearTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Data" + std::to_string(info.param); });

}  // namespace
}  // namespace app
