/*
 * Checks the inventory model against fixture books, comparing the stored tables as lines of text.
 * The first test pins down what one opening writes, the second what a reopening keeps and what it
 * restores, and the third that a held data folder blocks the rebuild. Each test runs a period
 * before it opens the model, since the rebuild reads the work tables. The helpers read the tables
 * through objects of their own, independent of the model's filter and master link.
 */
#include "app/statements/schedules/property_inventory2_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tables/table_access.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/testing/books.h"
#include "app/testing/fixture_books.h"
#include "app/testing/held_table.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;


// Null gives an empty string and zero gives "0", so the expected lines tell a cleared amount from
// a zero one. The division turns the scaled currency value into whole yen and drops any fraction.
std::string ItemYen(const platform::TField* field) {
  return field->IsNull() ? std::string() : std::to_string(field->AsCurrency() / platform::kCurrencyScale);
}

// "Code|品名|取得価格|減価償却額|残高合計" of the account lines.
std::vector<std::string> AccountLines() {
  // Without the model's filter this also sees lines the account grid hides, such as 10110 and
  // 19000.
  kura::TKuraTable lines;
  PointTable(lines, "WWW", "zaisan2A");
  lines.Open();
  std::vector<std::string> out;
  for (lines.First(); !lines.Eof(); lines.Next())
    out.push_back(lines.FieldByName("Code")->AsString().ToUtf8() + "|" +
                  lines.FieldByName(Cp932Name("品名"))->AsString().ToUtf8() + "|" +
                  ItemYen(lines.FieldByName(Cp932Name("取得価格"))) + "|" +
                  ItemYen(lines.FieldByName(Cp932Name("減価償却額"))) + "|" + ItemYen(lines.FieldByName(Cp932Name("残高合計"))));
  lines.Close();
  return out;
}

// "Code|SubNo|品名|取得価格|減価償却額|残高合計|所属|面積１" of the items.
std::vector<std::string> Items() {
  // Not linked to an account, so the items of all accounts are returned.
  kura::TKuraTable items;
  PointTable(items, "WWW", "zaisan2B");
  items.Open();
  std::vector<std::string> out;
  for (items.First(); !items.Eof(); items.Next())
    out.push_back(items.FieldByName("Code")->AsString().ToUtf8() + "|" + items.FieldByName("SubNo")->AsString().ToUtf8() +
                  "|" + items.FieldByName(Cp932Name("品名"))->AsString().ToUtf8() + "|" +
                  ItemYen(items.FieldByName(Cp932Name("取得価格"))) + "|" + ItemYen(items.FieldByName(Cp932Name("減価償却額"))) +
                  "|" + ItemYen(items.FieldByName(Cp932Name("残高合計"))) + "|" +
                  items.FieldByName(Cp932Name("所属"))->AsString().ToUtf8() + "|" +
                  items.FieldByName(Cp932Name("面積１"))->AsString().ToUtf8());
  items.Close();
  return out;
}

