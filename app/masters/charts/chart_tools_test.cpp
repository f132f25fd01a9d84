/*
 * Runs the chart tools on the fixture's chart book and reads the charts back by SQL. A test shapes
 * the tables with `RunSql`, gives `boxes_` the answer the tool's question will get, calls the
 * tool, and compares rows and the last message box text. The answer has to be set before the call,
 * because the tool asks while it runs. Refusal tests take a `Snapshot` before and after, so a tool
 * that returns false but has already written something fails too.
 */
#include "app/masters/charts/chart_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::mrNo;
using platform::mrYes;
using testing::RunSql;
using TRows = std::vector<std::vector<std::string>>;

// `boxes_`, `Rows`, `Value` and `Write` are not defined here and come from the base fixture; this
// class adds the chart book and the snapshot.
class ChartToolsTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override { Write(testing::ChartBook()); }

  // Joins both charts into one list, so a single comparison notices a change in either. Only the
  // selected columns are watched: a change to `FlgB` of an account, for example, would go
  // unnoticed. Both queries are ordered, so equal charts give equal lists.
  TRows Snapshot() {
    TRows rows = Rows("AAA", "SELECT code, 科目名, FlgA FROM kamoku ORDER BY code");
    for (auto& row : Rows("AAA", "SELECT SNo, code, 科目名, FlgA, FlgB, FlgC, FlgE FROM kamoku2 ORDER BY SNo"))
      rows.push_back(row);
    return rows;
  }
};

// The expected names show the indent: `FlgA` 0 or 1 gives two full-width blanks, 2 gives one and 3
// none, and `FlgE` 1 adds one more, so 0 with 1 gives three. An ending already there is not
// doubled: "施設設備支出" and "雑収入" stay as they are.
TEST_F(ChartToolsTest, FundLineNamesWorkOnCharacters) {
  const struct {
    const char* account;
    // `std::nullopt` is a flag without a value; for `FlgE` it adds no blank, just as 0 does.
    std::optional<int> a, e;
    bool expenditure;
    const char* line;
  } cases[] = {
      {"大学教育研究経費／消耗品費", 0, 1, true, "　　　消耗品費支出"},
      {"寄付金収益", 2, std::nullopt, true, "　寄付金支出"},
      {"寄付金収益", 2, std::nullopt, false, "　寄付金収益収入"},
      {"人 件　費", 1, std::nullopt, true, "　　人件費支出"},
      {"施設設備支出", 3, std::nullopt, true, "施設設備支出"},
      // The CP932 bytes of "初" and "v" hold those of "益" across the
      // boundary; a byte search would cut "初" in half.
      {"当初v", 0, 0, true, "　　当初v支出"},
      {"運用益", 0, 0, false, "　　運用益収入"},
      {"雑収入", 0, 0, false, "　　雑収入"},
  };
  // EXPECT lets the loop go on after a failure, so the account name and side are printed to tell
  // which case broke.
  for (const auto& c : cases)
    EXPECT_EQ(FundLineName(Cp932String::FromUtf8(c.account), c.a, c.e, c.expenditure).ToUtf8(), c.line)
        << c.account << " " << c.expenditure;
}

TEST_F(ChartToolsTest, NameCopyFillsTheFundLinesOfEachSide) {
  RunSql("AAA", "UPDATE kamoku SET 科目名 = '大学教育研究経費／消耗品費', FlgE = 1 WHERE code = '50210'");
  RunSql("AAA", "UPDATE kamoku SET 科目名 = '寄付金収益', FlgA = 2 WHERE code = '40200'");
  RunSql("AAA", "UPDATE kamoku SET FlgH = 11 WHERE code = '40100'");
  // The new lines start with the name 'x' and without `FlgA`, `FlgB` and `FlgE`, so whatever those
  // columns hold afterwards was put there by the copy.
  RunSql("AAA",
         "INSERT INTO kamoku2 (SNo, code, 科目名, FlgC) VALUES (210, '50210', 'x', 0); "
         "INSERT INTO kamoku2 (SNo, code, 科目名, FlgC) VALUES (110, '40200', 'x', 0); "
         "INSERT INTO kamoku2 (SNo, code, 科目名, FlgC) VALUES (120, '40200', 'x', 1); "
         "INSERT INTO kamoku (code, 科目名, FlgA, FlgB) VALUES ('90100', '予備費', 0, 2); "
         "INSERT INTO kamoku2 (SNo, code, 科目名, FlgC) VALUES (900, '90100', 'x', 0)");
  ChartTools tools(Program(), "AAA");
  boxes_.Answer(mrYes);
  ASSERT_TRUE(tools.NameCopy());
  EXPECT_EQ(Rows("AAA", "SELECT SNo, 科目名, FlgA, FlgB, FlgC, FlgE FROM kamoku2 ORDER BY SNo"),
            (TRows{{"100", "授業料収入", "0", "2", "1", ""},  // FlgH 11 keeps the receipt line
                   {"110", "　寄付金支出", "2", "2", "0", ""},
                   {"120", "　寄付金収益収入", "2", "2", "1", ""},
                   {"200", "　　人件費支出", "0", "2", "0", ""},
                   {"210", "　　　消耗品費支出", "0", "2", "0", "1"},
                   {"300", "次年度繰越支払資金", "4", "2", "0", ""},
                   {"900", "x", "", "", "0", ""}}));
}

