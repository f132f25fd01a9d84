// The per-row rules of the four printed statements as tables of rows: names,
// amounts, marks and whether a row prints; the sign words of the excess
// lines; the balance sheet's sections; the row filter from fixed fragments.

#include "app/statements/year_end/statement_rows.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using platform::Cp932String;

std::string Utf8(const Cp932String& text) { return text.ToUtf8(); }

// One input row and everything its line must show. The cases fill it by position in braces, so the
// order of the fields is fixed: two of the closing bools swapped would still compile and change
// what each case expects.
struct RowCase {
  const char* what;
  int statement;
  TStatementSource row;
  TReserveTransfers reserve;
  int parentheses_option;
  // Expected.
  bool printed;
  const char* name;
  // The meaning of a position depends on the statement: settled, previous, difference on the
  // balance sheet; budget, settled, difference and the transfer on the activity and fund
  // statements; settled alone on the personnel breakdown. A bare {} means four empty cells.
  std::array<std::optional<StatementYen>, 4> kin;
  std::array<bool, 3> parentheses;
  bool strike_settled, strike_difference, double_height;
};

// Builds a row with code, name and flags only; its amounts stay empty until Amounts fills them. g
// and h default to empty, not 0, so the rules on FlgG and FlgH do not match unless a case asks for
// them.
TStatementSource Row(const char* code, const char* name, std::optional<int> a, std::optional<int> c,
                     std::optional<int> g = {}, std::optional<int> h = {}) {
  TStatementSource row;
  row.code = Cp932String(code);
  row.name = Cp932String::FromUtf8(name);
  row.FlgA = a;
  row.FlgC = c;
  row.FlgG = g;
  row.FlgH = h;
  return row;
}

// Takes the row by value and returns the filled copy, so a case can wrap it round Row. The order
// is budget, settled, difference, previous, initial, not the column order: on the balance sheet
// ({}, 3700000, 1700000, 2000000) is expected as 3700000, 2000000, 1700000.
TStatementSource Amounts(TStatementSource row, std::optional<StatementYen> budget, std::optional<StatementYen> settled,
                         std::optional<StatementYen> difference, std::optional<StatementYen> previous = {},
                         std::optional<StatementYen> initial = {}) {
  row.budget = budget;
  row.settled = settled;
  row.difference = difference;
  row.previous = previous;
  row.initial_budget = initial;
  return row;
}

