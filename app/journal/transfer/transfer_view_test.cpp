// The transfer screens as dialogs: registered under their names for the
// tools window, their controls under the names their handlers use, the
// department change's old department only under one voucher sequence.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) they also leave
// voucher_csv.png, customer_csv.png, code_replacement.png, voucher_load.png
// and dept_change.png in the working folder.

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/journal_screens_view.h"
#include "app/journal/transfer/code_replacement_view.h"
#include "app/journal/transfer/customer_csv_view.h"
#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/journal/transfer/voucher_csv_view.h"
#include "app/journal/transfer/voucher_load_view.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::TransferLine;

class TransferViewTest : public testing::TransferFolderTest {
 protected:
  TransferViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    WriteJournal({TransferLine(1, 1, "2024-04-10", 1, "50210", "10110", 1200, "文具")});
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.show();
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

TEST_F(TransferViewTest, TheToolsWindowFindsEveryScreenByName) {
  platform::QtModalScreens screens;
  RegisterJournalScreens(screens, Program());
  for (const char* name : {"TCSV_Out", "TCSV_denpyo", "TdenpyoReNo", "Tdenpyo_Load", "Tdenpyo_Bhenkou"})
    EXPECT_TRUE(screens.Has(name)) << name;
}

TEST_F(TransferViewTest, TheVoucherCsvScreenKeepsItsMode) {
  {
    TCSV_Out screen(Program());
    auto* append = screen.findChild<QRadioButton*>();
    ASSERT_NE(append, nullptr);
    ASSERT_NE(screen.findChild<QPushButton*>("Button1"), nullptr);
    ASSERT_NE(screen.findChild<QPushButton*>("Button5"), nullptr);
    EXPECT_EQ(screen.findChild<QLineEdit*>("Edit3"), nullptr);  // one sequence
    screen.findChild<QLineEdit*>("Edit1")->setText("1");
    screen.findChild<QLineEdit*>("Edit2")->setText("999");
    Shoot(screen, "voucher_csv.png");
    screen.Model().ImportMode = kAppendMode;
    screen.reject();
  }
  TCSV_Out again(Program());
  EXPECT_EQ(again.Model().ImportMode, kAppendMode);
}

TEST_F(TransferViewTest, TheOtherScreensShowTheirControls) {
  TCSV_denpyo customer(Program());
  EXPECT_EQ(customer.findChild<QComboBox*>("ComboBox1")->currentIndex(), 1);
  Shoot(customer, "customer_csv.png");

  TdenpyoReNo replacement(Program());
  EXPECT_FALSE(replacement.findChild<QComboBox*>("ComboBox1")->isEnabled());
  EXPECT_FALSE(replacement.findChild<QLineEdit*>("Edit6")->isEnabled());
  replacement.DBGrid1()->setItem(0, 0, new QTableWidgetItem("50210"));
  replacement.DBGrid1()->setItem(0, 1, new QTableWidgetItem("50220"));
  Shoot(replacement, "code_replacement.png");
  replacement.reject();
  EXPECT_EQ(Value("WWW", "SELECT NewCode FROM \"Conv$$\" WHERE OldCode = '50210'"), "50220");

  Tdenpyo_Load load(Program());
  load.findChild<QLineEdit*>("Edit1")->setText("returned/");
  Shoot(load, "voucher_load.png");

  Tdenpyo_Bhenkou change(Program());
  EXPECT_TRUE(change.findChild<QComboBox*>("ComboBox1")->isVisibleTo(&change));
  EXPECT_EQ(change.findChild<QComboBox*>("ComboBox2")->itemText(1).toStdString(), "自動按分");
  Shoot(change, "dept_change.png");
}

}  // namespace
}  // namespace app
