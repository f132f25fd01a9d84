// The start-up's screens as a person sees them, on an X server: the
// password prompt, the first-run screen, the data-path screen, the
// fiscal-year register, and the main window after a start-up on a data
// folder with departments. Saved as start_up_*.png in the working folder.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/controls/r_edit_view.h"
#include "app/shell/data_path_view.h"
#include "app/shell/login_view.h"
#include "app/shell/main_window_view.h"
#include "app/shell/pass_chk_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

void SettleStartUpScreen(QWidget& widget) {
  platform::testing::WaitUntilShown(widget);
}

// Grabs the pixels from the screen rather than rendering the widget, so the window must be up and
// settled before the grab. A failed save returns from this helper only; the test goes on to its
// next screen.
void Shoot(QWidget& widget, const char* file) {
  widget.move(0, 0);
  widget.show();
  SettleStartUpScreen(widget);
  const QPixmap shot = widget.screen()->grabWindow(widget.winId());
  ASSERT_TRUE(shot.save(file, "PNG")) << file;
  EXPECT_GT(shot.width(), 200) << file;
}

// The constructor prepares the one shared application before a test body builds its first widget.
class StartUpScreenshotTest : public shell_testing::ShellTest {
 protected:
  StartUpScreenshotTest() {
    QApplication& application = platform::testing::TestQtApplication();
    PrepareApplication(application);
  }
};

TEST_F(StartUpScreenshotTest, TheStartUpScreensAndTheMainWindowWithDepartments) {
  // grabWindow needs real windows on a screen, so any other platform, or an unset variable, skips
  // the test.
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  {
    TPWModel model;
    model.Reset(Cp932String("6093"));
    TPW prompt(model);
    Shoot(prompt, "start_up_password.png");
  }
  {
    TSetUphoujinmei first_run(Program());
    first_run.show();
    SettleStartUpScreen(first_run);
    first_run.NameEdit()->setText(QString::fromUtf8("学校法人さくら学園"));
    Shoot(first_run, "start_up_first_run.png");
    // OK is pressed after the shot, with a name that has more than blanks in it.
    first_run.OK()->click();
  }
  {
    TDataPath data_path(Program());
    Shoot(data_path, "start_up_data_path.png");
  }

  // The year's folder, the two headM texts and the scripted login are all in place before Tmain is
  // activated below.
  std::filesystem::create_directories(ProgramDir() + "2026");
  SetHeadMText("PathName1", "2026/");
  SetHeadMText("法人名", "学校法人さくら学園");
  ScriptLogin("6093");
  Tmain window(Program(), Forms());
  window.show();
  ASSERT_TRUE(window.FormActivate());
  {
    kura::TKuraTable bumon;
    bumon.SetSessionName("BBB");
    bumon.SetDatabaseName("AAA");
    bumon.SetTableName("BUMON");
    bumon.Open();
    const char* names[] = {"法人全体", "中学校", "高等学校", "小学校", "幼稚園", "法人本部"};
    for (int code = 0; code < 6; ++code) {
      // The records for codes 0 to 5 must already exist: each is found by its key and renamed in
      // place, and none is inserted.
      ASSERT_TRUE(bumon.FindKey({platform::TVariant(code)}));
      bumon.Edit();
      bumon.FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8(names[code]));
      bumon.FieldByName("F1")->SetAsInteger(1);
      bumon.Post();
    }
    bumon.Close();
  }
  // Runs after the new names are posted and the table is closed, so the window's model is set up
  // again from them.
  window.Model().Init();
  window.RadioItems()[2]->click();
  Shoot(window, "start_up_main_window.png");
  // Code 2 was given names[2], which is 高等学校, and the third radio button must show it.
  EXPECT_EQ(window.RadioItems()[2]->text().toStdString(), "高等学校");

  {
    TPathRec path_rec(Program());
    path_rec.AddButton()->click();
    kura::TKuraTable& rows = path_rec.Model().PathRec();
    rows.Edit();
    // Field names are looked up by their CP932 bytes, so the UTF-8 literals are converted first.
    rows.FieldByName(Cp932String::FromUtf8("会計年度").bytes())->SetAsString(Cp932String::FromUtf8("2026年度"));
    rows.FieldByName(Cp932String::FromUtf8("データパス名").bytes())->SetAsString(Cp932String("2026/"));
    rows.Post();
    Shoot(path_rec, "start_up_path_register.png");
  }
  window.close();
}

}  // namespace
}  // namespace app
