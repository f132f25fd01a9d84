// The chart screen's survey tab as a dialog: shown under its product code
// alone, the survey lines read from the program folder's files, and the
// double-clicks that map a run of accounts; the hidden tools' CSV buttons. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it leaves chart_survey.png in the working folder.

#include "app/masters/charts/chart_screen_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/masters/charts/chart_sync.h"
#include "app/masters/charts/chart_tools.h"
#include "app/masters/charts/sub_account_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "app/tables/work_folder_tables.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;

// Base of the tests here. Each test starts from a freshly written chart book with department 1
// chosen, drives a dialog through its widgets, and then reads the tables back with SQL. "AAA" is
// the database of the charts, and "WWW" that of the work tables.
class ChartScreenViewTest : public testing::MastersFolderTest {
 protected:
  // The order matters to the dialogs built later in the test bodies: the application and its font
  // come first, then the tables they read, then the department. The number 1 chosen here is the
  // B_ID that the queries on Mhojokamoku ask for.
  ChartScreenViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
    Program().ChooseDepartment(1, Cp932String::FromUtf8("高等学校"));
  }
  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // Grabs the window from the screen, so it needs a real display. On a platform other than xcb it
  // returns without a failure, and the test's other checks still count.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save(file, "PNG"));
  }
  // Writes a survey file with a header of 26 columns: four flags, the total, 20 departments and
  // the name. Each line in `lines_utf8` has to bring the same 26 fields and its own line end.
  void WriteSurveyFile(const char* name, const char* lines_utf8) {
    std::string text = "FlgI,FlgA,FlgB,FlgC,部門合計";
    for (int d = 1; d <= 20; ++d) text += ",部門" + std::to_string(d);
    text += ",科目名\r\n";
    text += lines_utf8;
    // Binary mode keeps the "\r\n" as written. The stream is a temporary, so the file is flushed
    // and closed at the end of this statement, before a dialog can read it. No separator is put
    // between folder and name, so ProgramDir must end with one.
    std::ofstream(Program().Folders().ProgramDir + name, std::ios::binary) << Cp932String::FromUtf8(text).bytes();
  }
};

// The department names screen titles its columns as a person reads them,
// never by the table's field names.
TEST_F(ChartScreenViewTest, TheDepartmentNamesScreenTitlesItsColumnsInJapanese) {
  Tkamoku_hojo names(Program(), Cp932String("10120"));
  names.resize(1024, 768);
  names.show();
  Settle(names);
  auto* grid = names.findChild<QTableWidget*>("DBGrid1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QString::fromUtf8("コード"));
  // The list of offending titles is joined into the failure message, so a failed run names the
  // columns to mend.
  EXPECT_TRUE(testing::FieldNameTitles(*grid).isEmpty()) << testing::FieldNameTitles(*grid).join(",").toStdString();
  platform::testing::SaveScreenshot(names, "kamoku_hojo.png");
  names.reject();
}

TEST_F(ChartScreenViewTest, WithoutTheProductCodeThereIsNoSurveyTab) {
  // The product code has to be set before the dialog is built, because the tabs are counted
  // straight after construction, without showing it.
  Program().SetProductCode(Cp932String("vesT7K3"));
  Tkamoku screen(Program());
  EXPECT_EQ(screen.PageControl1()->count(), 2);
  EXPECT_EQ(screen.SurveyGrid(TSurveySide::Accounts, false), nullptr);
}

TEST_F(ChartScreenViewTest, TheSurveyTabReadsTheLinesAndMapsAccountsByDoubleClicks) {
  Program().SetProductCode(Cp932String(kProductCodeQ7K3));
  RunScript("WWW", CBumonbetuTBQryWScript());
  // Fills the total and the 20 department columns with nothing. After "10,0,0,0" come these 21
  // commas and the one before the name, which makes 21 empty fields: 4 + 21 + 1 = 26, as in the
  // header.
  const std::string blanks(21, ',');
  WriteSurveyFile("CBumonbetu.CSV",
                  ("10,0,0,0" + blanks + ",\"授業料収入\"\r\n20,0,0,0" + blanks + ",\"手数料収入\"\r\n").c_str());
  // One line here against two in the first file, so the row count checked below also tells whether
  // the accounts side was filled from the right file.
  WriteSurveyFile("CBumonbetu2.CSV", ("5,0,0,0" + blanks + ",\"人件費支出\"\r\n").c_str());
  Tkamoku screen(Program());
  screen.showMaximized();
  Settle(screen);
  ASSERT_EQ(screen.PageControl1()->count(), 3);
  EXPECT_EQ(screen.PageControl1()->tabText(2).toStdString(), "私学財団基礎調査科目設定");
  screen.PageControl1()->setCurrentIndex(2);
  // The survey lines are read from the grid only after this click; the mapping below needs them
  // there.
  screen.findChild<QPushButton*>("Button15")->click();
  QTableWidget* lines = screen.SurveyGrid(TSurveySide::Accounts, true);
  ASSERT_EQ(lines->rowCount(), 2);
  EXPECT_EQ(lines->item(1, 1)->text().toStdString(), "手数料収入");
  QTableWidget* accounts = screen.SurveyGrid(TSurveySide::Accounts, false);
  int tuition = -1;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "40100") tuition = r;
  ASSERT_GE(tuition, 0);
  // A double-click on a survey line maps it to the account under the cursor of the left grid, so
  // the cursor has to be placed first.
  accounts->setCurrentCell(tuition, 0);
  emit lines->cellDoubleClicked(0, 0);
  emit lines->cellDoubleClicked(1, 0);
  EXPECT_EQ(accounts->item(tuition, 3)->text().toStdString(), "10");
  EXPECT_EQ(accounts->item(tuition + 1, 3)->text().toStdString(), "20");
  EXPECT_EQ(accounts->currentRow(), tuition + 2);
  // Read while the screen is still open: the mapping is stored by the double-click itself and does
  // not wait for the close.
  EXPECT_EQ(Value("AAA", "SELECT FlgI FROM kamoku WHERE code = '40200'"), "20");
  Settle(screen);
  Shoot(screen, "chart_survey.png");
  screen.accept();
}

