// The account display matrix without widgets, on a fresh data folder.

#include "app/masters/register/display_matrix_model.h"

#include <fstream>

#include <gtest/gtest.h>

#include "app/masters/charts/picker_model.h"
#include "app/masters/register/testing/account_columns_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"

namespace app {
namespace {

// Checks the matrix rules directly on the model: titles, bulk and column settings, the editing
// rule against the double-click, the stored display selection and the CSV files. Each test
// prepares accounts in the table, calls FormActivate, triggers a handler and reads the marks back
// by SQL, so it sees what was stored rather than what the model holds. Preparation that should
// affect titles or the selection has to come before FormActivate, which reads them once.
// Confirmations are answered in advance through boxes_.
class DisplayMatrixModelTest : public testing::AccountColumnsFolderTest {
 protected:
  // model_ is a member, so it is built before this body writes the book; that works because its
  // constructor reads no data. The chooser returns the same path for saving and loading, which
  // makes the round trip possible.
  DisplayMatrixModelTest() {
    WriteAccountColumnsBook();
    model_.ChooseCsvFile = [this](bool, const Cp932String&) { return std::optional<Cp932String>(csv_file_); };
  }

  // Leaves the grid's cursor on the account, which is the row CellWritable and GridDblClick act
  // on.
  void GoToMarkRow(const std::string& code) {
    kura::TKuraTable& grid = model_.GridView();
    for (grid.First(); !grid.Eof(); grid.Next())
      if (grid.FieldByName("code")->AsString().bytes() == code) return;
    FAIL() << code;
  }

  // The marks B00 … B20 of an account as a string of '1' and '.'.
  static std::string Marks(const std::string& code) {
    // Position k in the string is mark column k. Null and 0 both show as '.', so tests that care
    // about the difference compare Column with "" instead.
    std::string marks;
    for (int k = 0; k <= 20; ++k) marks += Column(code, (k < 10 ? "B0" : "B") + std::to_string(k)) == "1" ? '1' : '.';
    return marks;
  }

  Cp932String csv_file_{Folder() + "/marks.CSV"};
  DisplayMatrixModel model_{Program()};
};

TEST_F(DisplayMatrixModelTest, TitlesAndTheLastNamedDepartment) {
  model_.FormActivate();
  // Department 4 is blank between named ones, so the expected last named department of 5 also
  // shows that a gap does not end the search.
  const std::pair<int, const char*> titles[] = {{0, "自動按分科目"}, {1, "本部"}, {3, "別科"}, {4, " "}, {5, "寮"}, {6, " "}};
  for (const auto& [k, title] : titles) EXPECT_EQ(model_.ColumnTitle(k).ToUtf8(), title) << k;
  EXPECT_EQ(model_.LastNamedDepartment(), 5);
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "自動按分科目");
  model_.ColumnEnter(2);
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "分校");
}

TEST_F(DisplayMatrixModelTest, BulkSettingMarksThePostingRowsUpToTheLastNamedDepartment) {
  // Two marks are planted where the bulk setting should differ: B07 lies beyond the last named
  // department 5 and must survive, while B01 on a total row must be cleared.
  SetColumn("40100", "B07", 1);
  SetColumn("40000", "B01", 1);
  model_.FormActivate();
  boxes_.Answer(platform::mrYes);
  model_.Button1Click();
  struct Case {
    const char* code;
    const char* marks;  // B00 … B20
  };
  // For example ".11111.1" reads as B00 empty, B01 to B05 set by the run, B06 empty and B07 left
  // from the preparation.
  const Case set[] = {
      {"40100", ".11111.1............."},  // no allocation: no B00; B07 as it was
      {"50100", "111111..............."},  // apportionable
      {"10110", "111111..............."},  // a fund account
      {"10100", ".11111..............."},
      {"40000", "....................."},  // a total row loses its marks
      {"40300", "....................."},  // level 10 is no posting row
  };
  for (const Case& c : set) EXPECT_EQ(Marks(c.code), c.marks) << c.code;
  // The run walks the whole table and must put the cursor back on the first account.
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().bytes(), "10000");

  model_.BulkMode = 1;
  boxes_.Answer(platform::mrYes);
  model_.Button1Click();
  EXPECT_EQ(Marks("50100"), ".....................");
  EXPECT_EQ(Marks("40100"), ".......1.............") << "beyond the last named department nothing changes";

  boxes_.Answer(platform::mrCancel);
  model_.BulkMode = 0;
  model_.Button1Click();
  EXPECT_EQ(Marks("50100"), ".....................") << "only Yes goes on";
}

