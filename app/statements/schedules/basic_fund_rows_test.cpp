// The basic-fund schedule's rows from the basic-fund book's totals: the
// skeleton, the blocks of the fixed assets that moved, the funds' amounts
// (the last of several 802 accounts on the rows, every one in the totals),
// the wording of the movement total, the older keys, the user's rows and
// texts, the asset block that left (with the question when it carries the
// user's text) and the read-only showing.

#include "app/statements/schedules/basic_fund_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_schedule_model.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/testing/fixture_books.h"
#include "app/testing/held_table.h"
#include "engine/components/kura_query.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using Rows = std::vector<std::string>;

Rows FundRows() {
  return testing::TableRows("AAA", "kihonkinmeisai",
                            {"code", "Subcode", "kamoku", "kumiireyou", "kumiire", "kumiiremi", "tekiyou"});
}

void FundSql(const char* utf8) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(Cp932String::FromUtf8(utf8).bytes());
  query.ExecSQL();
}

void InsertFundRow(const char* code, const char* sub, const char* text, const char* more_fields = "",
                   const char* more_values = "") {
  FundSql((std::string("Insert Into kihonkinmeisai (code, Subcode, kamoku") + more_fields + ") Values ('" + code +
           "', '" + sub + "', '" + text + "'" + more_values + ")")
              .c_str());
}

// The rows of a complete table over the book; `first` is the row
// ("00001", "001") when the user made it.
Rows ExpectedRows(const std::vector<std::string>& first, const char* carried, const char* closing) {
  Rows rows = {"00000|001|第１号基本金||||"};
  rows.insert(rows.end(), first.begin(), first.end());
  Rows rest = {"00002|001|　当期組入高||||",
               "11100|100|建物||||",
               "11100|200|　　　当期増加額|1000000|1000000||",
               "11100|300|　　　当期減少額|-200000|-200000||",
               "11100|400|　　　　　小計|800000|800000||",
               "11300|100|図書||||",
               "11300|200|　　　当期増加額|80000|80000||",
               "11300|300|　　　当期減少額||||",
               "11300|400|　　　　　小計|80000|80000||",
               // 31025 (no movement) is the last 802 account in code order.
               "31011|100|第２号基本金||||",
               "31011|200|　前期繰越高||40000||",
               "31011|300|　当期組入高||||",
               "31011|400|　当期取崩高||||",
               "31021|100|第３号基本金||||",
               "31021|200|　前期繰越高||1000000||",
               "31021|300|　当期組入高||200000||",
               "31021|400|　当期取崩高||-100000||",
               "31031|100|第４号基本金||||",
               "31031|200|　前期繰越高|700000|700000||",
               "31031|300|　当期組入高||70000||",
               "31031|400|　当期取崩高||||",
               "90000|100|合　　　計||||",
               std::string("90000|200|　前期繰越高||") + carried + "||",
               // The rows above, as printed: 880,000 of the assets, 0 of
               // the second fund (31020's 250,000 is overwritten by 31025's
               // rows and so not printed), 100,000 of the third, 70,000 of
               // the fourth.
               "90000|300|　当期組入高||1050000||",
               std::string("90000|400|　当期末残高||") + closing + "||"};
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

class BasicFundRowsTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(BasicFundRowsTest, BlocksByFundKindAndTotals) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundScheduleModel model(books.Program());
  model.FormShow();
  EXPECT_FALSE(model.ReadOnly());
  // Without the row ("00001", "001") the first fund stays out of the totals:
  // 40,000 + 1,000,000 + 700,000 carried.
  EXPECT_EQ(FundRows(), ExpectedRows({}, "1740000", "2790000"));
  model.FormClose();

  // The user adds the first fund's row, a row of remarks and remarks on a
  // fund row, and renames a heading: all stay; the first fund's balance
  // before the period joins the totals.
  InsertFundRow("00001", "001", "　前期繰越高");
  InsertFundRow("31011", "500", "　（注記）", ", tekiyou", ", '寄付による'");
  FundSql("Update kihonkinmeisai Set kumiiremi=5000, tekiyou='一部未組入' where code='31021' and Subcode='300'");
  FundSql("Update kihonkinmeisai Set kamoku='第２号基本金（校舎建替）' where code='31011' and Subcode='100'");
  model.FormShow();
  Rows expected = ExpectedRows({"00001|001|　前期繰越高|2500000|2500000||"}, "4240000", "5290000");
  for (std::string& row : expected) {
    if (row == "31011|100|第２号基本金||||") row = "31011|100|第２号基本金（校舎建替）||||";
    if (row == "31021|300|　当期組入高||200000||") row = "31021|300|　当期組入高||200000|5000|一部未組入";
  }
  expected.insert(expected.begin() + 15, "31011|500|　（注記）||||寄付による");
  EXPECT_EQ(FundRows(), expected);
  EXPECT_TRUE(boxes_.texts().empty());
  model.FormClose();
}

TEST_F(BasicFundRowsTest, TheMovementTotalReadsWithdrawnWhenNegative) {
  testing::TBook book = testing::BasicFundBook();
  book.lines.push_back(testing::ScheduleLine(50, "2024-06-07", "31030", "", "10120", "001", 5000000, "取崩"));
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundScheduleModel model(books.Program());
  model.FormShow();
  const Rows rows = FundRows();
  // 1,050,000 − 5,000,000; 1,740,000 carried.
  EXPECT_EQ(rows[rows.size() - 2], "90000|300|　当期取崩高||-3950000||");
  EXPECT_EQ(rows.back(), "90000|400|　当期末残高||-2210000||");
}

