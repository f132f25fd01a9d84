// The allocation ratios and the display matrix as dialogs: the department
// titles, the grey columns, and the close refused while a sum is not 100.
// Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb) they also leave
// allocation_screen.png and display_matrix_screen.png in the working folder.

#include "app/masters/register/account_columns_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/register/testing/account_columns_fixture.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/testing/input_driver_view.h"
#include "platform/data/field.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Shared ground for the tests below. The inherited helpers SetColumn and Column are used to write
// and read an account's columns, and boxes_ gathers the message texts, so a test can compare what
// the dialog shows with what was stored and with what the user was told.
class AccountColumnsViewTest : public testing::AccountColumnsFolderTest {
 protected:
  // The screen font is set before a test body builds its dialog, so headers and column widths are
  // laid out and measured with that font.
  AccountColumnsViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteAccountColumnsBook();
  }

  static void SettleScreen(QWidget& window) {
    platform::testing::WaitUntilShown(window);
  }

  // The picture is grabbed from the screen by window id, so the window must already be shown: call
  // SettleScreen first. On a platform other than xcb it does nothing, and the test passes without
  // a file.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
      EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
    }
  }
};

// A01 30 and A02 30 give 60, so done() has to leave the dialog open with one message; raising A02
// to 70 gives 100 and the same call closes it.
TEST_F(AccountColumnsViewTest, RatiosShowTheDepartmentsAndRefuseAnUnbalancedClose) {
  SetColumn("40100", "A01", 30);
  SetColumn("40100", "A02", 30);
  Tanbunsette screen(Program());
  screen.resize(1024, 768);
  screen.show();
  SettleScreen(screen);
  EXPECT_EQ(screen.findChild<QLineEdit*>("Edit1")->text().toStdString(), "本部");
  // Two fixed columns and A00 come first, so department n stands in grid column 2 + n: A01 in 3,
  // A03 in 5.
  EXPECT_EQ(screen.Grid()->model()->headerData(3, Qt::Horizontal).toString().toStdString(), "本部");
  EXPECT_EQ(screen.Grid()->model()->headerData(5, Qt::Horizontal).toString().toStdString(), "別科");
  Shoot(screen, "allocation_screen.png");
  screen.done(QDialog::Accepted);
  EXPECT_TRUE(screen.isVisible()) << "30/30 keeps the screen open";
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"合計が１００％になりません。"}));
  SetColumn("40100", "A02", 70);
  // SetColumn changes the account without going through the dialog, so the grid's view is
  // refreshed before the sum is judged again.
  screen.Model().GridView().Refresh();
  screen.done(QDialog::Accepted);
  EXPECT_FALSE(screen.isVisible());
}

// Each department's column is wide enough for its name in the header: the
// fifth department's long name too.
constexpr int kLongNameColumn = 7;  // コード, 科目名, A00 … A05
TEST_F(AccountColumnsViewTest, RatiosShowEveryDepartmentsNameWhole) {
  // The long name is stored before the dialog is built, so the dialog opens with it.
  testing::RunSql("AAA", "Update BUMON Set Bumonmei = '高等学校通信制課程' Where code = 5");
  Tanbunsette screen(Program());
  screen.show();
  SettleScreen(screen);
  QTableView* grid = screen.Grid();
  const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
  for (int column = 2; column < grid->model()->columnCount(); ++column) {
    const QString name = grid->model()->headerData(column, Qt::Horizontal).toString();
    // Columns that are hidden, have no width or carry no title have no name to fit, so they are
    // passed over.
    if (grid->isColumnHidden(column) || grid->columnWidth(column) == 0 || name.isEmpty()) continue;
    SCOPED_TRACE(name.toStdString());
    // The width must hold the name as drawn in the header's own font plus 8 pixels of margin.
    EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(name) + 8);
  }
  // The loop would also pass if the long name had not reached the header, so its column is checked
  // by itself: 2 + 5 = 7.
  EXPECT_EQ(grid->model()->headerData(kLongNameColumn, Qt::Horizontal).toString().toStdString(), "高等学校通信制課程");
  platform::testing::SaveScreenshot(screen, "allocation_long_name.png");
  // QDialog::reject() ends in done(), which the dialog overrides, so this way out passes through
  // the same code as the other closes.
  screen.reject();
}

