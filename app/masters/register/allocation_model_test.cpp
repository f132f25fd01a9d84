// The allocation-ratio screen without widgets, on a fresh data folder.

#include "app/masters/register/allocation_model.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/masters/register/testing/account_columns_fixture.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"

namespace app {
namespace {

class AllocationModelTest : public testing::AccountColumnsFolderTest {
 protected:
  AllocationModelTest() {
    WriteAccountColumnsBook();
    // Both arguments are ignored, so export and import use the same file and no dialog is needed.
    model_.ChooseCsvFile = [this](bool, const Cp932String&) { return std::optional<Cp932String>(csv_file_); };
  }

  // Leaves the cursor on the account. FAIL returns only from this helper; the calling test goes on
  // after the failure is recorded.
  void GoToAccount(const std::string& code) {
    kura::TKuraTable& grid = model_.GridView();
    for (grid.First(); !grid.Eof(); grid.Next())
      if (grid.FieldByName("code")->AsString().bytes() == code) return;
    FAIL() << code;
  }

  // Leaves the row in edit state on purpose: the handler called next has to post it, as after real
  // typing.
  void TypeRatios(const std::string& code, const std::vector<std::pair<int, int>>& ratios) {
    GoToAccount(code);
    kura::TKuraTable& grid = model_.GridView();
    grid.Edit();
    for (const auto& [k, value] : ratios) grid.FieldByName((k < 10 ? "A0" : "A") + std::to_string(k))->SetAsInteger(value);
  }

  // Walks to the end, so a test that needs a certain row must go there afterwards.
  std::vector<std::string> GridCodes() {
    std::vector<std::string> codes;
    kura::TKuraTable& grid = model_.GridView();
    for (grid.First(); !grid.Eof(); grid.Next()) codes.push_back(grid.FieldByName("code")->AsString().bytes());
    return codes;
  }

  Cp932String csv_file_{Folder() + "/ratios.CSV"};
  AllocationModel model_{Program()};
};

TEST_F(AllocationModelTest, ShowsIncomeAndExpenditureAccountsWithDepartmentColumns) {
  model_.FormActivate();
  EXPECT_EQ(GridCodes(), (std::vector<std::string>{"40000", "40100", "40200", "40300", "49000", "50100"}))
      << "balance-sheet rows never show";
  struct Column {
    int k;
    const char* title;
    bool grey;
  };
  // Column 4 shows the placeholder title, a single space, and is grey like the named column 3.
  // Before the unlock, locked and grey must agree for all five.
  const Column columns[] = {{1, "本部", false}, {2, "分校", false}, {3, "別科", true}, {4, " ", true}, {5, "寮", false}};
  for (const Column& c : columns) {
    EXPECT_EQ(model_.ColumnTitle(c.k).ToUtf8(), c.title) << c.k;
    EXPECT_EQ(model_.ColumnGrey(c.k), c.grey) << c.k;
    EXPECT_EQ(model_.ColumnLocked(c.k), c.grey) << c.k;
  }
  EXPECT_TRUE(model_.ColumnLocked(0)) << "the sum is never typed";
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "本部");
  model_.ColumnEnter(2);
  EXPECT_EQ(model_.DeptLabel().ToUtf8(), "分校");
  model_.Label3DblClick();
  EXPECT_FALSE(model_.ColumnLocked(3)) << "the note unlocks the grey columns";
  EXPECT_TRUE(model_.ColumnLocked(0));
  // The model's BeforeInsert handler aborts, which surfaces here as EAbort.
  EXPECT_THROW(model_.GridView().Append(), platform::EAbort);
}

TEST_F(AllocationModelTest, EnterSumsTheRowAndMovesAcross) {
  model_.FormActivate();
  TypeRatios("40100", {{1, 30}, {2, 30}, {5, 40}});
  // Enter posts the pending edit and stores 30 + 30 + 40 = 100. The row does not change, so the
  // next call, for column 20, starts from 40100 again.
  EXPECT_EQ(model_.GridEnter(5), 6);
  EXPECT_EQ(Column("40100", "A00"), "100");
  EXPECT_EQ(model_.GridEnter(20), 0) << "after A20 the sum column of the next row";
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().bytes(), "40200");
  GoToAccount("40000");
  EXPECT_FALSE(model_.RowWritable());
  model_.ReadOnlyRowKey();
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().bytes(), "40100") << "a total row drops the key";
  GoToAccount("40300");
  EXPECT_TRUE(model_.RowWritable()) << "level 10 takes percentages like a posting row";
}

