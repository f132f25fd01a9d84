/*
 * Checks what opening the inventory does to the stored lines, which options reach the print, how
 * notes are cut and how the text offset rounds. The tests that open the screen build fixture
 * books, run the period, call FormShow and then look at `zaisan`, mostly through a table of their
 * own, so that stored data and not the model's view is compared. Changes by the user are written
 * straight into the tables between a FormClose and the next FormShow, whose refresh is then
 * judged. kFirstOpening is the common expected state, and tests address its lines by position.
 */
#include "app/statements/schedules/property_inventory_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program/program.h"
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


// "code|科目名|残高|注記" of every line of `zaisan`, amounts in yen.
std::vector<std::string> InventoryLines() {
  kura::TKuraTable zaisan;
  PointTable(zaisan, "AAA", "zaisan");
  // Code order makes positions in the result meaningful: callers use lines.back() and fixed
  // indexes.
  zaisan.SetIndexFieldNames("code");
  zaisan.Open();
  std::vector<std::string> lines;
  for (zaisan.First(); !zaisan.Eof(); zaisan.Next()) {
    // A line can have no balance at all. Null gives an empty part ("10150|小口現金||"), which keeps it
    // apart from a stored zero ("10200|未収入金|0|").
    const platform::TField* balance = zaisan.FieldByName(Cp932Name("残高"));
    lines.push_back(zaisan.FieldByName("code")->AsString().ToUtf8() + "|" +
                    zaisan.FieldByName(Cp932Name("科目名"))->AsString().ToUtf8() + "|" +
                    (balance->IsNull() ? std::string() : std::to_string(balance->AsCurrency() / platform::kCurrencyScale)) +
                    "|" + zaisan.FieldByName(Cp932Name("注記"))->AsString().ToUtf8());
  }
  zaisan.Close();
  return lines;
}

// Writes a note as the user would, on a line that must already exist. An unknown code fails the
// test, but the fatal assertion only leaves this helper; the calling test runs on.
void SetNote(const std::string& code, const char* note) {
  kura::TKuraTable zaisan;
  PointTable(zaisan, "AAA", "zaisan");
  zaisan.Open();
  ASSERT_TRUE(zaisan.FindKey({platform::TVariant(Cp932String(code))})) << code;
  zaisan.Edit();
  zaisan.FieldByName(Cp932Name("注記"))->SetAsString(Cp932String::FromUtf8(note));
  zaisan.Post();
  zaisan.Close();
}

// Removes an account from the data folder's own chart and leaves `zaisan` alone, so the inventory
// line is still there until the next refresh decides about it.
void DeleteChartAccount(const std::string& code) {
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "kamoku");
  chart.Open();
  ASSERT_TRUE(chart.FindKey({platform::TVariant(Cp932String(code))})) << code;
  chart.Delete();
  chart.Close();
}

// The scripted services must live as long as the model under test; boxes_ also keeps the message
// texts, which the test with the held data folder reads.
class PropertyInventoryModelTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// The lines in code order after a first opening, without notes. Index 2 is 10110, 3 is 10120, 4 is
// 10200 and 10 the net-assets line; adding a line here shifts the positions used below. Cash and
// deposits add up, 530,000 + 3,700,000 = 4,230,000, and the net-assets line takes 29001, one above
// the highest code 29000.
const std::vector<std::string> kFirstOpening = {
    "10000|流動資産|4230000|",   "10100|現金預金|4230000|", "10110|現金|530000|",
    "10120|普通預金|3700000|",   "10200|未収入金|0|",      "19000|資産の部合計|4230000|",
    "19999|借方合計|4230000|",   "20000|負債の部|150000|",  "20100|未払金|150000|",
    // The liabilities are 未払金 alone; net assets 4,230,000 - 150,000.
    "29000|負債の部合計|150000|", "29001|正味財産|4080000|",
};

