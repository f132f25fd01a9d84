// The preview shown through the UI services' modal screens.

#include <gtest/gtest.h>

#include <QDialog>

#include <stdexcept>

#include "platform/report/report_layout.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

TPreparedReport PreparedLedger() {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  auto data = testing::MakeLedgerDataSet(120, 30);
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  report->DateFormatter = testing::FakeEraDate;
  return report->Prepare();
}

TEST(ReportPreviewScreenTest, ShowsTheReportAsTheNamedModalScreen) {
  testing::ScriptedModalScreens screens;
  int pages_seen = -1;
  screens.OnShow(std::string(kReportPreviewScreen), [&] {
    pages_seen = ReportInPreview()->PageCount();
    // The screen the Qt service would show holds a preview of that report.
    auto dialog = MakeReportPreviewDialog(nullptr);
    auto* preview = dialog->findChild<TReportPreview*>("ReportPreview");
    EXPECT_NE(preview, nullptr);
    if (preview != nullptr) {
      EXPECT_EQ(preview->PageLabelText(), "1 / 3");
    }
    EXPECT_EQ(dialog->size(), QSize(1024, 768));
    return mrOk;
  });
  EXPECT_EQ(ShowReportPreview(PreparedLedger(), nullptr), mrOk);
  EXPECT_EQ(pages_seen, 3);
  ASSERT_EQ(screens.shown().size(), 1u);
  EXPECT_EQ(screens.shown()[0].Name, kReportPreviewScreen);
  // The report is the screen's only for the length of the showing.
  EXPECT_EQ(ReportInPreview(), nullptr);
  EXPECT_THROW(MakeReportPreviewDialog(nullptr), std::logic_error);
}

}  // namespace
}  // namespace platform
