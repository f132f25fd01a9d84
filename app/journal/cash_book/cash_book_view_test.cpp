// The cash book as a dialog over a small book: the grid shows the rows of
// the chosen cash account with their names, Enter on the counter account
// moves to the amount of its side, and 再  計  算 fills the bottom panel.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) it also leaves
// cash_book.png in the working folder, as a person sees it.

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/cash_book/cash_book_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class CashBookViewTest : public testing::MastersFolderTest {
 protected:
  CashBookViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.openings = {{"10110", 100000}};
    book.lines = {testing::BalancedLine(1, "2024-04-10", "10110", "40100", 30000, "授業料／4月分"),
                  testing::BalancedLine(2, "2024-05-01", "10110", "40100", 5000, "授業料／5月分"),
                  testing::BalancedLine(3, "2024-05-10", "50100", "10110", 8000, "アルバイト代"),
                  testing::BalancedLine(4, "2024-05-20", "50210", "10110", 3000000000, "大型設備")};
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

// Escape is no command of the cash book: rows typed and not written keep it
// open; 閉じる writes them. With nothing unsaved Escape closes it.
TEST_F(CashBookViewTest, EscapeLeavesTypedRowsOnTheScreen) {
  Tinput4 screen(Program());
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  ASSERT_TRUE(screen.Model().ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  QTableWidget& grid = *screen.DBGrid1();
  input.ClickButton("Button3");  // 新規伝票
  input.ClickCell(grid, grid.rowCount() - 1, kColBCode);
  input.Type("40100");
  input.Enter();
  input.Type("1200");
  input.Enter();
  input.Escape();
  EXPECT_TRUE(screen.isVisible()) << "Escape threw the typed row away";
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE SNo = 5"), "0");
  input.ClickButton("Button6");  // データ書込
  EXPECT_EQ(Rows("AAA", "SELECT Lcode, Rcode, Lkingaku FROM denpyou1 WHERE SNo = 5"),
            (std::vector<std::vector<std::string>>{{"10110", "40100", "1200"}}));
  input.Escape();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_TRUE(boxes_.texts().empty());
}

// ---- Typing into the grid: every way of leaving a cell stores the text once. ----

enum class TCommitBy { Enter, Tab, Click, Close };

struct TTypedAmount {
  const char* name;
  const char* text;
  bool new_row;  // typed into a new voucher's 収入金額 (voucher 5), else over voucher 2's 5,000
  const char* stored;  // voucher line as "Lcode Rcode Lkingaku Rkingaku"
};

const TTypedAmount kTypedAmounts[] = {
    {"NewValue", "300", true, "10110 40100 300 300"},
    {"ChangedValue", "7,500", false, "10110 40100 7500 7500"},
    {"NegativeValue", "-300", false, "10110 40100 -300 -300"},
    {"NotAnAmount", "3OO", false, "10110 40100 5000 5000"},
};

class CashBookTypingTest : public CashBookViewTest,
                           public ::testing::WithParamInterface<std::tuple<TCommitBy, TTypedAmount>> {
 protected:
  std::string StoredLine(int sno) {
    const auto rows = Rows("AAA", "SELECT Lcode, Rcode, Lkingaku, Rkingaku FROM denpyou1 WHERE SNo = " +
                                      std::to_string(sno));
    std::string line;
    for (const auto& row : rows)
      for (const std::string& value : row) line += (line.empty() ? "" : " ") + value;
    return line;
  }
};

TEST_P(CashBookTypingTest, StoresTheTypedAmountOnce) {
  const auto& [by, typed] = GetParam();
  const bool refused = std::string(typed.name) == "NotAnAmount";
  Tinput4 screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  ASSERT_TRUE(screen.Model().ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  QTableWidget& grid = *screen.DBGrid1();
  int row = 0, sno = 2;
  if (typed.new_row) {
    input.ClickButton("Button3");  // 新規伝票
    row = grid.rowCount() - 1;
    sno = screen.Model().Row(row).SNo;
    ASSERT_EQ(sno, 5);
    input.ClickCell(grid, row, kColBCode);
    input.Type("40100");
    input.Enter();  // an income account goes on to 収入金額
    ASSERT_EQ(grid.currentColumn(), kColIkingaku);
    input.Type(typed.text);
  } else {
    input.ClickCell(grid, row, kColIkingaku);
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Type(typed.text);
  }
  // A person's view of a value being typed into a new voucher's line.
  if (by == TCommitBy::Enter && typed.new_row) platform::testing::SaveScreenshot(screen, "cash_book_typing.png");
  switch (by) {
    case TCommitBy::Enter: input.Enter(); break;
    case TCommitBy::Tab: input.Tab(); break;
    case TCommitBy::Click: input.ClickCell(grid, 1, kColTekiyou1); break;
    case TCommitBy::Close: {
      EXPECT_EQ(input.Close(), !refused);
      break;
    }
  }
  if (refused) {
    // Refused with its reason; the text stays in the editor to be mended.
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"金額は数字で入力してください。"});
    EXPECT_TRUE(screen.isVisible());
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Escape();
    EXPECT_EQ(grid.item(row, kColIkingaku)->text().toStdString(), "5,000");
    EXPECT_TRUE(input.Close());
  } else if (by != TCommitBy::Close) {
    if (by == TCommitBy::Click) {
      // The click starts editing the cell clicked.
      EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(1, int(kColTekiyou1)));
      EXPECT_TRUE(testing::GridEditorOpen(grid));
    } else {
      EXPECT_FALSE(testing::GridEditorOpen(grid)) << "the cell was left";
    }
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_EQ(screen.Model().Row(row).Ikingaku, std::optional<Yen>(std::stoll(
                                                    QString::fromUtf8(typed.text).remove(',').toStdString())));
    input.ClickButton("Button6");  // データ書込
  } else {
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(boxes_.texts().empty());
  }
  EXPECT_EQ(StoredLine(sno), typed.stored);
}

