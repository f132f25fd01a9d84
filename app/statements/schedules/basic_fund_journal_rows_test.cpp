// The second basic-fund schedule's rows from the basic-fund book: the
// numbering of every block, the lines taken and skipped, the carry-over
// block, the wording of row 1100, the period and voucher modes, the blocks
// that do not fit their numbering, and the print's filter by fund.

#include "app/statements/schedules/basic_fund_journal_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_journal_model.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using Rows = std::vector<std::string>;

Rows JournalRows() {
  return testing::TableRows("WWW", "kihonkin", {"ID", "meisyo", "youkumi", "kumi", "mikumi", "tekiyou", "P1"});
}

const Rows kExpected = {
    "1000|第１号基本金|||||",
    "1001|　前期繰越高|3500000|3000000|500000||",
    "1100|　当期組入高|||||",
    // 79510-101: the heading sums the positive lines but those to "200"
    // (the 20,000 to "999" too); the lines are those to "100", "150" and
    // the negative one to "999".
    "1110|　　校舎増築|520000||||",
    "1111|　　　校舎増築||400000||第1期|",
    "1112|　　　校舎増築未組入|||100000||",
    "1113|　　　要組入の調整|-30000||||",
    "1190|　　　　小　計|490000|400000|100000||",
    "1210|　　図書購入|80000||||",
    "1211|　　　図書購入||80000|||",
    "1290|　　　　小　計|80000|80000|0||",
    // 103 has no lines: no block.
    "1800|　　過年度未組入の当期組入高|||||",
    "1801|　　　過年度分の組入||60000|-60000||",
    "1803|　　　　小　計|0|60000|-60000||",
    "1900|　　　　　計|570000|540000|40000||",
    "1910|　当期末残高|4070000|3540000|540000||",
    "2000|第２号基本金|||||",
    "2001|　前期繰越高||500000|||1",
    "2100|　当期組入高|||||1",
    "2105|　　第２号基本金組入||300000|||1",
    "2199|　　　　　計||300000|||1",
    "2200|　当期取崩高|||||1",
    "2205|　　第２号基本金取崩||-50000|||1",
    "2299|　　　　　計||-50000|||1",
    "2900|　当期末残高||750000|||1",
    "3000|第３号基本金|||||",
    "3001|　前期繰越高||1000000|||1",
    "3100|　当期組入高|||||1",
    // Whatever the debit account.
    "3105|　　第３号基本金組入||200000|||1",
    "3199|　　　　　計||200000|||1",
    "3200|　当期取崩高|||||1",
    "3205|　　第３号基本金取崩||-100000|||1",
    "3299|　　　　　計||-100000|||1",
    "3900|　当期末残高||1100000|||1",
    "4000|第４号基本金|||||",
    "4010|　前期繰越高|700000|800000|-100000||",
    "4020|　当期組入高|70000|70000|0||",
    "4030|　当期取崩高|0|0|0||",
    "4040|　当期末残高|670000|770000|-100000||",
    "10000|合　　計|||||",
    "10001|　前期繰越高||4740000|500000||2",
    "10002|　当期組入高||1200000|||1",
    "10003|　当期取崩高||-150000|||1",
    "10004|　当期末残高||5790000|500000||2",
};

class BasicFundJournalTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(BasicFundJournalTest, RowsByBlockWithTheirNumbering) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  testing::WriteBasicFundRemarks();
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundJournalModel model(books.Program());
  model.FormCreate();
  EXPECT_EQ(JournalRows(), kExpected);
  EXPECT_EQ(model.Grid().Rows().Columns().size(), 7u);
  // An edit in the grid lasts until the next build.
  model.Table().First();
  model.NavigatorEdit();
  model.Table().FieldByName("meisyo")->SetAsString(Cp932String::FromUtf8("第１号基本金（変更）"));
  model.NavigatorPost();
  EXPECT_EQ(JournalRows().front(), "1000|第１号基本金（変更）|||||");
  EXPECT_TRUE(model.Button3Click());
  EXPECT_EQ(JournalRows(), kExpected);
  EXPECT_TRUE(boxes_.texts().empty());
}