// On opening, Edit1 holds 自動按分科目 and not a department's name, while the header of grid column 6,
// B01, carries the first department's.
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

// ---- Typing percentages: every way of leaving a cell stores the text once. ----

enum class TRatioCommitBy { Enter, Tab, Click, Close };

struct TTypedRatio {
  const char* name;
  // nullopt stands for a column without a figure, which is different from a stored 0.
  std::optional<int> before;  // A01 of 40100 before; A02 is 70
  const char* text;
  const char* stored;  // A01 afterwards
};

// With A02 at 70 the first two cases end at 30 + 70 = 100 and the third at -10 + 70 = 60: a
// negative figure is accepted as a number. The last text ends in the letter O, not a zero, so it
// is refused and the 30 from before remains.
const TTypedRatio kTypedRatios[] = {
    {"NewValue", std::nullopt, "30", "30"},
    {"ChangedValue", 20, "30", "30"},
    {"NegativeValue", std::nullopt, "-10", "-10"},
    {"NotANumber", 30, "3O", "30"},
};

constexpr int kRow40100 = 1;     // 40000, 40100, 40200, 40300, 49000, 50100
constexpr int kColumnA00 = 2;    // コード, 科目名, A00, A01 (本部), A02 (分校), A03 (別科, grey), A04 (寮)

// The parameter pairs a way of leaving the cell with a typed text, so each text is tried with each
// way out.
class RatioTypingTest : public AccountColumnsViewTest,
                        public ::testing::WithParamInterface<std::tuple<TRatioCommitBy, TTypedRatio>> {};

// Types into A01 of 40100, leaves the cell in the given way, then checks the stored figure, the
// row's sum in A00 and the messages. A refused text takes a branch of its own and returns early,
// since the editor is then still open.
TEST_P(RatioTypingTest, StoresTheTypedPercentageOnce) {
  const auto& [by, typed] = GetParam();
  const bool refused = std::string(typed.name) == "NotANumber";
  SetColumn("40100", "A01", typed.before);
  SetColumn("40100", "A02", 70);
  Tanbunsette screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  input.ClickCell(grid, kRow40100, kColumnA00 + 1);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(typed.text);
  // True for NewValue and ChangedValue, which end at 100; false for NegativeValue, which ends at
  // 60. For NotANumber it is false too, but the refused branch returns before the sum is looked
  // at.
  const bool sums_to_100 = typed.before.value_or(0) == 20 || std::string(typed.text) == "30";
  switch (by) {
    case TRatioCommitBy::Enter: input.Enter(); break;
    case TRatioCommitBy::Tab: input.Tab(); break;
    case TRatioCommitBy::Click: input.ClickCell(grid, kRow40100 + 1, kColumnA00 + 2); break;
    // Closing with the editor open has to store the text first and then judge the sum: 30 typed
    // beside 70 closes, -10 beside 70 does not, and a refused text keeps the dialog open whatever
    // the sum.
    case TRatioCommitBy::Close: EXPECT_EQ(input.Close(), !refused && sums_to_100); break;
  }
  EXPECT_EQ(Column("40100", "A01"), typed.stored);
  if (refused) {
    // Exactly one message is expected, also when closing: the text is refused before the sum is
    // judged, so no second box about 100 follows.
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"按分比は数字で入力してください。"});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    input.Escape();
    // Escape drops the bad text and the stored 30 + 70 = 100 still stands, so the close now
    // succeeds.
    EXPECT_TRUE(input.Close());
    return;
  }
  // Every way out of the cell sums the row into A00, shown and stored.
  EXPECT_EQ(Column("40100", "A00"), sums_to_100 ? "100" : "60");
  // After a close only the stored sum is compared; for the other ways the grid must show the new
  // sum as well, without being reopened.
  if (by != TRatioCommitBy::Close) {
    EXPECT_EQ(grid.model()->index(kRow40100, kColumnA00).data().toString().toStdString(), sums_to_100 ? "100" : "60");
  }
  if (by == TRatioCommitBy::Enter) {
    // Enter goes on to the next department.
    EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()),
              std::pair(kRow40100, kColumnA00 + 2));
  }
  if (by == TRatioCommitBy::Close && !sums_to_100) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"合計が１００％になりません。"});
    EXPECT_TRUE(screen.isVisible());
  } else {
    // Leaving the cell by Enter, Tab or a click with the row at 60 brings no message: the sum is
    // judged on closing, so the user can fill in the departments one after another.
    EXPECT_TRUE(boxes_.texts().empty());
  }
}

