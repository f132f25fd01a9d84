// The department totals over Book D after the breakdown's period dialog:
// the amounts per department column, the titles from `BUMON`, the colours
// and totals of subtotal columns, the zero-line choice (which never writes
// the breakdown tables) and the screens the buttons open.

#include "app/ledgers/departments/dept_totals_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Field names are looked up as code page 932 bytes, while the literals here are UTF-8, so a
// Japanese name has to be converted before it can match.
std::string Utf8Field(const char* name) { return Cp932String::FromUtf8(name).bytes(); }

// The rows of a tab's query by code: the total field and the first three
// column fields (-1 for an empty value).
struct TShownRow {
  // -1 marks a field that is missing or null, which keeps it apart from a stored amount of zero.
  long long total = -1;
  long long columns[3] = {-1, -1, -1};
};

// Walks the model's own cursor from the first row to the end and leaves it there, so a caller that
// needs a position must move it again. Amounts are cut to whole numbers. Rows are keyed by code,
// and a second row with the same code overwrites the first, so lines with an empty code fall
// together into one entry.
std::map<std::string, TShownRow> ShownRows(DeptTotalsModel& model, int tab) {
  std::map<std::string, TShownRow> rows;
  kura::TKuraQuery& query = model.Query(tab);
  const TDeptTotalsTab& info = DeptTotalsModel::Tab(tab);
  auto amount = [&query](const std::string& name) {
    const platform::TField* field = query.FindField(name);
    return field == nullptr || field->IsNull() ? -1LL : static_cast<long long>(field->AsFloat());
  };
  for (query.First(); !query.Eof(); query.Next()) {
    TShownRow& row = rows[query.FieldByName("code")->AsString().bytes()];
    row.total = amount(Utf8Field(info.TotalField));
    for (int k = 1; k <= 3; ++k) row.columns[k - 1] = amount(DeptAmountField(info.ColumnPrefix, k));
  }
  return rows;
}

// Counts by stepping the cursor, so rows hidden by the zero-line choice are not counted. The
// cursor is left at the end.
int RowCount(kura::TKuraQuery& query) {
  int count = 0;
  for (query.First(); !query.Eof(); query.Next()) ++count;
  return count;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, so a caller comparing two reads must first check that one of them is not empty.
std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary folder and scripted message boxes, busy cursor and modal
// screens. As fixture members they exist before the test body builds a model and outlive it.
class DeptTotalsModelTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
};

// Checks the plain book: titles come from the department names, unused columns carry one blank,
// and each amount stands in its own department's column.
TEST_F(DeptTotalsModelTest, BookDShowsEachDepartmentInItsColumnWithTheTitlesOfBumon) {
  testing::TBreakdownBook book(Folder());
  DeptTotalsModel model(book.Program());
  model.FormActivate();
  EXPECT_EQ(model.Caption(), "データパス名【" + book.Program().Folders().DataPath + "】");
  const struct {
    int position;
    const char* title;
  } titles[] = {{0, "学園合計"}, {1, "高等学校"}, {2, "中学校"}, {3, "幼稚園"}, {4, " "}, {20, " "}};
  for (const auto& t : titles) EXPECT_EQ(model.Title(t.position).ToUtf8(), t.title) << t.position;
  EXPECT_EQ(model.DeptCountText().bytes(), "4");  // department 0 and three columns
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(model.ColumnColour(k), kPlainColumnColour) << k;

  const auto activity = ShownRows(model, 1);
  ASSERT_TRUE(activity.count("40100"));
  const TShownRow& tuition = activity.at("40100");
  // The total is the sum of the three columns below: 1,000,000 + 500,000 + 250,000 = 1,750,000.
  EXPECT_EQ(tuition.total, 1750000);
  EXPECT_EQ(tuition.columns[0], 1000000);
  EXPECT_EQ(tuition.columns[1], 500000);
  EXPECT_EQ(tuition.columns[2], 250000);
  // The common utilities line, split 60/40 with the remainder to the first.
  ASSERT_TRUE(activity.count("50220"));
  const TShownRow& utilities = activity.at("50220");
  EXPECT_EQ(utilities.total, 100001);
  // Whole parts of 60,000 and 40,000 leave 1 of the 100,001 over, and the first column takes it.
  EXPECT_EQ(utilities.columns[0], 60001);
  EXPECT_EQ(utilities.columns[1], 40000);
  // Zero and not -1: the third column holds a stored zero, not a null.
  EXPECT_EQ(utilities.columns[2], 0);
  model.FormClose();
}

