// The breakdown print options over Book D: the options kept in the settings
// store, titles and periods by statement, the rows copied into `wkBmn`,
// the number of runs, and the column count refused below 1.

#include "app/ledgers/departments/breakdown_print_model.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "app/ledgers/departments/breakdown_rules.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// The result of TryEncodeDate is dropped, so callers pass real calendar days only; 29 February
// below belongs to a leap year.
platform::TDateTime Day(int y, int m, int d) {
  platform::TDateTime date = 0;
  platform::TryEncodeDate(y, m, d, date);
  return date;
}

// Turns a date into fixed-width text, so that a failed comparison shows a readable day instead of
// a serial number. The ten characters and the closing zero fit the 16 bytes.
std::string DayText(platform::TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::TryDecodeDate(date, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// The rows of `wkBmn` in print order: SNo, name and the total.
struct TPrintRow {
  int SNo;
  std::string name;
  long long total;
};

// Reads the table back through a query of its own, on the same session and database names the
// report uses, so the tests see what was really stored and not what the model holds. The Japanese
// field names are converted to CP932 bytes before the lookup.
std::vector<TPrintRow> PrintRows() {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL("Select * From wkBmn Order By SNo");
  query.Open();
  std::vector<TPrintRow> rows;
  const std::string name = Cp932String::FromUtf8("科目名").bytes();
  const std::string total = Cp932String::FromUtf8("部門合計").bytes();
  for (query.First(); !query.Eof(); query.Next()) {
    // A null total comes back as -1, which keeps it apart from a stored 0.
    const platform::TField* amount = query.FieldByName(total);
    rows.push_back({query.FieldByName("SNo")->AsInteger(), query.FieldByName(name)->AsString().ToUtf8(),
                    amount->IsNull() ? -1 : static_cast<long long>(amount->AsFloat())});
  }
  query.Close();
  return rows;
}

// Sets up a fresh book in a temporary folder, with the fiscal year starting on 1 April 2024, four
// columns asked for and three department titles. Members are built in the order declared, so the
// scripted message boxes and the cursor are in place before the book opens.
class BreakdownPrintModelTest : public platform::testing::TempFolderTest {
 protected:
  BreakdownPrintModelTest() : book_(Folder()) {
    book_.Program().ReloadFiscalSettings(0, 1, Day(2024, 4, 1));
    request_.ColumnCountText = Cp932String("4");
    for (const char* name : {"高等学校", "中学校", "幼稚園"}) request_.Titles.push_back(Cp932String::FromUtf8(name));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TBreakdownBook book_;
  TBreakdownPrintRequest request_;
};

// Runs two models one after the other over the same book: FormClose of the first stores the
// options and FormShow of the second reads them back. The first block of checks pins the defaults
// of a book with nothing stored yet.
TEST_F(BreakdownPrintModelTest, OptionsAreKeptButTheColumnCountStartsFromTheScreen) {
  {
    BreakdownPrintModel model(book_.Program(), request_);
    model.FormShow();
    const TBreakdownPrintOptions& o = model.Options();
    EXPECT_EQ(o.ZeroAccounts, 1);
    EXPECT_EQ(o.ZeroLarge, 1);
    EXPECT_EQ(o.SubLevels, 2);
    EXPECT_EQ(o.PageBreak, 1);
    EXPECT_EQ(o.PageNumbers, 0);
    EXPECT_EQ(o.RowHeight.bytes(), "16");
    EXPECT_EQ(model.ZeroAccountLevel(), 4);
    model.Options().ZeroAccounts = 0;
    // Goes through the handler, not the option field, because the handler also moves the level:
    // choice 1 stands at level 4 and choice 0 at level 3.
    model.RadioGroup7Click(0);
    EXPECT_EQ(model.ZeroAccountLevel(), 3);
    model.Options().Shading = 2;
    model.Options().Orientation = 1;
    model.Options().PaperSize = 1;
    model.Options().StartPage = Cp932String("7");
    model.Options().AmountFontSize = Cp932String("8");
    // Differs from the 4 in the request on purpose, so that the second model shows which of the
    // two it starts from.
    model.Options().Columns = Cp932String("2");
    model.FormClose();
  }
  BreakdownPrintModel again(book_.Program(), request_);
  again.FormShow();
  const TBreakdownPrintOptions& o = again.Options();
  EXPECT_EQ(o.ZeroAccounts, 0);
  EXPECT_EQ(o.ZeroLarge, 0);
  EXPECT_EQ(again.ZeroAccountLevel(), 3);
  // With ZeroAccounts at 0 the choice for the large accounts is hidden, yet its value and level
  // are still restored.
  EXPECT_FALSE(again.ZeroLargeVisible());
  EXPECT_EQ(o.Shading, 2);
  EXPECT_EQ(o.Orientation, 1);
  EXPECT_EQ(o.PaperSize, 1);
  EXPECT_EQ(o.StartPage.bytes(), "7");
  EXPECT_EQ(o.AmountFontSize.bytes(), "8");
  EXPECT_EQ(o.Columns.bytes(), "4");  // written, never read back
}

TEST_F(BreakdownPrintModelTest, TitlesAndPeriodsByStatement) {
  // The book's head gets 2014 dates while the fixture loaded a fiscal start in 2024, so the
  // periods expected below show that the dates are taken from head.
  testing::RunBreakdownSql("WWW", "UPDATE head SET 自期日='2014-04-01', 至期日='2015-03-31'");
  // Statement 0 has a single closing date and an empty second line. Statements 5, 6 and 9 are
  // next-year budgets, so their period lies one year later: 2014-04-01 to 2015-03-31 becomes
  // 2015-04-01 to 2016-03-31.
  const struct {
    int statement;
    const char* title;
    const char* from;
    const char* to;
  } cases[] = {
      {0, "貸 借 対 照 表 の 内 訳 表", "2015年3月31日", ""},
      {1, "消　費　収　支　内　訳　表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {2, "資　金　収　支　内　訳　表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {3, "消 費 収 支 予 算 内 訳 表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {4, "資 金 収 支 予 算 内 訳 表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {5, "消 費 収 支 予 算 内 訳 表", "2015年 4月 1日から", "2016年 3月31日まで"},
      {6, "資 金 収 支 予 算 内 訳 表", "2015年 4月 1日から", "2016年 3月31日まで"},
      {7, "人 件 費 支 出 内 訳 表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {8, "人 件 費 支 出 予 算 内 訳 表", "2014年 4月 1日から", "2015年 3月31日まで"},
      {9, "次 年 度 人 件 費 予 算 内 訳 表", "2015年 4月 1日から", "2016年 3月31日まで"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    request_.Statement = c.statement;
    BreakdownPrintModel model(book_.Program(), request_);
    model.FormShow();
    TBreakdownPrintPlan plan;
    ASSERT_TRUE(model.Button2Click(plan));
    EXPECT_EQ(plan.Title.ToUtf8(), c.title);
    EXPECT_EQ(plan.Title.bytes(), Cp932String::FromUtf8(c.title).bytes());  // CP932
    EXPECT_EQ(plan.Period1.ToUtf8(), c.from);
    EXPECT_EQ(plan.Period2.ToUtf8(), c.to);
    // A print also records the statement number in the program's shared print options, not only in
    // the plan.
    EXPECT_EQ(book_.Program().Print().PrintOptions[PrintOption::StatementKind], c.statement);
  }
}

TEST_F(BreakdownPrintModelTest, TheNextYearOfAPeriod) {
  // Each end is the day before the new start's anniversary: 2016-03-01 runs to 2017-02-28, and the
  // leap-day start moved to 2017-02-28 runs to 2018-02-27.
  const struct {
    platform::TDateTime start;
    const char* from;
    const char* to;
  } cases[] = {
      {Day(2014, 4, 1), "2015-04-01", "2016-03-31"},
      {Day(2024, 1, 1), "2025-01-01", "2025-12-31"},
      // No 29 February next year: the next year starts on the 28th.
      {Day(2016, 2, 29), "2017-02-28", "2018-02-27"},
      {Day(2015, 3, 1), "2016-03-01", "2017-02-28"},
  };
  for (const auto& c : cases) {
    platform::TDateTime from = 0, to = 0;
    NextYearPeriod(c.start, from, to);
    EXPECT_EQ(DayText(from), c.from);
    EXPECT_EQ(DayText(to), c.to);
  }
}

// Prints two statements in a row into the same table, so that the second also shows that the rows
// of the first are gone.
TEST_F(BreakdownPrintModelTest, RowsGoIntoWkBmnWithThePersonnelHeadingLastAsTheTotal) {
  request_.Statement = kBreakdownPersonnel;
  BreakdownPrintModel model(book_.Program(), request_);
  model.FormShow();
  TBreakdownPrintPlan plan;
  ASSERT_TRUE(model.Button2Click(plan));
  const std::vector<TPrintRow> rows = PrintRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].SNo, 1);
  EXPECT_EQ(rows[0].name, "教員人件費支出");
  // The high number makes the total sort last under Order By SNo, whatever the number of rows
  // before it.
  EXPECT_EQ(rows.back().SNo, 99999);
  EXPECT_EQ(rows.back().name, "　　　　　　計");
  EXPECT_EQ(rows.back().total, 600);

  // The activity statement in its order from 0, refilled from empty.
  request_.Statement = kBreakdownActivity;
  // This model prints without FormShow, so filling the table does not depend on the options having
  // been loaded.
  BreakdownPrintModel activity(book_.Program(), request_);
  ASSERT_TRUE(activity.Button2Click(plan));
  const std::vector<TPrintRow> lines = PrintRows();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().SNo, 0);
  // The last number equals the row count less one, which a leftover personnel row numbered 99999
  // would break.
  EXPECT_EQ(lines.back().SNo, static_cast<int>(lines.size()) - 1);
  bool tuition = false;
  // Name and amount must match in the same row; a match of each in different rows does not count.
  for (const TPrintRow& row : lines) tuition = tuition || (row.name == "授業料" && row.total == 1750000);
  EXPECT_TRUE(tuition);
}

TEST_F(BreakdownPrintModelTest, RunsFollowTheColumnCountAndACountBelowOneIsRefused) {
  // Three departments and the total make four columns, and the runs round up: 4 at 2 a page is 2
  // runs, 4 at 3 is also 2, 4 at 4 is 1. Text that is no number, or no text, falls back to 6 a
  // page, while 0 and -1 are refused.
  const struct {
    const char* columns;
    bool printed;
    int runs, per_page;
  } cases[] = {{"2", true, 2, 2}, {"3", true, 2, 3}, {"4", true, 1, 4}, {"x", true, 1, 6}, {"", true, 1, 6},
               {"0", false, 0, 0}, {"-1", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    // Starts each case with an empty table, so that a refused count can be seen to have written no
    // rows.
    testing::RunBreakdownSql("WWW", "DELETE FROM wkBmn");
    BreakdownPrintModel model(book_.Program(), request_);
    model.FormShow();
    model.Options().Columns = Cp932String(c.columns);
    // A leftover value from an earlier print; a successful print must set it back to 0, or the
    // first run would begin past its first columns.
    model.DeptColumnSkip() = 5;
    // The recorder lives for the whole test and keeps the messages of earlier cases, so each case
    // compares with the count at its own start.
    const std::size_t messages = boxes_.texts().size();
    TBreakdownPrintPlan plan;
    EXPECT_EQ(model.Button2Click(plan), c.printed);
    if (!c.printed) {
      ASSERT_EQ(boxes_.texts().size(), messages + 1);
      EXPECT_EQ(boxes_.texts().back(), "列数は1以上の数を入力してください。");
      EXPECT_TRUE(PrintRows().empty());
      continue;
    }
    EXPECT_EQ(boxes_.texts().size(), messages);
    EXPECT_EQ(plan.Runs, c.runs);
    EXPECT_EQ(plan.PerPage, c.per_page);
    EXPECT_EQ(model.DeptColumnSkip(), 0);
    EXPECT_EQ(plan.Titles.size(), 3u);
  }
}

TEST_F(BreakdownPrintModelTest, ARowHeightOrFontSizeThatIsNoNumberStopsThePrint) {
  // Walks over the three texts by pointer to member, with a new model each time so that only one
  // is bad. Unlike the column count, which falls back to 6, these make Button2Click throw.
  for (auto field : {&TBreakdownPrintOptions::RowHeight, &TBreakdownPrintOptions::FontSize,
                     &TBreakdownPrintOptions::AmountFontSize}) {
    BreakdownPrintModel model(book_.Program(), request_);
    model.FormShow();
    model.Options().*field = Cp932String("a");
    TBreakdownPrintPlan plan;
    EXPECT_THROW(model.Button2Click(plan), std::runtime_error);
  }
}

}  // namespace
}  // namespace app
