// The survey totals over Book D's department breakdown: lines summed by
// their survey number, the fixed line rules, the corporation's name and the
// page count of the columnar statements.

#include "app/statements/survey/survey_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::RunBreakdownSql;

class SurveyModelTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

long long Yen(const TSurveyLines& lines, int line, int position) {
  const TSurveyAmount& amount = lines.at(line).Amounts[static_cast<std::size_t>(position)];
  return amount ? *amount : -1;  // -1 for an empty amount
}

TEST_F(SurveyModelTest, BookDLinesFollowTheSurveyRules) {
  testing::TBreakdownBook book(Folder());
  // Tuition (1,000,000 / 500,000 / 250,000) on line 9, and rows of our own
  // on the lines with rules.
  RunBreakdownSql("WWW", "UPDATE Bumonbetu SET FlgI=9 WHERE code='40100'");
  const char* activity[] = {
      "('99001', 10, 250, 100)",   // 11 = 9 + 10
      "('99002', 19, -500, -500)", // negative: line 20 only
      "('99003', 21, 0, 0)",       // zero: neither 21 nor 22
      "('99004', 26, 300, 300)",   // positive: stays on 26 without departments
      "('99005', 23, 70, 70)",     // 23 to 25: totals only
  };
  for (const char* row : activity)
    RunBreakdownSql("WWW", std::string("INSERT INTO Bumonbetu (code, FlgI, 部門合計, 部門１) VALUES ") + row);
  const char* fund[] = {
      "(9001, 13, 40, 40)",  // no line-12 rows: 13 still goes into 12
      "(9002, 1, 1000, 600)", "(9003, 20, 5, 5)",  // line 24's parts
      "(9004, 53, 7, 7)",   "(9005, 54, 8, NULL)", "(9006, 30, 100, 100)",
  };
  for (const char* row : fund)
    RunBreakdownSql("WWW", std::string("INSERT INTO Bumonbetu2 (SNo, FlgI, 部門合計, 部門１) VALUES ") + row);
  RunBreakdownSql("WWW", "DELETE FROM CBumonbetu");  // an empty table gets its 60 lines

  int previews = 0;
  SurveyModel model(book.Program(), [&previews](const TSurveyPage&, QWidget*) { ++previews; });
  model.FormShow();
  // Shown again: a line without rows keeps its flags.
  RunBreakdownSql("WWW", "UPDATE CBumonbetu2 SET FlgA=7 WHERE FlgI=2");
  model.FormShow();
  ASSERT_TRUE(model.PrintEnabled());
  EXPECT_EQ(model.ColumnTitle(1).ToUtf8(), "高等学校");
  EXPECT_EQ(model.ColumnTitle(3).ToUtf8(), "幼稚園");
  EXPECT_EQ(model.ColumnTitle(4).ToUtf8(), "");

  const TSurveyLines a = ReadSurveyLines("CBumonbetu");
  EXPECT_EQ(a.size(), 60u);
  const struct {
    int line, position;
    long long yen;
  } activity_cases[] = {
      {9, 0, 1750000}, {9, 1, 1000000}, {9, 2, 500000},   {11, 0, 1750250}, {11, 1, 1000100},
      {19, 0, -1},     {19, 1, -1},     {20, 0, -500},    {20, 1, -1},      {21, 0, -1},
      {22, 0, -1},     {26, 0, 300},    {26, 1, -1},      {27, 0, -1},      {23, 0, 70},
      {23, 1, -1},     {40, 0, -1},
  };
  for (const auto& c : activity_cases) EXPECT_EQ(Yen(a, c.line, c.position), c.yen) << c.line << "/" << c.position;

  const TSurveyLines f = ReadSurveyLines("CBumonbetu2");
  const struct {
    int line, position;
    long long yen;
  } fund_cases[] = {
      {12, 0, 40}, {12, 1, 40}, {13, 0, 40}, {24, 0, 1005}, {24, 1, 605}, {52, 0, 15},
      {52, 1, 7},  {55, 0, 115}, {55, 1, 107}, {2, 0, -1},
  };
  for (const auto& c : fund_cases) EXPECT_EQ(Yen(f, c.line, c.position), c.yen) << c.line << "/" << c.position;
  EXPECT_EQ(f.at(2).FlgA, 7);

  // Three department columns: one page a statement.
  model.Button3Click();
  model.Button7Click();
  EXPECT_EQ(previews, 2);
}

TEST(SurveyRulesTest, LineThirteenGoesIntoLineTwelveWhetherOrNotLineTwelveHasRows) {
  for (const bool with_twelve : {false, true}) {
    std::vector<TSurveySource> rows(1);
    rows[0].FlgI = 13;
    rows[0].Amounts[0] = 40;
    if (with_twelve) {
      rows.emplace_back();
      rows[1].FlgI = 12;
      rows[1].Amounts[0] = 2;
    }
    TSurveyLines lines = SumSurveyLines(rows);
    ApplyFundSurveyRules(lines);
    EXPECT_EQ(lines[12].Amounts[0], with_twelve ? 42 : 40);
    EXPECT_FALSE(lines[11].Amounts[0].has_value());
    EXPECT_EQ(lines[13].Amounts[0], 40);
  }
}

TEST(SurveyRulesTest, CorporationNameLosesItsFirstPrefixAndFirstWideBlank) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"学校法人　山田学園", "山田学園"},
      {"学校法人山田　学園", "山田学園"},
      {"山田　学園　本部", "山田学園　本部"},
      {"山田学園", "山田学園"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SurveyCorporationName(Cp932String::FromUtf8(c.name)).ToUtf8(), c.shown) << c.name;
}

TEST(SurveyRulesTest, PagesCarryTheTotalAndThreeColumnsThenFourEach) {
  // The count with the total column: 4 is three department columns.
  const struct {
    int with_total, pages;
  } cases[] = {{1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {21, 6}};
  for (const auto& c : cases) EXPECT_EQ(SurveyPageCount(c.with_total), c.pages) << c.with_total;
}

TEST(SurveyRulesTest, BalanceSheetAmountsAreTenWideWithATriangleForNegatives) {
  const struct {
    long long yen;
    const char* text;
  } cases[] = {{0, "         0"}, {1234567, " 1,234,567"}, {-1500, "△     1,500"}, {12345678901, "12,345,678,901"}};
  for (const auto& c : cases) EXPECT_EQ(SurveyAmountText(c.yen), c.text) << c.yen;
}

}  // namespace
}  // namespace app