// Each case goes through StatementLineFor, so the choice of rule set is tested along with the
// rules. Some cases differ in few points to show which input decides: the same 991 row gives
// 1,000,000 - 600,000 = 400,000 without a transfer and 250,000 with one, and the latter keeps its
// parentheses although the option is 1. The fund case sets PL to 1 and CF to 70,000, so reading
// the wrong field would show at once.
TEST(StatementRowsTest, RowCases) {
  // The activity case with FlgG 999 also carries FlgH 800, which by itself would print the row; it
  // pins the order in which the two are applied. A FlgG 118 line appears under both the activity
  // and the fund statement, struck in the first and untouched in the second.
  const RowCase cases[] = {
      {"split income line keeps its positive side, difference struck", kStatementActivity,
       Amounts(Row("58400", "当年度消費収入超過額", 0, 0, 118), 500, 0, 500), {}, 0, true, "当年度消費収入超過額",
       {500, 0, std::nullopt, std::nullopt}, {false, false, false}, false, true, false},
      {"the expenditure line appended by the split", kStatementActivity,
       Amounts(Row("58401", "当年度消費支出超過額", 0, 0, 1181), 0, 300, {}), {}, 0, true, "当年度消費支出超過額",
       {0, 300, std::nullopt, std::nullopt}, {false, false, false}, false, true, false},
      {"reserve row without a transfer account: initial minus current budget over the budget", kStatementActivity,
       Amounts(Row("57000", "予備費", 0, 0, 991), 600000, 0, 600000, {}, 1000000), {}, 0, true, "予備費",
       {600000, std::nullopt, 600000, 400000}, {true, false, false}, true, false, true},
      {"reserve row with the transfer account's amount, whatever the option", kStatementActivity,
       Amounts(Row("57000", "予備費", 0, 0, 991), 600000, 0, 600000, {}, 1000000), {{250000.0}, {}}, 1, true, "予備費",
       {600000, std::nullopt, 600000, 250000}, {true, false, false}, true, false, true},
      {"fund reserve row reads the fund statement's transfer", kStatementFund,
       Amounts(Row("57000", "予備費支出", 0, 0, 991), 600000, 0, 600000), {{1.0}, {70000.0}}, 0, true, "予備費支出",
       {600000, std::nullopt, 600000, 70000}, {true, false, false}, true, false, true},
      {"992 line negated", kStatementActivity, Amounts(Row("59100", "基本金組入額合計", 0, 0, 992), 100, 200, -100),
       {}, 0, true, "基本金組入額合計", {-100, -200, std::nullopt, std::nullopt}, {false, false, false}, false, true,
       false},
      {"large account in parentheses when 付ける", kStatementActivity,
       Amounts(Row("50000", "消費支出の部", 3, 0), 10, 20, -10), {}, 0, true, "消費支出の部", {10, 20, -10, {}},
       {true, true, true}, false, false, false},
      {"no parentheses when 付けない", kStatementActivity, Amounts(Row("50000", "消費支出の部", 3, 0), 10, 20, -10), {},
       1, true, "消費支出の部", {10, 20, -10, {}}, {false, false, false}, false, false, false},
      {"income total named, expenditure total not printed", kStatementActivity,
       Amounts(Row("49999", "収入合計", 5, 1), 1, 2, 3), {}, 0, true, "消費収入の部合計", {1, 2, 3, {}},
       {false, false, false}, false, false, false},
      {"expenditure total (FlgA 5, FlgC 0) does not print", kStatementActivity,
       Amounts(Row("59999", "支出合計", 5, 0), 1, 2, 3), {}, 0, false, "消費支出の部合計", {1, 2, 3, {}},
       {false, false, false}, false, false, false},
      {"level 9 and level-less rows do not print", kStatementActivity, Row("59000", "当年度消費収支差額", 9, 0), {}, 0,
       false, "当年度消費収支差額", {}, {false, false, false}, false, false, false},
      {"FlgH 800 prints with blank amounts", kStatementActivity,
       Amounts(Row("50900", "見出し", std::nullopt, 0, {}, 800), 1, 2, 3), {}, 0, true, "見出し", {},
       {false, false, false}, false, false, false},
      {"FlgG 999 never prints", kStatementActivity, Amounts(Row("50990", "計算行", 0, 0, 999, 800), 1, 2, 3), {}, 0,
       false, "計算行", {}, {false, false, false}, false, false, false},
      {"reserve names", kStatementActivity, Amounts(Row("40900", "準備金取崩額△", 0, 1), 1, 1, 0), {}, 0, true,
       "準備金取崩額", {1, 1, 0, {}}, {false, false, false}, false, false, false},
      {"fund statement: totals never print, names as stored", kStatementFund,
       Amounts(Row("", "収入の部合計", 5, 1), 1, 2, 3), {}, 0, false, "収入の部合計", {1, 2, 3, {}},
       {false, false, false}, false, false, false},
      {"fund statement: 998 struck, parentheses kept", kStatementFund,
       Amounts(Row("", "支出の部計", 3, 0, 998), 1, 2, 3), {}, 0, true, "支出の部計", {1, 2, std::nullopt, {}},
       {true, true, true}, false, true, false},
      {"fund statement: a 118 line is no excess line there", kStatementFund,
       Amounts(Row("", "収支差額", 0, 0, 118), 1, 2, 3), {}, 0, true, "収支差額", {1, 2, 3, {}},
       {false, false, false}, false, false, false},
      {"balance sheet: the name's detail after ／", kStatementBalanceSheet,
       Amounts(Row("10120", "預金／普通預金", 0, 0), {}, 3700000, 1700000, 2000000), {}, 0, true, "普通預金",
       {3700000, 2000000, 1700000, {}}, {false, false, false}, false, false, false},
      {"balance sheet: an empty amount stays blank", kStatementBalanceSheet,
       Amounts(Row("10200", "未収入金", 0, 0), {}, {}, {}, 5), {}, 0, true, "未収入金", {std::nullopt, 5, std::nullopt, {}},
       {false, false, false}, false, false, false},
      {"balance sheet: level 2 in parentheses", kStatementBalanceSheet,
       Amounts(Row("30000", "基本金の部", 2, 1), {}, 1, 0, 1), {}, 0, true, "基本金の部", {1, 1, 0, {}},
       {true, true, true}, false, false, false},
      {"balance sheet: asset total named", kStatementBalanceSheet, Amounts(Row("19999", "借方合計", 5, 0), {}, 1, 0, 1),
       {}, 0, true, "資 産 の 部 合 計", {1, 1, 0, {}}, {false, false, false}, false, false, false},
      {"balance sheet: credit total named", kStatementBalanceSheet, Amounts(Row("39999", "貸方合計", 5, 1), {}, 1, 0, 1),
       {}, 0, true, "負債の部、基本金の部及び 消費収支差額の部合計", {1, 1, 0, {}}, {false, false, false}, false, false,
       false},
      {"balance sheet: asset level-4 total does not print", kStatementBalanceSheet,
       Amounts(Row("19000", "資産の部合計", 4, 0), {}, 1, 0, 1), {}, 0, false, "資産の部合計", {1, 1, 0, {}},
       {false, false, false}, false, false, false},
      {"balance sheet: 110 with two negatives", kStatementBalanceSheet,
       Amounts(Row("32100", "翌年度繰越消費収支差額", 0, 1, 110), {}, -5, 2, -3), {}, 0, true,
       "翌年度繰越消費支出超過額", {5, 3, 2, {}}, {false, false, false}, false, false, false},
      {"balance sheet: FlgH 999 never prints", kStatementBalanceSheet,
       Amounts(Row("10300", "計算用", 0, 0, {}, 999), {}, 1, 1, 0), {}, 0, false, "計算用", {1, 0, 1, {}},
       {false, false, false}, false, false, false},
      {"personnel: the first 支出 of a small item removed", kStatementPersonnel,
       Amounts(Row("", "教員人件費支出／本務教員支出", 0, 0, 501), 0, 800000, 0), {}, 0, true, "本務教員",
       {800000, {}, {}, {}}, {false, false, false}, false, false, false},
      {"personnel: level 2 keeps 支出, in parentheses", kStatementPersonnel,
       Amounts(Row("", "教員人件費支出", 2, 0, 502), 0, 800000, 0), {}, 0, true, "教員人件費支出",
       {800000, {}, {}, {}}, {true, false, false}, false, false, false},
      {"personnel: the 500 total never prints as a row", kStatementPersonnel,
       Amounts(Row("", "人件費支出", 3, 0, 500), 0, 1200000, 0), {}, 0, false, "人件費支出", {1200000, {}, {}, {}},
       {false, false, false}, false, false, false},
      {"personnel: FlgH 510 never prints", kStatementPersonnel,
       Amounts(Row("", "退職金", 0, 0, 505, 510), 0, 1, 0), {}, 0, false, "退職金", {1, {}, {}, {}},
       {false, false, false}, false, false, false},
  };
  for (const RowCase& c : cases) {
    // Names the case in each failure message; the EXPECT checks do not stop the loop, so one run
    // reports every failing case.
    SCOPED_TRACE(c.what);
    const TStatementLine line = StatementLineFor(c.statement, c.row, c.parentheses_option, c.reserve);
    EXPECT_EQ(line.printed, c.printed);
    EXPECT_EQ(Utf8(line.name), c.name);
    // Amounts of a hidden activity row are compared only when it has FlgH. The expenditure total
    // and the level 9 row are therefore checked for name and marks alone, while the 999 row with
    // FlgH 800 must still have its amounts blanked.
    if (c.printed || c.statement != kStatementActivity || c.row.FlgH) {
      // All four positions are compared, so a value in a cell the statement does not use fails as
      // well: the personnel cases pass budget and difference as 0 and expect them to be left out.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(line.kin[i], c.kin[i]) << "kin " << i;
    }
    // Marks are compared for hidden rows too. The personnel 500 row has FlgA 3 and expects no
    // parentheses, since only level 2 gets them there.
    EXPECT_EQ(line.parentheses, c.parentheses);
    EXPECT_EQ(line.strike_settled, c.strike_settled);
    EXPECT_EQ(line.strike_difference, c.strike_difference);
    EXPECT_EQ(line.double_height, c.double_height);
  }
}

