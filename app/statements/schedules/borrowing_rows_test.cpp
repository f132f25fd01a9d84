// The borrowings schedule's rows over a book with lenders, a transfer
// account and lines of every kind: the movements by the transfer rule under
// the voucher modes, the move of an older layout with the user's texts, the
// lenders that left the sub-account master, and the read-only showing while
// another program holds the data folder.

#include "app/statements/schedules/borrowing_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/schedules/borrowing_print_rows.h"
#include "app/statements/schedules/borrowing_schedule_model.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "app/testing/held_table.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

const std::vector<std::string> kRowFields = {"kamoku_CD", "hojo_CD", "kamoku", "kisyukin", "Rkin", "Rkin2",
                                             "Lkin", "Lkin2", "zankin", "FlgD", "FlgH"};

std::vector<std::string> BorrowingRows() { return testing::TableRows("AAA", "kariiremeisai", kRowFields); }

void RunSql(const std::string& database, const char* utf8) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(Cp932String::FromUtf8(utf8).bytes());
  query.ExecSQL();
}

class BorrowingRowsTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Each line lands by the transfer rule: a credit to the transfer account
// (22010) is a transfer on its row (Rkin2) whatever the debit; a debit is a
// transfer (Lkin2) only when the credit is the transfer account; a line on
// 21000 without a lender has no row; the line after the period counts for
// nothing; the adjusting line only while adjustments count. The balances
// come from the totals of the same period and modes, so every row
// reconciles: 期首 + 増加 − 減少 = 期末.
TEST_F(BorrowingRowsTest, MovementsFollowTheTransferRuleThePeriodAndTheVoucherModes) {
  const struct {
    int adjust;
    std::vector<std::string> rows;
  } cases[] = {
      {0,
       {"21000|101|　　Ａ公庫|1200000|||109000||1091000|1|",
        "21000|201|　　Ｂ銀行|800000|500000|||200000|1100000|1|",
        "22000|301|　　Ｃ商事||||||0|1|",
        "22010|999|一年以内返済予定長期借入金|300000||200000|50000||450000||221"}},
      {1,
       {"21000|101|　　Ａ公庫|1200000|||100000||1100000|1|",
        "21000|201|　　Ｂ銀行|800000|500000|||200000|1100000|1|",
        "22000|301|　　Ｃ商事||||||0|1|",
        "22010|999|一年以内返済予定長期借入金|300000||200000|50000||450000||221"}},
      // Only the adjustments are the period's: the rest went before it.
      {2,
       {"21000|101|　　Ａ公庫|1100000|||9000||1091000|1|",
        "21000|201|　　Ｂ銀行|1100000|||||1100000|1|",
        "22000|301|　　Ｃ商事||||||0|1|",
        "22010|999|一年以内返済予定長期借入金|450000|||||450000||221"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjust);
    platform::testing::TempFolder folder;
    testing::TFixtureBooks books(folder.path(), testing::BorrowingBook());
    testing::TBookPeriod period;
    period.adjust = c.adjust;
    ASSERT_TRUE(books.RunPeriod(period));
    BorrowingScheduleModel model(books.Program());
    model.FormShow();
    EXPECT_FALSE(model.ReadOnly());
    EXPECT_EQ(BorrowingRows(), c.rows);
    // Shown again: summed anew, not added to.
    model.FormShow();
    EXPECT_EQ(BorrowingRows(), c.rows);
    EXPECT_EQ(model.Grid().Rows().Columns().size(), 11u);
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(BorrowingRowsTest, TheUsersRateTermAndRemarkLastAndAnOlderLayoutMovesOnce) {
  testing::TFixtureBooks books(Folder(), testing::BorrowingBook());
  ASSERT_TRUE(books.RunPeriod({}));
  // An older layout: no transfer columns, no flags beyond FlgD, a shorter
  // rate, with the user's texts.
  RunSql("AAA",
         "Create Table \"kariiremeisai\" (kamoku_CD Char(5), hojo_CD Char(5), FlgD Integer, kamoku Char(40),"
         " kisyukin Money, Lkin Money, Rkin Money, zankin Money, tekiyou1 Char(10), tekiyou2 Char(30),"
         " tekiyou3 Char(100), Primary key(kamoku_CD, hojo_CD))");
  RunSql("AAA",
         "Insert Into kariiremeisai (kamoku_CD, hojo_CD, FlgD, kamoku, kisyukin, tekiyou1, tekiyou2, tekiyou3)"
         " Values ('21000', '101', 1, '旧名', 5, '1.25%', '2034年3月', '校舎建築資金（据置２年）')");
  BorrowingScheduleModel model(books.Program());
  model.FormShow();
  EXPECT_TRUE(model.LastBuild().migrated);
  const std::vector<std::string> texts = {"kamoku_CD", "hojo_CD", "kamoku", "tekiyou1", "tekiyou2", "tekiyou3"};
  const std::vector<std::string> expected = {"21000|101|　　Ａ公庫|1.25%|2034年3月|校舎建築資金（据置２年）",
                                             "21000|201|　　Ｂ銀行|||", "22000|301|　　Ｃ商事|||",
                                             "22010|999|一年以内返済予定長期借入金|||"};
  EXPECT_EQ(testing::TableRows("AAA", "kariiremeisai", texts), expected);
  EXPECT_EQ(FieldSizeOf("AAA", "kariiremeisai", "tekiyou1"), 20);
  EXPECT_TRUE(HasField("AAA", "kariiremeisai", "Lkin2"));
  // The user changes a term through the grid; the next showing moves
  // nothing and keeps it.
  model.Table().First();
  model.NavigatorEdit();
  model.Table().FieldByName("tekiyou2")->SetAsString(Cp932String::FromUtf8("2035年3月"));
  // A rate longer than its 20 bytes is cut before the character that would
  // be split (1 + 10 × 2 bytes → 19).
  model.Table().FieldByName("tekiyou1")->SetAsString(Cp932String::FromUtf8("1ａｂｃｄｅｆｇｈｉｊ"));
  model.FormClose();
  BorrowingScheduleModel again(books.Program());
  again.FormShow();
  EXPECT_FALSE(again.LastBuild().migrated);
  EXPECT_EQ(testing::TableRows("AAA", "kariiremeisai", {"tekiyou1", "tekiyou2"}).front(), "1ａｂｃｄｅｆｇｈｉ|2035年3月");
  again.FormClose();
  // No table of the move is left behind.
  EXPECT_FALSE(TableExists("AAA", "kariire$"));
}

// A remark the current layout cannot hold stops the move: the older table
// stays whole with every remark, and no half-made table is left.
TEST_F(BorrowingRowsTest, AnOlderLayoutThatCannotMoveStaysWhole) {
  testing::TFixtureBooks books(Folder(), testing::BorrowingBook());
  ASSERT_TRUE(books.RunPeriod({}));
  RunSql("AAA",
         "Create Table \"kariiremeisai\" (kamoku_CD Char(5), hojo_CD Char(5), kamoku Char(40),"
         " tekiyou1 Char(20), tekiyou3 Char(200), Primary key(kamoku_CD, hojo_CD))");
  const std::string remark(150, 'x');
  RunSql("AAA", ("Insert Into kariiremeisai (kamoku_CD, hojo_CD, kamoku, tekiyou1, tekiyou3)"
                 " Values ('21000', '101', 'A', '2%', '" + remark + "')").c_str());
  BorrowingScheduleModel model(books.Program());
  EXPECT_ANY_THROW(model.FormShow());
  EXPECT_EQ(testing::TableRows("AAA", "kariiremeisai", {"kamoku_CD", "tekiyou1", "tekiyou3"}),
            std::vector<std::string>{"21000|2%|" + remark});
  EXPECT_FALSE(HasField("AAA", "kariiremeisai", "Lkin2"));
  EXPECT_FALSE(TableExists("AAA", "kariire$"));
}

// A lender that left the sub-account master loses its row; with the user's
// text only after a question naming it (No keeps it without amounts, so it
// leaves the print); account rows stay.
TEST_F(BorrowingRowsTest, AVanishedLenderWithTheUsersTextGoesOnlyAfterTheQuestion) {
  const struct {
    const char* name;
    platform::TModalResult answer;
    std::vector<std::string> rows;
  } cases[] = {
      {"No", platform::mrNo,
       {"21000|101|　　Ａ公庫|||||||1|", "21000|201|　　Ｂ銀行|800000|500000|||200000|1100000|1|",
        "22010|999|一年以内返済予定長期借入金|300000||200000|50000||450000||221"}},
      {"Yes", platform::mrYes,
       {"21000|201|　　Ｂ銀行|800000|500000|||200000|1100000|1|",
        "22010|999|一年以内返済予定長期借入金|300000||200000|50000||450000||221"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    platform::testing::ScriptedMessageBoxes boxes;
    testing::TFixtureBooks books(folder.path(), testing::BorrowingBook());
    ASSERT_TRUE(books.RunPeriod({}));
    {
      BorrowingScheduleModel model(books.Program());
      model.FormShow();
      model.Table().First();
      model.NavigatorEdit();
      model.Table().FieldByName("tekiyou3")->SetAsString(Cp932String::FromUtf8("設備資金"));
      model.FormClose();
    }
    // Ａ公庫 (with a remark) and Ｃ商事 (without) leave the master; the work
    // view still knows them until the next period run, as when the master
    // changed in another program.
    RunSql("AAA", "Delete From hojokamoku where (kamoku_CD='21000' and hojo_CD='101') or kamoku_CD='22000'");
    RunSql("WWW", "Delete From hojokamoku where kamoku_CD='22000'");
    boxes.Answer(c.answer);
    BorrowingScheduleModel model(books.Program());
    model.FormShow();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("21000-101 Ａ公庫"), std::string::npos) << boxes.texts()[0];
    EXPECT_EQ(boxes.texts()[0].find("Ｃ商事"), std::string::npos) << boxes.texts()[0];
    EXPECT_EQ(BorrowingRows(), c.rows);
    model.FormClose();
  }
}

TEST_F(BorrowingRowsTest, ReadOnlyAndNothingRebuiltWhileAnotherProgramHoldsTheDataFolder) {
  testing::TFixtureBooks books(Folder(), testing::BorrowingBook());
  ASSERT_TRUE(books.RunPeriod({}));
  {
    BorrowingScheduleModel model(books.Program());
    model.FormShow();
    model.FormClose();
  }
  RunSql("AAA", "Update kariiremeisai Set zankin=1 where hojo_CD='101'");
  const std::vector<std::string> before = BorrowingRows();
  books.DM().MHead->Close();
  {
    testing::THeldTable held(books.Books().DataDir(), "Head");
    BorrowingScheduleModel model(books.Program());
    model.FormShow();
    EXPECT_TRUE(model.ReadOnly());
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"他のユーザーが編集中なので実行できません。"});
    EXPECT_EQ(BorrowingRows(), before);
    EXPECT_TRUE(model.Table().FieldByName("tekiyou1")->ReadOnly());
    model.FormClose();
  }
  // Released: the next showing rebuilds.
  BorrowingScheduleModel model(books.Program());
  model.FormShow();
  EXPECT_FALSE(model.ReadOnly());
  EXPECT_EQ(BorrowingRows()[0], "21000|101|　　Ａ公庫|1200000|||109000||1091000|1|");
}

TEST(BorrowingPrintTextsTest, TransferMarksAndCaptions) {
  const struct {
    const char* text;
    const char* printed;
  } marks[] = {{"", ""},
               {"0", "0"},
               {"200,000", "※        200,000"},
               {"1,234,567,890,123,456", "※1,234,567,890,1"}};
  for (const auto& m : marks)
    EXPECT_EQ(TransferMark(Cp932String(m.text)).ToUtf8(), m.printed) << m.text;
  const struct {
    int value;
    const char* lender;
    const char* term;
  } captions[] = {{0, "", ""},
                  {1, "公的金融機関　小計", ""},
                  {2, "市中金融機関　小計", ""},
                  {3, "その他　　　　小計", ""},
                  {4, "", ""},
                  {9, "", ""},
                  {21, "", "長期借入金　　計"},
                  {22, "", "短期借入金　　計"},
                  {23, "", ""}};
  for (const auto& c : captions) {
    EXPECT_EQ(LenderClassCaption(c.value).ToUtf8(), c.lender) << c.value;
    EXPECT_EQ(TermCaption(c.value).ToUtf8(), c.term) << c.value;
  }
}

}  // namespace
}  // namespace app
