/*
 * Works the real period dialogs over a newly written book, setting the spin boxes, clicking and
 * typing as a user would. Each test makes a PeriodDialogModel from the program and the two
 * engines, then a dialog over that model. Results are read from outside the dialog as well: the
 * program's voucher mode, the work rows, the collected message texts and the count of beeps.
 */
#include "app/shell/period_dialog_view.h"

#include <cstdlib>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class PeriodDialogViewTest : public testing::TotalsFolderTest {
 protected:
  // The application comes first because Qt widgets cannot be made without one. The book is written
  // before department 1 is chosen.
  PeriodDialogViewTest() {
    platform::testing::TestQtApplication();
    Write(testing::BookA());
    books_.Program().ChooseDepartment(1, platform::Cp932String::FromUtf8("本部"));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  // Member initialisers run before the constructor's body, so both engines take DM() before the
  // book is written.
  TCalc1 calc1_{DM()};
  TCalc2 calc2_{DM()};
};

TEST_F(PeriodDialogViewTest, TheBoxesChoicesAndRunOfEachDialog) {
  const struct {
    TPeriodDialogKind kind;
    const char* title;
    int adjust_choices;
    bool start_enabled;
  } cases[] = {{TPeriodDialogKind::Tkikan, "集計期間（学校法人会計）", 2, true},
               {TPeriodDialogKind::Tkikan1B, "集計期間（学校法人会計）", 3, true},
               {TPeriodDialogKind::TkikanD, "集計期間", 2, false}};
  for (const auto& c : cases) {
    PeriodDialogModel model(books_.Program(), c.kind, calc1_, calc2_);
    SCOPED_TRACE(model.Name());
    TPeriodDialog dialog(model);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.FiscalStart()->text().toStdString(), "会計期首　2024/04/01");
    EXPECT_EQ(dialog.AdjustGroup()->buttons().size(), c.adjust_choices);
    EXPECT_EQ(dialog.UnsettledGroup()->buttons().size(), 2);
    // Choice 0 is expected in each round, although the round before ended with choice 1 clicked.
    EXPECT_TRUE(dialog.AdjustGroup()->button(0)->isChecked());
    // Boxes 0 to 2 hold the start's year, month and day, boxes 3 to 5 the end's. Box 4 gives 4 % 3
    // = 1, the month's range of 1 to 12.
    const int ranges[][2] = {{1990, 2999}, {1, 12}, {1, 31}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(dialog.Box(i)->minimum(), ranges[i % 3][0]);
      EXPECT_EQ(dialog.Box(i)->maximum(), ranges[i % 3][1]);
      // The end can be edited in each dialog, the start only where the case says so: for TkikanD
      // box 2 is disabled and box 3 enabled.
      EXPECT_EQ(dialog.Box(i)->isEnabled(), i >= 3 || c.start_enabled);
    }
    if (c.kind == TPeriodDialogKind::Tkikan1B) {
      if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) dialog.grab().save(QString(keep) + "/kikan1b.png");
    }
    // setValue works on a disabled box too, so the same steps serve TkikanD. The period is
    // 2024/04/01 to 2024/06/30.
    dialog.Box(0)->setValue(2024);
    dialog.Box(1)->setValue(4);
    dialog.Box(2)->setValue(1);
    dialog.Box(3)->setValue(2024);
    dialog.Box(4)->setValue(6);
    dialog.Box(5)->setValue(30);
    dialog.AdjustGroup()->button(1)->click();
    dialog.Button1()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(books_.Program().VoucherModes().AdjustVoucherMode, 1);
    EXPECT_TRUE(dialog.Button1()->isEnabled());
  }
  // Read once after the loop, so this is what the work rows hold after all three runs.
  EXPECT_EQ(testing::ReadWorkFundLines().at("0/50210")["借方"], 65000);
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(PeriodDialogViewTest, AnImpossibleDayIsRefusedAndTheDialogStaysOpen) {
  PeriodDialogModel model(books_.Program(), TPeriodDialogKind::Tkikan, calc1_, calc2_);
  TPeriodDialog dialog(model);
  dialog.show();
  QApplication::processEvents();
  // The parts of 2025/02/30 each lie within their own box's range, the day's being 1 to 31; only
  // the whole date is impossible.
  dialog.Box(3)->setValue(2025);
  dialog.Box(4)->setValue(2);
  dialog.Box(5)->setValue(30);  // the day box checks at once
  // An ASSERT, since back() on an empty list would be undefined.
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts().back(), "日付に変換できない値が渡されました");
  // Pressing the button checks the date again: a second message is added and the dialog is not
  // closed.
  dialog.Button1()->click();
  EXPECT_EQ(boxes_.texts().size(), 2u);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.Button1()->isEnabled());
  dialog.reject();
}

// By keys, twice in a row: the first year box is selected as the dialog
// opens and each box Tab reaches, so that a typed date replaces the one
// shown; a year the box cannot take is not put back without a beep.
TEST_F(PeriodDialogViewTest, TypedDatesReplaceTheBoxesTextsAndARefusedOneBeeps) {
  for (const char* year : {"2024", "2025"}) {
    SCOPED_TRACE(year);
    PeriodDialogModel model(books_.Program(), TPeriodDialogKind::Tkikan1B, calc1_, calc2_);
    TPeriodDialog dialog(model);
    testing::TInputDriver input(dialog);
    ASSERT_EQ(input.Focused(), dialog.Box(0));
    for (const auto& [typed, box] : {std::pair(year, 0), std::pair("5", 1), std::pair("2", 2)}) {
      ASSERT_TRUE(dialog.Box(box)->hasFocus());
      input.Type(typed);
      // Compared before Tab leaves the box. Had the old text not been selected, the typed digits
      // would have joined it.
      EXPECT_EQ(dialog.Box(box)->text().toStdString(), typed);
      input.Tab();
    }
    EXPECT_EQ(dialog.Box(0)->value(), std::atoi(year));
    EXPECT_EQ(dialog.Box(1)->value(), 5);
    EXPECT_EQ(dialog.Box(2)->value(), 2);
    // Made after the accepted date, so that only the refused year's beep is counted.
    platform::testing::ScopedBeepCounter beeps;
    // The third Tab above moved the focus past box 2, so three steps back pass boxes 2 and 1 and
    // reach box 0.
    input.Press(Qt::Key_Tab, Qt::ShiftModifier);
    input.Press(Qt::Key_Tab, Qt::ShiftModifier);
    input.Press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(dialog.Box(0)->hasFocus());
    input.Type("20");  // no year of the books
    input.Tab();
    // 20 is below the box's minimum of 1990, so leaving the box brings back the round's year, with
    // one beep.
    EXPECT_EQ(dialog.Box(0)->value(), std::atoi(year));
    EXPECT_EQ(beeps.count(), 1);
    dialog.reject();
  }
}

}  // namespace
}  // namespace app
