// Every screen on the small displays schools have: each is opened by its
// name through the program's own screens, as the main menu and the screens'
// buttons open them, on a real book, on an X server whose screen is 1024 ×
// 768 (xvfb-run). Its frame must lie on the screen, with room left for the
// window's title bar, and its close button must be shown whole: not cut by
// the window's edge, not pushed out of a scroll area's view. With
// KURA_SCREENSHOT_DIR set, each leaves fit_<name>.png there.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/main_window_view.h"
#include "app/shell/menu_dispatch.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "app/shell/testing/each_dialog_view.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/qt_window_fit.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The captions a screen's closing button has, the likeliest first.
const char* const kCloseCaptions[] = {"閉じる", "終了", "戻る", "キャンセル", "中止", "ＯＫ", "OK"};

QAbstractButton* CloseButton(QWidget& screen) {
  const QList<QAbstractButton*> buttons = screen.findChildren<QAbstractButton*>();
  for (const char* caption : kCloseCaptions) {
    for (QAbstractButton* button : buttons) {
      QString text = button->text();
      text.remove('&');
      if (text.trimmed() == QString::fromUtf8(caption) && button->isVisibleTo(&screen)) return button;
    }
  }
  return nullptr;
}

// What a person sees of the shown window: its frame (the title bar the
// window system adds counted in) lies on the screen's free area, and its
// close button is drawn whole inside it.
void ExpectFrameOnScreen(QWidget& screen, const std::string& name) {
  const QRect free = screen.screen()->availableGeometry();
  const QRect frame = platform::ExpectedFrame(screen);
  EXPECT_TRUE(free.contains(frame)) << name << ": its frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "×" << frame.height() << " leaves the screen "
                                    << free.width() << "×" << free.height();
}

void ExpectCloseButtonShown(QWidget& screen, const std::string& name) {
  const QRect free = screen.screen()->availableGeometry();
  QAbstractButton* close = CloseButton(screen);
  ASSERT_NE(close, nullptr) << name << " has no closing button";
  EXPECT_TRUE(close->isVisible()) << name << ": " << close->text().toStdString() << " is not shown";
  const QRect button(close->mapToGlobal(QPoint(0, 0)), close->size());
  EXPECT_TRUE(free.contains(button)) << name << ": " << close->text().toStdString() << " lies off the screen";
  EXPECT_EQ(close->visibleRegion().boundingRect(), close->rect())
      << name << ": " << close->text().toStdString() << " is cut off";
}

// The screens the menu does not open by itself: the other tax screen, and
// the screens that the menu's screens open with their buttons.
const char* const kScreensBeyondTheMenu[] = {
    "Tsyohizei", "Tsyohizei_fm", "Tmotocyou_P", "Tmotocyou2_P", "Tshisanhyou1PForm", "Tshisanhyou2",
    "Tshisanhyou_CHK", "TBumonPForm", "TtukibetuPForm", "TkessansyoPForm", "TInput3PForm", "Tinput3PForm2",
    "Tkamoku_View", "TyosanPForm", "TyosanPForm2", "TkurikoshiPForm", "Tzaisan", "Tkoteimeisai",
    "Tkariiremeisai", "Tkihonkinmeisai", "Tkihonmeisai", "TCyosa", "Tkurikoshi2", "TBumonM3", "Theigou"};

class ScreensFitTest : public platform::testing::TempFolderTest {
 protected:
  static std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const TMenuRow& row : kMenuRows)
      if (row.Screen != nullptr) names.push_back(row.Screen);
    names.insert(names.end(), std::begin(kScreensBeyondTheMenu), std::end(kScreensBeyondTheMenu));
    return names;
  }
};

TEST_F(ScreensFitTest, EachScreenLiesOnA1024By768DisplayWithItsCloseButtonShown) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  PrepareApplication(application);
  ASSERT_EQ(application.primaryScreen()->geometry().size(), QSize(1024, 768)) << "run on a 1024×768 screen";
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2024, 7, 1, 9, 0, 0, 0});
  testing::TFixtureBooks books(File(""), testing::TBookName::A);
  TProgram& program = books.Books().Program();
  TProgramForms forms(program);
  platform::QtServices services;
  platform::testing::ScriptedMessageBoxes boxes;
  platform::QtModalScreens screens;
  RegisterProgramScreens(screens, program, forms);
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);

  Tmain window(program, forms);
  window.show();
  platform::testing::WaitUntilShown(window);
  // The main window closes by its title bar's close box.
  ExpectFrameOnScreen(window, "Tmain");
  platform::testing::SaveScreenshot(window, "fit_Tmain.png");

  for (const std::string& name : ScreenNames()) {
    SCOPED_TRACE(name);
    // Each screen the name brings up, with whatever it opens first, is
    // looked at and closed from inside its own event loop.
    bool seen = false;
    shell_testing::OnEachDialog(screens, name, window, [&](QDialog& shown) {
      const std::string shown_name = shown.objectName().toStdString();
      // A picker or a question a screen opens on its way is looked at too;
      // the screen itself must show its close button.
      ExpectFrameOnScreen(shown, shown_name);
      if (shown_name == name || "T" + shown_name == name) {
        ExpectCloseButtonShown(shown, shown_name);
        seen = true;
      }
      platform::testing::SaveScreenshot(shown, QString::fromStdString("fit_" + shown_name + ".png"));
      shown.done(QDialog::Rejected);
    });
    EXPECT_TRUE(seen) << name << " was not shown";
  }
  platform::SetModalScreenService(previous);
}

}  // namespace
}  // namespace app
