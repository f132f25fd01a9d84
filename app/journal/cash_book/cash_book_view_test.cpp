// The cash book as a dialog over a small book: the grid shows the rows of
// the chosen cash account with their names, Enter on the counter account
// moves to the amount of its side, and 再  計  算 fills the bottom panel.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) it also leaves
// cash_book.png in the working folder, as a person sees it.

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/cash_book/cash_book_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

testing::TBookLine CashViewLine(int sno, const char* date, const char* debit, const char* credit, testing::Yen amount,
                                const char* text) {
  testing::TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

class CashBookViewTest : public testing::MastersFolderTest {
 protected:
  CashBookViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.openings = {{"10110", 100000}};
    book.lines = {CashViewLine(1, "2024-04-10", "10110", "40100", 30000, "授業料／4月分"),
                  CashViewLine(2, "2024-05-01", "10110", "40100", 5000, "授業料／5月分"),
                  CashViewLine(3, "2024-05-10", "50100", "10110", 8000, "アルバイト代"),
                  CashViewLine(4, "2024-05-20", "50210", "10110", 3000000000, "大型設備")};
    Write(book);
    Program().ReloadFiscalSettings(0, 1, Date("2024-04-01"));
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }

  platform::testing::ScopedFakeClock clock_;
};

TEST_F(CashBookViewTest, ShowsRowsEntersAndRecomputes) {
  Tinput4 screen(Program());
  screen.resize(1200, 520);
  screen.show();
  Settle(screen);
  ASSERT_TRUE(screen.Model().ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  QTableWidget* grid = screen.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 3);
  const struct {
    int row, column;
    const char* text;
  } cells[] = {{0, kColSNo, "2"},      {0, kColKamokumei, "授業料"}, {0, kColIkingaku, "5,000"},
               {1, kColOkingaku, "8,000"}, {2, kColKamokumei, "消耗品費"}, {2, kColOkingaku, "3,000,000,000"}};
  for (const auto& c : cells) EXPECT_EQ(grid->item(c.row, c.column)->text().toStdString(), c.text) << c.row << c.column;
  EXPECT_TRUE(grid->isColumnHidden(kCashColumnCount));

  screen.findChild<QPushButton*>("Button9")->click();
  ASSERT_TRUE(screen.Model().Totals());
  EXPECT_EQ(*screen.Model().Totals(), (TCashTotals{130000, 5000, 3000008000, -2999873000}));

  // Enter on an expense account's code goes to 支出金額.
  grid->setCurrentCell(1, kColBCode);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(grid, &enter);
  EXPECT_EQ(grid->currentColumn(), kColOkingaku);

  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    Settle(screen);
    EXPECT_TRUE(screen.screen()->grabWindow(screen.winId()).save("cash_book.png", "PNG"));
  }
  // The title bar writes the rows as 閉じる does: a row without its counter
  // account keeps the screen open; once mended the screen closes.
  screen.Model().EditRow(1).BCode = {};
  EXPECT_FALSE(screen.close());
  EXPECT_TRUE(screen.isVisible());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"3-1は伝票が不備です。"});
  screen.Model().EditRow(1).BCode = Cp932String("50100");
  EXPECT_TRUE(screen.close());
}

}  // namespace
}  // namespace app
