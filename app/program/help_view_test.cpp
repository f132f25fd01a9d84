/*
 * Tests the help dialog on its own and then through the modal screens by name. Both tests put the
 * text into the program before a dialog is made, because the label is filled during construction.
 */
#include "app/program/help_view.h"

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/program/help_model.h"
#include "app/program/program.h"
#include "engine/components/kura_session.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class HelpViewTest : public ::testing::Test {
 protected:
  // Qt widgets cannot be made before an application object exists.
  HelpViewTest() { platform::testing::TestQtApplication(); }
  ~HelpViewTest() override { kura::FinalizeSessions(); }
};

TEST_F(HelpViewTest, TheLabelShowsTheTextAndFillsTheWindow) {
  TProgram program("/home/u/.local/share/kura-accounting/");
  program.SetHelpText(Cp932String::FromUtf8("科目コードは５桁の数字です。\r\n<b>太字</b>にはなりません。"));
  THelp help(program);
  help.show();
  // The layout sizes the label once the window is shown and its events are handled; measuring
  // earlier could give sizes from before that.
  QApplication::processEvents();
  ASSERT_NE(help.Label1(), nullptr);
  EXPECT_EQ(help.Label1()->objectName(), "Label1");
  EXPECT_EQ(help.Label1()->text().toStdString(), "科目コードは５桁の数字です。\r\n<b>太字</b>にはなりません。");
  EXPECT_EQ(help.Label1()->textFormat(), Qt::PlainText);
  // Nine tenths leaves room for the layout's margins: at the opening size of 560 by 420 the label
  // must be wider than 504 and higher than 378.
  EXPECT_GT(help.Label1()->width(), help.width() * 9 / 10);
  EXPECT_GT(help.Label1()->height(), help.height() * 9 / 10);
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) help.grab().save(QString(keep) + "/help.png", "PNG");
}

TEST_F(HelpViewTest, RegisteredUnderItsName) {
  TProgram program("/home/u/.local/share/kura-accounting/");
  platform::QtModalScreens screens;
  RegisterHelpScreen(screens, program);
  ASSERT_TRUE(screens.Has("THelp"));
  program.SetHelpText(Cp932String::FromUtf8("説明"));
  QString shown;
  // ShowModal blocks until the dialog closes, so the check is queued beforehand and runs inside
  // the dialog's event loop. accept() ends that loop; without it the test would hang.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* help = dynamic_cast<THelp*>(widget); help && help->isVisible()) {
        shown = help->Label1()->text();
        help->accept();
      }
    }
  });
  // The mrOk here is what the accept() in the timer leads to.
  EXPECT_EQ(screens.ShowModal("THelp", nullptr), platform::mrOk);
  EXPECT_EQ(shown.toStdString(), "説明");
}

}  // namespace
}  // namespace app
