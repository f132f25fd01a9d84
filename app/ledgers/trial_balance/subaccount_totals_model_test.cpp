/*
 * Checks the sub-account totals against a fixture book in a temporary folder. The fixture runs the
 * period totals first, because the model only reads the work rows that such a run leaves. The
 * tests then open the model with FormShow and compare its choices, its current account, its rows
 * and its sums with figures worked out for the book.
 */
#include "app/ledgers/trial_balance/subaccount_totals_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Book A with sub-accounts on a second account: the basic fund carried in.
testing::TBook BookWithTwoSubAccountAccounts() {
  // The second account moves nothing in the period, so it shifts the sums by its opening alone:
  // 2000000 + 2500000 = 4500000 brought forward over both accounts.
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  book.sub_accounts.push_back({"30100", "001", "第１号基本金Ａ"});
  book.sub_openings[{"30100", "001"}] = 2500000;
  return book;
}

// Member order matters here: the scripted boxes and cursor exist before the books, and the model
// comes last because it takes the books' program.
class SubAccountTotalsModelTest : public platform::testing::TempFolderTest {
 protected:
  SubAccountTotalsModelTest() : books_(Folder(), BookWithTwoSubAccountAccounts()) {
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // The rows on show as "account/sub".
  std::vector<std::string> Rows() {
    // The walk leaves Query1 past its last row, so a caller must go back to First() before it
    // reads a field.
    std::vector<std::string> rows;
    kura::TKuraQuery& query = model_.Query1();
    for (query.First(); !query.Eof(); query.Next())
      rows.push_back(query.FieldByName("kamoku_CD")->AsString().bytes() + "/" +
                     query.FieldByName("hojo_CD")->AsString().bytes());
    return rows;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
  SubAccountTotalsModel model_{books_.Program()};
};

TEST_F(SubAccountTotalsModelTest, ChoicesListEveryAccountWithSubAccountsAfterAll) {
  model_.FormShow();
  std::vector<std::string> codes;
  for (const TSubAccountChoice& choice : model_.Choices()) codes.push_back(choice.Code.bytes());
  EXPECT_EQ(codes, (std::vector<std::string>{"00000", "10120", "30100"}));
  EXPECT_EQ(model_.Choices()[0].Name.ToUtf8(), "　　　（　す　べ　て　表　示　）　　　　");
  EXPECT_EQ(model_.Choices()[1].Name.ToUtf8(), "普通預金");
}

TEST_F(SubAccountTotalsModelTest, ThePresetOrEveryAccountWithItsSums) {
  const struct {
    const char* name;
    const char* preset;
    const char* chosen;
    std::vector<std::string> rows;
    const char* before;  // Sum Of 前残高
    const char* debit;   // Sum Of 借方
    const char* credit;  // Sum Of 貸方
    const char* closing; // Sum Of 残高合計
  } cases[] = {
      {"an account with sub-accounts", "10120", "10120", {"10120/001", "10120/002"}, "2000000", "3000000",
       "1300000", "3700000"},
      {"every account", "00000", "00000", {"10120/001", "10120/002", "30100/001"}, "4500000", "3000000",
       "1300000", "6200000"},
      {"an account without sub-accounts: every account", "10110", "00000",
       {"10120/001", "10120/002", "30100/001"}, "4500000", "3000000", "1300000", "6200000"},
      {"a quote in the code cannot break the statement", "1'0", "00000", {"10120/001", "10120/002", "30100/001"},
       "4500000", "3000000", "1300000", "6200000"},
  };
  // The closing sum follows from the others: 2000000 + 3000000 - 1300000 = 3700000 for 10120, and
  // 4500000 + 3000000 - 1300000 = 6200000 over both accounts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model_.SetPreset(Cp932String(c.preset));
    model_.FormShow();
    EXPECT_EQ(model_.Chosen().bytes(), c.chosen);
    EXPECT_EQ(Rows(), c.rows);
    // Rows() ended at Eof. Each case starts with a 10120 row, so one printed name fits them all.
    model_.Query1().First();
    EXPECT_EQ(model_.Query1().FieldByName(Cp932String::FromUtf8("P科目名").bytes())->AsString().ToUtf8(), "普通預金");
    EXPECT_EQ(model_.SumText("前残高").bytes(), c.before);
    EXPECT_EQ(model_.SumText("借方").bytes(), c.debit);
    EXPECT_EQ(model_.SumText("貸方").bytes(), c.credit);
    EXPECT_EQ(model_.SumText("残高合計").bytes(), c.closing);
    // The same model serves the next case, which has to open on its own preset.
    model_.FormClose();
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(SubAccountTotalsModelTest, PrintedNamesLoseEveryBlank) {
  const struct {
    const char* stored;
    const char* printed;
  } cases[] = {{"普 通　預 金", "普通預金"}, {"　現金 ", "現金"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SubAccountTotalsModel::PrintedAccountName(Cp932String::FromUtf8(c.stored)).ToUtf8(), c.printed)
        << c.stored;
}

}  // namespace
}  // namespace app
