#include "app/core/print_options_print.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::testing::PreparedTextsNamed;

class PrintOptionsTest : public ::testing::Test {
 protected:
  PrintOptionsTest() {
    platform::testing::TestQtApplication();
    report_ = platform::LoadReportLayout(platform::testing::ReportLayoutPath("core/print_options.json"));
    // 120 rows in 4 accounts; every third row has no debit.
    data_ = platform::testing::MakeLedgerDataSet(120, 30);
    report_->SetDataSet("frxDBDataset1", data_.get());
  }

  // How many prepared objects carry the name.
  int Placed(const platform::TPreparedReport& prepared, const std::string& name) {
    int count = 0;
    for (const platform::TPreparedPage& page : prepared.Pages) {
      count += static_cast<int>(std::count_if(page.Items.begin(), page.Items.end(), [&](const auto& item) {
        return item.Object->Name == name;
      }));
    }
    return count;
  }

  std::unique_ptr<platform::TReport> report_;
  std::unique_ptr<platform::TDataSet> data_;
};

TEST_F(PrintOptionsTest, ZeroPrintOptionHidesOrShowsTheZeroAmounts) {
  struct Case {
    int option;
    const char* zero_debit;
  };
  for (const Case c : {Case{0, "0"}, Case{1, ""}, Case{2, ""}}) {
    SCOPED_TRACE(c.option);
    ApplyZeroPrintOption(*report_, 2, c.option);
    const platform::TPreparedReport prepared = report_->Prepare();
    EXPECT_EQ(PreparedTextsNamed(prepared, "memoF1").at(2), c.zero_debit);  // row 3: no debit
    EXPECT_EQ(PreparedTextsNamed(prepared, "memoF1").at(0), "1,000");
    EXPECT_EQ(PreparedTextsNamed(prepared, "memoF2").at(0), c.zero_debit);  // row 1: no credit
  }
  // A count beyond the layout's columns names the missing one.
  EXPECT_THROW(ApplyZeroPrintOption(*report_, 3, 0), platform::EReportError);
}

TEST_F(PrintOptionsTest, ShadingAndPageBreakOptions) {
  struct Case {
    int shading, page_break;
    int shapes, group_headers, pages;
  };
  const Case cases[] = {
      {0, 0, 120, 4, 4},  // shaded, each account on its own page
      {1, 1, 0, 0, 3},    // plain, the accounts run on
      {5, 7, 0, 0, 3},    // an unknown page-break option keeps the band as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shading) + "/" + std::to_string(c.page_break));
    ApplyShadingOption(*report_, c.shading);
    ApplyPageBreakOption(*report_, c.page_break);
    const platform::TPreparedReport prepared = report_->Prepare();
    EXPECT_EQ(Placed(prepared, "ShapeColor"), c.shapes);
    EXPECT_EQ(Placed(prepared, "GroupName"), c.group_headers);
    EXPECT_EQ(prepared.PageCount(), c.pages);
  }
}

TEST_F(PrintOptionsTest, PrintLayoutSetsFontRowHeightAndMargin) {
  ApplyPrintLayout(*report_, 11, 5, 25);
  EXPECT_EQ(report_->TextByName("memoF1").Font.Size, 11);
  EXPECT_EQ(report_->TextByName("NameText").Font.Size, 11);
  EXPECT_EQ(report_->ObjectByName("ShapeColor").Size.Height, 19);  // 5 x 3.7795 = 18.8975
  EXPECT_EQ(report_->PageByName("page1").LeftMargin, 25);
  ApplyPrintLayout(*report_, 9, 8, 10);
  EXPECT_EQ(report_->ObjectByName("ShapeColor").Size.Height, 30);  // 30.236

  // What a person sees: a PDF of the options applied, kept when asked.
  ApplyZeroPrintOption(*report_, 2, 1);
  ApplyShadingOption(*report_, 0);
  ApplyPageBreakOption(*report_, 1);
  if (const char* keep = std::getenv("KURA_KEEP_PRINTS")) {
    platform::ExportReportPdf(report_->Prepare(), std::string(keep) + "/print_options.pdf");
  }
}

}  // namespace
}  // namespace app