// The names are indexed by the enumerator's value, so they must keep the order of TRatioCommitBy.
// GoogleTest wants unique names of letters, digits and underscores, for example Tab_NegativeValue.
std::string RatioCaseName(const ::testing::TestParamInfo<RatioTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Four ways out times four texts make sixteen tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, RatioTypingTest,
                         ::testing::Combine(::testing::Values(TRatioCommitBy::Enter, TRatioCommitBy::Tab,
                                                              TRatioCommitBy::Click, TRatioCommitBy::Close),
                                            ::testing::ValuesIn(kTypedRatios)),
                         RatioCaseName);

// ---- Typing marks: every way of leaving a cell stores the text once. ----

struct TTypedMark {
  const char* name;
  std::optional<int> before;  // B01 of 40100 before
  const char* text;
  const char* stored;  // B01 afterwards
};

// 99999 is a number and is still refused, with the same message as X; in both cases the earlier 1
// stays stored.
const TTypedMark kTypedMarks[] = {
    {"NewValue", std::nullopt, "1", "1"},
    {"ChangedValue", 0, "1", "1"},
    {"NotANumber", 1, "X", "1"},
    {"TooLarge", 1, "99999", "1"},
};

constexpr int kMarkB01 = 6;  // コード, 科目名, FlgA, FlgB, FlgC, B00, B01 (本部), B02

// Finds a row by the code shown in column 0, so the matrix tests don't depend on row positions.
// The result is -1 if no row shows the code.
int MatrixRowOf(QAbstractItemView& grid, const char* code) {
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == code) return row;
  return -1;
}

class MarkTypingTest : public AccountColumnsViewTest,
                       public ::testing::WithParamInterface<std::tuple<TRatioCommitBy, TTypedMark>> {};

// The counterpart of StoresTheTypedPercentageOnce for marks. There is no sum to balance here, so a
// refused text is the one thing expected to hold up the close.
TEST_P(MarkTypingTest, StoresTheTypedMarkOnce) {
  const auto& [by, typed] = GetParam();
  // A case counts as refused when the stored mark differs from the typed text, so a new case whose
  // text is stored in another form, such as "01" as "1", would be taken for a refusal.
  const bool refused = std::string(typed.stored) != typed.text;
  SetColumn("40100", "B01", typed.before);
  Tkamoku_View screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  const int row = MatrixRowOf(grid, "40100");
  ASSERT_GE(row, 0);
  input.ClickCell(grid, row, kMarkB01);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(typed.text);
  switch (by) {
    case TRatioCommitBy::Enter: input.Enter(); break;
    case TRatioCommitBy::Tab: input.Tab(); break;
    case TRatioCommitBy::Click: input.ClickCell(grid, row + 1, kMarkB01 + 1); break;
    case TRatioCommitBy::Close: EXPECT_EQ(input.Close(), !refused); break;
  }
  EXPECT_EQ(Column("40100", "B01"), typed.stored);
  EXPECT_EQ(Column("40100", "B02"), "") << "nothing spills into the next department";
  if (refused) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"表示科目の設定は数字で入力してください。"});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    input.Escape();
    EXPECT_TRUE(input.Close());
    // Neither the Escape nor the close that follows may store the refused text.
    EXPECT_EQ(Column("40100", "B01"), typed.stored);
    return;
  }
  EXPECT_TRUE(boxes_.texts().empty());
  if (by == TRatioCommitBy::Enter) {
    EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()), std::pair(row, kMarkB01 + 1));
  }
  // The Close case has already closed the dialog in the switch, so the others close it here.
  if (by != TRatioCommitBy::Close) {
    EXPECT_TRUE(input.Close());
  }
  // Checked again after closing, so that the close can't store something else over the mark.
  EXPECT_EQ(Column("40100", "B01"), typed.stored);
}