// Each case changes one `BUMON` row before the columns are read, then looks at the title of column
// 2 and the colour of column 3. Column 1 is the control and stays white.
TEST_F(DeptTotalsModelTest, TitlesTakeOneBlankForAnEmptyNameAndColoursFollowTheColumnKinds) {
  const struct {
    const char* name;
    const char* bumon;
    const char* title2;
    int colour3;
  } cases[] = {
      {"empty name", "UPDATE BUMON SET Bumonmei='' WHERE code=2", " ", kPlainColumnColour},
      {"subtotal 2", "UPDATE BUMON SET F1=2 WHERE code=3", "中学校", kSubtotalColumnColour},
      {"subtotal 3", "UPDATE BUMON SET F1=3 WHERE code=3", "中学校", kSubtotal3ColumnColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both subtotal names shorten to "subto", so the expected colour is added to keep their
    // folders apart: "subto14352095" and "subto11140346".
    const std::string root = Folder() + std::string(c.name).substr(0, 5) + std::to_string(c.colour3) + "/";
    std::filesystem::create_directories(root);
    testing::TBreakdownBook book(root, c.bumon);
    DeptTotalsModel model(book.Program());
    model.FormActivate();
    EXPECT_EQ(model.Title(2).ToUtf8(), c.title2);
    EXPECT_EQ(model.ColumnColour(3), c.colour3);
    EXPECT_EQ(model.ColumnColour(1), kPlainColumnColour);
    model.FormClose();
  }
}

TEST_F(DeptTotalsModelTest, ASubtotalColumnIsLeftOutOfTheTotalsAndOfTheNextYearTotal) {
  testing::TBreakdownBook book(Folder(), "UPDATE BUMON SET F1=2 WHERE code=3");
  // Next year's budgets of the three columns on the tuition line.
  testing::RunBreakdownSql("WWW", "UPDATE bumonbetu SET 残高１=300, 残高２=20, 残高３=1 WHERE code='40100'");
  DeptTotalsModel model(book.Program());
  model.FormActivate();
  // Column 3 is now a subtotal, so its 250,000 drops out of the 1,750,000 and leaves 1,500,000.
  EXPECT_EQ(ShownRows(model, 1).at("40100").total, 1500000);
  const TShownRow next_year = ShownRows(model, 5).at("40100");
  // 300 + 20 = 320. The 1 in the subtotal column is left out of the sum but is still shown in the
  // column itself, as the next check confirms.
  EXPECT_EQ(next_year.total, 320);
  EXPECT_EQ(next_year.columns[2], 1);
  model.FormClose();
}

// Prepares lines that must stay and lines that must go, counts the rows of each tab, switches the
// choice on and off again, and compares the table files' bytes around the first switch.
TEST_F(DeptTotalsModelTest, TheZeroChoiceHidesLinesWithoutWritingTheBreakdownTables) {
  testing::TBreakdownBook book(Folder());
  // A budget on one activity line, so that the budget tabs keep a line.
  testing::RunBreakdownSql("WWW", "UPDATE bumonbetu SET 予算=5000 WHERE code='40100'");
  // The balance sheet's total lines with nothing in them.
  testing::RunBreakdownSql("WWW", "UPDATE bumonbetu SET 部門合計=0, 部門１=0, 部門２=0, 部門３=0 WHERE FlgB=1 AND FlgA>=5");
  // Counted through a separate query straight from the table, so the number expected later does
  // not depend on the model's filter.
  int zero_totals = 0;
  {
    kura::TKuraQuery count;
    count.SetSessionName("BBB");
    count.SetDatabaseName("WWW");
    count.SetSQL("Select * From bumonbetu where FlgB=1 and FlgA>=5");
    count.Open();
    zero_totals = RowCount(count);
    count.Close();
  }
  // Without such lines the later comparison would pass with 0 against 0 and prove nothing.
  ASSERT_GT(zero_totals, 0);
  DeptTotalsModel model(book.Program());
  model.FormActivate();
  // Row counts with zero lines shown, used as the upper bound while they are hidden and as the
  // exact count once they are shown again.
  std::array<int, DeptTotalsModel::kTabCount> all{};
  for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab) all[tab] = RowCount(model.Query(tab));
  const std::string table = book.WorkDir() + "Bumonbetu.DAT";
  const std::string table2 = book.WorkDir() + "Bumonbetu2.DAT";
  // Taken after the queries are open and before the choice changes, so a difference later can come
  // from the filtering but not from the activation.
  const std::string before = FileBytes(table), before2 = FileBytes(table2);
  ASSERT_FALSE(before.empty());

  model.RadioGroup1Click(1);
  EXPECT_EQ(model.ZeroLinesIndex(), 1);
  for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab) {
    SCOPED_TRACE(tab);
    kura::TKuraQuery& query = model.Query(tab);
    const int shown = RowCount(query);
    if (tab == 9) {
      EXPECT_EQ(shown, all[tab]);  // left unfiltered
      continue;
    }
    // An empty tab could not lose a row, so the test stops here before asking for fewer.
    ASSERT_GT(all[tab], 0);
    EXPECT_LT(shown, all[tab]);
    // Rows still visited under the filter must also pass the model's own row test, which ties the
    // two together.
    for (query.First(); !query.Eof(); query.Next()) EXPECT_TRUE(model.ZeroLineShown(tab));
  }
  // The tuition line stays on the activity tab and alone on its budget tab;
  // the balance sheet's total lines stay though their amounts are zero.
  EXPECT_TRUE(ShownRows(model, 1).count("40100"));
  // The budget was set on 40100 alone, so that is the one line left on this tab.
  EXPECT_EQ(ShownRows(model, 3).size(), 1u);
  EXPECT_TRUE(ShownRows(model, 3).count("40100"));
  int totals = 0;
  kura::TKuraQuery& sheet = model.Query(0);
  for (sheet.First(); !sheet.Eof(); sheet.Next())
    if (sheet.FieldByName("FlgA")->AsInteger() >= 5) ++totals;
  EXPECT_EQ(totals, zero_totals);

  EXPECT_EQ(FileBytes(table), before);
  EXPECT_EQ(FileBytes(table2), before2);

  model.RadioGroup1Click(0);
  // Going back to index 0 must restore the full count on each tab, including those that were
  // filtered.
  for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab) EXPECT_EQ(RowCount(model.Query(tab)), all[tab]) << tab;
  model.FormClose();
}

