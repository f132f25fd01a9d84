// What the ledgers' prints rely on in the print-option helpers: the zero
// option on the amount columns "memoF1" … of each ledger layout, the
// shading shape "ShapeColor" and the group header "GroupHeader1" of the
// layouts that offer them, and the error naming a column a layout lacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/print_options_print.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

std::unique_ptr<platform::TReport> Layout(const std::string& path) {
  platform::testing::TestQtApplication();
  return platform::LoadReportLayout(platform::testing::ReportLayoutPath(path));
}

TEST(ProgramServicesContractPrintTest, TheZeroOptionOnEachLedgerLayoutsAmountColumns) {
  const struct {
    const char* layout;
    int columns;  // memoF1 … memoF<columns>
  } cases[] = {
      {"ledgers/subaccount_totals.json", 4},
      {"ledgers/description_totals.json", 4},
      {"ledgers/description_detail.json", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    auto report = Layout(c.layout);
    for (const int option : {0, 1, 2}) {
      ApplyZeroPrintOption(*report, c.columns, option);
      for (int i = 1; i <= c.columns; ++i)
        EXPECT_EQ(report->TextByName("memoF" + std::to_string(i)).HideZeros, option != 0) << option << " " << i;
    }
    EXPECT_THROW(ApplyZeroPrintOption(*report, c.columns + 1, 0), platform::EReportError);
  }
}

TEST(ProgramServicesContractPrintTest, TheShadingAndPageBreakOptions) {
  auto report = Layout("core/print_options.json");
  const struct {
    int shading, page_break;
    bool shape, header, new_page;
  } cases[] = {
      {0, 0, true, true, true},
      {1, 1, false, false, false},
      {0, 7, true, false, false},  // an unknown page-break option keeps the band as it was
      {2, 0, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.shading) + "/" + std::to_string(c.page_break));
    ApplyShadingOption(*report, c.shading);
    ApplyPageBreakOption(*report, c.page_break);
    EXPECT_EQ(report->ObjectByName("ShapeColor").Visible, c.shape);
    EXPECT_EQ(report->BandByName("GroupHeader1").Visible, c.header);
    EXPECT_EQ(report->BandByName("GroupHeader1").StartNewPage, c.new_page);
  }
  auto ledger = Layout("ledgers/subaccount_totals.json");
  EXPECT_THROW(ApplyShadingOption(*ledger, 0), platform::EReportError);
}

}  // namespace
}  // namespace app