TEST_F(ChartScreenViewTest, TheToolsCsvButtonsWriteAndReadBothCharts) {
  Tkamoku screen(Program());
  screen.show();
  Settle(screen);
  auto* spot = screen.findChild<QWidget*>("Label10");
  ASSERT_NE(spot, nullptr);
  // The double-click on the label comes before the tool buttons are used. sendEvent returns only
  // when the event has been handled, so the event can live on the stack and no waiting is needed.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), spot->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(spot, &click);
  screen.findChild<QPushButton*>("Button13")->click();
  const std::string folder = ChartTools(Program(), "AAA").CsvFolder();
  ASSERT_TRUE(std::filesystem::exists(folder + "kamoku.CSV"));
  ASSERT_TRUE(std::filesystem::exists(folder + "kamoku2.CSV"));
  // Changes the name in the table after the CSV was written. The file still holds 授業料, so finding
  // that name again after Button14 shows that the chart was really read back from the file.
  testing::RunSql("AAA", "UPDATE kamoku SET 科目名 = '変えた名' WHERE code = '40100'");
  screen.findChild<QPushButton*>("Button14")->click();
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40100'"), "授業料");
  QTableWidget* accounts = screen.Grid(0);
  // Starts as false so that a grid without a row 40100 fails as well as one with a wrong name.
  bool shown = false;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "40100") shown = accounts->item(r, 1)->text().toStdString() == "授業料";
  EXPECT_TRUE(shown);
  screen.accept();
}

// Clicks cell (`row`, `column`) of `grid` as a person does.
void ClickCell(QTableWidget* grid, int row, int column) {
  // The click position is taken from the item's rectangle in the viewport, so the cell must be
  // scrolled into view first; a row further down would give a point outside it.
  grid->scrollToItem(grid->item(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualItemRect(grid->item(row, column)).center());
  // Lets queued work run, such as a repaint of the grid, before the caller looks at rows or focus.
  platform::testing::SettleEvents();
}

// Types `text` a key at a time into the widget with the focus, then Enter
// unless the cell is to stay open.
void TypeCell(const QString& text, bool enter = true) {
  for (const QChar c : text) {
    // The focus is asked for anew at each character, because the first one can open a cell editor
    // that takes the focus from the grid, and the rest belong in that editor.
    QWidget* focus = QApplication::focusWidget();
    // A failed ASSERT leaves only this helper. The calling test goes on and fails at its own
    // checks.
    ASSERT_NE(focus, nullptr);
    // Japanese characters have no key code of their own, so the character travels as the event's
    // text with an unknown key.
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  if (!enter) return;
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Return);
  platform::testing::SettleEvents();
}

int RowOf(QTableWidget* grid, const char* first_cell) {
  // Gives the first match, or -1 when there is none. A cell without an item is skipped, since
  // item() returns null for it.
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0) && grid->item(r, 0)->text() == QString::fromUtf8(first_cell)) return r;
  return -1;
}

