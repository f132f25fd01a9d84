// The allocation ratios and the display matrix as dialogs: the department
// titles, the grey columns, and the close refused while a sum is not 100.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) they also leave
// allocation_screen.png and display_matrix_screen.png in the working folder.

#include "app/masters/register/account_columns_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/register/testing/account_columns_fixture.h"
#include "app/shell/main_window_view.h"
#include "platform/data/field.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class AccountColumnsViewTest : public testing::AccountColumnsFolderTest {
 protected:
  AccountColumnsViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    WriteAccountColumnsBook();
  }

  static void SettleScreen(QWidget& window) {
    platform::testing::WaitUntilShown(window);
  }

  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

TEST_F(AccountColumnsViewTest, RatiosShowTheDepartmentsAndRefuseAnUnbalancedClose) {
  SetColumn("40100", "A01", 30);
  SetColumn("40100", "A02", 30);
  Tanbunsette screen(Program());
  screen.resize(1024, 768);
  screen.show();
  SettleScreen(screen);
  EXPECT_EQ(screen.findChild<QLineEdit*>("Edit1")->text().toStdString(), "本部");
  EXPECT_EQ(screen.Grid()->model()->headerData(3, Qt::Horizontal).toString().toStdString(), "本部");
  EXPECT_EQ(screen.Grid()->model()->headerData(5, Qt::Horizontal).toString().toStdString(), "別科");
  Shoot(screen, "allocation_screen.png");
  screen.done(QDialog::Accepted);
  EXPECT_TRUE(screen.isVisible()) << "30/30 keeps the screen open";
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"合計が１００％になりません。"}));
  SetColumn("40100", "A02", 70);
  screen.Model().GridView().Refresh();
  screen.done(QDialog::Accepted);
  EXPECT_FALSE(screen.isVisible());
}

TEST_F(AccountColumnsViewTest, MatrixShowsTheMarkColumnsByDepartment) {
  SetColumn("40100", "B01", 1);
  Tkamoku_View screen(Program());
  screen.resize(1024, 768);
  screen.show();
  SettleScreen(screen);
  EXPECT_EQ(screen.findChild<QLineEdit*>("Edit1")->text().toStdString(), "自動按分科目");
  EXPECT_EQ(screen.Grid()->model()->headerData(6, Qt::Horizontal).toString().toStdString(), "本部");
  Shoot(screen, "display_matrix_screen.png");
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
