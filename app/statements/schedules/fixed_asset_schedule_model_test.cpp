/*
 * Runs the fixed-asset schedule against small fixture books in temporary folders and compares its
 * rows as text. A test usually runs a period to fill the work chart, calls FormShow to rebuild the
 * schedule, and then reads it twice: through an unfiltered table for what is stored, and through
 * the model's own query for what the grid shows. Helpers change the stored table or the chart
 * directly between a FormClose and the next FormShow, so the following rebuild has to cope with
 * the change.
 */
#include "app/statements/schedules/fixed_asset_schedule_model.h"

#include <gtest/gtest.h>

#include <algorithm>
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


// Currency is held as a scaled whole number, so dividing by the scale gives yen. A null amount
// becomes empty text, which keeps it apart from a stored 0 in the comparisons.
std::string ScheduleYen(const platform::TField* field) {
  return field->IsNull() ? std::string() : std::to_string(field->AsCurrency() / platform::kCurrencyScale);
}

// "code|kubun|kubunmei|kamoku|kisyukin|Lkin|Rkin|zankin|ruikei|saikin|ruikeikubun|tekiyou" of `rows`.
std::vector<std::string> ScheduleRows(kura::TKuraTable& rows) {
  // Walks the table with whatever filter it has: the model's query gives the visible rows, a plain
  // table all of them. The cursor is left at the end.
  std::vector<std::string> out;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string line = rows.FieldByName("code")->AsString().ToUtf8() + "|" + rows.FieldByName("kubun")->AsString().ToUtf8() +
                       "|" + rows.FieldByName("kubunmei")->AsString().ToUtf8() + "|" +
                       rows.FieldByName("kamoku")->AsString().ToUtf8();
    for (const char* amount : {"kisyukin", "Lkin", "Rkin", "zankin", "ruikei", "saikin"})
      line += "|" + ScheduleYen(rows.FieldByName(amount));
    line += "|" + rows.FieldByName("ruikeikubun")->AsString().ToUtf8() + "|" +
            rows.FieldByName("tekiyou")->AsString().ToUtf8();
    out.push_back(line);
  }
  return out;
}

// Opens a table object of its own without the filter, so hidden rows such as the depreciation
// account are included.
std::vector<std::string> StoredRows() {
  kura::TKuraTable rows;
  PointTable(rows, "AAA", "koteimeisai");
  rows.Open();
  std::vector<std::string> out = ScheduleRows(rows);
  rows.Close();
  return out;
}

// Writes a description the way a user's edit would end up in the table, without going through the
// grid. The row must exist already, so a FormShow has to come first.
void SetDescription(const std::string& code, const char* text) {
  kura::TKuraTable rows;
  PointTable(rows, "AAA", "koteimeisai");
  rows.Open();
  ASSERT_TRUE(rows.FindKey({platform::TVariant(Cp932String(code))})) << code;
  rows.Edit();
  rows.FieldByName("tekiyou")->SetAsString(Cp932String::FromUtf8(text));
  rows.Post();
  rows.Close();
}

// Takes an account out of the schedule's selection in the work chart.
void LeaveSelection(const std::string& code) {
  kura::TKuraTable chart;
  PointTable(chart, "WWW", "kamoku");
  chart.Open();
  ASSERT_TRUE(chart.FindKey({platform::TVariant(Cp932String(code))})) << code;
  chart.Edit();
  // Level 3 is just past the limit of 2, so the builder reads the account but gives it no row.
  chart.FieldByName("FlgA")->SetAsInteger(3);
  chart.Post();
  chart.Close();
}

class FixedAssetScheduleModelTest : public platform::testing::TempFolderTest {
 protected:
  // Held by the fixture so that they are in place before a test creates its model, since a rebuild
  // can raise a message box.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(FixedAssetScheduleModelTest, RowsGroupsAndTheFoldedDepreciation) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  FixedAssetScheduleModel model(books.Program());
  model.FormShow();
  // The total 10100 is the sum of the rows under it: 500000 + 2000000 + 0 = 2500000 at the
  // opening. 11000 counts the depreciation as a negative member, 10000000 - 4000000 + 500000 =
  // 6500000, so it is already net and its own ruikei stays 0.
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{
                              "10100|0||現金預金|2500000|3100000|1470000|4130000|0|4130000|0|",
                              "10110|0||現金|500000|100000|170000|430000|0|430000|0|",
                              "10120|0||普通預金|2000000|3000000|1300000|3700000|0|3700000|0|",
                              "10200|0||未収入金|0|0|0|0|0|0|0|",
                              "11000|1|有形固定資産|有形固定資産|6500000|100000|0|6600000|0|6600000|0|",
                              // 期首 + 借方 − 貸方 − 累計額.
                              "11100|1|有形固定資産|建物|10000000|0|0|10000000|4000000|6000000|1|",
                              "11110|1|有形固定資産|建物減価償却累計額|-4000000|0|0|-4000000|0|-4000000|0|",
                              // No depreciation account after it: the book value is the balance.
                              "11200|1|有形固定資産|備品|500000|100000|0|600000|0|600000|0|",
                          }));
  // The grid hides the depreciation account and the row without amounts.
  std::vector<std::string> shown;
  // The first five characters are the account code, which is enough to tell which rows passed the
  // filter.
  for (const std::string& row : ScheduleRows(model.Query1())) shown.push_back(row.substr(0, 5));
  EXPECT_EQ(shown, (std::vector<std::string>{"10100", "10110", "10120", "11000", "11100", "11200"}));
  // Only the description is editable; amounts show "#,0;△#,#;#,0".
  EXPECT_TRUE(model.Query1().FieldByName("kamoku")->ReadOnly());
  EXPECT_FALSE(model.Query1().FieldByName("tekiyou")->ReadOnly());
  // Rows and columns count from 0 among the visible rows: row 4 is 11100, column 6 its ruikei and
  // column 3 its Lkin.
  EXPECT_EQ(model.Grid().Rows().CellText(4, 6).ToUtf8(), "4,000,000");
  EXPECT_EQ(model.Grid().Rows().CellText(4, 3).ToUtf8(), "0");
  model.FormClose();
}

