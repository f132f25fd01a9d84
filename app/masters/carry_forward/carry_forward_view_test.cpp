// The carry-forward screen as a dialog: the department, the side sums with
// separators and the sub-account button. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it also leaves carry_forward_screen.png in the
// working folder, as a person sees the screen.

#include "app/masters/carry_forward/carry_forward_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/carry_forward/opening_sheet_view.h"
#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "app/masters/masters_screens_view.h"
#include "app/program/program.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class CarryForwardViewTest : public testing::OpeningFolderTest {
 protected:
  CarryForwardViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteOpeningBook();
    Program().ChooseDepartment(-1, Cp932String());
    const std::pair<const char*, std::int64_t> amounts[] = {
        {"10100", 250000000}, {"10200", 480000000}, {"10300", 120000}, {"20100", 90000000}, {"20200", 640120000}};
    for (const auto& [code, amount] : amounts) SetOpening(1, code, amount);
  }

  static void SettleWindow(QWidget& window) {
    platform::testing::WaitUntilShown(window);
  }

  TCarryForwardRequest request_;
};

TEST_F(CarryForwardViewTest, OpensOnDepartmentOneWithTheSideSums) {
  Tkurikoshi screen(Program(), request_);
  screen.resize(1024, 768);
  screen.show();
  SettleWindow(screen);
  EXPECT_EQ(screen.ComboBox1()->currentText().toStdString(), "本部");
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditEx1")->text().toStdString(), "730,120,000");
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditEx2")->text().toStdString(), "90,000,000") << "level 10 in neither";
  EXPECT_EQ(screen.windowTitle().toStdString().rfind("データパス名【", 0), 0u);
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    const QPixmap shot = screen.screen()->grabWindow(screen.winId());
    EXPECT_TRUE(shot.save("carry_forward_screen.png", "PNG"));
  }
  kura::TKuraTable& grid = screen.Model().GridView();
  for (grid.First(); grid.FieldByName("code")->AsString().bytes() != "10200"; grid.Next()) {
  }
  QApplication::processEvents();
  EXPECT_TRUE(screen.findChild<QPushButton*>("Button3")->isVisibleTo(&screen)) << "an account with sub-accounts";
  grid.First();
  QApplication::processEvents();
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button3")->isVisibleTo(&screen));
  screen.done(QDialog::Accepted);
  EXPECT_EQ(Opening(1, "19000"), 730120000);
}

TEST_F(CarryForwardViewTest, SubAccountWindowAndPrintDialog) {
  SetSubOpening(1, "10200", "001", 300000000);
  SetSubOpening(1, "10200", "003", 180000000);
  TCarryForwardRequest request{1, Cp932String("10200")};
  Tkurikoshi2 window(request);
  window.show();
  SettleWindow(window);
  EXPECT_EQ(window.DBGrid1()->model()->rowCount(), 3);
  EXPECT_EQ(window.DBGrid1()->model()->index(0, 2).data().toString().toStdString(), "300,000,000");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save("sub_account_opening.png", "PNG"));
  }
  window.done(QDialog::Accepted);

  TkurikoshiPForm dialog(Program());
  dialog.show();
  SettleWindow(dialog);
  EXPECT_EQ(dialog.size(), QSize(546, 309));
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    EXPECT_TRUE(dialog.screen()->grabWindow(dialog.winId()).save("opening_sheet_dialog.png", "PNG"));
  }
}

TEST_F(CarryForwardViewTest, TheMenuAndTheVoucherToolsReachTheScreensByName) {
  platform::QtModalScreens screens;
  RegisterMastersScreens(screens, Program());
  for (const char* name : {"Tkurikoshi", "Tkurikoshi2", "TkurikoshiPForm", "Tanbunsette", "Tkamoku_View"})
    EXPECT_TRUE(screens.Has(name)) << name;
}

}  // namespace
}  // namespace app