TEST_F(ChartScreenViewTest, EachInsertAddsANewRowBesideTheOneUnderTheCursor) {
  struct Case {
    int tab;
    const char* under_cursor;  // the first cell of the row the cursor is on
    std::vector<std::vector<const char*>> typed;  // the cells of each inserted row, from the first
    const char* sql;  // the chart's first columns, in order
    std::vector<std::vector<std::string>> stored;
    const char* screenshot;
    bool insert_key;  // the Insert key in the grid, else the navigator's 挿入
  };
  // Both cases run on the same tables in this order, so the second types codes 40150 and 40160
  // that the first has already stored. The stored order follows the key and not the place of the
  // insert: 150 lands before 200, and 250 after it.
  const Case cases[] = {
      {0, "40200",
       {{"40150", "受験料"}, {"40160", "検定料"}},
       "SELECT code, 科目名 FROM kamoku WHERE code >= '40100' AND code <= '40200' ORDER BY code",
       {{"40100", "授業料"}, {"40150", "受験料"}, {"40160", "検定料"}, {"40200", "会費"}},
       "chart_two_inserts.png", false},
      {1, "200",
       {{"150", "40150", "受験料収入"}, {"250", "40160", "検定料収入"}},
       "SELECT SNo, code, 科目名 FROM kamoku2 ORDER BY SNo",
       {{"100", "40100", "授業料収入"},
        {"150", "40150", "受験料収入"},
        {"200", "50100", "人件費支出"},
        {"250", "40160", "検定料収入"},
        {"300", "#0020", "次年度繰越支払資金"}},
       "chart_fund_two_inserts.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    Tkamoku screen(Program());
    screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
    screen.show();
    // Without an active window focusWidget() can be null, and the typing helpers send their keys
    // to whatever it returns.
    screen.activateWindow();
    Settle(screen);
    auto* tabs = screen.PageControl1()->findChild<QTabBar*>();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(c.tab).center());
    QTableWidget* grid = screen.Grid(c.tab);
    const int rows_before = grid->rowCount();
    const int at = RowOf(grid, c.under_cursor);
    ASSERT_GE(at, 0);
    ClickCell(grid, at, 0);
    // On the second round the first row's last cell is still open. The screen keeps track of one
    // unstored row per grid, so the second insert has to take that text and store the first row
    // before it adds another.
    for (const auto& cells : c.typed) {
      if (c.insert_key)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
      else
        QTest::mouseClick(screen.findChild<QPushButton*>("DBNavigator1_4"), Qt::LeftButton);  // 挿入
      platform::testing::SettleEvents();
      // After the insert the focus must be on the grid and the cursor in its first column;
      // otherwise the cells typed next would land in the wrong place.
      ASSERT_EQ(QApplication::focusWidget(), grid);
      ASSERT_EQ(grid->currentColumn(), 0);
      // The last cell is left open: the next insert takes its text.
      for (const char* cell : cells) TypeCell(QString::fromUtf8(cell), cell != cells.back());
    }
    QTest::mouseClick(screen.findChild<QPushButton*>("DBNavigator1_6"), Qt::LeftButton);  // 登録
    platform::testing::SettleEvents();
    // The rows are compared as a whole and in order, so a lost row, a doubled row or a text in the
    // wrong column fails here.
    EXPECT_EQ(Rows("AAA", c.sql), c.stored);
    // Exactly two more: a blank row left behind by an insert would make it three.
    EXPECT_EQ(grid->rowCount(), rows_before + 2);
    platform::testing::SaveScreenshot(screen, c.screenshot);
    screen.accept();
  }
}

