// The pickers as screens: registered by name ahead of the controls'
// stand-in, keys through the grid to the model, and the account picker's
// look saved into KURA_KEEP_SCREENS when that is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

#include "app/controls/controls_screens_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/masters/charts/picker_view.h"
#include "app/masters/masters_screens_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;

// Gives each test the chart book on disk, department 1's chart loaded and no digits left in the
// jump buffers. The buffers are cleared without a dialog at hand, so they outlive one; clearing
// them again in TearDown keeps typed digits out of later tests.
class PickerViewTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    platform::testing::TestQtApplication();
    PickerModel::ClearJumpBuffers();
    Write(testing::ChartBook());
    DM().LoadDeptChart(1);
  }
  void TearDown() override { PickerModel::ClearJumpBuffers(); }

  // sendEvent delivers the key before it returns, so the effect on the model can be checked on the
  // next line.
  static void Press(QWidget* widget, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
  }
};

TEST_F(PickerViewTest, TheRealPickersTakeTheirNamesBeforeTheStandIn) {
  platform::QtModalScreens screens;
  // The order is what the test is about: both calls may offer the same names, and the cast to
  // TPickerDialog below shows which one was opened.
  RegisterMastersScreens(screens, Program());
  RegisterControlsScreens(screens, Program());
  for (const char* name : {"Tkamoku_SEL", "Tkamoku2_SEL", "Thojo_SEL", "Thojo_SEL2"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(screens.Has(name));
  }
  TPicker picker(Program(), TPickerKind::Accounts);
  picker.Position(Cp932String("10000"));
  bool shown_ours = false;
  // Show blocks until the picker closes, so the keys have to come from a timer queued beforehand,
  // which fires once the dialog's event loop runs.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TPickerDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      shown_ours = true;
      // With 4 and 1 typed, Return jumps to 48000; the later Return, with nothing typed, takes the
      // row and closes the picker.
      Press(dialog->DBGrid1(), Qt::Key_4, "4");
      Press(dialog->DBGrid1(), Qt::Key_1, "1");
      Press(dialog->DBGrid1(), Qt::Key_Return);
      EXPECT_TRUE(dialog->isVisible());  // the jump keeps the picker open
      EXPECT_EQ(dialog->Model().Picked().code.ToUtf8(), "48000");
      picker.Table().FindKey({platform::TVariant(Cp932String("50100"))});
      // Under Xvfb (QT_QPA_PLATFORM=xcb) this is the screen as a person sees it.
      if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) {
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        dialog->screen()->grabWindow(dialog->winId()).save(QString(keep) + "/kamoku_sel.png", "PNG");
      }
      Press(dialog->DBGrid1(), Qt::Key_Return);
    }
  });
  // The service is put back before the assertions, because a failing ASSERT_TRUE returns at once
  // and `screens` is a local.
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  const std::optional<TPickedRow> row = picker.Show(nullptr);
  platform::SetModalScreenService(previous);
  EXPECT_TRUE(shown_ours);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->code.ToUtf8(), "50100");
  EXPECT_EQ(row->name.ToUtf8(), "人件費");
  EXPECT_EQ(row->flags[0], 0);
}

}  // namespace
}  // namespace app
