/*
 * Runs the model against real tables and CSV files in a test data folder, and checks what it
 * stores as well as what it holds in memory. The fixture seeds one old line in each survey table,
 * so a refused import can be told from a successful one by reading the tables back. The tests
 * write their own survey files into the program folder, call ReadNames, and then compare rows,
 * message boxes and the cursor.
 */
#include "app/masters/charts/chart_survey_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "app/tables/work_folder_tables.h"

namespace app {
namespace {

using platform::Cp932String;

// A survey file: the header, then per line its number and caption with the
// flags and the 21 department amounts empty.
std::string SurveyFile(const std::vector<std::pair<std::string, std::string>>& lines) {
  // The header has 26 columns: FlgI, three flags, the total, 20 departments and the caption.
  std::string text = "FlgI,FlgA,FlgB,FlgC,部門合計";
  for (int d = 1; d <= 20; ++d) text += ",部門" + std::to_string(d);
  text += ",科目名\r\n";
  // The number and three zeros fill columns 1 to 4, the 21 commas open the empty columns 5 to 25,
  // and the last comma opens the quoted caption. A caption must not contain a quote, as none is
  // escaped.
  for (const auto& [number, caption] : lines) text += number + ",0,0,0" + std::string(21, ',') + ",\"" + caption + "\"\r\n";
  // The literals are UTF-8, while the file is written in CP932.
  return Cp932String::FromUtf8(text).bytes();
}

class ChartSurveyTest : public testing::MastersFolderTest {
 protected:
  // The survey script has to run before the inserts that fill its tables.
  void SetUp() override {
    Write(testing::ChartBook());
    Program().SetProductCode(Cp932String(kProductCodeQ7K3));
    RunScript("WWW", CBumonbetuTBQryWScript());
    testing::RunSql("WWW", "INSERT INTO CBumonbetu (FlgI, 科目名) VALUES (1, '旧の行')");
    testing::RunSql("WWW", "INSERT INTO CBumonbetu2 (FlgI, 科目名) VALUES (1, '旧の資金行')");
  }
  // Binary mode keeps the CP932 bytes and line ends exactly as built. The stream is a temporary,
  // so the file is closed before the model reads it.
  void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(Program().Folders().ProgramDir + name, std::ios::binary) << bytes;
  }
  // The first table's rows come before the second's, each sorted on its own, so 5 from the second
  // follows 20 from the first.
  std::vector<std::vector<std::string>> SurveyRows() {
    auto rows = Rows("WWW", "SELECT FlgI, 科目名 FROM CBumonbetu ORDER BY FlgI");
    for (auto& row : Rows("WWW", "SELECT FlgI, 科目名 FROM CBumonbetu2 ORDER BY FlgI")) rows.push_back(row);
    return rows;
  }
};

TEST_F(ChartSurveyTest, TheTabIsShownUnderItsProductCodeAlone) {
  EXPECT_TRUE(ChartSurveyModel::Shown(Program()));
  Program().SetProductCode(Cp932String("vesT7K3"));
  EXPECT_FALSE(ChartSurveyModel::Shown(Program()));
}

// The cases share the same tables: each refused one must leave `before` intact for the next, and
// the one that succeeds comes last because it replaces those lines.
TEST_F(ChartSurveyTest, ReadingTheNamesNeedsBothFilesAndABadFileChangesNeither) {
  const std::vector<std::vector<std::string>> before = {{"1", "旧の行"}, {"1", "旧の資金行"}};
  const std::string good = SurveyFile({{"10", "授業料収入"}, {"20", "人件費"}});
  const std::string good2 = SurveyFile({{"5", "人件費支出"}});
  // The file columns are keys into `files` below. A message of "*" expects exactly one box,
  // whatever its text.
  const struct {
    const char* what;
    const char* first;   // nullptr: no file
    const char* second;
    bool read;
    const char* message;  // "" none
  } cases[] = {
      {"only the first file", "good", nullptr, false,
       "CBumonbetu.CSVまたはCBumonbetu2.CSVのファイルがありませんので、この処理は中断します。"},
      {"only the second file", nullptr, "good2", false,
       "CBumonbetu.CSVまたはCBumonbetu2.CSVのファイルがありませんので、この処理は中断します。"},
      {"a second file with a number twice", "good", "twice", false, "*"},
      {"a second file with a line number that is not one", "good", "word", false, "*"},
      {"both files", "good", "good2", true, ""},
  };
  // The bad files, "twice" and "word", serve only as the second file, so the import fails after
  // the first table was refilled and the restoring of both is tested.
  const std::map<std::string, std::string> files = {
      {"good", good},
      {"good2", good2},
      {"twice", SurveyFile({{"5", "a"}, {"5", "b"}})},
      {"word", SurveyFile({{"x", "a"}})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case are still in the folder; removing one that is not there does no
    // harm.
    std::filesystem::remove(Program().Folders().ProgramDir + "CBumonbetu.CSV");
    std::filesystem::remove(Program().Folders().ProgramDir + "CBumonbetu2.CSV");
    if (c.first) WriteFile("CBumonbetu.CSV", files.at(c.first));
    if (c.second) WriteFile("CBumonbetu2.CSV", files.at(c.second));
    ChartSurveyModel model(Program(), "AAA");
    model.Open();
    // The boxes add up over the cases, so only the growth during ReadNames is compared.
    const std::size_t shown = boxes_.texts().size();
    EXPECT_EQ(model.ReadNames(), c.read);
    if (*c.message) {
      ASSERT_EQ(boxes_.texts().size(), shown + 1);
      if (std::string(c.message) != "*") {
        EXPECT_EQ(boxes_.texts().back(), c.message);
      }
      EXPECT_EQ(SurveyRows(), before);
    } else {
      EXPECT_EQ(boxes_.texts().size(), shown);
      EXPECT_EQ(SurveyRows(), (std::vector<std::vector<std::string>>{
                                  {"10", "授業料収入"}, {"20", "人件費"}, {"5", "人件費支出"}}));
      ASSERT_EQ(model.Lines(TSurveySide::Accounts).size(), 2u);
      EXPECT_EQ(model.Lines(TSurveySide::Accounts)[1].name.ToUtf8(), "人件費");
    }
  }
}

TEST_F(ChartSurveyTest, DoubleClicksMapARunOfAccounts) {
  WriteFile("CBumonbetu.CSV", SurveyFile({{"10", "授業料収入"}, {"20", "人件費"}}));
  WriteFile("CBumonbetu2.CSV", SurveyFile({{"5", "人件費支出"}}));
  ChartSurveyModel model(Program(), "AAA");
  model.Open();
  ASSERT_TRUE(model.ReadNames());
  // A reference into the model: double-clicks change these rows in place, which lets the check of
  // `accounts[at]` below see the new value.
  const auto& accounts = model.Accounts(TSurveySide::Accounts);
  int at = 0;
  while (accounts[at].code.bytes() != "40100") ++at;
  // The walk above stops only at 40100, so the fixture's chart must contain it.
  model.SetAccountRow(TSurveySide::Accounts, at);
  model.LineDblClick(TSurveySide::Accounts, 0);
  model.LineDblClick(TSurveySide::Accounts, 1);
  EXPECT_EQ(model.AccountRow(TSurveySide::Accounts), at + 2);
  EXPECT_EQ(Rows("AAA", "SELECT code, FlgI FROM kamoku WHERE code IN ('40100', '40200') ORDER BY code"),
            (std::vector<std::vector<std::string>>{{"40100", "10"}, {"40200", "20"}}));
  EXPECT_EQ(accounts[at].FlgI, 10);

  // The fund lines are keyed by their number; the last line keeps the cursor.
  const int last = static_cast<int>(model.Accounts(TSurveySide::FundLines).size()) - 1;
  model.SetAccountRow(TSurveySide::FundLines, last);
  model.LineDblClick(TSurveySide::FundLines, 0);
  EXPECT_EQ(model.AccountRow(TSurveySide::FundLines), last);
  // The query takes every fund line with a `FlgI`, so it also proves that no other line was
  // written.
  EXPECT_EQ(Rows("AAA", "SELECT SNo, FlgI FROM kamoku2 WHERE FlgI IS NOT NULL"),
            (std::vector<std::vector<std::string>>{{"300", "5"}}));
}

}  // namespace
}  // namespace app