// As in RatioCaseName, the order of the names must follow the enumerators.
std::string MarkCaseName(const ::testing::TestParamInfo<MarkTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, MarkTypingTest,
                         ::testing::Combine(::testing::Values(TRatioCommitBy::Enter, TRatioCommitBy::Tab,
                                                              TRatioCommitBy::Click, TRatioCommitBy::Close),
                                            ::testing::ValuesIn(kTypedMarks)),
                         MarkCaseName);

// Only the marks of posting rows take typing; B00 only where the account
// is apportioned or a fund account. A double-click still toggles B00.
TEST_F(AccountColumnsViewTest, MatrixRefusesTypingWhereTheMarkIsNotEditable) {
  Tkamoku_View screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  input.ClickCell(grid, MatrixRowOf(grid, "40000"), kMarkB01);  // a total line
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  // Typing on the current cell could open an editor just as a click does, so both ways in are
  // tried on each locked cell.
  input.Type("1");
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  input.ClickCell(grid, MatrixRowOf(grid, "40100"), kMarkB01 - 1);  // B00 without percentages
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  input.Type("1");
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  const QRect b00 = grid.visualRect(grid.model()->index(MatrixRowOf(grid, "40100"), kMarkB01 - 1));
  // visualRect() is in viewport coordinates, so the double-click is sent to the viewport and not
  // to the grid itself.
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, b00.center());
  EXPECT_EQ(Column("40100", "B00"), "1") << "a double-click toggles the mark all the same";
  input.ClickCell(grid, MatrixRowOf(grid, "50100"), kMarkB01 - 1);  // B00 of an apportioned account
  EXPECT_TRUE(testing::GridEditorOpen(grid));
  input.Type("1");
  platform::testing::SaveScreenshot(screen, "display_matrix_typing.png");
  input.Enter();
  EXPECT_TRUE(input.Close());
  EXPECT_EQ(Column("40000", "B01"), "");
  // The 1 comes from the double-click; it is still there after the other edits and the close.
  EXPECT_EQ(Column("40100", "B00"), "1");
  EXPECT_EQ(Column("50100", "B00"), "1");
}

// A person's double-click on a mark that takes typing: the first click opens
// the cell's editor, the second lands in it; the mark toggles all the same.
TEST_F(AccountColumnsViewTest, MatrixDoubleClickTogglesAMarkThatTakesTyping) {
  Tkamoku_View screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  // The test compares with the mark found at the start, so it holds whichever way the toggle goes.
  const std::string before = Column("40100", "B01");
  input.ClickCell(grid, MatrixRowOf(grid, "40100"), kMarkB01);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  // The editor opened by the first click now has the focus, so the double-click is sent to it and
  // not to the viewport; the toggle must still reach the mark beneath.
  QTest::mouseDClick(input.Focused(), Qt::LeftButton, Qt::NoModifier, input.Focused()->rect().center());
  // Lets pending events run before the mark and the editor's state are checked.
  platform::testing::SettleEvents();
  EXPECT_NE(Column("40100", "B01"), before);
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  EXPECT_TRUE(input.Close());
}

