// The budget screen as a dialog: what it shows after opening, the buttons of
// each tab, and the footer with separators. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it also leaves budget_screen.png in the working
// folder, as a person sees the screen.

#include "app/masters/budget/budget_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/budget/testing/budget_fixture.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Shows the budget dialog on a small written book and reads its widgets back by object name. The
// constructor prepares the font, the book, the chosen department and the activity amounts first,
// so each dialog built in a test body opens on finished data. The test then waits for the window
// to be shown, compares the texts, and switches through the tabs to see which buttons stay
// visible.
class BudgetViewTest : public testing::BudgetFolderTest {
 protected:
  BudgetViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteBudgetBook();
    Program().ChooseDepartment(-1, Cp932String());
    const std::pair<const char*, std::int64_t> amounts[] = {
        {"10100", 12000000}, {"10200", 1500000}, {"40100", 8000000}, {"40200", 2400000}, {"48500", 300000}};
    for (const auto& [code, amount] : amounts) SetActivity(1, code, "当初予算", amount);
    SetActivity(1, "10100", "補正額１", 250000);
    SetActivity(1, "40100", "前年度予算", 7800000);
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }

  TBudgetPrintRequest request_;
};

TEST_F(BudgetViewTest, OpensOnTheActivityTabWithTotalsAndTheTabsButtons) {
  Tyosan screen(Program(), request_);
  screen.resize(1024, 768);
  screen.show();
  Settle(screen);
  EXPECT_EQ(screen.PageControl1()->currentIndex(), 0);
  EXPECT_EQ(screen.PageControl1()->tabText(3).toStdString(), "次年度資金収支予算");
  EXPECT_EQ(screen.ComboBox1()->currentText().toStdString(), "本部");
  // The expected total is 12,000,000 for account 10100 plus its first correction of 250,000 plus
  // 1,500,000 for 10200, which makes 13,750,000.
  auto* credit = screen.findChild<QLineEdit*>("EditEx1_2");
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->text().toStdString(), "13,750,000");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    const QPixmap shot = screen.screen()->grabWindow(screen.winId());
    EXPECT_TRUE(shot.save("budget_screen.png", "PNG"));
  }
  struct Case {
    int tab;
    bool copy, revised;
  };
  const Case cases[] = {{0, false, true}, {1, true, true}, {2, false, false}, {3, true, false}};
  // isVisible() is true only while the window itself is shown too, so these checks depend on the
  // show and Settle above. On tab 2 both buttons are hidden, on tab 1 both are there.
  for (const Case& c : cases) {
    screen.PageControl1()->setCurrentIndex(c.tab);
    EXPECT_EQ(screen.findChild<QPushButton*>("Button4")->isVisible(), c.copy) << c.tab;
    EXPECT_EQ(screen.findChild<QPushButton*>("Button7")->isVisible(), c.revised) << c.tab;
    EXPECT_LE(screen.minimumSizeHint().width(), 1024) << "fits the screen on tab " << c.tab;
  }
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
