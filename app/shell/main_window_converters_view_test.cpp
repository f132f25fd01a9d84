/*
 * Drives the main window to check that a double click on a label reveals the converter buttons and
 * that each revealed button opens its own screen. Every case builds its own program, forms and
 * window, so nothing shown by an earlier label carries over; scripted screens answer the clicks,
 * so no dialog waits for a user.
 */
#include "app/shell/main_window_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/program_forms.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

void DoubleClick(QWidget* widget) {
  // Returns from this helper only: a missing label fails the test without being dereferenced.
  ASSERT_NE(widget, nullptr);
  QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

class MainWindowConvertersViewTest : public platform::testing::TempFolderTest {
 protected:
  MainWindowConvertersViewTest() { platform::testing::TestQtApplication(); }
  // Runs after the test's own objects are gone and before the temp-folder base is destroyed.
  ~MainWindowConvertersViewTest() override { kura::FinalizeSessions(); }
};

TEST_F(MainWindowConvertersViewTest, TheConverterButtonsShowOnlyAfterTheirLabelsAreDoubleClicked) {
  const struct {
    const char* label;
    bool button1, btn12;
  } cases[] = {{"Label7", true, true}, {"Label9", true, true}, {"Label11", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TProgram program(Folder());
    program.OpenDataFolder(Folder() + "2026/", Folder() + "WKData/");
    TProgramForms forms(program);
    Tmain window(program, forms);
    auto* button1 = window.findChild<QPushButton*>("Button1");
    auto* btn12 = window.findChild<QPushButton*>("Btn12");
    // isHidden tells the button's own state; isVisible would be false regardless, as the window is
    // never shown.
    EXPECT_TRUE(button1->isHidden());
    EXPECT_TRUE(btn12->isHidden());
    DoubleClick(window.findChild<QLabel*>(c.label));
    EXPECT_EQ(!button1->isHidden(), c.button1);
    EXPECT_EQ(!btn12->isHidden(), c.btn12);

    platform::testing::ScriptedModalScreens screens;
    screens.Answer("TConvVtoX", platform::mrOk);
    screens.Answer("TConvWtoX", platform::mrOk);
    // Btn12 is clicked first, so its screen is the front one; Button1's, if shown, comes last.
    btn12->click();
    if (c.button1) button1->click();
    ASSERT_FALSE(screens.shown().empty());
    EXPECT_EQ(screens.shown().front().Name, "TConvWtoX");
    if (c.button1) {
      EXPECT_EQ(screens.shown().back().Name, "TConvVtoX");
    }
  }
}

}  // namespace
}  // namespace app
