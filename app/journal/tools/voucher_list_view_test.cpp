// The voucher screen's list tab as a person uses it: entering it lists the
// entry tab's day, 日　付 lists the year, a click puts the line's date into
// the entry tab, and the entry tab then opens the voucher for correction. The
// strip shows 補助作業 and hides 調　書 under this product. Under an X server
// (xvfb-run with QT_QPA_PLATFORM=xcb) it leaves voucher_list.png in the
// working folder.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/journal/entry/entry_view.h"
#include "app/journal/journal_screens_view.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Fixes the clock at 2024-06-15 and writes five lines in four vouchers: one in April, the two
// lines of 30002 in May and two vouchers on the clock's day. The expected row counts, 2 for the
// day and 5 for the year, come from this book.
class VoucherListViewTest : public testing::EntryScreenFolderTest {
 protected:
  VoucherListViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料の入金"),
                          testing::HighSchoolLine(30002, 1, "2024-05-01", "50100", "10110", 200000, "５月分給与"),
                          testing::HighSchoolLine(30002, 2, "2024-05-01", "50210", "10110", 3300, "コピー用紙"),
                          testing::HighSchoolLine(30003, 1, "2024-06-15", "50220", "10110", 12000, "電気料金"),
                          testing::HighSchoolLine(30004, 1, "2024-06-15", "50210", "10110", 880, "文房具")});
    Program().SetProductCode(Cp932String("vesQ7K3"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // A missing field gives a text that no expectation matches, so the test fails with a readable
  // value and does not dereference null.
  static std::string Text(TInput3& screen, const char* name) {
    auto* edit = screen.findChild<QLineEdit*>(name);
    return edit ? edit->text().toStdString() : "(missing)";
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

// Follows one path through both tabs: list the day, list the year, click a line of 30002, go back
// and find that voucher open for correction.
TEST_F(VoucherListViewTest, ListsTheDayThenTheYearAndHandsTheClickedVoucherToTheEntryTab) {
  TInput3 screen(Program(), state_);
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  screen.activateWindow();
  Settle(screen);
  auto* tools = screen.findChild<QPushButton*>("Button7");
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->isVisible());
  EXPECT_EQ(tools->text().toStdString(), "補助作業");
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button9")->isVisible()) << "調　書 is not this product's";

  // Page 1 is the list tab and page 0 the entry tab. Events are processed after each switch so
  // that the work it sets off is done before the checks.
  screen.PageControl1()->setCurrentIndex(1);
  QApplication::processEvents();
  auto* grid = screen.findChild<TLibXGrid*>("DBGrid5");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->model(), nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 2) << "the entry tab's day, 2024-06-15";
  EXPECT_EQ(grid->model()->headerData(4, Qt::Horizontal).toString().toStdString(), "借方科目名");

  // 日　付: the whole year in date order.
  QRadioButton* by_date = nullptr;
  // The view gives its radio buttons no object names, so the button is found by its caption.
  for (QRadioButton* radio : screen.findChildren<QRadioButton*>())
    if (radio->text().toStdString() == "日　付") by_date = radio;
  ASSERT_NE(by_date, nullptr);
  by_date->click();
  QApplication::processEvents();
  ASSERT_EQ(grid->model()->rowCount(), 5);
  // In date order row 0 is 30001 and rows 1 and 2 are the lines of 30002. Column 5 is the debit
  // amount, column 2 the date and column 9 the first description.
  EXPECT_EQ(grid->model()->index(0, 0).data().toString().toStdString(), "30001");
  EXPECT_EQ(grid->model()->index(1, 5).data().toString().toStdString(), "200,000");
  EXPECT_EQ(grid->model()->index(1, 2).data().toString().toStdString(), "24/05/01");
  EXPECT_EQ(grid->model()->index(2, 9).data().toString().toStdString(), "コピー用紙");
  // The picture is taken from the screen itself, so it is made only where a real X window exists.
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    Settle(screen);
    const QPixmap shot = screen.screen()->grabWindow(screen.winId());
    EXPECT_TRUE(shot.save("voucher_list.png", "PNG"));
  }

  // A click on voucher 30002's line: its date on the entry tab, and the
  // entry tab opens it.
  const QModelIndex cell = grid->model()->index(2, 4);
  // Setting the current index moves the cursor but emits no click, and the view listens for the
  // click; both are needed to act like a mouse press.
  grid->setCurrentIndex(cell);
  emit grid->clicked(cell);
  QApplication::processEvents();
  EXPECT_EQ(Program().VoucherModes().OpenVoucherNo.bytes(), "30002");
  // The line's date, 2024-05-01, arrives in the entry tab as month 5 and day 1.
  EXPECT_EQ(Text(screen, "Edit5"), "5");
  EXPECT_EQ(Text(screen, "Edit6"), "1");
  screen.PageControl1()->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_EQ(Text(screen, "EditEx1"), "30002");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "訂正モード");
  // Panels count from 0, so panel 1 shows the voucher's second line, 30002-2.
  EXPECT_EQ(screen.Panel(1).Teki1->text().toStdString(), "コピー用紙");
  screen.done(QDialog::Accepted);
}

// Opens the screen on voucher 30002, presses the tools button and closes the window it opens; the
// screen should then stand ready for a new voucher.
TEST_F(VoucherListViewTest, TheStripsToolsButtonOpensTheToolsWindowThenANewVoucher) {
  platform::QtModalScreens screens;
  RegisterJournalScreens(screens, Program());
  // The earlier service is kept and put back at the end, because screens is local and its pointer
  // must not stay registered after the test.
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  Program().SetEntryMode(0);
  Program().SetOpenVoucherNo(Cp932String("30002"));
  TInput3 screen(Program(), state_);
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  Settle(screen);
  EXPECT_EQ(Text(screen, "EditEx1"), "30002");
  std::string shown, title;
  // The click below does not return while the modal window is open, so the closing is queued first
  // and runs inside that window's event loop. If no dialog is active, both texts stay empty and
  // the expectations fail.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    shown = dialog->objectName().toStdString();
    title = dialog->windowTitle().toStdString();
    dialog->reject();
  });
  screen.findChild<QPushButton*>("Button7")->click();
  EXPECT_EQ(shown, "TInput_Work2");
  EXPECT_EQ(title, "高校");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "新規登録モード");
  // The highest number in the book is 30004, so the new voucher gets 30005.
  EXPECT_EQ(Text(screen, "EditEx1"), "30005");
  screen.done(QDialog::Accepted);
  platform::SetModalScreenService(previous);
}

}  // namespace
}  // namespace app