TEST_F(AllocationModelTest, RecalculationAndCloseCheckTheSums) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ratios;
    bool closes;
    std::string a00;
    std::string a03;
  };
  // The third case follows one that left 60 in A00, so its expected "0" also shows that a stale
  // sum is replaced. The last two prove that column 3 is added up although it is grey: 60 + 40
  // passes, 60 + 30 does not.
  const Case cases[] = {
      {"30/30/40", {{1, 30}, {2, 30}, {5, 40}}, true, "100", ""},
      {"30/30 stops on the row", {{1, 30}, {2, 30}}, false, "60", ""},
      {"all empty passes", {}, true, "0", ""},
      {"a grey column after an unlock counts like any other", {{1, 60}, {3, 40}}, true, "100", "40"},
      {"a grey column that does not balance stops the close", {{1, 60}, {3, 30}}, false, "90", "30"},
  };
  for (const Case& c : cases) {
    // Each case gets its own model and its own message boxes, so neither the unlock nor an earlier
    // message carries over.
    AllocationModel model(Program());
    platform::testing::ScriptedMessageBoxes boxes;
    model.FormActivate();
    model.Label3DblClick();
    kura::TKuraTable& grid = model.GridView();
    for (grid.First(); grid.FieldByName("code")->AsString().bytes() != "40200"; grid.Next()) {
    }
    grid.Edit();
    for (int k = 1; k <= 20; ++k) grid.FieldByName((k < 10 ? "A0" : "A") + std::to_string(k))->Clear();
    for (const auto& [k, value] : c.ratios) grid.FieldByName((k < 10 ? "A0" : "A") + std::to_string(k))->SetAsInteger(value);
    // Posting directly goes past GridEnter and RatioStored, so A00 is still old here and the close
    // check itself has to bring it up to date.
    grid.Post();
    EXPECT_EQ(model.FormCloseQuery(), c.closes) << c.name;
    EXPECT_EQ(Column("40200", "A00"), c.a00) << c.name;
    EXPECT_EQ(Column("40200", "A03"), c.a03) << c.name << ": the program never clears a grey column";
    if (!c.closes) {
      EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"合計が１００％になりません。"})) << c.name;
      EXPECT_EQ(grid.FieldByName("code")->AsString().bytes(), "40200") << c.name << ": the cursor stays on the row";
      grid.Edit();
      for (int k = 1; k <= 20; ++k) grid.FieldByName((k < 10 ? "A0" : "A") + std::to_string(k))->Clear();
      grid.Post();
    }
  }
}

TEST_F(AllocationModelTest, AutomaticSettingCopiesTheRowToEveryPostingRow) {
  model_.FormActivate();
  TypeRatios("40100", {{1, 50}, {2, 50}});
  // Stores A00 = 100 first, because the automatic setting copies the sum as it stands in the
  // source row.
  model_.GridEnter(2);
  GoToAccount("40100");
  // The answer has to be waiting before the click, since the question is asked inside it.
  boxes_.Answer(platform::mrYes);
  model_.Button2Click();
  for (const char* code : {"40100", "40200", "50100"}) {
    EXPECT_EQ(Column(code, "A01"), "50") << code;
    EXPECT_EQ(Column(code, "A02"), "50") << code;
    EXPECT_EQ(Column(code, "A00"), "100") << code;
  }
  EXPECT_EQ(Column("40300", "A01"), "") << "level 10 is no posting row for the copy";
  EXPECT_EQ(Column("40000", "A00"), "");
  EXPECT_EQ(Column("10100", "A01"), "") << "balance-sheet rows are not touched";
  EXPECT_EQ(model_.GridView().FieldByName("code")->AsString().bytes(), "40000");
  boxes_.Answer(platform::mrCancel);
  // The percentages of 40300 are empty, so a copy made in spite of Cancel would show as a lost 50
  // in 40100.
  GoToAccount("40300");
  model_.Button2Click();
  EXPECT_EQ(Column("40100", "A01"), "50") << "only Yes goes on";
}