TEST_F(ChartScreenViewTest, AnInsertedRowLeftEmptyOrDeletedTakesNoAccountWithIt) {
  const std::string before = Value("AAA", "SELECT COUNT(*) FROM kamoku");
  Tkamoku screen(Program());
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  screen.activateWindow();
  Settle(screen);
  QTableWidget* grid = screen.Grid(0);
  const int rows = grid->rowCount();
  const int at = RowOf(grid, "40200");
  ASSERT_GE(at, 0);
  ClickCell(grid, at, 1);
  // 挿入 then 削除: the empty row goes, the account below it stays.
  QTest::mouseClick(screen.findChild<QPushButton*>("DBNavigator1_4"), Qt::LeftButton);
  // Pressed with the new row still unstored. That row shifts the ones below it, so a delete that
  // took the grid row for the chart's row would remove 40200, which is why that account's name is
  // checked as well as the count.
  QTest::mouseClick(screen.findChild<QPushButton*>("DBNavigator1_5"), Qt::LeftButton);
  platform::testing::SettleEvents();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), before);
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40200'"), "会費");
  EXPECT_EQ(grid->rowCount(), rows);
  // 挿入 and another row clicked: the untouched row goes without a word.
  QTest::keyClick(grid, Qt::Key_Insert);
  platform::testing::SettleEvents();
  ASSERT_EQ(grid->rowCount(), rows + 1);
  // The row of 40100 is looked up while the empty row is still in the grid. The click then removes
  // that row and redraws the grid, so the cursor is checked below by the code it stands on and not
  // by a row number.
  ClickCell(grid, RowOf(grid, "40100"), 1);
  EXPECT_EQ(grid->rowCount(), rows);
  EXPECT_EQ(grid->item(grid->currentRow(), 0)->text(), QString("40100"));
  // An empty row that is left counts as no entry, so it must not bring up the message of a refused
  // row.
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM kamoku"), before);
  screen.accept();
}

TEST_F(ChartScreenViewTest, ARowTypedAndLeftForTheOtherTabIsStored) {
  Tkamoku screen(Program());
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  screen.activateWindow();
  Settle(screen);
  QTableWidget* grid = screen.Grid(0);
  ClickCell(grid, RowOf(grid, "40200"), 0);
  QTest::keyClick(grid, Qt::Key_Insert);
  TypeCell("40150");
  // No Enter here: the name is still open in its editor when the tab is clicked, so the tab change
  // has to commit the cell and store the row.
  TypeCell(QString::fromUtf8("受験料"), false);
  auto* tabs = screen.PageControl1()->findChild<QTabBar*>();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  platform::testing::SettleEvents();
  // The second tab is in front, so the row was not refused; a refused row would hold the cursor
  // where it was.
  EXPECT_EQ(screen.PageControl1()->currentIndex(), 1);
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40150'"), "受験料");
  // The fund jump from an account stores the account's row first, too.
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
  platform::testing::SettleEvents();
  // Searched again by code, because the new row now stands where the redrawn grid puts it. Typing
  // over the cell replaces the whole name, so the check expects 入学検定料 alone.
  ClickCell(grid, RowOf(grid, "40150"), 1);
  TypeCell(QString::fromUtf8("入学検定料"), false);
  QTest::mouseClick(screen.findChild<QPushButton*>("Button6"), Qt::LeftButton);  // 後方検索
  platform::testing::SettleEvents();
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40150'"), "入学検定料");
  screen.accept();
}

QPushButton* ButtonCaptioned(QWidget& window, const char* caption) {
  // Looks through the nested children too and returns the first button with exactly this caption,
  // or null when there is none.
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8(caption)) return button;
  return nullptr;
}

// Types `text` into the focused cell editor, then Tab to the next cell.
void TypeCellTab(const QString& text) {
  // As in TypeCell, the focus is asked for at each key, so the characters after the first follow
  // into the editor.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  platform::testing::SettleEvents();
}

TEST_F(ChartScreenViewTest, TheSubAccountEditorAddsOneRowAfterAnother) {
  THojokamoku editor("AAA", Cp932String("10120"), 0);
  editor.show();
  editor.activateWindow();
  Settle(editor);
  QTableWidget* grid = editor.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 2);
  // Nothing has been clicked yet, so the grid is given the focus by hand.
  grid->setFocus();
  // "追加", then ↓ on the last row, each after a name left open in its cell.
  for (const auto& [code, name] : {std::pair{"003", "Ｃ銀行"}, std::pair{"004", "Ｄ銀行"}}) {
    // 003 is added with the button and 004 with the Down key. At that key the name of 003 is still
    // open, so it reaches the editor first, and the row must be stored before the next one
    // appears.
    if (std::string(code) == "003")
      QTest::mouseClick(ButtonCaptioned(editor, "追加"), Qt::LeftButton);
    else
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    platform::testing::SettleEvents();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    TypeCellTab(QString::fromUtf8(code));
    TypeCell(QString::fromUtf8(name), false);  // left open, the cursor in the row
  }
  // The name of 004 is still open here, so closing has to store it. The two rows from the start
  // plus these two make the four expected below.
  QTest::mouseClick(ButtonCaptioned(editor, "閉じる"), Qt::LeftButton);
  platform::testing::SettleEvents();
  EXPECT_EQ(Rows("AAA", "SELECT hojo_CD, 補助科目名 FROM hojokamoku WHERE kamoku_CD = '10120' ORDER BY hojo_CD"),
            (std::vector<std::vector<std::string>>{{"001", "Ａ銀行"}, {"002", "Ｂ銀行"}, {"003", "Ｃ銀行"}, {"004", "Ｄ銀行"}}));
}

