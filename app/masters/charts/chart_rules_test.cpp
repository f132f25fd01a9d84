/*
 * Tests the chart rules and the template folder names without any database. One table of cases
 * covers the single-field checks at their limits, one small set of charts covers the checks across
 * rows, and the last test covers the folder numbers.
 */
#include "app/masters/charts/chart_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "app/masters/charts/chart_records.h"

namespace app {
namespace {

using platform::Cp932String;

// The lengths expected below are those after this conversion: a kana takes three bytes in UTF-8
// but two in CP932.
Cp932String U(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The cases sit on both sides of each limit. Full-width "１０" is four bytes and fails by its
// length; ten kana and an "a" make 10 * 2 + 1 = 21 bytes, one more than a sub-account name may
// have.
TEST(ChartRulesTest, SingleFields) {
  const struct {
    const char* what;
    TChartFault got, expected;
  } cases[] = {
      {"five digits", ChartRules::CheckAccountCode(U("10110")), TChartFault::None},
      {"pseudo-code", ChartRules::CheckAccountCode(U("#0020")), TChartFault::None},
      {"four", ChartRules::CheckAccountCode(U("1011")), TChartFault::AccountCodeLength},
      {"six", ChartRules::CheckAccountCode(U("101100")), TChartFault::AccountCodeLength},
      {"full-width", ChartRules::CheckAccountCode(U("１０")), TChartFault::AccountCodeLength},
      {"sub 001", ChartRules::CheckSubAccountCode(U("001")), TChartFault::None},
      {"sub 999", ChartRules::CheckSubAccountCode(U("999")), TChartFault::None},
      {"sub 000", ChartRules::CheckSubAccountCode(U("000")), TChartFault::SubAccountCode},
      {"sub 01", ChartRules::CheckSubAccountCode(U("01")), TChartFault::SubAccountCode},
      {"sub 1a2", ChartRules::CheckSubAccountCode(U("1a2")), TChartFault::SubAccountCode},
      {"A00 empty", ChartRules::CheckA00({}), TChartFault::None},
      {"A00 0", ChartRules::CheckA00(0), TChartFault::None},
      {"A00 100", ChartRules::CheckA00(100), TChartFault::None},
      {"A00 99", ChartRules::CheckA00(99), TChartFault::A00NotAllowed},
      {"name of 20 full-width", ChartRules::CheckAccountName(U("あいうえおかきくけこさしすせそたちつてと")), TChartFault::None},
      {"name of 21 full-width", ChartRules::CheckAccountName(U("あいうえおかきくけこさしすせそたちつてとな")),
       TChartFault::AccountNameTooLong},
      {"sub name of 10 full-width", ChartRules::CheckSubAccountName(U("あいうえおかきくけこ")), TChartFault::None},
      {"sub name of 21 bytes", ChartRules::CheckSubAccountName(U("あいうえおかきくけこa")),
       TChartFault::SubAccountNameTooLong},
  };
  // The checks already ran when the table was built; the trace names the case when a comparison
  // fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
    // A screen shows this text for a refused row, so each fault tried here must have one, and None
    // must have none.
    EXPECT_EQ(ChartRules::Message(c.got).empty(), c.expected == TChartFault::None);
  }
}

TEST(ChartRulesTest, WholeChartsFindDuplicatesAndMissingNumbers) {
  // Fields left alone stay empty, and an empty name or A00 is no fault; only the values set here
  // can cause problems.
  std::vector<TKamokuRow> accounts(3);
  accounts[0].code = U("10110");
  accounts[1].code = U("10110");
  accounts[2].code = U("10120");
  accounts[2].A00 = 50;
  // The third line keeps its empty SNo on purpose, for the MissingSNo case.
  std::vector<TKamoku2Row> lines(3);
  lines[0].SNo = 100;
  lines[1].SNo = 100;
  // The names differ but the account and code are the same, and only those two make the key.
  std::vector<THojokamokuRow> subs = {{U("10120"), U("001"), U("Ａ銀行")}, {U("10120"), U("001"), U("Ｂ銀行")}};
  // The vectors are compared element by element, so the order of the problems is tested too. Of
  // each equal pair only the second row, position 1, is reported.
  EXPECT_EQ(ChartRules::CheckCharts(accounts, lines, subs),
            (std::vector<TChartProblem>{{"kamoku", 1, TChartFault::DuplicateAccountCode},
                                        {"kamoku", 2, TChartFault::A00NotAllowed},
                                        {"kamoku2", 1, TChartFault::DuplicateSNo},
                                        {"kamoku2", 2, TChartFault::MissingSNo},
                                        {"hojokamoku", 1, TChartFault::DuplicateSubAccount}}));
}

// The result ends in '/' whether or not the base does. 0 and 6 are the nearest numbers outside the
// range.
TEST(ChartRecordsTest, TemplateFoldersOneToFive) {
  EXPECT_EQ(TemplateChartFolder("/p/", 1), "/p/Data1/");
  EXPECT_EQ(TemplateChartFolder("/p", 5), "/p/Data5/");
  EXPECT_EQ(TemplateChartFolder("/p/", 0), "");
  EXPECT_EQ(TemplateChartFolder("/p/", 6), "");
}

}  // namespace
}  // namespace app