// Covers equal signs, zeros and mixed pairs. Zero takes the side of its partner: (-5, 0) is 支出
// with 5 and 0, and two zeros are 収入. The signs are turned only when the word is 支出; a mixed pair
// keeps both amounts as given.
TEST(StatementRowsTest, SignWords) {
  const struct {
    StatementYen s, x;
    const char* word;
    StatementYen shown_s, shown_x;
  } cases[] = {
      {5, 3, "収入", 5, 3},   {-5, -3, "支出", 5, 3}, {5, -3, "収入（支出）", 5, -3},
      {-5, 0, "支出", 5, 0},  {0, 0, "収入", 0, 0},   {-5, 3, "収入（支出）", -5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.s) + "," + std::to_string(c.x));
    const TSignWord sign = StatementSignWord(c.s, c.x);
    EXPECT_EQ(sign.word, c.word);
    EXPECT_EQ(sign.s, c.shown_s);
    EXPECT_EQ(sign.x, c.shown_x);
  }
  // The activity statement's 119 line takes the word on (settled, budget).
  TStatementSource row = Amounts(Row("48500", "前年度繰越消費支出超過額", 0, 1, 119), -3, -5, 0);
  // Amounts takes the budget first, so the row has budget -3 and settled -5. The word is asked for
  // (-5, -3), and the results must return to the right columns: 3 in the budget cell, 5 in the
  // settled one.
  const TStatementLine line = StatementLineFor(kStatementActivity, row, 0, {});
  EXPECT_EQ(Utf8(line.name), "前年度繰越消費支出超過額");
  EXPECT_EQ(line.kin[0], 3);
  EXPECT_EQ(line.kin[1], 5);
  EXPECT_TRUE(line.strike_difference);
}