TEST_F(PropertyInventoryModelTest, FirstOpeningFillsTheTableAndClosesWithNetAssets) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  // Without this the test could pass on a table that was already there and never show that
  // FormShow creates it.
  ASSERT_FALSE(TableExists("AAA", "zaisan"));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  EXPECT_FALSE(model.ReadOnly());
  EXPECT_EQ(InventoryLines(), kFirstOpening);
  EXPECT_EQ(model.Caption(), "データパス名【" + books.Program().Folders().DataPath + "】");
  EXPECT_EQ(books.Program().Print().PrintOptions[PrintOption::ZeroAccounts], 0);
  // Rows and columns count from 0: row 2 is 10110 and column 3 the balance, shown with a thousands
  // separator.
  EXPECT_EQ(model.Grid().Rows().CellText(2, 3).bytes(), "530,000");
  model.FormClose();
}

// Reopenings after the user's changes: what each keeps and removes.
TEST_F(PropertyInventoryModelTest, ReopeningKeepsNotesAndTheUsersLines) {
  // `change` runs between two openings, and `expected` is the whole table after the second one.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  // The lines are taken by value, so each case edits a copy and kFirstOpening stays as it is.
  auto with = [](std::vector<std::string> lines, std::size_t at, std::string line) {
    lines[at] = std::move(line);
    return lines;
  };
  auto without = [](std::vector<std::string> lines, std::size_t at) {
    lines.erase(lines.begin() + static_cast<long>(at));
    return lines;
  };
  const std::vector<Case> cases = {
      {"a note stays with its account", [] { SetNote("10110", "手許現金"); },
       with(kFirstOpening, 2, "10110|現金|530000|手許現金")},
      {"an account that left the chart goes without a note", [] { DeleteChartAccount("10200"); },
       without(kFirstOpening, 4)},
      {"and stays with one",
       [] {
         // The note can still be set after the account is gone from the chart, because only the
         // refresh in FormShow would remove the line. By then the note is there and keeps it.
         DeleteChartAccount("10200");
         SetNote("10200", "回収予定");
       },
       with(kFirstOpening, 4, "10200|未収入金|0|回収予定")},
      {"a note on the net-assets line keeps one such line",
       [] { SetNote("29001", "前年度比増"); },
       with(kFirstOpening, 10, "29001|正味財産|4080000|前年度比増")},
      {"a line the user inserted stays without a note",
       [] {
         // Only code and name are written. The balance stays null, and the expected line ends in
         // two empty parts.
         kura::TKuraTable zaisan;
         PointTable(zaisan, "AAA", "zaisan");
         zaisan.Open();
         zaisan.Append();
         zaisan.FieldByName("code")->SetAsString(Cp932String("10150"));
         zaisan.FieldByName(Cp932Name("科目名"))->SetAsString(Cp932String::FromUtf8("小口現金"));
         zaisan.Post();
         zaisan.Close();
       },
       [] {
         std::vector<std::string> lines = kFirstOpening;
         // Position 4 lies between 10120 and 10200, where code 10150 sorts.
         lines.insert(lines.begin() + 4, "10150|小口現金||");
         return lines;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, since a deleted account or a note from one case would change
    // the result of the next.
    platform::testing::TempFolder folder;
    testing::TFixtureBooks books(folder.path(), testing::InventoryBook());
    ASSERT_TRUE(books.RunPeriod({}));
    PropertyInventoryModel model(books.Program());
    model.FormShow();
    model.FormClose();
    // Runs while the model's table is closed, so that the second FormShow meets the change as
    // stored data.
    c.change();
    model.FormShow();
    EXPECT_EQ(InventoryLines(), c.expected);
    model.FormClose();
  }
}

TEST_F(PropertyInventoryModelTest, NetAssetsAreZeroWithoutTotalRows) {
  testing::TBook book = testing::InventoryBook();
  // Drops the total rows from which the net assets are taken.
  std::erase_if(book.accounts, [](const testing::TBookAccount& a) { return a.FlgA == 4; });
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  const std::vector<std::string> lines = InventoryLines();
  ASSERT_FALSE(lines.empty());
  // With the totals gone the highest code left is 20100, so the net-assets line is appended as
  // 20101; with no total on either side its balance is 0 - 0.
  EXPECT_EQ(lines.back(), "20101|正味財産|0|");
}

TEST_F(PropertyInventoryModelTest, LinesFrom30000AreRemoved) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  model.FormClose();
  {
    kura::TKuraTable zaisan;
    PointTable(zaisan, "AAA", "zaisan");
    zaisan.Open();
    zaisan.Append();
    zaisan.FieldByName("code")->SetAsString(Cp932String("30100"));
    // A note keeps a line below 30000 whose account has left the chart. It must not keep this one,
    // so the line carries a note on purpose.
    zaisan.FieldByName(Cp932Name("注記"))->SetAsString(Cp932String::FromUtf8("基本金"));
    zaisan.Post();
    zaisan.Close();
  }
  model.FormShow();
  EXPECT_EQ(InventoryLines(), kFirstOpening);
}

TEST_F(PropertyInventoryModelTest, AnotherProgramHoldingTheDataFolderLeavesTheLinesAsStored) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  model.FormClose();
  SetNote("10110", "手許現金");
  {
    kura::TKuraTable zaisan;
    PointTable(zaisan, "AAA", "zaisan");
    zaisan.Open();
    ASSERT_TRUE(zaisan.FindKey({platform::TVariant(Cp932String("10120"))}));
    zaisan.Edit();
    // One yen in place of 3,700,000: a refresh would overwrite it, so the value shows whether one
    // took place.
    zaisan.FieldByName(Cp932Name("残高"))->SetAsCurrency(1 * platform::kCurrencyScale);
    zaisan.Post();
    zaisan.Close();
  }
  const std::vector<std::string> stored = InventoryLines();
  {
    // Holding `Head` makes the data folder count as in use. The hold ends with this block, before
    // the last FormShow.
    testing::THeldTable held(books.Books().DataDir(), "Head");
    model.FormShow();
    EXPECT_TRUE(model.ReadOnly());
    EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
    EXPECT_EQ(InventoryLines(), stored);
    // The dataset itself has to refuse changes, not just the grid above it.
    EXPECT_FALSE(model.Zaisan().CanModify());
    model.FormClose();
  }
  model.FormShow();
  EXPECT_FALSE(model.ReadOnly());
  // Once the folder is free the refresh runs again and the one yen gives way to the chart's
  // balance.
  EXPECT_EQ(InventoryLines()[3], "10120|普通預金|3700000|");
}

