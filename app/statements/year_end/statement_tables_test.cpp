// What the print does to the work folder before printing, over Book A with
// rows added to its work chart: the excess-line split (a new expenditure
// line, an expenditure line already there, a code held by another account,
// run twice), the reserve-transfer amounts, and the direct method's WTBL.

#include "app/statements/year_end/statement_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

struct WorkRow {
  std::string name;
  std::optional<int> flg_g;
  std::string budget, settled, previous;
  bool operator==(const WorkRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WorkRow& row) {
  return out << row.name << " G" << (row.flg_g ? std::to_string(*row.flg_g) : "-") << " b=" << row.budget
             << " s=" << row.settled << " p=" << row.previous;
}

// The rows of `table` in the work folder by code.
std::map<std::string, WorkRow> ReadRows(const char* table) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(std::string("Select * From ") + table);
  query.Open();
  std::map<std::string, WorkRow> rows;
  auto text = [&](const char* name) {
    const platform::TField* field = query.FindField(Cp932String::FromUtf8(name).bytes());
    return field == nullptr || field->IsNull() ? std::string() : field->AsString().bytes();
  };
  for (query.First(); !query.Eof(); query.Next()) {
    const platform::TField* g = query.FindField("FlgG");
    rows[query.FieldByName("code")->AsString().bytes()] = {
        query.FieldByName(Cp932String::FromUtf8("科目名").bytes())->AsString().ToUtf8(),
        g == nullptr || g->IsNull() ? std::nullopt : std::optional<int>(g->AsInteger()), text("予算"), text("残高合計"),
        text("前残高")};
  }
  return rows;
}

class StatementTablesTest : public platform::testing::TempFolderTest {
 protected:
  StatementTablesTest() : books_(Folder(), testing::TBookName::A) { EXPECT_TRUE(books_.RunPeriod({})); }

  void AddWorkRow(const std::string& code, const char* name, int a, int b, int c, const std::string& g,
                  const std::string& budget, const std::string& settled, const std::string& previous = "0",
                  const char* table = "kamoku", const std::string& h = "NULL") {
    testing::RunSql("WWW", std::string("INSERT INTO ") + table +
                               " (code, 科目名, FlgA, FlgB, FlgC, FlgG, FlgH, 予算, 残高合計, 前残高) VALUES ('" + code +
                               "', '" + name + "', " + std::to_string(a) + ", " + std::to_string(b) + ", " +
                               std::to_string(c) + ", " + g + ", " + h + ", " + budget + ", " + settled + ", " +
                               previous + ")");
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(StatementTablesTest, ExcessLinesSplitOnceWhereverTheNegativeSideGoes) {
  // 118 with a positive budget and a negative result: a new line takes 300.
  AddWorkRow("58400", "当年度消費収支差額", 0, 2, 0, "118", "500", "-300");
  // 120 with both sides negative: everything moves, 前残高 cleared.
  AddWorkRow("58600", "翌年度繰越消費収支差額", 0, 2, 0, "120", "-10", "-20", "-5");
  // Code + 1 is already an expenditure-excess line: the amounts go there.
  AddWorkRow("58700", "当年度消費収支差額", 0, 2, 0, "118", "-40", "60");
  AddWorkRow("58701", "当年度消費支出超過額", 0, 2, 0, "1181", "0", "0");
  // Code + 1 belongs to another account: nothing is zeroed.
  AddWorkRow("58800", "翌年度繰越消費収支差額", 0, 2, 0, "120", "-70", "-80", "-9");
  AddWorkRow("58801", "雑費", 0, 2, 0, "NULL", "1", "2");

  SplitExcessLines(books_.DM());
  const std::map<std::string, WorkRow> once = ReadRows("kamoku");
  const std::map<std::string, WorkRow> expected = {
      {"58400", {"当年度消費収入超過額", 118, "500", "0", "0"}},
      {"58401", {"当年度消費支出超過額", 1181, "0", "300", ""}},
      {"58600", {"翌年度繰越消費収入超過額", 120, "0", "0", "0"}},
      {"58601", {"翌年度繰越消費支出超過額", 1201, "10", "20", ""}},
      {"58700", {"当年度消費収入超過額", 118, "0", "60", "0"}},
      {"58701", {"当年度消費支出超過額", 1181, "40", "0", "0"}},
      {"58800", {"翌年度繰越消費収入超過額", 120, "-70", "-80", "-9"}},
      {"58801", {"雑費", std::nullopt, "1", "2", "0"}},
  };
  for (const auto& [code, row] : expected) {
    ASSERT_TRUE(once.count(code)) << code;
    EXPECT_EQ(once.at(code), row) << code;
  }
  // No line appended beside the account that holds 58801.
  EXPECT_FALSE(once.count("58802"));

  SplitExcessLines(books_.DM());
  EXPECT_EQ(ReadRows("kamoku"), once);
}

TEST_F(StatementTablesTest, ReserveTransfersFromTheMarkedRows) {
  EXPECT_FALSE(ReadReserveTransfers(books_.DM()).PL);
  EXPECT_FALSE(ReadReserveTransfers(books_.DM()).CF);
  AddWorkRow("57100", "予備費振替", 0, 2, 0, "NULL", "-250000", "0", "0", "kamoku", "990");
  testing::RunSql("WWW", "INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgH, 予算) VALUES "
                         "(90, '', '予備費振替', 0, 2, 0, 990, -70000)");
  const TReserveTransfers reserve = ReadReserveTransfers(books_.DM());
  ASSERT_TRUE(reserve.PL && reserve.CF);
  EXPECT_EQ(*reserve.PL, 250000);
  EXPECT_EQ(*reserve.CF, 70000);
}

TEST_F(StatementTablesTest, DirectMethodNetsTheAccumulatedDepreciation) {
  AddWorkRow("10300", "建物", 0, 1, 0, "NULL", "0", "1000000", "1000000");
  AddWorkRow("10310", "建物減価償却累計額", 0, 1, 0, "NULL", "0", "-400000", "-300000");
  BuildDirectBalanceSheet(books_.DM());
  const std::map<std::string, WorkRow> rows = ReadRows("WTBL");
  ASSERT_TRUE(rows.count("10300"));
  EXPECT_EQ(rows.at("10300").settled, "600000");
  EXPECT_EQ(rows.at("10300").previous, "700000");
  EXPECT_FALSE(rows.count("10310"));
  // Book A's own rows are there with their balances; no activity rows.
  ASSERT_TRUE(rows.count("10120"));
  EXPECT_EQ(rows.at("10120").settled, "3700000");
  EXPECT_FALSE(rows.count("40100"));
  // Built anew each time: a second run gives the same table.
  BuildDirectBalanceSheet(books_.DM());
  EXPECT_EQ(ReadRows("WTBL"), rows);
}

}  // namespace
}  // namespace app