TEST_F(DeptTotalsModelTest, PrintHandsOverTheCountTheTabAndTheTitlesAndTheSurveyButtonOpensItsScreen) {
  testing::TBreakdownBook book(Folder());
  TBreakdownPrintRequest request;
  // The model keeps a pointer to `request`, which is declared first and so outlives it.
  DeptTotalsModel model(book.Program(), &request);
  model.FormActivate();
  // The answers are scripted before the buttons are clicked, since each click opens its modal
  // screen at once.
  screens_.Answer(kBreakdownPrintScreen, platform::mrOk);
  screens_.Answer(kSurveyFormScreen, platform::mrOk);
  model.PageControl1Change(7);
  model.Button2Click();
  model.Button4Click();
  ASSERT_EQ(screens_.shown().size(), 2u);
  EXPECT_EQ(screens_.shown()[0].Name, kBreakdownPrintScreen);
  EXPECT_EQ(screens_.shown()[1].Name, kSurveyFormScreen);
  EXPECT_EQ(request.ColumnCountText.bytes(), "4");
  EXPECT_EQ(request.Statement, 7);
  // Twenty department titles without the total's: entry 0 belongs to column 1 and entry 3 to
  // column 4, the first column without a department.
  ASSERT_EQ(request.Titles.size(), 20u);
  EXPECT_EQ(request.Titles[0].ToUtf8(), "高等学校");
  EXPECT_EQ(request.Titles[2].ToUtf8(), "幼稚園");
  EXPECT_EQ(request.Titles[3].ToUtf8(), " ");
  model.FormClose();
}

}  // namespace
}  // namespace app