// A total among the fixed assets whose members run on past 11999 (ソフトウェア
// listed, 有価証券 not): its row sums only the schedule's own rows under
// it, so that it agrees with them, whichever level the total has.
TEST_F(FixedAssetScheduleModelTest, ATotalShowsOnlyTheListedAccountsUnderIt) {
  struct Case {
    const char* name;
    int level;                 // of その他の固定資産
    testing::Yen software;     // opening of ソフトウェア
    const char* expected_row;  // of その他の固定資産
    bool shown;
    const char* tangible_row;  // of 有形固定資産, which runs on to 19000 over a mid total
  };
  // Expected when その他の固定資産 is itself at level 2: it opens group 2, and its amounts stay out of
  // 有形固定資産.
  constexpr char kTangibleAlone[] = "11000|1|有形固定資産|有形固定資産|6500000|100000|0|6600000|0|6600000|0|";
  // 有価証券 always opens with 2000000, so a total taken straight from the chart would show 2300000
  // instead of 300000. At level 1 the total stays in group 1 and its 300000 also reaches 有形固定資産:
  // 6500000 + 300000 = 6800000. With no software every amount is 0 and the filter hides the row,
  // though it is still stored.
  const Case cases[] = {
      {"an optional total", 2, 300000, "11900|2|その他の固定資産|その他の固定資産|300000|0|0|300000|0|300000|0|", true,
       kTangibleAlone},
      {"a mid total of small items", 1, 300000, "11900|1|有形固定資産|その他の固定資産|300000|0|0|300000|0|300000|0|",
       true, "11000|1|有形固定資産|有形固定資産|6800000|100000|0|6900000|0|6900000|0|"},
      {"nothing listed moved: hidden", 2, 0, "11900|2|その他の固定資産|その他の固定資産|0|0|0|0|0|0|0|", false,
       kTangibleAlone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so the books of one case cannot leave rows for the next.
    platform::testing::TempFolder folder;
    testing::TBook book = testing::FixedAssetScheduleBook();
    std::vector<testing::TBookAccount> added(3);
    for (testing::TBookAccount& account : added) {
      account.FlgB = 1;
      account.FlgC = 0;
      // Under a mid total the two members carry FlgE 1; the total itself has its FlgE reset below,
      // whichever level it has.
      if (c.level == 1) account.FlgE = 1;
    }
    added[0].code = "11900", added[0].name = "その他の固定資産", added[0].FlgA = c.level, added[0].FlgE.reset();
    added[1].code = "11910", added[1].name = "ソフトウェア";
    added[2].code = "12010", added[2].name = "有価証券";
    // Inserted ahead of 19000 to keep the accounts in code order, with 11900 directly before its
    // members.
    book.accounts.insert(std::find_if(book.accounts.begin(), book.accounts.end(),
                                      [](const testing::TBookAccount& a) { return a.code == "19000"; }),
                         added.begin(), added.end());
    if (c.software != 0) book.openings["11910"] = c.software;
    book.openings["12010"] = 2000000;
    testing::TFixtureBooks books(folder.path(), book);
    ASSERT_TRUE(books.RunPeriod({}));
    FixedAssetScheduleModel model(books.Program());
    model.FormShow();
    const std::vector<std::string> rows = StoredRows();
    // rfind with position 0 matches only at the start of the line, so 11900 is compared with the
    // code and not with an amount.
    const auto found = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("11900", 0) == 0; });
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(*found, c.expected_row);
    // Checks the total above as well, since the level of 11900 decides whether 有形固定資産 includes the
    // software.
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.tangible_row), rows.end());
    bool shown = false;
    for (const std::string& row : ScheduleRows(model.Query1())) shown = shown || row.rfind("11900", 0) == 0;
    EXPECT_EQ(shown, c.shown);
    model.FormClose();
  }
}

