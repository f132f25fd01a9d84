// The department exchange and merge as dialogs: the marks grid keeps only
// 0 and 1, a view-only login finds the buttons disabled, and both register
// for the main menu. Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb)
// they also leave department_exchange.png and department_merge.png in the
// working folder.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/journal/department_exchange/department_exchange_view.h"
#include "app/journal/journal_screens_view.h"
#include "app/program/program.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class DepartmentExchangeViewTest : public testing::TransferFolderTest {
 protected:
  DepartmentExchangeViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteJournal({});
  }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.show();
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

TEST_F(DepartmentExchangeViewTest, MarksAreZeroOrOneAndKeptWhenTheScreenCloses) {
  platform::QtModalScreens screens;
  RegisterJournalScreens(screens, Program());
  EXPECT_TRUE(screens.Has("TBumonInOut"));
  EXPECT_TRUE(screens.Has("Tbumontougou"));
  {
    TBumonInOut screen(Program());
    QTableWidget* grid = screen.DBGrid1();
    EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "中学");
    grid->item(1, 1)->setText("1");
    grid->item(2, 1)->setText("7");
    EXPECT_EQ(grid->item(2, 1)->text().toStdString(), "0");
    screen.findChild<QLineEdit*>("Edit1")->setText("/media/usb/2024nen/");
    Shoot(screen, "department_exchange.png");
    screen.reject();
  }
  TBumonInOut again(Program());
  EXPECT_EQ(again.Model().Marks[2], 1);
  EXPECT_EQ(again.Model().Folder.bytes(), "/media/usb/2024nen/");
  EXPECT_TRUE(again.findChild<QPushButton*>("Button1")->isEnabled());
}

TEST_F(DepartmentExchangeViewTest, AViewOnlyLoginFindsTheButtonsDisabled) {
  Program().RecordLogin(Cp932String("6093"), 1);
  TBumonInOut exchange(Program());
  EXPECT_FALSE(exchange.findChild<QPushButton*>("Button1")->isEnabled());
  EXPECT_FALSE(exchange.findChild<QPushButton*>("Button2")->isEnabled());
  Tbumontougou merge(Program());
  EXPECT_FALSE(merge.findChild<QPushButton*>("Button1")->isEnabled());
  Program().RecordLogin(Cp932String("6093"), 0);
  Tbumontougou open_merge(Program());
  open_merge.findChild<QLineEdit*>("Edit1")->setText("4");
  open_merge.findChild<QLineEdit*>("Edit2")->setText("1");
  Shoot(open_merge, "department_merge.png");
}

}  // namespace
}  // namespace app