// A click on a department's cell edits that cell; the arrow keys walk across
// the department columns; a grey department takes no typing.
TEST_F(AccountColumnsViewTest, RatiosClickAndArrowsReachEveryDepartment) {
  Tanbunsette screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  input.ClickCell(grid, kRow40100, kColumnA00 + 2);
  EXPECT_EQ(grid.currentIndex().column(), kColumnA00 + 2) << "the click stays on 分校";
  EXPECT_TRUE(testing::GridEditorOpen(grid));
  EXPECT_EQ(screen.findChild<QLineEdit*>("Edit1")->text().toStdString(), "分校");
  input.Type("100");
  platform::testing::SaveScreenshot(screen, "allocation_typing.png");
  input.Enter();
  EXPECT_EQ(Column("40100", "A02"), "100");
  EXPECT_EQ(Column("40100", "A00"), "100");

  // Column 0 holds the code, so a click there selects without opening an editor, and the arrow
  // keys move between cells instead of inside a text.
  input.ClickCell(grid, kRow40100, 0);
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  // Six presses lead from column 0 to column 6, the grey 別科 in column 5 included. From A00 on,
  // Edit1 must repeat the header of the current column.
  for (int column = 1; column <= kColumnA00 + 4; ++column) {
    input.Press(Qt::Key_Right);
    EXPECT_EQ(grid.currentIndex().column(), column);
    if (column >= kColumnA00) {
      EXPECT_EQ(screen.findChild<QLineEdit*>("Edit1")->text(), grid.model()->headerData(column, Qt::Horizontal).toString());
    }
  }
  input.Press(Qt::Key_Left);
  EXPECT_EQ(grid.currentIndex().column(), kColumnA00 + 3);
  input.Type("5");  // 別科 is grey
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  EXPECT_EQ(Column("40100", "A03"), "");
  input.ClickCell(grid, kRow40100, kColumnA00 + 3);
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  input.ClickButton("BitBtn1");
  // The 100 in A02 is the whole sum, as the 5 typed on the grey column was not stored, so the
  // button can close the dialog.
  EXPECT_FALSE(screen.isVisible());
}

// The row's sum follows every percentage stored, whichever way its cell was
// left: 50 then 50 by Tab and a click on one row, 60 then 40 on the next.
TEST_F(AccountColumnsViewTest, RatiosSumTheRowOnEveryWayOutTwiceInARow) {
  Tanbunsette screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QAbstractItemView& grid = *screen.Grid();
  // Reads A00 as the grid shows it, while Column reads the stored value; the two could drift
  // apart.
  const auto shown_sum = [&grid](int row) {
    return grid.model()->index(row, kColumnA00).data().toString().toStdString();
  };
  constexpr int kRow40200 = kRow40100 + 1;
  input.ClickCell(grid, kRow40100, kColumnA00 + 1);
  input.Type("50");
  input.Tab();
  EXPECT_EQ(Column("40100", "A00"), "50");
  EXPECT_EQ(shown_sum(kRow40100), "50");
  // Tab has moved on to A02, so this 50 goes there without another click.
  input.Type("50");
  // The click moves to another row while A02 of 40100 is still being edited, so the sum must go to
  // the row being left, 50 + 50 = 100, and not to the row clicked.
  input.ClickCell(grid, kRow40200, kColumnA00 + 1);
  EXPECT_EQ(Column("40100", "A00"), "100");
  EXPECT_EQ(shown_sum(kRow40100), "100");
  // The click that ended the last edit also opened A01 of 40200, so typing goes straight on.
  input.Type("60");
  input.Tab();
  EXPECT_EQ(shown_sum(kRow40200), "60");
  input.Type("40");
  input.ClickCell(grid, kRow40100, 0);
  EXPECT_EQ(shown_sum(kRow40200), "100");
  // The passing sums of 50 and 60 brought no message.
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_TRUE(input.Close());
  EXPECT_EQ(Column("40100", "A01") + "/" + Column("40100", "A02") + "=" + Column("40100", "A00"), "50/50=100");
  EXPECT_EQ(Column("40200", "A01") + "/" + Column("40200", "A02") + "=" + Column("40200", "A00"), "60/40=100");
}

}  // namespace
}  // namespace app