// A name still being typed in its cell is stored whichever way the chart
// screen closes (閉じる, the close box), one opening after another.
TEST_F(ChartScreenViewTest, ANameStillBeingTypedIsStoredByEveryClose) {
  // The two names differ, so the second opening cannot pass on what the first one stored.
  const struct {
    const char* name;
    bool close_box;
  } ways[] = {{"授業料収入", true}, {"授業料等", false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Tkamoku screen(Program());
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    QTableWidget* grid = screen.Grid(0);
    ClickCell(grid, RowOf(grid, "40100"), 1);
    // F2 opens the cell with its old name and Ctrl+A selects it, so that the typing replaces the
    // name instead of adding to it.
    input.Press(Qt::Key_F2);
    input.Press(Qt::Key_A, Qt::ControlModifier);
    TypeCell(QString::fromUtf8(way.name), false);
    // Closing the window handle takes the window system's way, without any button of the dialog;
    // the other case clicks BitBtn1. Both have to end with the screen gone and the name stored.
    if (way.close_box) screen.windowHandle()->close();
    else input.ClickButton("BitBtn1");
    platform::testing::SettleEvents();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40100'"), way.name);
  }
}

// ---- Tkamoku_hojo: a department's sub-account names typed and left every way, twice in a row. ----

enum class TNameCommitBy { Enter, Tab, Click, Close };

// In each entry of the table below either `stored` or `message` is set, not both. `name` becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct TTypedSubName {
  const char* name;
  const char* text;
  const char* stored;  // the name afterwards; nullptr: refused with `message`, the name as before
  const char* message;
};

// TooLong has 11 full-width characters, which are 22 bytes in CP932 and so just over the limit of
// 20. U+2603 has no CP932 code. OneBlank is typed as a plain space and expected back as the
// full-width blank U+3000.
const TTypedSubName kTypedSubNames[] = {
    {"NewName", "高校の口座", "高校の口座", nullptr},
    {"TooLong", "あいうえおかきくけこさ", nullptr, "補助科目名は全角10文字（20バイト）までです。"},
    {"NotInCp932", "口座\u2603", nullptr, "使えない文字が含まれています。"},
    // The screen's note: one blank hides the name. It is kept as a blank
    // the engine does not trim away.
    {"OneBlank", " ", "\u3000", nullptr},
};

class SubNameTypingTest : public ChartScreenViewTest,
                          public ::testing::WithParamInterface<std::tuple<TNameCommitBy, TTypedSubName>> {
 protected:
  // Reads the name kept for department 1, which the fixture chose, and not the common name in
  // hojokamoku.
  static std::string Stored(const char* hojo) {
    return Value("AAA", std::string("SELECT 補助科目名 FROM Mhojokamoku WHERE B_ID = 1 AND kamoku_CD = '10120' AND hojo_CD = '") +
                            hojo + "'");
  }
};