TEST_F(ChartToolsTest, SNoRenumberingKeepsTheOrderInStepsOfAHundred) {
  RunSql("AAA", "DELETE FROM kamoku2");
  // The numbers 5, 7 and 1000 also tell numeric order from text order: sorted as text, 1000 would
  // come first and 'c' would get 100.
  RunSql("AAA",
         "INSERT INTO kamoku2 (SNo, code, 科目名) VALUES (5, '1', 'a'); "
         "INSERT INTO kamoku2 (SNo, code, 科目名) VALUES (7, '2', 'b'); "
         "INSERT INTO kamoku2 (SNo, code, 科目名) VALUES (1000, '3', 'c')");
  ChartTools tools(Program(), "AAA");
  boxes_.Answer(mrYes);
  ASSERT_TRUE(tools.RenumberSNo());
  EXPECT_EQ(Rows("AAA", "SELECT SNo, 科目名 FROM kamoku2 ORDER BY SNo"),
            (TRows{{"100", "a"}, {"200", "b"}, {"300", "c"}}));
  // Numbers up in the old temporary range are passed over as well.
  RunSql("AAA", "UPDATE kamoku2 SET SNo = 99999 WHERE SNo = 300");
  // The second run starts from 100, 200 and 99999; the order is unchanged, so 'c' comes back to
  // 300.
  boxes_.Answer(mrYes);
  ASSERT_TRUE(tools.RenumberSNo());
  EXPECT_EQ(Rows("AAA", "SELECT SNo, 科目名 FROM kamoku2 ORDER BY SNo"),
            (TRows{{"100", "a"}, {"200", "b"}, {"300", "c"}}));
}

TEST_F(ChartToolsTest, CodeRenumberingMovesTheRangeAndItsFundLines) {
  // A template-like folder: no vouchers and no department amounts.
  RunSql("AAA", "DELETE FROM denpyou1");
  // Voucher lines or department amounts on the codes would make the tool refuse, so both tables
  // are emptied before the run.
  RunSql("AAA", "DELETE FROM Mkamoku");
  // Three accounts lie in the range and 01000 outside it; the fund line on the middle account
  // shows that lines follow their own account and not just the first.
  RunSql("AAA",
         "INSERT INTO kamoku (code, 科目名) VALUES ('10010', 'a'); "
         "INSERT INTO kamoku (code, 科目名) VALUES ('10020', 'b'); "
         "INSERT INTO kamoku (code, 科目名) VALUES ('10030', 'c'); "
         "INSERT INTO kamoku (code, 科目名) VALUES ('01000', 'z'); "
         "INSERT INTO kamoku2 (SNo, code, 科目名) VALUES (150, '10020', 'b line')");
  ChartTools tools(Program(), "AAA");
  boxes_.Answer(mrYes);
  ASSERT_TRUE(tools.RenumberCodes(Cp932String("10010"), Cp932String("10030"), Cp932String("20000")));
  // The new codes go up by 10 in code order: 10010 becomes 20000, 10020 becomes 20010 and 10030
  // becomes 20020.
  EXPECT_EQ(Rows("AAA", "SELECT code, 科目名 FROM kamoku WHERE 科目名 IN ('a', 'b', 'c', 'z') ORDER BY code"),
            (TRows{{"01000", "z"}, {"20000", "a"}, {"20010", "b"}, {"20020", "c"}}));
  EXPECT_EQ(Value("AAA", "SELECT code FROM kamoku2 WHERE SNo = 150"), "20010");
  // 01000 is not the account 1000: the range finds nothing.
  boxes_.Answer(mrYes);
  EXPECT_FALSE(tools.RenumberCodes(Cp932String("1000"), Cp932String("1000"), Cp932String("30000")));
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku WHERE code = '01000'"), "1");
}