// Rows deleted or changed in the grid before the print: the totals that
// counted them follow, and a second print shows the same.
TEST_F(BasicFundJournalTest, RowsDeletedOrChangedBeforeThePrintMoveTheTotals) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  testing::WriteBasicFundRemarks();
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundJournalModel model(books.Program());
  int printed = 0;
  model.Print = [&printed](const TFundJournalPrintOptions&) { ++printed; };
  model.FormCreate();
  // Deleted: the first fund's 400,000 incorporated (1111), the second
  // fund's 300,000 incorporated (2105), the third fund's 100,000 withdrawn
  // (3205); changed: the first fund's 80,000 (1211) to 50,000.
  for (const int id : {1111, 2105, 3205}) {
    ASSERT_TRUE(model.Table().FindKey({platform::TVariant(id)}));
    boxes_.Answer(platform::mrOk);
    model.NavigatorDelete();
  }
  ASSERT_TRUE(model.Table().FindKey({platform::TVariant(1211)}));
  model.NavigatorEdit();
  model.Table().FieldByName("kumi")->SetAsCurrency(50000 * platform::kCurrencyScale);
  model.NavigatorPost();
  Rows expected;
  for (const std::string& row : kExpected)
    if (row.rfind("1111|", 0) != 0 && row.rfind("2105|", 0) != 0 && row.rfind("3205|", 0) != 0) expected.push_back(row);
  const std::map<std::string, std::string> moved = {
      {"1190", "1190|　　　　小　計|490000|0|100000||"},
      {"1211", "1211|　　　図書購入||50000|||"},
      {"1290", "1290|　　　　小　計|80000|50000|0||"},
      // 570,000 | 540,000 − 400,000 − 30,000 | 40,000.
      {"1900", "1900|　　　　　計|570000|110000|40000||"},
      {"1910", "1910|　当期末残高|4070000|3110000|540000||"},
      {"2199", "2199|　　　　　計||0|||1"},
      {"2900", "2900|　当期末残高||450000|||1"},
      {"3299", "3299|　　　　　計||0|||1"},
      {"3900", "3900|　当期末残高||1200000|||1"},
      // 1,200,000 − 430,000 − 300,000; −150,000 + 100,000.
      {"10002", "10002|　当期組入高||470000|||1"},
      {"10003", "10003|　当期取崩高||-50000|||1"},
      // 4,740,000 + 470,000 − 50,000.
      {"10004", "10004|　当期末残高||5160000|500000||2"},
  };
  for (std::string& row : expected) {
    const auto found = moved.find(row.substr(0, row.find('|')));
    if (found != moved.end()) row = found->second;
  }
  model.Button1Click();
  EXPECT_EQ(JournalRows(), expected);
  model.Button1Click();
  EXPECT_EQ(JournalRows(), expected);
  EXPECT_EQ(printed, 2);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>(3, "レコードを削除しますか？"));
}

