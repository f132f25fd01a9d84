// The department register, the initial settings and the chart screen as
// dialogs: what they show after opening and what their buttons reach. Under
// an X server (xvfb-run with QT_QPA_PLATFORM=xcb) each leaves its picture in
// the working folder (department_register.png, initial_settings.png,
// chart_screen.png), as a person sees the screen.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/charts/chart_screen_view.h"
#include "app/masters/head/initial_settings_view.h"
#include "app/masters/register/department_register_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class MastersScreensViewTest : public testing::MastersFolderTest {
 protected:
  MastersScreensViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
    Program().ChooseDepartment(1, platform::Cp932String::FromUtf8("高等学校"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save(file, "PNG"));
  }
};

TEST_F(MastersScreensViewTest, TheRegisterShowsTheDepartmentsAndClosesAcceptedAfterRun) {
  TBumonM screen(Program());
  screen.show();
  Settle(screen);
  EXPECT_EQ(screen.DBGrid1()->item(0, 1)->text().toStdString(), "高等学校");
  EXPECT_EQ(screen.DBGrid1()->item(2, 1)->text().toStdString(), "幼稚園");
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button1")->isVisible());
  Shoot(screen, "department_register.png");
  // A name typed into the grid is stored at once.
  screen.DBGrid1()->item(3, 1)->setText(QString::fromUtf8("専門学校"));
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 4"), "専門学校");
  screen.findChild<QPushButton*>("Button2")->click();
  EXPECT_EQ(screen.result(), QDialog::Accepted);
}

TEST_F(MastersScreensViewTest, TheRegistersMoveButtonSwapsTheTypedDepartments) {
  TBumonM screen(Program());
  screen.show();
  Settle(screen);
  screen.findChild<QLineEdit*>("Edit1")->setText("1");
  screen.findChild<QLineEdit*>("Edit2")->setText("3");
  boxes_.Answer(platform::mrYes);
  screen.findChild<QPushButton*>("Button3")->click();
  EXPECT_EQ(screen.DBGrid1()->item(0, 1)->text().toStdString(), "幼稚園");
  EXPECT_EQ(screen.DBGrid1()->item(2, 1)->text().toStdString(), "高等学校");
  screen.findChild<QPushButton*>("BitBtn1")->click();
  EXPECT_EQ(screen.result(), QDialog::Rejected);
}

TEST_F(MastersScreensViewTest, InitialSettingsShowMaskedPasswordsAndStoreOnClosing) {
  Thead screen(Program());
  screen.show();
  Settle(screen);
  auto* password = screen.findChild<QLineEdit*>("MaskEdit1");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(screen.findChild<QLineEdit*>("MaskEdit2")->echoMode(), QLineEdit::Password);
  screen.findChild<QLineEdit*>("DBEdit1")->setText("2024/04/01");
  Shoot(screen, "initial_settings.png");
  screen.accept();
  EXPECT_EQ(Value("WWW", "SELECT 至期日 FROM head").substr(0, 10), "2025/03/31");
}

TEST_F(MastersScreensViewTest, TheChartScreenShowsBothChartsAndSyncsOnClosing) {
  Tkamoku screen(Program());
  screen.showMaximized();
  Settle(screen);
  EXPECT_EQ(screen.windowTitle().toStdString(), "高等学校");
  QTableWidget* accounts = screen.Grid(0);
  ASSERT_GT(accounts->rowCount(), 10);
  EXPECT_EQ(accounts->item(0, 0)->text().toStdString(), "10000");
  int deposit = -1;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "10120") deposit = r;
  ASSERT_GE(deposit, 0);
  EXPECT_EQ(accounts->item(deposit, 1)->foreground().color(), QColor(Qt::red));
  accounts->setCurrentCell(deposit, 1);
  Settle(screen);
  EXPECT_TRUE(screen.findChild<QWidget*>("Panel3")->isVisible());
  // The unlabeled spot opens the hidden tools after its warning.
  auto* spot = screen.findChild<QWidget*>("Label10");
  ASSERT_NE(spot, nullptr);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), spot->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(spot, &click);
  EXPECT_EQ(boxes_.texts().back(),
            "このボタンは、隠し機能です。万一このボタンが開いても絶対に実行しないでください。入力した伝票・予算等が失われます。");
  EXPECT_TRUE(screen.findChild<QWidget*>("Panel4")->isVisible());
  EXPECT_NO_THROW(platform::CaptionText("～⇒"));
  Settle(screen);
  Shoot(screen, "chart_screen.png");
  screen.findChild<QPushButton*>("Button6")->click();
  EXPECT_EQ(screen.PageControl1()->currentIndex(), 1);
  screen.Grid(1)->setCurrentCell(0, 0);
  screen.accept();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = 1"), Value("AAA", "SELECT COUNT(*) FROM kamoku"));
}

}  // namespace
}  // namespace app
