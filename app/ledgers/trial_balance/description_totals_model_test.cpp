/*
 * Runs the description totals model against a fixture book whose fee account 40200 has lines
 * before, inside and after a period of May and June 2024. The fixture's constructor runs the
 * period first, because the model only reads the totals that run leaves behind. Each test then
 * names the account, calls FormShow and reads the result through the model's tables and queries.
 * Between them the tests check the rebuilt journal lines, the filter for the detail print, and the
 * grouped totals with their sums.
 */
#include "app/ledgers/trial_balance/description_totals_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::Yen;

// Book A with membership fees (会費, a credit-side account) around a
// period from May to June.
testing::TBook BookWithFees() {
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  book.fund_lines.push_back({4, "40200", "会費収入", 0, 2, 1, {}});
  book.lines.push_back(testing::BalancedLine(11, "2024-04-15", "10110", "40200", 3000, "会費／4月分"));
  book.lines.push_back(testing::BalancedLine(12, "2024-04-20", "40200", "10110", 1000, "会費／返金"));
  book.lines.push_back(testing::BalancedLine(13, "2024-05-01", "10110", "40200", 2000, "会費"));
  book.lines.push_back(testing::BalancedLine(14, "2024-05-10", "10110", "40200", 1500, ""));
  book.lines.push_back(testing::BalancedLine(15, "2024-05-20", "40200", "40200", 500, "会費／振替"));
  book.lines.push_back(testing::BalancedLine(16, "2024-07-10", "10110", "40200", 9000, "会費／7月分"));
  return book;
}

class DescriptionTotalsModelTest : public platform::testing::TempFolderTest {
 protected:
  // The period has to be computed before a test calls FormShow, since the totals are read from the
  // tables this run fills.
  DescriptionTotalsModelTest() : books_(Folder(), BookWithFees()) {
    EXPECT_TRUE(books_.RunPeriod({1, "2024-05-01", "2024-06-30", 0, 0}));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
  // Declared last because it is built from books_.Program(); it is also destroyed first, while the
  // books it reads still exist.
  DescriptionTotalsModel model_{books_.Program()};
};

// One row of `WTBL` in comparable form. The amounts are optional so that a null field and a stored
// zero compare as different.
struct TDetail {
  int ID = 0;
  std::string key, text, counter;
  std::optional<Yen> kurikoshi, Lkin, Rkin;
  friend bool operator==(const TDetail&, const TDetail&) = default;
};

// AsCurrency yields an integer scaled by kCurrencyScale, so the division brings it back to whole
// yen. A null field becomes nullopt instead of 0.
std::optional<Yen> DetailAmount(const platform::TField* field) {
  if (field->IsNull()) return std::nullopt;
  return field->AsCurrency() / platform::kCurrencyScale;
}

TEST_F(DescriptionTotalsModelTest, LinesBehindTheDescriptionsFollowTheWindowsAndTheSide) {
  // The name holds a half-width and a full-width blank; FormShow has to remove both before Label1
  // is compared.
  model_.SetAccount(Cp932String("40200"), Cp932String::FromUtf8("会 　費"));
  model_.FormShow();
  EXPECT_EQ(model_.Label1().ToUtf8(), "会費");
  kura::TKuraTable& lines = model_.WTB();
  lines.SetIndexName("");  // creation order
  std::vector<TDetail> details;
  for (lines.First(); !lines.Eof(); lines.Next())
    details.push_back({lines.FieldByName("ID")->AsInteger(), lines.FieldByName("tekimeiID")->AsString().ToUtf8(),
                       lines.FieldByName("tekimei")->AsString().ToUtf8(),
                       lines.FieldByName("aitekamoku")->AsString().ToUtf8(), DetailAmount(lines.FieldByName("kurikoshi")),
                       DetailAmount(lines.FieldByName("Lkin")), DetailAmount(lines.FieldByName("Rkin"))});
  const std::vector<TDetail> expected = {
      {11, "会費", "会費／4月分", "現金", 3000, std::nullopt, std::nullopt},   // credit before: brought in
      {12, "会費", "会費／返金", "現金", -1000, std::nullopt, std::nullopt},   // debit before: against the side
      {13, "会費", "会費", "現金", std::nullopt, std::nullopt, 2000},
      {14, "その他", "", "現金", std::nullopt, std::nullopt, 1500},           // no description
      {15, "会費", "会費／振替", "会費", std::nullopt, 500, std::nullopt},     // both sides: two rows
      {15, "会費", "会費／振替", "会費", std::nullopt, std::nullopt, 500},
      // 16, after the period's end: none.
  };
  EXPECT_EQ(details, expected);
}

TEST_F(DescriptionTotalsModelTest, TheDetailListsTheLinesOfOneKeyWhole) {
  model_.SetAccount(Cp932String("40200"), Cp932String::FromUtf8("会費"));
  model_.FormShow();
  const struct {
    const char* key;
    std::vector<int> ids;
  } cases[] = {
      {"会費", {11, 12, 13, 15, 15}},  // "会費／4月分" and "会費" alike
      {"その他", {14}},
      {"会費' or 'a'='a", {}},
      {"会費\" or \"a\"=\"a", {}},
      {"会*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    model_.FilterDetail(Cp932String::FromUtf8(c.key));
    std::vector<int> ids;
    kura::TKuraTable& detail = model_.Table2();
    for (detail.First(); !detail.Eof(); detail.Next()) ids.push_back(detail.FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids, c.ids);
  }
  // The detail print shows the date and the voucher only when they change.
  model_.FilterDetail(Cp932String::FromUtf8("会費"));
  std::vector<std::string> shown;
  kura::TKuraTable& detail = model_.Table2();
  for (detail.First(); !detail.Eof(); detail.Next())
    shown.push_back(detail.FieldByName("Phizuke")->AsString().bytes() + "/" +
                    detail.FieldByName("PID")->AsString().bytes());
  // Five rows are listed but the last shows only "/": it is the second row of voucher 15, whose
  // date and number equal those of the row above and are therefore left empty.
  EXPECT_EQ(shown, (std::vector<std::string>{"2024-04-15/11", "2024-04-20/12", "2024-05-01/13", "2024-05-20/15", "/"}));
  model_.FormClose();
}

TEST_F(DescriptionTotalsModelTest, TotalsByDescriptionOfTheAccount) {
  model_.SetAccount(Cp932String("40200"), Cp932String::FromUtf8("会費"));
  model_.FormShow();
  std::vector<std::string> keys;
  kura::TKuraQuery& query = model_.Query1();
  for (query.First(); !query.Eof(); query.Next()) keys.push_back(query.FieldByName("tekiyoumei")->AsString().ToUtf8());
  // Without this stop, an empty result would go on to the later checks with nothing to compare.
  ASSERT_FALSE(keys.empty());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "会費"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "その他"), keys.end());
  // The sums cover every row of the account.
  Yen credits = 0;
  // The key loop left the query at its end, so First() is needed again before adding up. The
  // expected text is the plain decimal number without thousands separators.
  for (query.First(); !query.Eof(); query.Next()) credits += query.FieldByName("kinR")->AsCurrency() / platform::kCurrencyScale;
  EXPECT_EQ(model_.SumText("kinR").bytes(), std::to_string(credits));
  model_.FormClose();
  EXPECT_TRUE(boxes_.texts().empty());
}

}  // namespace
}  // namespace app