TEST_F(BasicFundJournalTest, AWithdrawingPeriodAndTheVoucherModes) {
  testing::TBook book = testing::BasicFundBook();
  // 61040 ends below 0; an adjusting line of the second fund.
  book.lines.push_back(testing::ScheduleLine(60, "2024-06-11", "10120", "001", "61040", "", 10000, "戻入"));
  // Lines of the sub-accounts "001" and "100" of 79510: they take no block.
  book.lines.push_back(testing::ScheduleLine(62, "2024-06-12", "79510", "001", "31010", "100", 1000, "前期分"));
  book.lines.push_back(testing::ScheduleLine(63, "2024-06-13", "79510", "100", "31010", "100", 2000, "組入分"));
  testing::TBookLine adjusting = testing::ScheduleLine(61, "2024-06-30", "79510", "", "31020", "", 7000, "決算整理");
  adjusting.FlgU = 1;
  book.lines.push_back(adjusting);
  const Rows both = {"1110|　　校舎増築", "1210|　　図書購入"};
  const struct {
    int adjust;
    Rows second_fund_increase;
    Rows headings;
  } cases[] = {
      {0, {"2105|　　第２号基本金組入||300000|||1", "2110|　　決算整理||7000|||1", "2199|　　　　　計||307000|||1"}, both},
      {1, {"2105|　　第２号基本金組入||300000|||1", "2199|　　　　　計||300000|||1"}, both},
      // Only the adjustment is the period's: no sub-account of 79510 moved.
      {2, {"2105|　　決算整理||7000|||1", "2199|　　　　　計||7000|||1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjust);
    platform::testing::TempFolder folder;
    testing::TFixtureBooks books(folder.path(), book);
    testing::TBookPeriod period;
    period.adjust = c.adjust;
    ASSERT_TRUE(books.RunPeriod(period));
    BasicFundJournalModel model(books.Program());
    model.FormCreate();
    Rows increase;
    for (const std::string& row : JournalRows())
      if (row.compare(0, 2, "21") == 0 && row.compare(0, 5, "2100|") != 0) increase.push_back(row);
    EXPECT_EQ(increase, c.second_fund_increase);
    EXPECT_EQ(JournalRows()[2], "1100|　当期取崩高|||||");
    Rows headings;
    for (const std::string& row : JournalRows()) {
      // The sub-account headings: 1000 + 100·i + 10 for i from 1 to 7.
      const int id = std::stoi(row);
      if (id >= 1110 && id <= 1710 && id % 100 == 10) headings.push_back(row.substr(0, row.find('|', 5)));
    }
    EXPECT_EQ(headings, c.headings);
  }
}

// Each block that holds more than its numbering refuses the build with a
// message naming it, and the last build stays.
TEST_F(BasicFundJournalTest, ABlockBeyondItsNumberingIsRefusedAndTheTableStays) {
  const struct {
    const char* name;
    int count;
    const char* debit;
    const char* debit_sub;
    const char* credit;
    const char* credit_sub;
    const char* message;
  } cases[] = {
      {"sub-account lines", 78, "79510", "102", "31010", "100",
       "第１号基本金「図書購入」の仕訳が79件を超えるため、基本金明細表を作成できません。"},
      {"carry-over lines", 96, "79510", "999", "31010", "100",
       "過年度未組入の当期組入高の仕訳が97件を超えるため、基本金明細表を作成できません。"},
      {"second fund increases", 18, "79510", "", "31020", "",
       "第２号基本金の当期組入高の仕訳が19件を超えるため、基本金明細表を作成できません。"},
      {"third fund decreases", 18, "31030", "", "10120", "001",
       "第３号基本金の当期取崩高の仕訳が19件を超えるため、基本金明細表を作成できません。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    platform::testing::ScriptedMessageBoxes boxes;
    // At the limit (with the book's own line) the block fits.
    testing::TBook book = testing::BasicFundBook();
    for (int k = 0; k < c.count; ++k)
      book.lines.push_back(
          testing::ScheduleLine(100 + k, "2024-06-12", c.debit, c.debit_sub, c.credit, c.credit_sub, 10, "追加"));
    testing::TFixtureBooks books(folder.path(), book);
    ASSERT_TRUE(books.RunPeriod({}));
    BasicFundJournalModel model(books.Program());
    model.FormCreate();
    EXPECT_TRUE(boxes.texts().empty());
    const Rows built = JournalRows();
    // One more line does not fit.
    testing::WriteJournal(
        {testing::ScheduleLine(999, "2024-06-12", c.debit, c.debit_sub, c.credit, c.credit_sub, 10, "追加")});
    ASSERT_TRUE(books.RunPeriod({}));
    EXPECT_FALSE(model.Button3Click());
    EXPECT_EQ(boxes.texts(), Rows{c.message});
    EXPECT_EQ(JournalRows(), built);
  }
}

TEST_F(BasicFundJournalTest, SevenSubAccountBlocksFitAndAnEighthIsRefused) {
  testing::TBook book = testing::BasicFundBook();
  for (const char* sub : {"104", "105", "106", "107", "108"}) {
    book.sub_accounts.push_back({"79510", sub, std::string("項目") + sub});
    book.lines.push_back(testing::ScheduleLine(200 + std::stoi(sub), "2024-06-12", "79510", sub, "31010", "100", 10,
                                               "追加"));
  }
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundJournalModel model(books.Program());
  model.FormCreate();
  EXPECT_TRUE(boxes_.texts().empty());
  const Rows built = JournalRows();
  EXPECT_NE(std::find(built.begin(), built.end(), "1790|　　　　小　計|10|10|0||"), built.end());
  // 103 (no lines) takes no block; once it has one there are eight.
  testing::WriteJournal({testing::ScheduleLine(999, "2024-06-12", "79510", "103", "31010", "100", 10, "追加")});
  ASSERT_TRUE(books.RunPeriod({}));
  EXPECT_FALSE(model.Button3Click());
  EXPECT_EQ(boxes_.texts(),
            Rows{"第１号基本金の補助科目（79510）が7件を超えるため、基本金明細表を作成できません。"});
  EXPECT_EQ(JournalRows(), built);
}

TEST(FundJournalFilterTest, TheTotalsAlwaysAndEachFundTicked) {
  const struct {
    std::array<bool, 4> funds;
    const char* filter;
  } cases[] = {
      {{true, true, true, true},
       "ID>=10000 or (ID>=1000 and ID<2000) or (ID>=2000 and ID<3000) or (ID>=3000 and ID<4000) or (ID>=4000 and "
       "ID<5000)"},
      {{false, true, false, false}, "ID>=10000 or (ID>=2000 and ID<3000)"},
      {{false, false, false, false}, "ID>=10000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FundJournalFilter(c.funds), c.filter);
}

}  // namespace
}  // namespace app