TEST_F(AllocationModelTest, CsvRoundTripBindsByHeaderAndSkipsUnknownCodes) {
  // The comma in the name forces the file to quote it; without quotes the columns after it would
  // shift.
  testing::RunSql("AAA", "UPDATE kamoku SET 科目名 = '教員, 人件費' WHERE code = '40100'");
  SetColumn("40100", "A01", 30);
  SetColumn("40100", "A02", 70);
  SetColumn("40100", "A00", 100);
  model_.FormActivate();
  model_.Button3Click();
  // Emptied after the export, so the 30 and 70 expected below can come only from the file.
  SetColumn("40100", "A01", {});
  SetColumn("40100", "A02", {});
  model_.Button4Click();
  EXPECT_EQ(Column("40100", "A01"), "30");
  EXPECT_EQ(Column("40100", "A02"), "70");
  EXPECT_EQ(Column("40100", "科目名"), "教員, 人件費");
  EXPECT_TRUE(boxes_.texts().empty());

  // Columns in another order, an unknown code, a balance-sheet code and a
  // row that does not balance.
  {
    std::ofstream out(csv_file_.bytes(), std::ios::binary);
    // A02 stands before the code here, so 10,40200,90 must give A01 = 90 and A02 = 10; binding by
    // position would fail. The text is written in CP932 with CRLF line ends.
    out << Cp932String::FromUtf8("A02,code,A01,科目名\r\n"
                                 "10,40200,90,x\r\n"
                                 "50,99999,50,新科目\r\n"
                                 "50,10100,50,土地\r\n"
                                 "30,40100,30,\"教員, 人件費\"\r\n")
               .bytes();
  }
  model_.Button4Click();
  EXPECT_EQ(Column("40200", "A01"), "90");
  EXPECT_EQ(Column("40200", "A02"), "10");
  EXPECT_EQ(Column("40200", "A00"), "100");
  EXPECT_EQ(Column("40200", "科目名"), "職員人件費") << "the name in the file is only for the reader";
  EXPECT_EQ(Value("AAA", "SELECT code FROM kamoku WHERE code = '99999'"), "") << "never appended";
  EXPECT_EQ(Column("10100", "A01"), "");
  // The unbalanced 30 + 30 is imported and reported, not refused; the close check below then stops
  // on it.
  EXPECT_EQ(Column("40100", "A00"), "60");
  ASSERT_EQ(boxes_.texts().size(), 1u);
  const std::string report = boxes_.texts()[0];
  for (const char* part : {"99999", "10100", "40100"}) EXPECT_NE(report.find(part), std::string::npos) << part;
  EXPECT_FALSE(model_.FormCloseQuery()) << "the close check then runs as ever";
}

// A bad file changes nothing and is told in Japanese, by its line, column
// and cause: a file the user can mend, never a fault to report to the maker.
TEST_F(AllocationModelTest, BadCsvChangesNothing) {
  const std::string file = csv_file_.ToUtf8();
  const struct {
    const char* text;
    std::string said;
  } cases[] = {
      {"code,A01\r\n40100,abc\r\n", "「" + file + "」の2行目、「A01」の列：「abc」は0から100までの整数ではありません。"},
      {"code,A01\r\n40100,101\r\n", "「" + file + "」の2行目、「A01」の列：「101」は0から100までの整数ではありません。"},
      {"A01,A02\r\n30,70\r\n", "「" + file + "」の1行目（項目名の行）に「code」の列がありません。"},
      {"code,A01\r\n40100,1\r\n40100,2\r\n", "「" + file + "」の3行目、「code」の列：「40100」は2行目と重なっています。"},
      {"code,A01\r\n\"40100,1\r\n", "「" + file + "」の2行目: 引用符が閉じていません。"},
      {"code,A01\r\n,1\r\n", "「" + file + "」の2行目、「code」の列：値がありません。"},
      {"", "「" + file + "」は空です。1行目に項目名（code、科目名、A00～A20）を書いた"},
  };
  model_.FormActivate();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    platform::testing::ScriptedMessageBoxes boxes;
    {
      std::ofstream out(csv_file_.bytes(), std::ios::binary);
      out << c.text;
    }
    // None of the files contains a 5, so any value that slipped in from a bad file would show.
    SetColumn("40100", "A01", 5);
    model_.Button4Click();
    EXPECT_EQ(Column("40100", "A01"), "5");
    ASSERT_EQ(boxes.texts().size(), 1u);
    // Position 0 makes this a test of the beginning only; the message for the empty file goes on
    // after the part given above.
    EXPECT_EQ(boxes.texts()[0].rfind("CSV入力を中断しました。\n" + c.said, 0), 0u) << boxes.texts()[0];
    EXPECT_EQ(boxes.texts()[0].find("お知らせください"), std::string::npos) << boxes.texts()[0];
    // The import closes the table to work, and a failure must still reopen it for the screen.
    EXPECT_TRUE(model_.GridView().Active());
  }
  std::filesystem::remove(csv_file_.bytes());
  platform::testing::ScriptedMessageBoxes boxes;
  model_.Button4Click();
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "CSV入力を中断しました。\n「" + file + "」がありません。ファイルの場所を確かめてから、もう一度実行してください。");
}

}  // namespace
}  // namespace app
