#include "app/ledgers/fund_check/fund_check_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/testing/books.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/fund_routing_book.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// "code|name|kin1|kin2|kin3|kin4|kin5|kin6" of every row, amounts in yen.
std::vector<std::string> CheckRows(FundCheckModel& model) {
  kura::TKuraTable& wk05 = model.WK05();
  std::vector<std::string> rows;
  for (wk05.First(); !wk05.Eof(); wk05.Next()) {
    std::string row = wk05.FieldByName("kamoku_ID")->AsString().ToUtf8() + "|" +
                      wk05.FieldByName("kamokumei")->AsString().ToUtf8();
    for (const char* kin : {"kin1", "kin2", "kin3", "kin4", "kin5", "kin6"}) {
      const platform::TField* field = wk05.FieldByName(kin);
      row += "|" + (field->IsNull() ? std::string() : std::to_string(field->AsCurrency() / platform::kCurrencyScale));
    }
    rows.push_back(row);
  }
  return rows;
}

class FundCheckModelTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Book A with a membership fee received into cash whose fund line sits on
// the payment side, and a utility bill paid from cash whose account has no
// fund line: both show their own totals as the differences.
TEST_F(FundCheckModelTest, DifferencesOfEachActivityAccount) {
  testing::TBook book = testing::BookA();
  testing::TBookFundLine fees;
  fees.SNo = 20;
  fees.code = "40200";
  fees.name = "会費支出";
  fees.FlgB = 2;
  fees.FlgC = 0;
  book.fund_lines.push_back(fees);
  book.lines.push_back(testing::FundJournalLine(8, "2024-05-01", "10110", "40200", 8000));
  book.lines.push_back(testing::FundJournalLine(9, "2024-05-02", "50220", "10110", 3000));
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  FundCheckModel model(books.Program());
  model.FormShow();
  EXPECT_EQ(CheckRows(model), (std::vector<std::string>{
                                  "40000|帰属収入の部|||0|||0",
                                  "40100|授業料|0|0|0|3000000|3000000|0",
                                  "40200|会費|0||0|8000||8000",
                                  "48000|帰属収入の部合計|||0|||0",
                                  "48500|前年度繰越消費支出超過額|0||0|0||0",
                                  "49999|収入合計|||0|||0",
                                  "50000|消費支出の部|||0|||0",
                                  "50100|人件費|1200000|1200000|0|0|0|0",
                                  "50200|教育研究経費|||0|||0",
                                  "50210|消耗品費|70000|70000|0|0|0|0",
                                  "50220|光熱水費|3000||3000|0||0",
                                  "58000|消費支出の部合計|||0|||0",
                                  // The carried excess the totals compute has no fund line.
                                  "58500|翌年度繰越消費支出超過額|1735000||1735000|0||0",
                                  "58990|当年度消費収支差額計|||0|||0",
                                  "59000|当年度消費収支差額|||0|||0",
                                  "59999|支出合計|||0|||0",
                              }));
  // Zero differences show blank under "#,#"; the grid has the eight columns.
  ASSERT_EQ(model.Grid().Rows().Columns().size(), 8u);
  EXPECT_EQ(model.Grid().Rows().CellText(1, 4).bytes(), "");
  EXPECT_EQ(model.Grid().Rows().CellText(2, 7).bytes(), "8,000");
  // Shown again: the table is made anew, not added to.
  model.FormShow();
  EXPECT_EQ(CheckRows(model).size(), 16u);
}

}  // namespace
}  // namespace app
