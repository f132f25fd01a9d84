// The breakdown print's rules without data: runs and department columns by
// block, the level filters, which rows print, their names, the side
// captions, the shading and the page numbers.

#include "app/ledgers/departments/breakdown_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ledgers/departments/dept_columns_text.h"

namespace app {
namespace {

using platform::Cp932String;

// Pads to 20 titles with a single blank, so a test names only the columns it cares about.
std::vector<Cp932String> Titles(std::initializer_list<const char*> names) {
  std::vector<Cp932String> titles;
  for (const char* name : names) titles.push_back(Cp932String::FromUtf8(name));
  while (titles.size() < 20) titles.push_back(Cp932String(" "));
  return titles;
}

// A run's slots as "caption=field" texts, fields without their prefix.
std::string SlotsText(const std::vector<TBreakdownSlot>& slots) {
  std::string text;
  // A slot with neither caption nor field comes out as a bare "=", which keeps empty slots visible
  // in the expected text.
  for (const TBreakdownSlot& slot : slots) {
    if (!text.empty()) text += "|";
    text += slot.Caption.ToUtf8() + "=" + Cp932String(slot.Field).ToUtf8();
  }
  return text;
}

// Walks all runs of a print the way a caller does: the run count first, then the slots of each run
// with one shared skip.
TEST(BreakdownRulesTest, BlocksPlaceTheVisibleColumnsAndTheTotalInTheLastSlotOfTheLastRun) {
  const auto d = Titles({"高等学校", "中学校", "幼稚園", "小学校", "短大", "大学", "専門"});
  struct Case {
    const char* name;
    int visible, per_page;
    // Counted from 0, so {1} hides column 2 and {0, 2} hides columns 1 and 3.
    std::vector<int> hidden_positions;
    std::vector<std::string> runs;
  };
  // In the last case run 0 starts at position 0, passes it and places column 2, leaving skip at 1.
  // Run 1 starts at 1 + 1 = 2, passes column 3 and places column 4, which the total then replaces.
  const Case cases[] = {
      {"Book D at 2 a page", 3, 2, {}, {"高等学校=部門１|中学校=部門２", "幼稚園=部門３|総　額=部門合計"}},
      {"5 visible at 6", 5, 6, {}, {"高等学校=部門１|中学校=部門２|幼稚園=部門３|小学校=部門４|短大=部門５|総　額=部門合計"}},
      {"6 visible at 6",
       6,
       6,
       {},
       {"高等学校=部門１|中学校=部門２|幼稚園=部門３|小学校=部門４|短大=部門５|大学=部門６",
        "=部門７|=部門８|=部門９|=部門１０|=部門１１|総　額=部門合計"}},
      {"column 2 hidden", 2, 2, {1}, {"高等学校=部門１|幼稚園=部門３", "=部門４|総　額=部門合計"}},
      {"columns 1 and 3 hidden at 1", 1, 1, {0, 2}, {"中学校=部門２", "総　額=部門合計"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 51> hidden{};
    for (int p : c.hidden_positions) hidden[static_cast<std::size_t>(p)] = 1;
    const int runs = BreakdownRunCount(c.visible, c.per_page);
    // Must stop the test on a mismatch, because the loop below indexes c.runs by run.
    ASSERT_EQ(runs, static_cast<int>(c.runs.size()));
    // Titles for the columns there are, " " beyond them.
    auto titles = d;
    // Visible and hidden columns together are the ones that exist. Later titles become a blank,
    // which the slot code strips, hence texts such as "=部門７" with a field but no caption.
    const std::size_t columns = static_cast<std::size_t>(c.visible) + c.hidden_positions.size();
    for (std::size_t i = columns; i < titles.size(); ++i) titles[i] = Cp932String(" ");
    // Declared outside the loop so that hidden positions passed in one run move the start of the
    // next.
    int skip = 0;
    for (int run = 0; run < runs; ++run)
      EXPECT_EQ(SlotsText(ChooseBreakdownSlots(run, c.per_page, runs, skip, hidden, titles)), c.runs[run]) << run;
  }
}

// Covers the end of the column range, and captions holding both half-width and full-width blanks.
TEST(BreakdownRulesTest, ABlockPastColumnTwentyLeavesItsSlotsEmptyAndCaptionsLoseTheirBlanks) {
  auto titles = Titles({"高 等　学 校"});
  titles[19] = Cp932String::FromUtf8("第 ２０");
  std::array<int, 51> hidden{};
  int skip = 0;
  // Run 0 of 3 is not the last run, so its only slot keeps the column instead of the total.
  const auto first = ChooseBreakdownSlots(0, 1, 3, skip, hidden, titles);
  EXPECT_EQ(SlotsText(first), "高等学校=部門１");
  // Run 3 at 6 starts at position 18. Columns 19 and 20 are placed, the loop stops at 20, three
  // slots stay empty and the sixth takes the total.
  const auto last = ChooseBreakdownSlots(3, 6, 4, skip, hidden, titles);
  EXPECT_EQ(SlotsText(last), "=部門１９|第２０=部門２０|=|=|=|総　額=部門合計");
  // Running off the end of the columns is not counted as passing hidden ones.
  EXPECT_EQ(skip, 0);
}

// Compares the filter text exactly, down to the trailing blank of the level 3 filter. Statements
// 0, 1, 5, 4 and 8 at level 2 cover the branches that depend on the statement.
TEST(BreakdownRulesTest, LevelFiltersByStatement) {
  const struct {
    int statement, levels;
    const char* filter;
  } cases[] = {
      {0, 0, ""},
      {0, 1, "FlgE<>1"},
      {0, 2, "FlgE<>1"},
      {1, 2, "FlgE<>1 and FlgG<>510 and not (FlgC=0 and code>\"60000\")"},
      {5, 2, "FlgE<>1 and FlgG<>510 and not (FlgC=0 and code>\"60000\")"},
      {4, 2, "FlgE<>1 and FlgG<>510"},
      {7, 1, "FlgE<>1"},
      {8, 2, ""},
      {9, 3, "(FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201) "},
      {2, 3, "(FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201) "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BreakdownLevelFilter(c.statement, c.levels), c.filter) << c.statement << "/" << c.levels;
}

// Each case changes one mark or option, so a failure points at a single rule. The pairs at levels
// 3 and 4 pin the limit: a zero row goes when its level is below zero_level and stays when equal
// to it.
TEST(BreakdownRulesTest, ZeroAndSystemLinesByStatement) {
  struct Case {
    const char* name;
    TBreakdownRowMarks row;
    int statement, zero_accounts, zero_level;
    bool printed;
  };
  // The defaults b = 2 and c = 0 describe an expenditure row; passing c = 1 at level 5 makes the
  // income total that activity statements bring back.
  auto row = [](std::optional<int> a, bool zero, std::optional<int> g = {}, std::optional<int> h = {}, int b = 2,
                int c = 0) {
    TBreakdownRowMarks marks;
    marks.FlgA = a;
    marks.FlgB = b;
    marks.FlgC = c;
    marks.FlgG = g;
    marks.FlgH = h;
    marks.AllZero = zero;
    return marks;
  };
  // The budget case has a zero income total with zero rows left out and level 5 against a limit of
  // 4. The fund case has the same marks as the activity one but stays off, as only activity
  // statements have the exception.
  const Case cases[] = {
      {"zero posting line, zero lines printed", row(0, true), 1, 0, 4, true},
      {"zero posting line left out", row(0, true), 1, 1, 4, false},
      {"zero level 3, large zeros printed", row(3, true), 1, 1, 3, true},
      {"zero level 4, large zeros printed", row(4, true), 1, 1, 3, true},
      {"zero level 3, large zeros left out", row(3, true), 1, 1, 4, false},
      {"zero level 4, large zeros left out", row(4, true), 1, 1, 4, true},
      {"amounts on level 0", row(0, false), 1, 1, 4, true},
      {"level 5 expenditure total", row(5, false, {}, {}, 2, 0), 1, 0, 4, false},
      {"level 5 income total", row(5, false, {}, {}, 2, 1), 1, 0, 4, true},
      {"level 5 income total on a budget", row(5, true, {}, {}, 2, 1), 3, 1, 4, true},
      {"level 5 income total on the fund statement", row(5, false, {}, {}, 2, 1), 2, 0, 4, false},
      {"level 9", row(9, false), 0, 0, 4, false},
      {"no level", row(std::nullopt, false), 0, 0, 4, false},
      {"FlgG 999", row(0, false, 999), 2, 0, 4, false},
      {"FlgH 999 on the balance sheet", row(0, false, {}, 999, 1), 0, 0, 4, false},
      {"FlgH 999 elsewhere", row(0, false, {}, 999), 2, 0, 4, true},
      {"FlgH 510 on personnel", row(0, false, 504, 510), 7, 0, 4, false},
      {"FlgH 510 elsewhere", row(0, false, 504, 510), 2, 0, 4, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BreakdownRowPrinted(c.row, c.statement, c.zero_accounts, c.zero_level), c.printed) << c.name;
}

// Checks name and side caption from the same marks, since both choose their text by FlgC.
TEST(BreakdownRulesTest, PrintedNamesAndSideCaptions) {
  auto marks = [](int a, int c, std::optional<int> h = {}, int b = 2) {
    TBreakdownRowMarks m;
    m.FlgA = a;
    m.FlgB = b;
    m.FlgC = c;
    m.FlgH = h;
    return m;
  };
  // Rows named "x" show that the printed name comes from the marks alone. 人件費支出 loses 支出 at level
  // 1 and keeps it at level 2, and the row with FlgA 5 and FlgH 991 shows the section total
  // winning.
  const struct {
    const char* name;
    TBreakdownRowMarks row;
    int statement;
    const char* printed;
    const char* side;
  } cases[] = {
      {"授業料", marks(0, 1), 1, "授業料", "消費収入の部"},
      {"消費支出の部合計", marks(5, 0), 3, "消費支出の部合計", "消費支出の部"},
      {"x", marks(5, 1), 5, "消費収入の部合計", "消費収入の部"},
      {"x", marks(0, 0, 991), 2, "　　　　　　　　計", "支出の部"},
      {"x", marks(5, 1), 4, "収入の部合計", "収入の部"},
      {"x", marks(5, 0, 991), 6, "支出の部合計", "支出の部"},
      {"人件費支出", marks(1, 0), 7, "人件費", ""},
      {"教員人件費支出支出", marks(0, 0), 8, "教員人件費支出", ""},
      {"人件費支出", marks(2, 0), 9, "人件費支出", ""},
      {"現金", marks(0, 0, {}, 1), 0, "現金", "資産の部"},
      {"基本金", marks(0, 1, {}, 1), 0, "基本金", "負債・基本金・消費収支差額の部"},
      {"電気料金／5月分", marks(0, 0), 1, "5月分", "消費支出の部"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    const Cp932String name = Cp932String::FromUtf8(c.name);
    EXPECT_EQ(BreakdownRowName(name, c.row, c.statement).ToUtf8(), c.printed);
    EXPECT_EQ(BreakdownSideCaption(c.row, c.statement).ToUtf8(), c.side);
  }
}

// Tries shading at the edges of each range: level 2 is out for setting 1 and in for 2, while
// levels 0 and 4 and a missing level stay unshaded even at 3.
TEST(BreakdownRulesTest, ShadingAndPageNumbers) {
  const struct {
    int shading;
    std::optional<int> level;
    bool shaded;
  } shades[] = {{0, 3, false}, {1, 3, true}, {1, 2, false}, {2, 2, true}, {2, 1, false},
                {3, 1, true},  {3, 0, false}, {3, 4, false}, {3, std::nullopt, false}};
  for (const auto& s : shades) EXPECT_EQ(BreakdownRowShaded(s.shading, s.level), s.shaded) << s.shading;
  // A start text that is empty or not a number counts as 1, so page 3 from "x" stays 3.
  const struct {
    int page;
    const char* start;
    const char* text;
  } pages[] = {{1, "1", "- 1 -"}, {2, "1", "- 2 -"}, {1, "5", "- 5 -"}, {3, "x", "- 3 -"}, {1, "", "- 1 -"}};
  for (const auto& p : pages) EXPECT_EQ(BreakdownPageNumber(p.page, Cp932String(p.start)).bytes(), p.text);
}

}  // namespace
}  // namespace app
