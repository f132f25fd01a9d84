/*
 * Checks the login prompt, the first-run name screen and the registration of the start-up screens
 * on real Qt widgets. The two dialog tests show a screen without a modal loop, type into its edit
 * and click or reject it, so each step takes effect before the next expectation reads the widgets,
 * the model or the program's settings.
 */
#include "app/shell/login_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/controls/r_edit_view.h"
#include "app/shell/pass_chk_model.h"
#include "app/shell/shell_screens_view.h"
#include "app/shell/testing/shell_fixture.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class LoginViewTest : public shell_testing::ShellTest {
 protected:
  // Qt needs its application object before the first widget is constructed, so it is set up before
  // a test body runs.
  LoginViewTest() { platform::testing::TestQtApplication(); }
};

TEST_F(LoginViewTest, ThePromptIsMaskedShortAndStartsWithTheDefault) {
  TPWModel model;
  model.Reset(Cp932String("6093"));
  TPW prompt(model);
  prompt.show();
  QApplication::processEvents();
  EXPECT_EQ(prompt.windowTitle().toStdString(), "ユーザーパスワード入力");
  EXPECT_EQ(prompt.findChild<QLabel*>("Label1")->text().toStdString(), "４桁のパスワード（数値）を入れてください。");
  EXPECT_EQ(prompt.Hint()->text().toStdString(), "ユーザーパスワードの既定値は'6093'です。");
  EXPECT_EQ(prompt.Edit1()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(prompt.Edit1()->maxLength(), 5);
  EXPECT_EQ(prompt.Edit1()->text().toStdString(), "6093");
  // The length limit also cuts text set from code: of the six digits the first five, 01234, stay.
  prompt.Edit1()->setText("012345");
  EXPECT_EQ(prompt.Edit1()->text().toStdString(), "01234");
  prompt.OK()->click();
  EXPECT_EQ(prompt.result(), QDialog::Accepted);
  EXPECT_EQ(model.Text().bytes(), "01234");

  // Closed any other way, the text is still what the login compares.
  TPW again(model);
  again.show();
  again.Edit1()->setText(QString::fromUtf8("四"));
  again.reject();
  EXPECT_EQ(model.Text().bytes(), Cp932String::FromUtf8("四").bytes());
}

TEST_F(LoginViewTest, TheFirstRunScreenClosesOnlyWithAName) {
  TSetUphoujinmei screen(Program());
  screen.show();
  QApplication::processEvents();
  EXPECT_EQ(screen.windowTitle().toStdString(), "法人名登録");
  EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(screen.findChild<QLabel*>("Label3")->text().toStdString(), "学校法人○○学園");
  EXPECT_TRUE(screen.findChild<QPushButton*>("BitBtn2")->isHidden());
  // A full-width and a half-width space: blanks alone do not count as a name, so OK leaves the
  // screen open.
  screen.NameEdit()->setText(QString::fromUtf8("　 "));
  screen.OK()->click();
  EXPECT_TRUE(screen.isVisible());
  screen.reject();  // Escape: no way out without a name
  EXPECT_TRUE(screen.isVisible());
  screen.NameEdit()->setText(QString::fromUtf8("学校法人 ひかり学園"));
  screen.OK()->click();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(screen.result(), QDialog::Accepted);
  // The setting holds the name without its space, while HeadM holds it as typed.
  EXPECT_EQ(Program().Settings().CorporationName.ToUtf8(), "学校法人ひかり学園");
  EXPECT_EQ(HeadMText("法人名"), "学校法人 ひかり学園");
}

TEST_F(LoginViewTest, TheStartUpScreensAreRegisteredByName) {
  platform::QtModalScreens screens;
  RegisterShellScreens(screens, Program(), Forms());
  for (const char* name : {"TPW", "TSetUphoujinmei", "TDataPath", "TPathRec"}) EXPECT_TRUE(screens.Has(name)) << name;
}

}  // namespace
}  // namespace app
