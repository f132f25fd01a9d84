/*
 * Runs the progress gauge and the busy cursor together, as a long operation uses them. The
 * scripted pair counts steps, captions and nesting for a normal end, a cancel and an exception;
 * the Qt pair is checked on its real widgets and on the application's override cursor. In each
 * case the scope objects must leave the gauge hidden and the cursor restored.
 */
#include "platform/ui/progress_gauge.h"
#include "platform/ui/qt_busy_cursor.h"
#include "platform/ui/qt_progress_gauge.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

// A long operation as the program writes one: a step per record, stopping
// when the user cancels. Returns the records done.
int CopyRecordsWithGauge(int records) {
  ScopedBusyCursor busy;
  ScopedProgress progress(Cp932String::FromUtf8("コピー中"), records);
  int done = 0;
  for (int i = 0; i < records; ++i) {
    // The poll comes before the record is counted, so a cancelled record is neither done nor
    // stepped, and `done` matches the gauge's position.
    if (progress.gauge().Cancelled()) break;
    ++done;
    progress.gauge().Step();
  }
  return done;
}

TEST(ProgressGaugeTest, ScriptedGaugeCancelsAfterNSteps) {
  struct Case {
    int CancelAfter;
    int Records;
    int Done;
  };
  // Cancelling after 3 of 10 leaves 3 done, after 0 none; a limit of 20 is never reached, so all
  // 10 records are done.
  for (const Case& c : {Case{3, 10, 3}, Case{0, 10, 0}, Case{20, 10, 10}}) {
    testing::ScriptedProgressGauge gauge;
    testing::CountingBusyCursor cursor;
    gauge.CancelAfter(c.CancelAfter);
    EXPECT_EQ(CopyRecordsWithGauge(c.Records), c.Done);
    EXPECT_EQ(gauge.position(), c.Done);
    EXPECT_EQ(gauge.maximum(), c.Records);
    EXPECT_FALSE(gauge.visible()) << "the gauge is hidden when the operation ends";
    EXPECT_EQ(gauge.captions(), std::vector<std::string>{"コピー中"});
    EXPECT_EQ(cursor.depth(), 0);
    EXPECT_EQ(cursor.shown(), 1);
  }
}

TEST(ProgressGaugeTest, GaugeAndCursorEndWhenTheOperationThrows) {
  testing::ScriptedProgressGauge gauge;
  testing::CountingBusyCursor cursor;
  // Gauge and cursor are declared outside the throwing block so that they can still be read after
  // unwinding. Two nested busy scopes reach depth 2 but show the cursor once.
  EXPECT_THROW(
      {
        ScopedBusyCursor busy;
        ScopedBusyCursor nested;
        ScopedProgress progress(Cp932String::FromUtf8("集計中"), 5);
        progress.gauge().Step(9);
        EXPECT_EQ(gauge.position(), 5) << "steps stop at the maximum";
        EXPECT_EQ(cursor.depth(), 2);
        throw std::runtime_error("engine error");
      },
      std::runtime_error);
  EXPECT_FALSE(gauge.visible());
  EXPECT_EQ(cursor.depth(), 0);
  EXPECT_EQ(cursor.shown(), 1);
}

TEST(ProgressGaugeTest, QtGaugeShowsCaptionAndStepsAndTakesTheCancelClick) {
  testing::TestQtApplication();
  QtProgressGauge gauge;
  QtBusyCursor cursor;
  ProgressGauge* previous_gauge = SetProgressGauge(&gauge);
  BusyCursor* previous_cursor = SetBusyCursor(&cursor);
  {
    ScopedProgress progress(Cp932String::FromUtf8("データを修復しています"), 4);
    QWidget* window = gauge.window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "GaugeView");
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QString::fromUtf8("データを修復しています"));
    // The title names the work, whatever its steps say below.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("データを修復しています"));
    gauge.SetCaption(Cp932String::FromUtf8("2 / 4"));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("データを修復しています"));
    auto* bar = window->findChild<QProgressBar*>();
    gauge.Step(1);
    // 1 + 10 steps would make 11; the bar stops at its maximum of 4.
    gauge.Step(10);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_FALSE(gauge.Cancelled());
    window->findChild<QPushButton*>()->click();
    EXPECT_TRUE(gauge.Cancelled());
    {
      ScopedBusyCursor busy;
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  // The scope has ended, so its destructor has hidden the window, which still exists and is used
  // again by the next Start.
  EXPECT_FALSE(gauge.window()->isVisible());
  // A new operation starts uncancelled.
  gauge.Start(Cp932String::FromUtf8("次"), 2);
  EXPECT_FALSE(gauge.Cancelled());
  EXPECT_EQ(gauge.window()->windowTitle(), QString::fromUtf8("次"));
  // An empty caption still needs a window title, so the gauge falls back to a general one.
  gauge.Start(Cp932String(), 2);
  EXPECT_EQ(gauge.window()->windowTitle(), QString::fromUtf8("処理中"));
  gauge.Finish();
  // Both Qt objects are local, so the previous ones are put back before they are destroyed.
  SetBusyCursor(previous_cursor);
  SetProgressGauge(previous_gauge);
}

}  // namespace
}  // namespace platform
