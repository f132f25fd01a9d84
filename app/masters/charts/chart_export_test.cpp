/*
 * Exports each of the four chart grids through one shared exporter and checks titles, first row,
 * sheet file name and the hand-over to the desktop. Reusing the exporter also shows that one
 * export's columns and sheet name do not leak into the next.
 */
#include "app/masters/charts/chart_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/controls/lib_x_grid_model.h"
#include "app/masters/testing/masters_fixture.h"

namespace app {
namespace {

// Converts to UTF-8 so the fields compare directly with the literals in this source.
std::vector<std::string> ExportedTexts(const TExportLine& line) {
  std::vector<std::string> texts;
  for (const auto& field : line.Fields) texts.push_back(field.ToUtf8());
  return texts;
}

class ChartExportTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    Write(testing::ChartBook());
    // The folder has to exist before the exporter is pointed at a CSV file inside it.
    std::filesystem::create_directory(File("CSV"));
    exporter_.CsvFileName = File("CSV/TMP$$$.CSV");
  }
  platform::testing::RecordingDesktopLauncher launcher_;
  TLibXGridModel exporter_;
};

TEST_F(ChartExportTest, EachGridGoesToASheetUnderItsColumnTitles) {
  const struct {
    TChartGrid grid;
    const char* sheet;
    std::vector<std::string> titles;
    std::vector<std::string> first_row;
  } cases[] = {
      {TChartGrid::Accounts,
       "勘定科目",
       {"科目ｺｰﾄﾞ", "科目名", "FlgA", "FlgB", "FlgC", "小科目", "補助科目", "FlgG", "FlgH", "消費税"},
       {"10000", "流動資産", "3", "1", "0", "", "", "", "", ""}},
      {TChartGrid::FundLines,
       "資金収支の科目",
       {"連番", "科目ｺｰﾄﾞ", "科目名", "FlgA", "FlgB", "FlgC", "小科目", "FlgG", "FlgH"},
       {"100", "40100", "授業料収入", "0", "2", "1", "", "", ""}},
      {TChartGrid::SurveyAccounts, "基礎調査勘定科目", {"科目ｺｰﾄﾞ", "科目名", "FlgA", "FlgI"}, {"10000", "流動資産", "3", ""}},
      {TChartGrid::SurveyFundLines, "基礎調査資金科目", {"科目ｺｰﾄﾞ", "科目名", "FlgA", "FlgI"}, {"40100", "授業料収入", "0", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    // The launcher keeps counting across the cases, so each one is measured against the count
    // before it.
    const std::size_t opened = launcher_.opened().size();
    ASSERT_TRUE(ExportChartGrid("AAA", c.grid, exporter_));
    ASSERT_GE(exporter_.Lines().size(), 2u);
    EXPECT_EQ(ExportedTexts(exporter_.Lines()[0]), c.titles);
    EXPECT_EQ(ExportedTexts(exporter_.Lines()[1]), c.first_row);
    EXPECT_EQ(std::filesystem::path(exporter_.SheetFileName()).filename().string(), std::string(c.sheet) + ".xlsx");
    EXPECT_EQ(launcher_.opened().size(), opened + 1);
  }
  // A source still attached here would point at a query that ended with the last call.
  EXPECT_EQ(exporter_.Rows().DataSource(), nullptr);
}

}  // namespace
}  // namespace app
