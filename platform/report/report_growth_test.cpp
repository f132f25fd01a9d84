// Rows that grow to their wrapped text: the sample ledger's description over
// three lines prints every character, the row is three lines high, the
// cells beside it keep their text where it was and their rules follow the
// row, and a grown row that no longer fits goes to the next page whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

// 49 characters: two full lines of the description column and a part.
constexpr char kLongDescription[] =
    "四月分の教材費と実験用の消耗品代金を業者へまとめて支払った件で、領収書は事務室の金庫に保管したもの";

struct GrowthItem {
  const TReportText* text = nullptr;
  int page = -1;
  double y = 0;
};

// The object `name` of data row `row` (from 1): the row-th one printed.
GrowthItem FindRowItem(const TPreparedReport& prepared, const std::string& name, int row) {
  int seen = 0;
  for (int page = 0; page < prepared.PageCount(); ++page) {
    for (const TPreparedItem& item : prepared.Pages[static_cast<std::size_t>(page)].Items) {
      const auto* text = dynamic_cast<const TReportText*>(item.Object.get());
      if (text && text->Name == name && ++seen == row) return {text, page, item.OffsetY + text->Size.Top};
    }
  }
  return {};
}

// The top (points) of the first PDF word on page `page` (from 1) that holds `word`.
double PdfWordTop(const std::string& pdf, int page, const std::string& word) {
  std::string xml = testing::RunReportTool("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                           std::to_string(page) + " '" + pdf + "' -");
  std::regex pattern("yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pattern); it != std::sregex_iterator(); ++it) {
    if ((*it)[2].str().find(word) != std::string::npos) return std::stod((*it)[1].str());
  }
  ADD_FAILURE() << "no word " << word << " on page " << page;
  return -1;
}

class ReportGrowthTest : public testing::TempFolderTest {
 protected:
  TPreparedReport PrepareLedger(const std::map<int, std::string>& descriptions) {
    report_ = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
    data_ = testing::MakeLedgerDataSet(120, 30, descriptions);
    report_->SetDataSet("ledger", data_.get());
    report_->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
    report_->DateFormatter = testing::FakeEraDate;
    return report_->Prepare();
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> data_;
};

TEST_F(ReportGrowthTest, ThreeLineDescriptionPrintsWholeInARowThreeLinesHigh) {
  TPreparedReport prepared = PrepareLedger({{5, kLongDescription}});
  GrowthItem before = FindRowItem(prepared, "DescriptionText", 4);
  GrowthItem grown = FindRowItem(prepared, "DescriptionText", 5);
  GrowthItem after = FindRowItem(prepared, "DescriptionText", 6);
  ASSERT_TRUE(before.text && grown.text && after.text);
  ASSERT_EQ(grown.text->PrintedLines().size(), 3u);
  const double line = (grown.text->NeededHeight() - 6) / 3;  // padding 3 above and below
  EXPECT_GT(line, 10);
  EXPECT_LT(line, 14);
  EXPECT_NEAR(grown.text->Size.Height, 3 * line + 6, 1e-6);
  EXPECT_NEAR(before.text->Size.Height, 20, 1e-9);
  EXPECT_NEAR(after.text->Size.Height, 20, 1e-9);
  // The next row starts under the grown one; the one before keeps its place.
  EXPECT_NEAR(grown.y - before.y, 20, 1e-6);
  EXPECT_NEAR(after.y - grown.y, grown.text->Size.Height, 1e-6);
  // The cells beside it are as high as the row (their rules follow it).
  for (const char* neighbour : {"DateText", "NoText", "memoF1", "memoF2"}) {
    GrowthItem cell = FindRowItem(prepared, neighbour, 5);
    ASSERT_TRUE(cell.text) << neighbour;
    EXPECT_NEAR(cell.text->Size.Height, grown.text->Size.Height, 1e-6) << neighbour;
    EXPECT_NEAR(cell.y, grown.y, 1e-6) << neighbour;
  }

  std::string pdf = File("grown.pdf");
  ExportReportPdf(prepared, pdf);
  // To look at the page: KURA_REPORT_OUTPUT_DIR=folder keeps a copy.
  if (const char* keep = std::getenv("KURA_REPORT_OUTPUT_DIR"))
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / "sample_ledger_grown.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  // Every character is printed, in three lines.
  std::string text = testing::RunReportTool("pdftotext -f 1 -l 1 '" + pdf + "' -");
  std::string joined;
  for (char c : text) {
    if (c != '\n' && c != ' ') joined += c;
  }
  EXPECT_THAT(joined, HasSubstr(kLongDescription));
  // The date beside it stays on the row's first line, 20 units (15 points)
  // under the date of the row before, and the next row's date comes a whole
  // grown row lower.
  const double date4 = PdfWordTop(pdf, 1, "令和8年4月4日");
  const double date5 = PdfWordTop(pdf, 1, "令和8年4月5日");
  const double date6 = PdfWordTop(pdf, 1, "令和8年4月6日");
  EXPECT_NEAR(date5 - date4, 15, 0.2);
  EXPECT_NEAR(date6 - date5, grown.text->Size.Height * 72 / 96, 0.2);
  // The first and last lines of the description lie a row apart less one line.
  const double first_line = PdfWordTop(pdf, 1, "四月分");
  const double last_line = PdfWordTop(pdf, 1, "保管したもの");
  EXPECT_NEAR(last_line - first_line, 2 * line * 72 / 96, 0.5);
}

TEST_F(ReportGrowthTest, GrownRowThatNoLongerFitsMovesToTheNextPageWhole) {
  // Row 43 is the last row of page 1 at its ordinary height.
  TPreparedReport plain = PrepareLedger({});
  ASSERT_EQ(FindRowItem(plain, "DescriptionText", 43).page, 0);
  ASSERT_EQ(FindRowItem(plain, "DescriptionText", 44).page, 1);

  TPreparedReport prepared = PrepareLedger({{43, kLongDescription}});
  EXPECT_EQ(FindRowItem(prepared, "DescriptionText", 42).page, 0);
  GrowthItem moved = FindRowItem(prepared, "DescriptionText", 43);
  EXPECT_EQ(moved.page, 1);
  EXPECT_EQ(moved.text->PrintedLines().size(), 3u);
  for (const char* neighbour : {"DateText", "NoText", "memoF1", "memoF2"})
    EXPECT_EQ(FindRowItem(prepared, neighbour, 43).page, 1) << neighbour;
}

TEST_F(ReportGrowthTest, FirstRowUnderAHeadingRulesItsTop) {
  TPreparedReport prepared = PrepareLedger({});
  // Row 1 is under the account line, row 2 under row 1; row 31 opens the
  // second account and row 44 the second page (under its continued line).
  for (auto [row, ruled] : {std::pair{1, true}, {2, false}, {31, true}, {32, false}, {44, true}}) {
    GrowthItem cell = FindRowItem(prepared, "DescriptionText", row);
    ASSERT_TRUE(cell.text) << row;
    EXPECT_EQ(cell.text->Frame.Top, ruled) << "row " << row;
    EXPECT_TRUE(cell.text->Frame.Left && cell.text->Frame.Bottom) << "row " << row;
  }
}

}  // namespace
}  // namespace platform