std::string CommitCaseName(const ::testing::TestParamInfo<CashBookTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, CashBookTypingTest,
    ::testing::Combine(::testing::Values(TCommitBy::Enter, TCommitBy::Tab, TCommitBy::Click, TCommitBy::Close),
                       ::testing::ValuesIn(kTypedAmounts)),
    CommitCaseName);

// ---- The period's dates: a date typed into either picker is read when the picker is left. ----

enum class TDateLeftBy { Enter, Tab, Click };

class CashBookDateTest : public CashBookViewTest, public ::testing::WithParamInterface<TDateLeftBy> {
 protected:
  void Leave(testing::TInputDriver& input, Tinput4& screen) {
    switch (GetParam()) {
      case TDateLeftBy::Enter: input.Enter(); break;
      case TDateLeftBy::Tab: input.Tab(); break;
      case TDateLeftBy::Click: input.ClickCell(*screen.DBGrid1(), 0, kColTekiyou1); break;
    }
  }
  static std::string Shown(Tinput4& screen, const char* picker) {
    return screen.findChild<QWidget*>(picker)->property("text").toString().toStdString();
  }
};

TEST_P(CashBookDateTest, ATypedDateChangesThePeriod) {
  Tinput4 screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  // Opened on the last 60 days: 2024-04-16 to 2024-06-15, three rows.
  ASSERT_EQ(screen.DBGrid1()->rowCount(), 3);
  // The start, then the end, one after the other: each picker selects its
  // date as it takes the focus, so that the typed one replaces it.
  input.ClickButton("DateTimePicker1");
  input.Type("2024/04/01");
  if (GetParam() == TDateLeftBy::Tab) platform::testing::SaveScreenshot(screen, "cash_book_period_typing.png");
  Leave(input, screen);
  EXPECT_EQ(screen.Model().From(), Date("2024-04-01"));
  EXPECT_EQ(screen.DBGrid1()->rowCount(), 4);
  // Tab has brought the focus to the end's picker already.
  QWidget* to_box = screen.findChild<QWidget*>("DateTimePicker2");
  if (input.Focused() != to_box) input.ClickButton("DateTimePicker2");
  input.Type("2024/5/9");
  Leave(input, screen);
  EXPECT_EQ(screen.Model().To(), Date("2024-05-09"));
  EXPECT_EQ(screen.DBGrid1()->rowCount(), 2);
  EXPECT_EQ(Shown(screen, "DateTimePicker2"), "2024/05/09");
  EXPECT_TRUE(boxes_.texts().empty());

  // The date's digits alone, then the arrow key steps its day.
  input.ClickButton("DateTimePicker1");
  input.Type("20240411");
  input.Press(Qt::Key_Up);
  Leave(input, screen);
  EXPECT_EQ(screen.Model().From(), Date("2024-04-12"));
  EXPECT_EQ(Shown(screen, "DateTimePicker1"), "2024/04/12");
  EXPECT_EQ(screen.DBGrid1()->rowCount(), 1);

  // A day picked in the calendar its arrow opens is taken at once.
  auto* to_picker = screen.findChild<QDateEdit*>("DateTimePicker2");
  QTest::mouseClick(to_picker, Qt::LeftButton, Qt::NoModifier, QPoint(to_picker->width() - 6, to_picker->height() / 2));
  platform::testing::SettleEvents();
  ASSERT_TRUE(to_picker->calendarWidget()->isVisible());
  input.Press(Qt::Key_Right);
  input.Enter();
  EXPECT_FALSE(to_picker->calendarWidget()->isVisible());
  EXPECT_EQ(screen.Model().To(), Date("2024-05-10"));
  EXPECT_EQ(screen.DBGrid1()->rowCount(), 2);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_TRUE(input.Close());
}

// A text that is no date is refused in Japanese and the period stays, though
// the picker refused some of its keys and its sections hold another date.
TEST_P(CashBookDateTest, ATextThatIsNoDateLeavesThePeriod) {
  Tinput4 screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  ASSERT_EQ(screen.Model().From(), Date("2024-04-16"));
  for (const char* typed : {"4月1日ごろ", "2024/13/01", "2023/02/29", "15"}) {
    const std::vector<std::string> before = boxes_.texts();
    input.ClickButton("DateTimePicker1");
    input.Type(typed);
    Leave(input, screen);
    std::vector<std::string> told = boxes_.texts();
    told.erase(told.begin(), told.begin() + before.size());
    EXPECT_EQ(told, std::vector<std::string>{"日付は「2024/05/01」の形で入力してください。"}) << typed;
    EXPECT_EQ(screen.Model().From(), Date("2024-04-16")) << typed;
    EXPECT_EQ(Shown(screen, "DateTimePicker1"), "2024/04/16") << typed;
    EXPECT_EQ(screen.DBGrid1()->rowCount(), 3) << typed;
    // Away from the picker before the next try.
    if (input.Focused() == screen.findChild<QWidget*>("DateTimePicker1"))
      input.ClickCell(*screen.DBGrid1(), 0, kColTekiyou1);
  }
  EXPECT_TRUE(input.Close());
}

std::string DateCaseName(const ::testing::TestParamInfo<TDateLeftBy>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click"};
  return ways[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, CashBookDateTest,
                         ::testing::Values(TDateLeftBy::Enter, TDateLeftBy::Tab, TDateLeftBy::Click), DateCaseName);

}  // namespace
}  // namespace app