TEST_P(SubNameTypingTest, StoresTheTypedNameOnce) {
  const auto& [by, typed] = GetParam();
  // Brings the per-department charts up to date first, so that the names noted as `before` are
  // those the screen starts from.
  ChartSync(Program()).GentleRefresh();
  const std::string before[] = {Stored("001"), Stored("002")};
  Tkamoku_hojo screen(Program(), Cp932String("10120"));
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  ASSERT_EQ(grid.rowCount(), 2);
  // One name after the other, as a person renames the rows.
  for (int row = 0; row < 2; ++row) {
    const char* hojo = row == 0 ? "001" : "002";
    input.ClickCell(grid, row, 1);
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Type(typed.text);
    // Takes the picture in just one of the combinations; the others would write the same file
    // again.
    if (row == 0 && by == TNameCommitBy::Enter && typed.stored && std::string(typed.name) == "NewName")
      platform::testing::SaveScreenshot(screen, "dept_sub_account_names_typing.png");
    const bool last = row == 1;
    switch (by) {
      case TNameCommitBy::Enter: input.Enter(); break;
      case TNameCommitBy::Tab: input.Tab(); break;
      // Leaves for the other row: from row 0 to row 1 and from row 1 to row 0.
      case TNameCommitBy::Click: input.ClickCell(grid, 1 - row, 0); break;
      case TNameCommitBy::Close:
        // Closing ends the screen, so it can only follow the last name. The first row is left with
        // Tab instead.
        if (!last) {
          input.Tab();
          break;
        }
        EXPECT_EQ(input.Close(), typed.stored != nullptr);
        break;
    }
    if (typed.stored == nullptr) {
      // Compared with a list of one, so a message that came up twice for the same text fails too.
      EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.message});
      EXPECT_EQ(Stored(hojo), before[row]);
      ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
      // Escape drops the refused text, and only then may the screen close. The name is read once
      // more afterwards, since the close must not store what was dropped. The test ends here, so
      // row 1 is reached only with accepted names.
      input.Escape();
      EXPECT_TRUE(input.Close());
      EXPECT_EQ(Stored(hojo), before[row]);
      return;
    }
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_EQ(Stored(hojo), typed.stored);
    if (by == TNameCommitBy::Enter) {
      // From row 0 the cursor goes to row 1; on row 1, the last one, min(2, 1) keeps it there. The
      // column stays 1.
      EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(std::min(row + 1, 1), 1))
          << "Enter goes one row down";
    }
    // After the closing step the grid is no longer looked at, only the table.
    if (!(by == TNameCommitBy::Close && last)) {
      EXPECT_EQ(grid.item(row, 1)->text().toStdString(), typed.stored);
    }
  }
  if (by != TNameCommitBy::Close) {
    EXPECT_TRUE(input.Close());
  }
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(Stored("001"), typed.stored);
  EXPECT_EQ(Stored("002"), typed.stored) << "stored once, not undone by the close";
}

std::string SubNameCaseName(const ::testing::TestParamInfo<SubNameTypingTest::ParamType>& info) {
  // Indexed by the enum's value, so the order must match TNameCommitBy. A finished name reads, for
  // example, "Enter_NewName".
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// A name hidden by one blank stays hidden: the chart screen's close (the
// sync, department names on) and the refresh before the names screen keep
// it, and the work chart the reports read carries the blank, not the
// common name.
TEST_F(ChartScreenViewTest, ANameOfOneBlankStaysHiddenThroughTheSync) {
  ChartSync(Program()).GentleRefresh();
  {
    Tkamoku_hojo screen(Program(), Cp932String("10120"));
    screen.resize(1024, 768);
    screen.show();
    testing::TInputDriver input(screen);
    input.ClickCell(*screen.DBGrid1(), 0, 1);
    input.Type(" ");
    input.Enter();
    EXPECT_TRUE(input.Close());
  }
  const std::string hidden = "\u3000";
  const std::string stored =
      "SELECT 補助科目名 FROM Mhojokamoku WHERE B_ID = 1 AND kamoku_CD = '10120' AND hojo_CD = '001'";
  EXPECT_EQ(Value("AAA", stored), hidden);
  // The full sync and then the refresh, the two steps that carry common names to the departments.
  // Either could put the common name back if it took the blank for an empty one.
  ASSERT_EQ(ChartSync(Program()).Run({}), TChartSyncResult::Done);
  ASSERT_EQ(ChartSync(Program()).GentleRefresh(), TChartSyncResult::Done);
  EXPECT_EQ(Value("AAA", stored), hidden);
  // The work chart is filled apart from the department's own table, so it is checked by itself.
  // Falling back to the common name would give Ａ銀行 here.
  EXPECT_EQ(Value("WWW", "SELECT 補助科目名 FROM hojokamoku WHERE kamoku_CD = '10120' AND hojo_CD = '001'"), hidden);
}

// Four ways of leaving the cell times four names make 16 tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, SubNameTypingTest,
                         ::testing::Combine(::testing::Values(TNameCommitBy::Enter, TNameCommitBy::Tab,
                                                              TNameCommitBy::Click, TNameCommitBy::Close),
                                            ::testing::ValuesIn(kTypedSubNames)),
                         SubNameCaseName);

}  // namespace
}  // namespace app
