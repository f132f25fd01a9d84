// The consolidation under the real progress gauge: the gauge shows the
// merge moving, a click on 中止 stops it, and the consolidated journal is
// left empty while the books stay as they were. With KURA_SCREENSHOT_DIR
// set it saves the gauge as consolidation_progress.png there.

#include <vector>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/progress_steps.h"
#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/consolidation_journal.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "platform/ui/qt_progress_gauge.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::ReadJournal;
using testing::TWorkLine;

// Holds a generated book with three departments and the columns that consolidate them, built
// straight from a list without the dialog.
class ConsolidationProgressViewTest : public testing::TotalsFolderTest {
 protected:
  ConsolidationProgressViewTest() {
    QApplication& application = platform::testing::TestQtApplication();
    // The first installed family is used; with neither, the application's font stays as it is.
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
      if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setPointSize(10);
        application.setFont(font);
        break;
      }
    }
    testing::TBookSizes sizes;
    sizes.departments = 3;
    sizes.lines = 300;
    Write(testing::GenerateBook(5, sizes));
    std::vector<TConsolidationDept> depts;
    for (int d = 1; d <= sizes.departments; ++d) depts.push_back({d, Cp932String("x"), 1, {}});
    columns_ = BuildConsolidationColumns(depts).Columns;
  }

  void ExpectAClickOnStopLeavesNoHalfJournal();

  TDeptColumns columns_;
};

// Also when the journal's file is out of key order: voucher 1 written
// again, as the voucher screen writes a voucher, lies after the others.
TEST_F(ConsolidationProgressViewTest, ClickingStopOnTheGaugeLeavesNoHalfJournal) {
  // The second pass works on the same folder, which it can do because the first leaves the book's
  // journal unchanged.
  for (const bool in_key_order : {true, false}) {
    SCOPED_TRACE(in_key_order ? "in key order" : "voucher 1 written again");
    if (!in_key_order) {
      std::vector<testing::TBookLine> voucher;
      // Read in full before the delete below, since the rewritten voucher takes its accounts and
      // flag from the stored line.
      for (const TWorkLine& line : ReadJournal(false)) {
        if (line.SNo != 1) continue;
        voucher.push_back(testing::BalancedLine(1, "2024-05-01", line.Lcode.c_str(), line.Rcode.c_str(), 1234, "訂正"));
        voucher.back().FlgT = line.FlgT.value_or(0);
      }
      // Checked before anything is deleted: the voucher must be a single line, or the rewrite
      // would not match it.
      ASSERT_EQ(voucher.size(), 1u);
      testing::RunSql("AAA", "Delete From denpyou1 where SNo=1");
      testing::WriteJournal(voucher);
    }
    ExpectAClickOnStopLeavesNoHalfJournal();
  }
}

// Merges with a step that clicks the stop button halfway, then compares both journals with what is
// expected; ReadJournal(false) gives the book's journal, ReadJournal(true) the consolidated one.
void ConsolidationProgressViewTest::ExpectAClickOnStopLeavesNoHalfJournal() {
  const std::vector<TWorkLine> books = ReadJournal(false);
  platform::QtProgressGauge gauge;
  QWidget* window = gauge.window();
  const TProgressStep shown = GaugeSteps(gauge, Cp932String::FromUtf8("合計処理をしています"));
  // In both variables -1 means that it has not happened yet.
  int stopped_at = -1;
  int clicked_at = -1;
  const bool finished = THeigou3(DM(), columns_).MergeVouchers([&](int done, int total) {
    // Integer division: a total of 301 clicks at 150. The second condition keeps it to one click
    // even if the same count is reported again.
    if (done == total / 2 && clicked_at < 0) {
      clicked_at = done;
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->findChild<QLabel*>()->text().toStdString(), "合計処理をしています");
      EXPECT_EQ(window->windowTitle().toStdString(), "合計処理をしています");
      auto* bar = window->findChild<QProgressBar*>();
      EXPECT_EQ(bar->maximum(), total);
      // The bar already stands above zero because earlier steps went through the gauge; this one
      // has not reached it yet.
      EXPECT_GT(bar->value(), 0);
      auto* stop = window->findChild<QPushButton*>();
      EXPECT_EQ(stop->text().toStdString(), "中止");
      window->resize(window->sizeHint());
      platform::testing::SaveScreenshot(*window, "consolidation_progress.png");
      QTest::mouseClick(stop, Qt::LeftButton);
    }
    // Called after the click, so the gauge reports the stop in this same step. Called before it,
    // the merge would run on and stopped_at would come out later than clicked_at.
    const bool go_on = shown(done, total);
    if (!go_on && stopped_at < 0) stopped_at = done;
    return go_on;
  });
  gauge.Finish();
  EXPECT_FALSE(finished);
  // Without this check, a merge that never reached the halfway step would leave both values at -1
  // and pass the comparison below.
  EXPECT_GE(clicked_at, 0);
  EXPECT_EQ(stopped_at, clicked_at);
  EXPECT_EQ(ReadJournal(false), books);
  EXPECT_TRUE(ReadJournal(true).empty());
}

}  // namespace
}  // namespace app