// Several codes sit on the edges of the ranges, such as 31999 in section 3 and 32000 in section 4.
// 19999 with FlgA 5 stays in section 1 because FlgC is 0, whereas 39999 with FlgC 1 reaches 5
// through its flags, and 39000 has neither a range nor the flags.
TEST(StatementRowsTest, BalanceSheetSectionsByCode) {
  const struct {
    const char* code;
    int a, c;
    int section;
    const char* heading;
  } cases[] = {
      {"10000", 3, 0, 1, "資 産 の 部"},        {"19999", 5, 0, 1, "資 産 の 部"},
      {"99910", 0, 0, 1, "資 産 の 部"},        {"20000", 3, 1, 2, "負 債 の 部"},
      {"29999", 0, 1, 2, "負 債 の 部"},        {"31999", 0, 1, 3, "基 本 金 の 部"},
      {"32000", 0, 1, 4, "消 費 収 支 差 額 の 部"}, {"99920", 0, 1, 4, "消 費 収 支 差 額 の 部"},
      {"39999", 5, 1, 5, ""},                  {"39000", 0, 1, 0, ""},
      {"ABCDE", 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const TStatementSource row = Row(c.code, "x", c.a, c.c);
    EXPECT_EQ(BalanceSheetSection(row), c.section);
    // Asks for the heading of the expected section, not the computed one, so a wrong section does
    // not fail here a second time and the headings are tested by themselves.
    EXPECT_EQ(StatementSectionHeading(kStatementBalanceSheet, c.section), c.heading);
  }
  EXPECT_EQ(StatementSectionHeading(kStatementActivity, 0), "消費支出の部");
  EXPECT_EQ(StatementSectionHeading(kStatementActivity, 1), "消費収入の部");
  EXPECT_EQ(StatementSectionHeading(kStatementFund, 0), "支出の部");
  EXPECT_EQ(StatementSectionHeading(kStatementFund, 1), "収入の部");
}

// The text is compared to the last space, so spacing and the lower-case flgG of the fund statement
// are pinned as well. In the first case zero_large is 0 but adds no FlgA>=3 term, because zero
// accounts are printed anyway; in the fourth, with zero set to 1, it does.
TEST(StatementRowsTest, RowFilterFromFixedFragments) {
  const struct {
    int zero, zero_large, statement, range;
    const char* filter;
  } cases[] = {
      {0, 0, kStatementActivity, 0, "( (1=1) ) "},
      {0, 1, kStatementBalanceSheet, 0, "( (1=1)  and (FlgA>=0) ) "},
      {1, 1, kStatementBalanceSheet, 1,
       "( (([前残高]<>0) or ([残高合計]<>0))  and (FlgA>=0) )  and (FlgE<>1)  and (FlgG<>510)"},
      {1, 0, kStatementActivity, 3,
       "( ([前残高]<>0) or ([残高合計]<>0) or ([予算]<>0) or (FlgG=991)  or (FlgA>=3) )  and ((FlgA>=3) or "
       "(FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201)) "},
      {1, 1, kStatementFund, 2,
       "( ([前残高]<>0) or ([残高合計]<>0) or ([予算]<>0) or (flgG=991) )  and ((FlgA>=2) or (FlgG=999) or "
       "(FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201)) "},
      {1, 1, kStatementPersonnel, 0, "( ([残高合計]<>0) ) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(BuildRowFilter(c.zero, c.zero_large, c.statement, c.range), c.filter);
  }
}

TEST(StatementRowsTest, PersonnelTotalText) {
  // Both results are 16 characters: 15 right-aligned and one closing space. 1,200,000 has nine, so
  // six spaces lead; the minus of -5,000 uses up one place of the padding.
  EXPECT_EQ(Utf8(PersonnelTotalText(1200000)), "      1,200,000 ");
  EXPECT_EQ(Utf8(PersonnelTotalText(-5000)), "         -5,000 ");
}

}  // namespace
}  // namespace app
