// The breakdown dialog on the offscreen platform (or an X server): its
// boxes and choices, a run through the model and a refused date. With
// KURA_SCREENSHOT_DIR set it saves what it shows as breakdown_dialog.png
// there.

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/breakdown_dialog_view.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Prepares the books, the department and its columns as a run needs them. The model is a member
// while the dialogs are local to the tests, so a dialog's destructor can still call FormClose on
// it.
class BreakdownDialogViewTest : public testing::TotalsFolderTest {
 protected:
  BreakdownDialogViewTest() {
    // The application object has to exist before fonts are looked up or a widget is made.
    QApplication& application = platform::testing::TestQtApplication();
    // Takes the first of the two Japanese fonts that is installed; with neither, the default font
    // stays.
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
      if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setPointSize(10);
        application.setFont(font);
        break;
      }
    }
    Write(testing::BookD());
    books_.Program().ChooseDepartment(0, Cp932String::FromUtf8("学園合計"));
    books_.Program().SetDeptColumns(ReadConsolidationColumns().Columns);
  }

  // Records the messages, so a refusal can be checked without a box waiting for an answer.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedProgressGauge gauge_;
  BreakdownDialogModel model_{books_.Program()};
};

TEST_F(BreakdownDialogViewTest, TheBoxesChoicesAndARun) {
  Tkikan3C dialog(model_);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.objectName(), "Tkikan3C");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "部門集計");
  EXPECT_EQ(dialog.Label1()->text().toStdString(), "会計期首　2024/04/01");
  const int ranges[][2] = {{1, 2999}, {1, 12}, {1, 31}};
  for (int i = 0; i < 6; ++i) {
    // The start and the end share the limits: box 4 is the end month, and 4 % 3 = 1 picks the
    // range 1 to 12.
    EXPECT_EQ(dialog.Box(i)->minimum(), ranges[i % 3][0]);
    EXPECT_EQ(dialog.Box(i)->maximum(), ranges[i % 3][1]);
  }
  EXPECT_EQ(dialog.Box(0)->value(), 2024);
  EXPECT_EQ(dialog.Box(1)->value(), 4);
  const struct {
    QButtonGroup* group;
    const char* second;
  } groups[] = {{dialog.AdjustGroup(), "整理伝票は除く"},
                {dialog.UnsettledGroup(), "未決済伝票は除く"},
                {dialog.OutputGroup(), "しない"}};
  for (const auto& g : groups) {
    ASSERT_EQ(g.group->buttons().size(), 2);
    // A new model starts with index 0 in each group, and Fill has to check that button.
    EXPECT_TRUE(g.group->button(0)->isChecked());
    EXPECT_EQ(g.group->button(1)->text().toStdString(), g.second);
  }
  EXPECT_EQ(dialog.Button1()->text().toStdString(), "実    行");

  platform::testing::SaveScreenshot(dialog, "breakdown_dialog.png");

  // The end boxes start from the real date, as no fake clock is set here, so the test gives them
  // fixed values. The start stays at 1 April 2024.
  dialog.Box(3)->setValue(2025);
  dialog.Box(4)->setValue(3);
  dialog.Box(5)->setValue(31);
  // click() acts like a user's click and so reaches the model; setChecked would change the button
  // alone.
  dialog.OutputGroup()->button(1)->click();
  dialog.Button1()->click();
  // The clicks are handled before they return, so the result can be read without waiting for
  // events.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Button1()->isEnabled());
  EXPECT_EQ(model_.OutputIndex(), 1);
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("40100")["部門合計"], 1750000);
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(BreakdownDialogViewTest, AnImpossibleDayIsRefusedAndTheDialogStaysOpen) {
  Tkikan3C dialog(model_);
  dialog.show();
  platform::testing::SettleEvents();
  // Year, month and day each lie within their own box's range, but September has 30 days. The
  // boxes therefore let the date through, and it is the model that refuses it.
  dialog.Box(3)->setValue(2024);
  dialog.Box(4)->setValue(9);
  dialog.Box(5)->setValue(31);
  dialog.Button1()->click();
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts().back(), "日付に変換できない値が渡されました");
  // Still visible and enabled, so the user can correct the day and press again.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.Button1()->isEnabled());
  // No rows, so the refusal came before the tables were filled.
  EXPECT_EQ(testing::WorkRowCount("Bumonbetu"), 0);
  dialog.reject();
}

}  // namespace
}  // namespace app