// The cases run one after another on the same charts, which works because a refusal changes
// nothing. Each expects its own message, so a refusal for the wrong reason fails as well.
TEST_F(ChartToolsTest, RefusalsLeaveTheChartsAsTheyWere) {
  const struct {
    const char* what;
    const char* start;
    const char* end;
    const char* new_start;
    const char* message;
  } cases[] = {
      {"codes used by vouchers", "40100", "40100", "40110", "科目 40100 は伝票に使われていますので、処理を中断します。"},
      {"department amounts", "30100", "30100", "30110", "科目 30100 に部門の金額がありますので、処理を中断します。"},
      {"a clash with another account", "40200", "40200", "50100",
       "新しい科目コード 50100 は使われていますので、処理を中断します。"},
      {"six-character new codes", "40200", "40200", "100000",
       "新しい科目コードが５桁になりませんので、処理を中断します。"},
      {"four-character new codes", "40200", "40200", "9990", "新しい科目コードが５桁になりませんので、処理を中断します。"},
  };
  // Amounts are cleared everywhere but on 30100, so the other cases cannot be stopped by the
  // department amounts and have to reach the check they are meant for.
  RunSql("AAA", "UPDATE Mkamoku SET 予算 = 0, 当初予算 = 0, 期首繰越 = 0 WHERE code <> '30100'");
  RunSql("AAA", "UPDATE Mkamoku SET 予算 = 5 WHERE code = '30100'");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TRows before = Snapshot();
    ChartTools tools(Program(), "AAA");
    // Yes is given even though a refusal is expected; otherwise the false could come from the
    // answer and not from the check.
    boxes_.Answer(mrYes);
    EXPECT_FALSE(tools.RenumberCodes(Cp932String(c.start), Cp932String(c.end), Cp932String(c.new_start)));
    EXPECT_EQ(boxes_.texts().back(), c.message);
    EXPECT_EQ(Snapshot(), before);
  }
  // A view-only login reaches none of the tools; No stops before anything.
  const TRows before = Snapshot();
  // The login is kept by the program object and not by `ChartTools`, so it is recorded before the
  // tool is called.
  Program().RecordLogin(Cp932String("12345"), 1);
  ChartTools viewer(Program(), "AAA");
  EXPECT_FALSE(viewer.NameCopy());
  EXPECT_FALSE(viewer.RenumberSNo());
  EXPECT_FALSE(viewer.RenumberCodes(Cp932String("40200"), Cp932String("40200"), Cp932String("40210")));
  EXPECT_EQ(boxes_.texts().back(), "この処理は、見るだけのパスワードでは実行できません。");
  // Full access has to be back here, or the two calls below would return false for the login and
  // prove nothing about the answers No and Cancel.
  Program().RecordLogin(Cp932String("6093"), 0);
  ChartTools tools(Program(), "AAA");
  boxes_.Answer(mrNo);
  EXPECT_FALSE(tools.NameCopy());
  boxes_.Answer(platform::mrCancel);
  EXPECT_FALSE(tools.RenumberSNo());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ChartToolsTest, CsvImportBindsColumnsByNameAndKeepsTheOtherColumns) {
  // These columns are not in the CSV files, so their values can survive the import only if the row
  // is updated in place and not rewritten.
  RunSql("AAA", "UPDATE kamoku SET A00 = 100, A01 = 60, B01 = 1 WHERE code = '50220'");
  ChartTools tools(Program(), "AAA");
  ASSERT_TRUE(tools.ExportCsv());
  const std::string folder = tools.CsvFolder();
  {
    // Binary mode keeps the CR LF and the CP932 bytes as written; the header is compared byte for
    // byte.
    std::ifstream in(folder + "kamoku.CSV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "\"code\",\"" + Cp932String::FromUtf8("科目名").bytes() +
                                                         "\",\"FlgA\",\"FlgB\",\"FlgC\",\"FlgD\",\"FlgE\",\"FlgF\",\"FlgG\",\"FlgH\",\"FlgI\"");
  }
  // Columns in another order, one left out: bound by name, the rest kept.
  const auto write = [&](const char* file, const std::string& utf8) {
    std::ofstream out(folder + file, std::ios::binary | std::ios::trunc);
    out << Cp932String::FromUtf8(utf8).bytes();
  };
  // `FlgB` is missing from this header, so account 50220 has to keep its 2 while its name changes.
  write("kamoku.CSV", "\"科目名\",\"code\",\"FlgA\"\r\n\"光熱費\",\"50220\",0\r\n\"研修費\",\"50230\",0\r\n");
  write("kamoku2.CSV", "SNo,code,科目名\r\n200,50100,\"人件費支出\"\r\n");
  ASSERT_TRUE(tools.ImportCsv());
  EXPECT_EQ(Rows("AAA", "SELECT 科目名, FlgB, A00, A01, B01 FROM kamoku WHERE code = '50220'"),
            (TRows{{"光熱費", "2", "100", "60", "1"}}));
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '50230'"), "研修費");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku2"), "3");

  // A bad row anywhere changes nothing in either chart.
  const TRows before = Snapshot();
  // The first row is good and the second has a code of four characters. An import that wrote row
  // by row would already have renamed 50220 to "甲" when it met the second.
  write("kamoku.CSV", "code,科目名\r\n50220,\"甲\"\r\n5022,\"乙\"\r\n");
  EXPECT_FALSE(tools.ImportCsv());
  EXPECT_EQ(Snapshot(), before);
}

