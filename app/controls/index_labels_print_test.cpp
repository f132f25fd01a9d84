// The label sheets: six labels across, seven down, 42 on an A4 page, with
// the names in an embedded Japanese Mincho font.

#include "app/controls/index_labels_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/data/testing/memory_data_set.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/report/testing/prepared_texts.h"

namespace app {
namespace {

// Builds label rows in memory, so the layouts are tested without a work folder or a query.
class IndexLabelsPrintTest : public platform::testing::TempFolderTest {
 protected:
  // The Qt application has to exist before a report is laid out, because Qt's fonts depend on it.
  IndexLabelsPrintTest() { platform::testing::TestQtApplication(); }

  // A fresh set of `count` label rows.
  void AddNames(int count) {
    // A new data set each time keeps the rows of one case out of the next.
    rows_ = std::make_unique<platform::testing::TMemoryDataSet>();
    rows_->FieldDefs().Add(Cp932String::FromUtf8("科目名").bytes(), platform::ftString, 40);
    rows_->Open();
    const char* names[] = {"現金", "普通預金", "授業料収入", "教員人件費支出", "消耗品費", "未払金"};
    std::vector<std::vector<platform::TVariant>> values;
    // The six names repeat in turn: with 50 rows the last one has i = 49, and 49 % 6 = 1 gives the
    // second name.
    for (int i = 0; i < count; ++i) values.push_back({platform::TVariant(Cp932String::FromUtf8(names[i % 6]))});
    rows_->AddRows(values);
  }

  std::unique_ptr<platform::testing::TMemoryDataSet> rows_;
};

TEST_F(IndexLabelsPrintTest, FortyTwoLabelsToAPageOnEitherSheet) {
  struct Case {
    TIndexSheet sheet;
    int names;
    int pages;
  };
  // 42 names just fill a page, 50 leave 8 for a second one, and 85 = 2 * 42 + 1 need a third page
  // for a single label.
  const Case cases[] = {{TIndexSheet::KpcT691bR, 42, 1}, {TIndexSheet::KpcT691bR, 50, 2},
                        {TIndexSheet::LbpT691bR, 85, 3}};
  for (const Case& c : cases) {
    AddNames(c.names);
    platform::TPreparedReport labels = PrepareIndexLabels(*rows_, c.sheet);
    EXPECT_EQ(labels.PageCount(), c.pages) << c.names;
    // Each name twice on its label.
    EXPECT_EQ(labels.Pages[0].Items.size(), 2u * std::min(c.names, 42)) << c.names;
  }
}

TEST_F(IndexLabelsPrintTest, TheSheetGoesToAPdfWithTheJapaneseFontEmbedded) {
  AddNames(50);
  const std::string pdf = File("labels.pdf");
  const platform::TPreparedReport printed = PrepareIndexLabels(*rows_, TIndexSheet::KpcT691bR);
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "index_labels.pdf");
  // Read as raw bytes; the searches below therefore rely on these entries standing uncompressed in
  // the file.
  std::ifstream in(pdf, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  EXPECT_NE(text.find("/Count 2"), std::string::npos) << "two pages";
  EXPECT_NE(text.find("Mincho"), std::string::npos) << "the Mincho font is named";
  // FontFile2 is the PDF key under which an embedded TrueType font program is stored; the font's
  // name alone would not prove embedding.
  EXPECT_NE(text.find("/FontFile2"), std::string::npos) << "and embedded";
}

}  // namespace
}  // namespace app
