// The chart screen's four prints on their layouts: the prepared pages' texts
// (the render model) of the chart book, and the template chart read in
// template mode. KURA_REPORT_OUTPUT_DIR=folder keeps a PDF of each print.

#include "app/masters/charts/chart_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::testing::PreparedPageTexts;

void KeepChartPdf(const platform::TPreparedReport& prepared, const std::string& name) {
  platform::testing::KeepReportPdf(prepared, name + ".pdf");
}

// The texts of the first page from the first text equal to `from`, `count`
// of them: one printed row with its neighbours.
std::vector<std::string> ChartTextsFrom(const std::vector<std::string>& texts, const std::string& from, std::size_t count) {
  // A missing text gives a one-element answer such as "(no 10110)", so the comparison fails
  // showing what was sought instead of an empty list.
  const auto at = std::find(texts.begin(), texts.end(), from);
  if (at == texts.end()) return {"(no " + from + ")"};
  // Clamped to what is left: with 3 texts remaining and a count of 8, it returns 3 rather than
  // running past the end.
  return {at, at + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count), texts.end() - at)};
}

class ChartPrintTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    // The Qt application is set up before any report is prepared.
    platform::testing::TestQtApplication();
    Write(testing::ChartBook());
  }
};

TEST_F(ChartPrintTest, EachPrintShowsItsTitleHeadingsAndRows) {
  const struct {
    TChartPrint print;
    const char* name;
    std::vector<std::string> heading;  // the texts from the title on
    const char* row_start;
    // Empty cells count as texts too. The fund line row has nine columns, the last four empty, so
    // its tenth text "50100" already belongs to the next row. The sub-account case likewise spans
    // two rows of four. In the check list, the account's nine cells are followed by eight empty
    // texts before the fund line's name.
    std::vector<std::string> row;  // the texts of one row
  } cases[] = {
      {TChartPrint::Accounts,
       "chart_accounts",
       {"総勘定科目の一覧表", "code", "科目名", "FlgA", "FlgB", "FlgC", "補助科目", "小科目", "FlgG", "FlgH", "消費税"},
       "10110",
       {"10110", "現金", "0", "1", "0", "", "1", "1", "10", ""}},
      {TChartPrint::FundLines,
       "chart_fund_lines",
       {"資金収支科目の一覧表", "code", "科目名", "FlgA", "FlgB", "FlgC", "小科目", "FlgG", "FlgH", "消費税"},
       "40100",
       {"40100", "授業料収入", "0", "2", "1", "", "", "", "", "50100"}},
      {TChartPrint::SubAccounts,
       "chart_sub_accounts",
       {"補助科目の一覧表", "code", "科目名", "hojo_CD", "補助科目名"},
       "10120",
       {"10120", "普通預金", "001", "Ａ銀行", "10120", "普通預金", "002", "Ｂ銀行"}},
      {TChartPrint::CheckList,
       "chart_check_list",
       {"科　　目　　連　　携　　表", "勘定科目", "連携する資金の借方科目", "連携する資金の貸方科目", "code", "科目名", "A",
        "B", "C", "E", "D", "G", "H", "科目名"},
       "40100",
       {"40100", "授業料", "0", "2", "1", "", "", "", "", "", "", "", "", "", "", "", "", "授業料収入", "0", "2", "1", "",
        "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TPreparedReport prepared = PrepareChartPrint(DM(), c.print, "AAA");
    KeepChartPdf(prepared, c.name);
    ASSERT_FALSE(prepared.Pages.empty());
    const std::vector<std::string> texts = PreparedPageTexts(prepared, 0);
    // Searching from the title skips whatever is printed above it, and the expected length decides
    // how many texts are compared.
    EXPECT_EQ(ChartTextsFrom(texts, c.heading.front(), c.heading.size()), c.heading);
    EXPECT_EQ(ChartTextsFrom(texts, c.row_start, c.row.size()), c.row);
    // The page number is the last text on the page, so a one-page print ends in "1 / 1".
    EXPECT_EQ(texts.back(), "1 / " + std::to_string(prepared.Pages.size()));
  }
}

TEST_F(ChartPrintTest, OnATemplateChartTheChartsAndCheckListReadTheTemplate) {
  const std::filesystem::path folder = std::filesystem::path(Program().Folders().ProgramDir) / "Data1";
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(Program().Folders().DataPath)) {
    std::string stem = entry.path().stem().string();
    // File names may be in either case, so stems are compared in lower case. The cast matters
    // because tolower is undefined for negative char values.
    for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Matching on the stem alone copies every file of a table, whatever its extension.
    if (stem == "kamoku" || stem == "kamoku2" || stem == "hojokamoku")
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  // The database is named by its folder path, with a closing slash.
  const std::string database = folder.string() + "/";
  // Only the copy is renamed, so the name found on the page tells which folder was read.
  testing::RunSql(database.c_str(), "UPDATE kamoku SET 科目名 = '雛形の授業料' WHERE code = '40100'");
  for (const TChartPrint print : {TChartPrint::Accounts, TChartPrint::CheckList}) {
    const std::vector<std::string> texts = PreparedPageTexts(PrepareChartPrint(DM(), print, database), 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "雛形の授業料"), texts.end()) << static_cast<int>(print);
    // Compares whole texts, so a longer name such as "授業料収入" does not count as the data folder's
    // "授業料".
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "授業料"), texts.end()) << static_cast<int>(print);
  }
  // The data folder must come through unchanged, which also confirms that the two names really
  // differed.
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40100'"), "授業料");
}

}  // namespace
}  // namespace app
