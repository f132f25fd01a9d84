// The voucher screen's check tab: the run lists a line with an unknown
// account with its memo, a click on the row hands the voucher to the entry
// tab, and a clean journal gets the all-clear and an empty list. Under an X
// server (xvfb-run with QT_QPA_PLATFORM=xcb) it also leaves
// voucher_check.png in the working folder, as a person sees the tab.

#include "app/journal/tools/voucher_check_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/entry_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// The line belongs to department 2 while WriteBook chooses department 1, so the 2 expected in the
// grid can only come from the line itself.
testing::TBookLine CheckedLine(int sno, const char* date, const char* debit, const char* credit) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  line.date = date;
  line.FlgT = 2;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = 5000;
  line.tekiyou1 = "点検";
  return line;
}

class CheckTabTest : public testing::MastersFolderTest {
 protected:
  // The fixed day, 15 June 2024, lies in the fiscal year that WriteBook starts on 1 April 2024,
  // whatever day the test runs.
  CheckTabTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
  }
  // The book is written first; the program's settings, departments and chosen department are then
  // set to match it, before a test builds the screen.
  void WriteBook(const std::vector<testing::TBookLine>& lines) {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    book.lines = lines;
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    // Indexed by department number: slots 1 and 2 are the book's departments, the others stay 0.
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
    Program().SetEntryMode(1);
  }
  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // Shows the screen before turning to the check tab. The cast relies on the object name
  // TabSheet7, which the tab's constructor sets.
  TVoucherCheckTab& OpenCheck(TInput3& screen) {
    screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
    screen.show();
    screen.activateWindow();
    Settle(screen);
    screen.PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Check));
    auto* tab = static_cast<TVoucherCheckTab*>(screen.findChild<QWidget*>("TabSheet7"));
    EXPECT_NE(tab, nullptr);
    return *tab;
  }
  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

// Three vouchers, of which only 20002 uses a code outside the chart, 99999; its neighbours pass,
// so exactly one row is expected.
TEST_F(CheckTabTest, ListsTheFailingLineAndAClickHandsItsVoucherOver) {
  WriteBook({CheckedLine(20001, "2024-04-10", "10110", "40100"), CheckedLine(20002, "2024-05-01", "99999", "10110"),
             CheckedLine(20003, "2024-05-02", "50100", "10110")});
  TInput3 screen(Program(), state_);
  TVoucherCheckTab& tab = OpenCheck(screen);
  tab.findChild<QPushButton*>("BitBtn10")->click();
  QTableWidget& grid = *tab.Grid();
  ASSERT_EQ(grid.rowCount(), 1);
  // In the order of the grid's columns: an unknown debit account fills only its own code cell, and
  // the credit and sub-account cells stay blank.
  const char* expected[] = {"20002", "1", "2024/05/01", "99999(?" "?)", "", "", "", "不正な科目コード1", "2"};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(grid.item(0, c)->text().toStdString(), expected[c]) << c;
  EXPECT_EQ(grid.horizontalHeaderItem(7)->text().toStdString(), "メモ");
  EXPECT_TRUE(boxes_.texts().empty()) << "no all-clear while a row is listed";
  // The picture is taken from the screen, so it needs a real X display; the second wait lets the
  // window settle with its filled list before the grab.
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    Settle(screen);
    EXPECT_TRUE(screen.screen()->grabWindow(screen.winId()).save("voucher_check.png", "PNG"));
  }
  // Emits the grid's signal in place of a mouse press. The column, 3 here, does not matter, since
  // the tab's handler uses only the row.
  emit grid.cellClicked(0, 3);
  // Turning to the entry tab is what opens the voucher handed over: its number stands in the field
  // and the label shows correction mode.
  screen.PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Entry));
  auto* number = screen.findChild<QLineEdit*>("EditEx1");
  EXPECT_EQ(number->text().toStdString(), "20002");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "訂正モード");
  screen.done(QDialog::Accepted);
}

// The counterpart with a single valid line: no rows, the message, and no voucher left for the
// entry tab to open.
TEST_F(CheckTabTest, ACleanJournalGetsTheAllClear) {
  WriteBook({CheckedLine(20001, "2024-04-10", "10110", "40100")});
  TInput3 screen(Program(), state_);
  TVoucherCheckTab& tab = OpenCheck(screen);
  tab.findChild<QPushButton*>("BitBtn10")->click();
  EXPECT_EQ(tab.Grid()->rowCount(), 0);
  // Must stop the test when it fails, because back() on an empty list is undefined.
  ASSERT_FALSE(boxes_.texts().empty());
  EXPECT_EQ(boxes_.texts().back(), "点検の結果、不正な伝票はありませんでした。ただし、仕訳の間違いなどは点検の対象外です。");
  EXPECT_TRUE(Program().VoucherModes().OpenVoucherNo.empty());
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