TEST_F(PropertyInventoryModelTest, PrintOptions) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  PropertyInventoryModel model(books.Program());
  struct Case {
    const char* row_height;
    const char* first_page;
    int notes;
    int zero;
    int expected_height;
    int expected_first;
    bool expected_zero_accounts;
  };
  // Text that is no number falls back to the defaults, height 16 and first page 1.
  const Case cases[] = {
      {"16", "1", 0, 0, 16, 1, false},
      {"18", "3", 0, 1, 18, 3, true},
      {"abc", "x", 1, 0, 16, 1, true},  // 注記印刷 しない sets 注記あり0円 しない
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row_height);
    model.Edit1 = c.row_height;
    model.Edit3 = c.first_page;
    model.RadioGroup1Click(c.zero);
    model.RadioGroup2Click(c.notes);
    // Choosing 注記印刷 する sets the zero option back to 0, so the case's own choice has to be made
    // again after it. With notes off it is left alone, to show that the option was forced to 1.
    if (c.notes == 0) model.RadioGroup1Click(c.zero);
    const TPropertyInventoryPrintRequest request = model.Button2Click();
    EXPECT_EQ(request.RowHeight, c.expected_height);
    EXPECT_EQ(books.Program().Print().PrintRowHeight, c.expected_height);
    EXPECT_EQ(request.FirstPage, c.expected_first);
    EXPECT_EQ(request.Notes, c.notes == 0);
    EXPECT_EQ(request.ZeroAccounts, c.expected_zero_accounts);
  }
  // The last case clicked 0 here, then turned the notes off, which forced 1. Turning them on again
  // gives 0.
  EXPECT_EQ(model.RadioGroup1, 1);
  model.RadioGroup2Click(0);
  EXPECT_EQ(model.RadioGroup1, 0);
}

