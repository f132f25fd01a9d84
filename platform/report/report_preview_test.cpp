// The preview: page navigation by buttons' actions and keys, zoom, print.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/report/report_layout.h"
#include "platform/report/report_preview.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"

namespace platform {
namespace {

// The preview gets pages already prepared from 120 rows, 3 of them, so the report and its data can
// end with SetUp.
class ReportPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
    auto data = testing::MakeLedgerDataSet(120, 30);
    report->SetDataSet("ledger", data.get());
    report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
    report->DateFormatter = testing::FakeEraDate;
    preview_.SetReport(report->Prepare());
  }
  void Key(int key) {
    // Sent straight to the preview, so the key arrives though the widget is neither shown nor
    // focused.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&preview_, &event);
  }
  TReportPreview preview_;
};

TEST_F(ReportPreviewTest, NavigatesPagesWithinTheReport) {
  EXPECT_EQ(preview_.PageLabelText(), "1 / 3");
  preview_.PriorPage();
  EXPECT_EQ(preview_.PageIndex(), 0);
  preview_.NextPage();
  EXPECT_EQ(preview_.PageLabelText(), "2 / 3");
  preview_.LastPage();
  // Asks for index 3 of pages 0 to 2, which ShowPage brings back to 2.
  preview_.NextPage();
  EXPECT_EQ(preview_.PageIndex(), 2);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(preview_.PageIndex(), 1);
  Key(Qt::Key_Home);
  EXPECT_EQ(preview_.PageIndex(), 0);
  Key(Qt::Key_End);
  EXPECT_EQ(preview_.PageLabelText(), "3 / 3");
  preview_.ShowPage(99);
  EXPECT_EQ(preview_.PageIndex(), 2);
}

TEST_F(ReportPreviewTest, ZoomRedrawsThePageAtTheNewScale) {
  int width = preview_.PageImage().width();
  // 210 mm / 25.4 x 96 is 793.7 pixels; the tolerance of 1 covers rounding to whole pixels.
  EXPECT_NEAR(width, 794 * preview_.devicePixelRatioF(), 1);  // A4 at 96 dpi
  preview_.SetZoom(2.0);
  EXPECT_NEAR(preview_.PageImage().width(), 2 * width, 1);
  // Outside the range, so SetZoom cuts it to 4.0 rather than refusing it.
  preview_.SetZoom(100);
  EXPECT_EQ(preview_.Zoom(), 4.0);
}

TEST_F(ReportPreviewTest, PrintHandsTheWholeReportToThePrintAction) {
  int pages = 0;
  // Takes the place of the print dialog, which would wait for a user.
  preview_.PrintHandler = [&](const TPreparedReport& report) {
    pages = report.PageCount();
    return true;
  };
  EXPECT_TRUE(preview_.Print());
  EXPECT_EQ(pages, 3);
  preview_.SetReport(TPreparedReport());
  // Print returns before it reaches the handler, because PageCount() is 0.
  EXPECT_FALSE(preview_.Print());
  EXPECT_EQ(preview_.PageLabelText(), "0 / 0");
}

}  // namespace
}  // namespace platform
