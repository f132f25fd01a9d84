// The fixed-asset schedule on paper, read back from the PDF with pdftotext:
// the headings, group 0 without a name closed by its "計", the group of
// 有形固定資産, the folded depreciation, the total, the page number and
// the corporation name by the options. With KURA_REPORT_OUTPUT_DIR set the
// PDF is kept there as fixed_asset_schedule.pdf.

#include "app/statements/schedules/fixed_asset_schedule_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/program/program.h"
#include "app/statements/schedules/fixed_asset_schedule_model.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The diagonals drawn in the 累計 cells.
int Diagonals(const platform::TPreparedReport& pages) {
  int count = 0;
  for (const platform::TPreparedPage& page : pages.Pages)
    for (const platform::TPreparedItem& item : page.Items)
      if (item.Object->Name == "DiagonalLine" && item.Object->Enabled) ++count;
  return count;
}

class FixedAssetSchedulePrintTest : public platform::testing::TempFolderTest {};

TEST_F(FixedAssetSchedulePrintTest, GroupsTotalsAndOptions) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  FixedAssetScheduleModel model(books.Program());
  model.FormShow();
  const std::string pdf = File("fixed_asset_schedule.pdf");
  const platform::TPreparedReport pages = PrepareFixedAssetSchedule(books.Program(), model);
  platform::ExportReportPdf(pages, pdf);
  platform::testing::KeepReportPdf(pages, "fixed_asset_schedule.pdf");
  const std::string text = testing::WithoutBlanks(platform::testing::PdfLayoutText(pdf));
  // Group 0: 現金預金, 現金, 普通預金 (未収入金 has no amount); its 計 is
  // the sum of 現金 and 普通預金 only, since 現金預金 is their total row.
  // Group 1: 建物 and 備品 under 有形固定資産. The 合計 is the two 計.
  for (const char* expected :
       {"固定資産明細表", "（単位円）", "科目", "期首残高", "当期増加額", "当期減少額", "期末残高", "減価償却額の累計額",
        "差引期末残高", "摘要", "令和06年4月1日から", "令和06年6月30日まで", "現金預金2,500,0003,100,0001,470,0004,130,000",
        "計2,500,0003,100,0001,470,0004,130,00004,130,000", "有形固定資産",
        "建物10,000,000",  "10,000,0004,000,0006,000,000", "備品500,000100,0000600,000600,000",
        "計10,500,000100,000010,600,0004,000,0006,600,000", "合計13,000,0003,200,0001,470,00014,730,0004,000,00010,730,000",
        "-1-"})
    EXPECT_NE(text.find(testing::WithoutBlanks(expected)), std::string::npos) << expected << "\n" << text;
  for (const char* unexpected : {"累計額0", "未収入金", "建物減価償却累計額"})
    EXPECT_EQ(text.find(testing::WithoutBlanks(unexpected)), std::string::npos) << unexpected << "\n" << text;
  // Every row but the building's has a diagonal: 現金預金, 現金, 普通預金, 備品.
  EXPECT_EQ(Diagonals(pages), 4);

  // The corporation name shows only when chosen; the page number hides when
  // chosen so, and counts from the first page's number.
  struct Case {
    int corporation, page_numbers;
    const char* first;
    bool page_shown;
    const char* page;
  };
  const Case cases[] = {{0, 0, "7", true, "-7-"}, {1, 1, "7", false, "-7-"}, {-1, -1, "x", true, "-1-"}};
  for (const Case& c : cases) {
    model.RadioGroup1 = c.corporation;
    model.RadioGroup2 = c.page_numbers;
    model.Edit1 = c.first;
    const platform::TPreparedReport options = PrepareFixedAssetSchedule(books.Program(), model);
    platform::ExportReportPdf(options, pdf);
    const std::string shown = testing::WithoutBlanks(platform::testing::PdfLayoutText(pdf));
    EXPECT_EQ(shown.find(c.page) != std::string::npos, c.page_shown) << c.page << "\n" << shown;
    bool corporation = false;
    for (const platform::TPreparedPage& page : options.Pages)
      for (const platform::TPreparedItem& item : page.Items)
        corporation = corporation || (item.Object->Name == "QRDBTextHoujin" && item.Object->Enabled);
    EXPECT_EQ(corporation, c.corporation == 0) << c.corporation;
  }
  model.FormClose();
}

}  // namespace
}  // namespace app