TEST_F(DisplayMatrixModelTest, ColumnSettingMarksEveryRowTotalsIncluded) {
  model_.FormActivate();
  boxes_.Answer(platform::mrYes);
  model_.Button2Click(3);
  // The list mixes totals with a posting row, and the neighbouring B02 is checked to stay empty.
  for (const char* code : {"10000", "40000", "49000", "40100"}) EXPECT_EQ(Column(code, "B03"), "1") << code;
  EXPECT_EQ(Column("40000", "B02"), "");
  model_.BulkMode = 1;
  boxes_.Answer(platform::mrYes);
  model_.Button2Click(3);
  EXPECT_EQ(Column("40000", "B03"), "");
}

TEST_F(DisplayMatrixModelTest, EditingRulesAndTheDoubleClick) {
  model_.FormActivate();
  struct Case {
    const char* code;
    int k;
    bool writable;
  };
  const Case cases[] = {
      {"40100", 0, false},  // no allocation percentages
      {"40100", 1, true},   {"50100", 0, true}, {"10110", 0, true},
      {"40000", 1, false},  // a total row
  };
  for (const Case& c : cases) {
    GoToMarkRow(c.code);
    EXPECT_EQ(model_.CellWritable(c.k), c.writable) << c.code << " " << c.k;
  }
  GoToMarkRow("40100");
  model_.GridDblClick(0);
  EXPECT_EQ(Column("40100", "B00"), "1") << "the double-click toggles the refused cell and stores it";
  model_.GridDblClick(0);
  EXPECT_EQ(Column("40100", "B00"), "");
  GoToMarkRow("40000");
  model_.GridDblClick(4);
  EXPECT_EQ(Column("40000", "B04"), "1") << "on any row";
}

TEST_F(DisplayMatrixModelTest, TheDisplaySelectionReachesTheAccountPicker) {
  // 1 comes before 0 on purpose: the second pass has to overwrite a stored 1, so a 0 cannot pass
  // merely as the default.
  for (const int choice : {1, 0}) {
    DisplayMatrixModel model(Program());
    model.FormActivate();
    model.SetDisplaySelection(choice);
    model.FormClose();
    kura::TKuraTable accounts;
    PointTable(accounts, "AAA", "kamoku");
    PickerModel picker(Program(), TPickerKind::Accounts, accounts);
    picker.FormActivate();
    EXPECT_EQ(picker.DisplayIndex(), choice) << "1: the picker starts in 選択した科目のみ";
    DisplayMatrixModel again(Program());
    again.FormActivate();
    EXPECT_EQ(again.DisplaySelection(), choice);
  }
}

TEST_F(DisplayMatrixModelTest, CsvRoundTripBindsByHeaderAndSkipsUnknownCodes) {
  // The comma and quotes in the name would split or garble the line if the export did not quote
  // them.
  testing::RunSql("AAA", "UPDATE kamoku SET 科目名 = '教員, \"本務\"' WHERE code = '40100'");
  SetColumn("40100", "B02", 1);
  SetColumn("40100", "B20", 1);
  model_.FormActivate();
  model_.Button3Click();
  // Both marks are removed after the export, so they can only return from the file.
  SetColumn("40100", "B02", {});
  SetColumn("40100", "B20", {});
  model_.Button4Click();
  EXPECT_EQ(Marks("40100"), "..1.................1");
  EXPECT_EQ(Column("40100", "科目名"), "教員, \"本務\"");
  EXPECT_TRUE(boxes_.texts().empty());
  {
    // The block closes the stream, so the file is complete before the import reads it. Its columns
    // are out of the usual order to show that they are matched by header.
    std::ofstream out(csv_file_.bytes(), std::ios::binary);
    out << "B01,code,B05\r\n1,40200,0\r\n1,77777,1\r\n";
  }
  // B05 is set first so that the 0 in the file has a mark to remove.
  SetColumn("40200", "B05", 1);
  model_.Button4Click();
  EXPECT_EQ(Marks("40200"), ".1...................") << "0 reads as no mark";
  EXPECT_EQ(Value("AAA", "SELECT code FROM kamoku WHERE code = '77777'"), "") << "never appended";
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts()[0].find("77777"), std::string::npos);
  {
    std::ofstream out(csv_file_.bytes(), std::ios::binary);
    // B01 is still 1 from the previous import; the 2 must neither clear nor replace it.
    out << "code,B01\r\n40200,2\r\n";
  }
  model_.Button4Click();
  EXPECT_EQ(Column("40200", "B01"), "1") << "a mark other than 0 or 1 changes nothing";
}

}  // namespace
}  // namespace app