TEST_F(BasicFundRowsTest, ARowDeletedBeforeThePrintLeavesTheTotals) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundScheduleModel model(books.Program());
  int printed = 0;
  model.Print = [&printed](bool) { ++printed; };
  model.FormShow();
  // The third fund's incorporation (200,000) and the fourth fund's carried
  // 700,000 deleted in the grid: the printed totals leave them out.
  FundSql("Delete From kihonkinmeisai where (code='31021' and Subcode='300') or (code='31031' and Subcode='200')");
  model.Button1Click();
  EXPECT_EQ(printed, 1);
  const Rows rows = FundRows();
  const Rows totals(rows.end() - 3, rows.end());
  EXPECT_EQ(totals, (Rows{"90000|200|　前期繰越高||1040000||", "90000|300|　当期組入高||850000||",
                          "90000|400|　当期末残高||1890000||"}));
  model.FormClose();
}

TEST_F(BasicFundRowsTest, OlderKeysMoveToTheCurrentOnes) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundScheduleModel model(books.Program());
  model.FormShow();
  model.FormClose();
  // An older table: the asset's rows under "001" to "004" (one of them
  // beside its new key already) and the totals under 20000 to 20003.
  FundSql("Delete From kihonkinmeisai where code='11300' or code='90000'");
  InsertFundRow("11300", "001", "図書（旧）", ", tekiyou", ", '蔵書'");
  InsertFundRow("11300", "002", "増加（旧）");
  InsertFundRow("11300", "004", "小計（旧）");
  InsertFundRow("11300", "400", "　　　　　小計");
  InsertFundRow("20000", "001", "合計（旧）");
  InsertFundRow("20002", "001", "組入（旧）");
  model.FormShow();
  const Rows rows = FundRows();
  const Rows asset(rows.begin() + 6, rows.begin() + 10);
  EXPECT_EQ(asset, (Rows{"11300|100|図書||||蔵書", "11300|200|増加（旧）|80000|80000||",
                         "11300|300|　　　当期減少額||||", "11300|400|　　　　　小計|80000|80000||"}));
  const Rows totals(rows.end() - 4, rows.end());
  EXPECT_EQ(totals, (Rows{"90000|100|合計（旧）||||", "90000|200|　前期繰越高||1740000||",
                          "90000|300|　当期組入高||1050000||", "90000|400|　当期末残高||2790000||"}));
  for (const std::string& row : rows) EXPECT_NE(row.substr(0, 4), "2000") << row;
}

// 11200 機器備品 has no lines this period: its earlier block goes; with the
// user's 摘要 only after a question naming it.
TEST_F(BasicFundRowsTest, AnAssetBlockThatNoLongerMovedGoesWithItsTextOnlyAfterTheQuestion) {
  const struct {
    const char* name;
    bool with_text;
    platform::TModalResult answer;
    Rows block;
  } cases[] = {
      {"without text", false, platform::mrNone, {}},
      {"Yes", true, platform::mrYes, {}},
      {"No", true, platform::mrNo,
       {"11200|100|機器備品||||理科室", "11200|200|　　　当期増加額||||", "11200|300|　　　当期減少額||||",
        "11200|400|　　　　　小計||||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    platform::testing::ScriptedMessageBoxes boxes;
    testing::TFixtureBooks books(folder.path(), testing::BasicFundBook());
    ASSERT_TRUE(books.RunPeriod({}));
    BasicFundScheduleModel model(books.Program());
    model.FormShow();
    model.FormClose();
    InsertFundRow("11200", "100", "機器備品", ", tekiyou", c.with_text ? ", '理科室'" : ", ''");
    for (const char* sub : {"200", "300", "400"}) {
      const std::string amounts = std::string(", 1000, 1000");
      InsertFundRow("11200", sub, sub[0] == '2' ? "　　　当期増加額" : sub[0] == '3' ? "　　　当期減少額" : "　　　　　小計",
                    ", kumiireyou, kumiire", amounts.c_str());
    }
    if (c.answer != platform::mrNone) boxes.Answer(c.answer);
    model.FormShow();
    if (c.with_text) {
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_NE(boxes.texts()[0].find("11200 機器備品"), std::string::npos) << boxes.texts()[0];
    } else {
      EXPECT_TRUE(boxes.texts().empty());
    }
    Rows block;
    for (const std::string& row : FundRows())
      if (row.substr(0, 5) == "11200") block.push_back(row);
    EXPECT_EQ(block, c.block);
    model.FormClose();
  }
}

TEST_F(BasicFundRowsTest, ReadOnlyWhileAnotherProgramHoldsTheDataFolder) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  books.DM().MHead->Close();
  testing::THeldTable held(books.Books().DataDir(), "Head");
  BasicFundScheduleModel model(books.Program());
  model.FormShow();
  EXPECT_TRUE(model.ReadOnly());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"他のユーザーが編集中なので実行できません。"});
  // Nothing was made.
  EXPECT_FALSE(model.Table().Active());
}

}  // namespace
}  // namespace app