// A refresh that fails half-way (here a table without the note field)
// surfaces and leaves every line as it was: the line from 30000 that the
// refresh deletes first is still there, and no account was written.
TEST_F(PropertyInventoryModelTest, AFailedRefreshLeavesTheLinesAsTheyWere) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  RunScript("AAA", Cp932String::FromUtf8("CREATE TABLE zaisan (code CHARACTER(5), 科目名 CHARACTER(40), FlgA INTEGER,"
                                         " FlgB INTEGER, FlgC INTEGER, 残高 MONEY, PRIMARY KEY (code))"));
  {
    kura::TKuraTable zaisan;
    PointTable(zaisan, "AAA", "zaisan");
    zaisan.Open();
    zaisan.Append();
    zaisan.FieldByName("code")->SetAsString(Cp932String("30100"));
    zaisan.FieldByName(Cp932Name("科目名"))->SetAsString(Cp932String::FromUtf8("基本金"));
    zaisan.Post();
    zaisan.Close();
  }
  PropertyInventoryModel model(books.Program());
  EXPECT_ANY_THROW(model.FormShow());
  // InventoryLines cannot be used here: it reads the note field, which this table does not have.
  kura::TKuraTable zaisan;
  PointTable(zaisan, "AAA", "zaisan");
  zaisan.Open();
  std::vector<std::string> codes;
  for (zaisan.First(); !zaisan.Eof(); zaisan.Next()) codes.push_back(zaisan.FieldByName("code")->AsString().bytes());
  zaisan.Close();
  EXPECT_EQ(codes, std::vector<std::string>{"30100"});
}

// A note longer than its 100 bytes is cut on a character boundary.
TEST_F(PropertyInventoryModelTest, LongNotesAreCutBetweenCharacters) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  PropertyInventoryModel model(books.Program());
  model.FormShow();
  // In CP932 "あ" takes two bytes. 51 of them are 102 bytes and are cut to 100; "a" and 50 of them
  // are 101 bytes, and a cut at 100 would split the last character, so 99 remain.
  std::string fifty_one, odd = "a";
  for (int k = 0; k < 51; ++k) fifty_one += "あ";
  for (int k = 0; k < 50; ++k) odd += "あ";
  const std::pair<std::string, std::size_t> cases[] = {{fifty_one, 100}, {odd, 99}};
  for (const auto& [note, bytes] : cases) {
    model.Grid().Rows().SetCellText(2, 2, Cp932String::FromUtf8(note));
    const std::string stored = model.Zaisan().FieldByName(Cp932Name("注記"))->AsString().bytes();
    EXPECT_EQ(stored.size(), bytes);
    // "あ" is three bytes in UTF-8, so both notes are expected to lose exactly their last
    // character.
    EXPECT_EQ(Cp932String(stored).ToUtf8(), note.substr(0, note.size() - 3)) << "whole characters only";
  }
  model.FormClose();
}

TEST(PropertyInventoryTextOffsetTest, HalvesGoToTheEvenNeighbour) {
  // 16 gives 1.5 and goes up to 2, while 18 gives 2.5 and goes down to 2; likewise 20 gives 3.5
  // and 4, 22 gives 4.5 and 4, 14 gives 0.5 and 0. Only 13 divides without a half.
  const std::pair<int, int> cases[] = {{16, 2}, {18, 2}, {13, 0}, {20, 4}, {14, 0}, {22, 4}};
  for (const auto& [height, offset] : cases) EXPECT_EQ(PropertyInventoryTextOffset(height), offset) << height;
}

}  // namespace
}  // namespace app
