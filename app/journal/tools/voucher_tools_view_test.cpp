// The tools window as a dialog: it opens with the department as caption and
// the stored options, a double-click on the blank strip shows and hides the
// customer button, and a range delete asks, deletes and closes the window.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) it leaves
// voucher_tools.png in the working folder.

#include "app/journal/tools/voucher_tools_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Makes a voucher of one line with 100 on both sides, so it balances. Number, date and department
// are the parts the test varies.
testing::TBookLine ToolsViewLine(int sno, const char* date, int dept) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = "50100";
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = 100;
  return line;
}

class VoucherToolsViewTest : public testing::MastersFolderTest {
 protected:
  // Seeds three vouchers: 30001 and 30002 in department 3, and 10001 in department 1. Deleting the
  // range 30001 to 30002 must therefore leave exactly one row.
  VoucherToolsViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // Pins today to 3 July 2024, the date the test later expects as the end of the period; the
    // start it expects is the fiscal start, 1 April.
    clock_.clock().SetLocalNow({2024, 7, 3, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    book.lines = {ToolsViewLine(30001, "2024-04-05", 3), ToolsViewLine(30002, "2024-05-01", 3),
                  ToolsViewLine(10001, "2024-04-20", 1)};
    Write(book);
    // The last assertion expects this 1 to be still there after the window has closed.
    testing::RunSql("AAA", "UPDATE Head SET PM1 = 1");
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    // The chosen department's name is what the test expects as the window title.
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
  }
  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // Sends the event straight to the widget, which passes through its installed event filters.
  // sendEvent returns after handling, so the result can be checked on the next line. The point (5,
  // 5) lies inside the 120 by 24 strip.
  static void DoubleClick(QWidget* widget) {
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &click);
  }

  platform::testing::ScopedFakeClock clock_;
};

// Follows one window from opening to closing. The range delete comes last because it ends the
// dialog.
TEST_F(VoucherToolsViewTest, OpensWithItsOptionsAndARangeDeleteClosesIt) {
  TInput_Work2 window(Program());
  window.move(0, 0);
  window.show();
  Settle(window);
  EXPECT_EQ(window.windowTitle().toStdString(), "高校");
  // Returns the caption of the checked button in the named box, or "(none)", so a failed
  // comparison shows what was selected.
  auto checked = [&](const char* group) {
    for (QRadioButton* radio : window.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>())
      if (radio->isChecked()) return radio->text().toStdString();
    return std::string("(none)");
  };
  EXPECT_EQ(checked("RadioGroup3"), "部門別の連番(既定)");
  EXPECT_EQ(checked("RadioGroup2"), "部門を区別しない（既定値）");
  EXPECT_EQ(checked("RadioGroup4"), "設　定");
  EXPECT_EQ(window.findChild<QDateEdit*>("DateEdit1")->date(), QDate(2024, 4, 1));
  EXPECT_EQ(window.findChild<QDateEdit*>("DateEdit2")->date(), QDate(2024, 7, 3));
  // Button5 is left out because it starts hidden and is checked separately below.
  for (const char* name : {"Button1", "Button2", "Button3", "Button4", "BitBtn2", "Button7", "Button8", "Button10",
                           "Button11", "Button12", "Button13"})
    EXPECT_TRUE(window.findChild<QPushButton*>(name)->isVisible()) << name;
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save("voucher_tools.png", "PNG"));
  }

  auto* customer = window.findChild<QPushButton*>("Button5");
  EXPECT_FALSE(customer->isVisible());
  DoubleClick(window.findChild<QLabel*>("Label25"));
  EXPECT_TRUE(customer->isVisible());
  // The second double-click must undo the first, which shows that the strip toggles.
  DoubleClick(window.findChild<QLabel*>("Label25"));
  EXPECT_FALSE(customer->isVisible());

  window.findChild<QLineEdit*>("Edit1")->setText("30001");
  window.findChild<QLineEdit*>("Edit2")->setText("30002");
  // The answer has to be ready before the click, since click runs the whole operation, question
  // included, before it returns.
  boxes_.Answer(platform::mrYes);
  window.findChild<QPushButton*>("Button3")->click();
  EXPECT_EQ(boxes_.texts().back(), "指定した範囲の伝票を削除します。");
  // Both ends of the range are gone, so the limits are inclusive, and the voucher outside it is
  // kept.
  EXPECT_EQ(Rows("AAA", "SELECT SNo FROM denpyou1"), (std::vector<std::vector<std::string>>{{"10001"}}));
  // Accepted shows that the operation itself closed the window through Run; a dismissed dialog
  // would give Rejected.
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Value("AAA", "SELECT PM1 FROM Head"), "1") << "Head was posted as it stood";
}

}  // namespace
}  // namespace app