class PropertyInventory2ModelTest : public platform::testing::TempFolderTest {
 protected:
  // Records the message texts; the last test reads the refusal from it.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(PropertyInventory2ModelTest, AccountLinesAndItemsOfTheOpening) {
  testing::TFixtureBooks books(Folder(), testing::InventoryItemsBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventory2Model model(books.Program());
  model.FormShow();
  // 11100 is the only line with cost and depreciation, because these are filled only when a 累計
  // account is netted. That account does not appear as a line.
  EXPECT_EQ(AccountLines(), (std::vector<std::string>{
                                "10000|流動資産|||11760000",
                                "10100|現金預金|||4230000",
                                "10110|現金|||530000",
                                "10120|普通預金|||3700000",
                                "10200|未収入金|||0",
                                // The totals engine's figure of this level-1 line.
                                "11000|固定資産|||300000",
                                // The building net of its accumulated depreciation.
                                "11100|建物|10000000|4000000|6000000",
                                "11120|構築物|||300000",
                                "11300|有価証券|||1230000",
                                "19000|資産の部合計|||11760000",
                            }));
  // The first row is the preamble, with nothing but its key. 未収入金 shows that a zero balance still
  // makes an item. The three securities add up to the 1,230,000 of 11300, which has no item of its
  // own name.
  EXPECT_EQ(Items(), (std::vector<std::string>{
                         "1|1||||||",
                         // 現金 and 普通預金 are small items of 現金預金; the
                         // deposit's sub-accounts follow under its own code.
                         "10100|200|現金|||530000||",
                         "10120|300|Ａ銀行|||3700000||",
                         "10120|400|Ｂ銀行|||0||",
                         "10200|100|未収入金|||0||",
                         "11100|100|建物|10000000|4000000|6000000||",
                         "11100|200|構築物|||300000||",
                         "11300|100|国債|||1000000||",
                         "11300|200|地方債|||200000||",
                         "11300|300|社債|||30000||",
                     }));
}

TEST_F(PropertyInventory2ModelTest, ReopeningKeepsTheUsersFieldsAndItems) {
  testing::TFixtureBooks books(Folder(), testing::InventoryItemsBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventory2Model model(books.Program());
  model.FormShow();
  model.FormClose();
  {
    // The edits go straight into the table while the model is closed, as entries left over from an
    // earlier session.
    kura::TKuraTable items;
    PointTable(items, "WWW", "zaisan2B");
    items.Open();
    ASSERT_TRUE(items.FindKey({platform::TVariant(Cp932String("11300")), platform::TVariant(200)}));
    items.Edit();
    items.FieldByName(Cp932Name("所属"))->SetAsString(Cp932String::FromUtf8("第一中学校"));
    items.FieldByName(Cp932Name("面積１"))->SetAsString(Cp932String::FromUtf8("10口"));
    // A deliberately wrong balance: the next opening must put back 200,000 but keep the school and
    // the area set above.
    items.FieldByName(Cp932Name("残高合計"))->SetAsCurrency(1);
    items.Post();
    // An item the user added between the imported ones.
    items.Append();
    items.FieldByName("Code")->SetAsString(Cp932String("11300"));
    // The import numbers in hundreds only, so 150 can never be one of its keys and the row must
    // come through untouched.
    items.FieldByName("SubNo")->SetAsInteger(150);
    items.FieldByName(Cp932Name("品名"))->SetAsString(Cp932String::FromUtf8("金銭信託"));
    items.Post();
    items.Close();
  }
  model.FormShow();
  const std::vector<std::string> items = Items();
  EXPECT_NE(std::find(items.begin(), items.end(), "11300|200|地方債|||200000|第一中学校|10口"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "11300|150|金銭信託|||||"), items.end());
  // The account grid shows the posting and mid-level lines that are no small items.
  std::vector<std::string> shown;
  for (model.Accounts().First(); !model.Accounts().Eof(); model.Accounts().Next())
    shown.push_back(model.Accounts().FieldByName("Code")->AsString().bytes());
  // 10110, 10120 and 11120 are missing as small items, 10000 and 19000 because of their level.
  EXPECT_EQ(shown, (std::vector<std::string>{"10100", "10200", "11000", "11100", "11300"}));
  // The item grid follows the account.
  ASSERT_TRUE(model.Accounts().Locate("Code", platform::TVariant(Cp932String("11300")), 0));
  std::vector<int> sub_numbers;
  for (model.Items().First(); !model.Items().Eof(); model.Items().Next())
    sub_numbers.push_back(model.Items().FieldByName("SubNo")->AsInteger());
  // The user's 150 was appended last but comes second, since the index sorts by SubNo within the
  // account.
  EXPECT_EQ(sub_numbers, (std::vector<int>{100, 150, 200, 300}));
  model.FormClose();
}

TEST_F(PropertyInventory2ModelTest, AnotherProgramHoldingTheDataFolderRebuildsNothing) {
  testing::TFixtureBooks books(Folder(), testing::InventoryItemsBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventory2Model model(books.Program());
  model.FormShow();
  model.FormClose();
  const std::vector<std::string> lines = AccountLines();
  const std::vector<std::string> items = Items();
  // Runs the period again for April alone, so the work tables are fresh when the second opening
  // comes and the comparison below shows that it did not import them.
  ASSERT_TRUE(books.RunPeriod({1, "2024-04-01", "2024-04-30"}));
  // Holds the Head table until the end of the test, and so throughout the second FormShow, which
  // then cannot rebuild.
  testing::THeldTable held(books.Books().DataDir(), "Head");
  model.FormShow();
  EXPECT_TRUE(model.ReadOnly());
  EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
  EXPECT_EQ(AccountLines(), lines);
  EXPECT_EQ(Items(), items);
  // The tables are open and can be read, but the item table itself refuses changes, not just the
  // flag on the model.
  EXPECT_FALSE(model.Items().CanModify());
  model.FormClose();
}

}  // namespace
}  // namespace app