TEST_F(FixedAssetScheduleModelTest, ADescriptionStaysAcrossAPeriodChange) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  FixedAssetScheduleModel model(books.Program());
  model.FormShow();
  model.FormClose();
  SetDescription("11200", "書架ほか");
  // A second period changes the chart: the 100000 debit of 11200 is not in it, so the expected
  // Lkin of 0 proves that the row was rebuilt around the description.
  ASSERT_TRUE(books.RunPeriod({1, "2024-04-01", "2024-04-30"}));
  model.FormShow();
  const std::vector<std::string> rows = StoredRows();
  // 11200 has the highest code in the schedule, so its row is the last one. No message box may
  // appear, because no account left the selection.
  EXPECT_EQ(rows.back(), "11200|1|有形固定資産|備品|500000|0|0|500000|0|500000|0|書架ほか");
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(FixedAssetScheduleModelTest, AnAccountThatLeftTheSelection) {
  struct Case {
    const char* name;
    bool described;
    platform::TModalResult answer;
    std::string expected_row;  // of 11200, empty when gone
  };
  // After No the row keeps its group, names and description while the amounts become 0, which is
  // what hides it. mrNone in the first case is never queued as an answer.
  const Case cases[] = {
      {"without a description it goes unasked", false, platform::mrNone, ""},
      {"with one, Yes removes it", true, platform::mrYes, ""},
      {"with one, No keeps it hidden", true, platform::mrNo, "11200|1|有形固定資産|備品|0|0|0|0|0|0|0|書架ほか"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    // Each case has its own message boxes, so the count of one question below is not mixed with
    // other cases.
    platform::testing::ScriptedMessageBoxes boxes;
    testing::TFixtureBooks books(folder.path(), testing::FixedAssetScheduleBook());
    ASSERT_TRUE(books.RunPeriod({}));
    FixedAssetScheduleModel model(books.Program());
    model.FormShow();
    model.FormClose();
    if (c.described) SetDescription("11200", "書架ほか");
    LeaveSelection("11200");
    // The answer is queued before FormShow, because the question is asked inside the rebuild.
    if (c.described) boxes.Answer(c.answer);
    model.FormShow();
    if (c.described) {
      ASSERT_EQ(boxes.texts().size(), 1u);
      // The account is listed after a carriage return with its code and name, so the user can see
      // which descriptions are at stake.
      EXPECT_EQ(boxes.texts()[0],
                "次の科目は固定資産明細書の科目ではなくなりました。摘要とともに削除しますか？\r11200 備品");
      EXPECT_EQ(boxes.boxes()[0].Buttons, platform::mbYes | platform::mbNo);
    } else {
      EXPECT_TRUE(boxes.texts().empty());
    }
    const std::vector<std::string> rows = StoredRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("11200", 0) == 0; });
    if (c.expected_row.empty()) {
      EXPECT_EQ(found, rows.end());
    } else {
      ASSERT_NE(found, rows.end());
      EXPECT_EQ(*found, c.expected_row);
    }
    // Looks through the filtered query: the row kept after No is stored but must not reach the
    // grid.
    for (const std::string& row : ScheduleRows(model.Query1())) EXPECT_NE(row.rfind("11200", 0), 0u) << "hidden";
    model.FormClose();
  }
}

TEST_F(FixedAssetScheduleModelTest, AnotherProgramHoldingTheDataFolderRebuildsNothing) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  FixedAssetScheduleModel model(books.Program());
  model.FormShow();
  model.FormClose();
  const std::vector<std::string> stored = StoredRows();
  // The chart now differs from the stored schedule, for example in the debit of 11200. A rebuild
  // would therefore change the rows, and finding them equal below proves that none took place.
  ASSERT_TRUE(books.RunPeriod({1, "2024-04-01", "2024-04-30"}));
  {
    // The table is held until the end of this block, so the FormShow inside it is refused.
    testing::THeldTable held(books.Books().DataDir(), "Head");
    model.FormShow();
    EXPECT_TRUE(model.ReadOnly());
    EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
    EXPECT_EQ(StoredRows(), stored);
    // The rows are still shown, but the query is opened read-only, so a description cannot be
    // changed.
    EXPECT_FALSE(model.Query1().CanModify());
    model.FormClose();
  }
}

TEST_F(FixedAssetScheduleModelTest, FirstPageNumber) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  FixedAssetScheduleModel model(books.Program());
  // 12a is the case where a number is read but text is left over; it counts as not a number and
  // gives 1, not 12. No period is run, since FirstPage depends on Edit1 alone.
  const std::pair<const char*, int> cases[] = {{"", 1}, {"5", 5}, {"x", 1}, {"12a", 1}};
  for (const auto& [text, page] : cases) {
    model.Edit1 = text;
    EXPECT_EQ(model.FirstPage(), page) << text;
  }
  // No choice: the page number shows, the corporation name does not.
  EXPECT_TRUE(model.PageNumbersShown());
  EXPECT_FALSE(model.CorporationShown());
}

}  // namespace
}  // namespace app