// A file the user can mend is told in Japanese, naming the file, the line,
// the column and the cause; neither chart changes.
TEST_F(ChartToolsTest, CsvImportTellsAFileToMendByLineColumnAndCause) {
  ChartTools tools(Program(), "AAA");
  const std::string folder = tools.CsvFolder();
  const auto write = [&](const char* file, const std::string& utf8) {
    std::ofstream out(folder + file, std::ios::binary | std::ios::trunc);
    out << Cp932String::FromUtf8(utf8).bytes();
  };
  // The fund file is good in each case, so the complaint can only be about kamoku.CSV.
  const std::string fund_lines = "SNo,code,科目名\r\n200,50100,\"人件費支出\"\r\n";
  struct Case {
    const char* Situation;
    std::string Accounts;  // kamoku.CSV
    std::string Said;
  };
  const std::vector<Case> cases = {
      {"a code twice", "code,科目名\r\n50220,\"甲\"\r\n50220,\"乙\"\r\n",
       "「kamoku.CSV」の3行目、「code」の列：「50220」は2行目と重なっています。"},
      {"a code of four characters", "code,科目名\r\n5022,\"甲\"\r\n",
       "「kamoku.CSV」の2行目、「code」の列：「5022」は5文字の半角の科目コードではありません。"},
      {"an empty code", "code,科目名\r\n,\"甲\"\r\n", "「kamoku.CSV」の2行目、「code」の列：値がありません。"},
      {"a flag that is not a number", "code,科目名,FlgB\r\n50220,\"甲\",２\r\n",
       "「kamoku.CSV」の2行目、「FlgB」の列：「２」は整数ではありません。"},
      {"a name too long", "code,科目名\r\n50220,\"" + std::string(41, 'x') + "\"\r\n",
       "「kamoku.CSV」の2行目、「科目名」の列：「" + std::string(41, 'x') + "」は長すぎます"},
      {"an unclosed quote", "code,科目名\r\n50220,\"甲\r\n", "「kamoku.CSV」の2行目: 引用符が閉じていません。"},
      {"no code column", "科目名\r\n\"甲\"\r\n", "「kamoku.CSV」の1行目（項目名の行）に「code」の列がありません。"},
      {"an empty file", "", "「kamoku.CSV」は空です。1行目に項目名（code、科目名、FlgA"},
  };
  const TRows before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Situation);
    write("kamoku.CSV", c.Accounts);
    write("kamoku2.CSV", fund_lines);
    EXPECT_FALSE(tools.ImportCsv());
    const std::string said = boxes_.texts().back();
    // The text is searched for and not compared whole, because some expected texts are only the
    // beginning of what is said.
    EXPECT_NE(said.find("ＣＳＶ入力を中断しました。\n" + c.Said), std::string::npos) << said;
    EXPECT_EQ(said.find("お知らせください"), std::string::npos) << "not a program fault: " << said;
    EXPECT_EQ(Snapshot(), before);
  }
  // The accounts file is made good first, so the missing fund file is the only thing left to
  // complain about.
  write("kamoku.CSV", "code,科目名\r\n50220,\"甲\"\r\n");
  std::filesystem::remove(folder + "kamoku2.CSV");
  EXPECT_FALSE(tools.ImportCsv());
  EXPECT_NE(boxes_.texts().back().find("「" + folder + "kamoku2.CSV」がありません。"), std::string::npos)
      << boxes_.texts().back();
}

}  // namespace
}  // namespace app
