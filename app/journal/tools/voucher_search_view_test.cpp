// The voucher screen's search tab: the search fills the grid and the totals,
// a single-line entry is corrected in the grid and written back, a compound
// line is blue and read-only, leaving the tab with a pending correction asks
// first, a double-click opens the voucher on the entry tab, and Enter in the
// account condition looks the code up or opens the picker. Under an X
// server (xvfb-run with QT_QPA_PLATFORM=xcb) it also leaves
// voucher_search.png in the working folder, as a person sees the tab.

#include "app/journal/tools/voucher_search_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/entry_view.h"
#include "app/masters/charts/picker_model.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The book has four lines in three vouchers: 30001 and 30003 are single lines, and 30002 is a
// compound of two. Each side adds up to 1000 + 200000 + 12000 = 213000, the figure the totals are
// checked against.
class SearchTabTest : public testing::EntryScreenFolderTest {
 protected:
  SearchTabTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // The clock is pinned before a screen is made, so dates derived from today don't change with
    // the day the test runs.
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    using testing::HighSchoolLine;
    testing::TBookLine debit_part = HighSchoolLine(30002, 1, "2024-05-01", "50100", "", 200000, "５月分給与");
    // Each half of the compound voucher keeps the amount of one side only. Left as they were, the
    // 200000 would be counted twice on each side.
    debit_part.Rkingaku = 0;
    testing::TBookLine credit_part = HighSchoolLine(30002, 2, "2024-05-01", "", "10110", 200000, "５月分給与");
    credit_part.Lkingaku = 0;
    WriteEntryScreenBook({HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料の入金"), debit_part,
                          credit_part, HighSchoolLine(30003, 1, "2024-05-20", "50220", "10110", 12000, "電気料金")});
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }

  // sendEvent delivers the key before it returns, so the tab's event filter has finished when the
  // caller checks the boxes. The event may live on the stack because sendEvent doesn't take it
  // over.
  static void Enter(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

  // The screen on its search tab.
  TVoucherSearchTab& OpenSearch(TInput3& screen) {
    screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
    screen.show();
    screen.activateWindow();
    Settle(screen);
    // The tab is entered by changing the page, as a user would do it, so its conditions and
    // department list are filled by the screen's own path.
    screen.PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Search));
    auto* tab = static_cast<TVoucherSearchTab*>(screen.findChild<QWidget*>("TabSheet6"));
    EXPECT_NE(tab, nullptr);
    return *tab;
  }

  // A cell that was never painted has no item and reads as "(none)", which keeps it apart from a
  // painted cell with empty text.
  static std::string Cell(TVoucherSearchTab& tab, int row, int column) {
    QTableWidgetItem* item = tab.Grid()->item(row, column);
    return item ? item->text().toStdString() : "(none)";
  }
  static std::string Text(QWidget& parent, const char* name) {
    auto* edit = parent.findChild<QLineEdit*>(name);
    return edit ? edit->text().toStdString() : "(missing)";
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

TEST_F(SearchTabTest, SearchCorrectsASingleLineEntryInTheGridAndWritesItBack) {
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  // The tests set no department, so the box shows the one the screen starts with. Department 3 is
  // where the fixture's lines are found.
  EXPECT_EQ(tab.findChild<QComboBox*>("ComboBox2")->currentIndex(), 3);
  tab.findChild<QPushButton*>("Button15")->click();
  QTableWidget& grid = *tab.Grid();
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(Text(tab, "Edit7"), "4");
  EXPECT_EQ(Text(tab, "Edit1"), "¥213,000");
  EXPECT_EQ(Text(tab, "Edit2"), "¥213,000");
  EXPECT_EQ(grid.currentRow(), 3) << "the grid stands on the last row";
  EXPECT_EQ(Cell(tab, 0, 0), "30001");
  EXPECT_EQ(Cell(tab, 0, 5), "1,000");
  EXPECT_EQ(Cell(tab, 0, 9), "現金");
  // The compound voucher's lines: blue, nothing editable.
  for (int row : {1, 2}) {
    EXPECT_EQ(grid.item(row, 5)->foreground().color(), QColor(Qt::blue));
    EXPECT_FALSE(grid.item(row, 5)->flags() & Qt::ItemIsEditable);
  }
  EXPECT_TRUE(grid.item(0, 5)->flags() & Qt::ItemIsEditable);
  // The amount is typed on the debit side only. Column 6 takes its value from there, which the
  // checks after the edit confirm.
  EXPECT_FALSE(grid.item(0, 6)->flags() & Qt::ItemIsEditable) << "the credit amount follows the debit";

  testing::TInputDriver input(screen);
  // The search left the cursor on row 3, so this click makes row 0 the one to post. Going back to
  // row 3 posts it: the credit follows to 1,500, and the total rises by 500 from 213,000 to
  // 213,500.
  input.ClickCell(grid, 0, 5);
  input.Type("1,500");
  input.ClickCell(grid, 3, 5);  // leaving the row posts it
  EXPECT_EQ(Cell(tab, 0, 6), "1,500");
  EXPECT_EQ(Text(tab, "Edit1"), "¥213,500");
  EXPECT_TRUE(tab.findChild<QPushButton*>("Button10")->isEnabled());
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    Settle(screen);
    EXPECT_TRUE(screen.screen()->grabWindow(screen.winId()).save("voucher_search.png", "PNG"));
  }
  // The answer is queued before the click because the question is asked and answered while click()
  // is still running.
  boxes_.Answer(platform::mrYes);
  tab.findChild<QPushButton*>("Button10")->click();
  EXPECT_EQ(boxes_.texts().back(), "変更したデータを保存しますか。");
  // Reads the journal itself, since the grid would show the new amount even if it had only been
  // kept in the model.
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, Rkingaku FROM denpyou1 WHERE SNo = 30001"),
            (std::vector<std::vector<std::string>>{{"1500", "1500"}}));
  EXPECT_FALSE(tab.Model().Pending());
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, LeavingTheTabWithAPendingCorrectionAsksAndNoDiscards) {
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  tab.findChild<QPushButton*>("Button15")->click();
  QTableWidget& grid = *tab.Grid();
  testing::TInputDriver input(screen);
  input.ClickCell(grid, 0, 5);
  input.Type("999");
  input.ClickCell(grid, 3, 5);
  ASSERT_TRUE(tab.Model().Pending());
  // Changing the page runs the tab's leaving step, which asks about the correction. The answer has
  // to be waiting before that.
  boxes_.Answer(platform::mrNo);
  screen.PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Check));
  EXPECT_EQ(boxes_.texts().back(), "変更したデータは保存せずに取り消しました。");
  // Both places must be back at the old amount: the journal because nothing was written, and the
  // grid because leaving the tab paints the rows again.
  EXPECT_EQ(Value("AAA", "SELECT Lkingaku FROM denpyou1 WHERE SNo = 30001"), "1000");
  EXPECT_EQ(Cell(tab, 0, 5), "1,000");
  // No answer left over proves that the question really was asked; the notice checked above
  // doesn't show that by itself.
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, ExcelWritesBackFirstAndCopiesTheRowsAsShown) {
  platform::testing::RecordingDesktopLauncher launcher;
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  tab.findChild<QPushButton*>("Button15")->click();
  QTableWidget& grid = *tab.Grid();
  testing::TInputDriver input(screen);
  // Row 3 is voucher 30003. The click on row 0 afterwards leaves it and so posts the 12500 before
  // the button is pressed.
  input.ClickCell(grid, 3, 5);
  input.Type("12500");
  input.ClickCell(grid, 0, 5);
  // The export goes to the test's own folder, and the name has to be set before the copy runs.
  tab.Sheet().CsvFileName = File("TMP$$$.CSV");
  boxes_.Answer(platform::mrYes);
  tab.findChild<QPushButton*>("Button3")->click();
  // The debit was typed and the credit is read, so this checks both that the row was written
  // before the copy and that the two sides stayed equal.
  EXPECT_EQ(Value("AAA", "SELECT Rkingaku FROM denpyou1 WHERE SNo = 30003"), "12500");
  ASSERT_EQ(tab.Sheet().Lines().size(), 5u) << "a title line and the four rows";
  const std::vector<Cp932String>& title = tab.Sheet().Lines()[0].Fields;
  // One title for each grid column. The positions used below are the grid's: 0 is the voucher
  // number and 17 the first description.
  ASSERT_EQ(title.size(), 19u);
  EXPECT_EQ(title[0].ToUtf8(), "伝票番号");
  EXPECT_EQ(title[17].ToUtf8(), "摘要１");
  const std::vector<Cp932String>& last = tab.Sheet().Lines()[4].Fields;
  EXPECT_EQ(last[0].ToUtf8(), "30003");
  EXPECT_EQ(last[17].ToUtf8(), "電気料金");
  EXPECT_EQ(launcher.opened().size(), 1u);
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, WithDepartmentPasswordsTheSearchKeepsToTheScreensDepartment) {
  // The mode is set before the tab opens, because the tab reads it when it is entered.
  Program().SetDeptPasswordMode(1);
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  EXPECT_FALSE(tab.findChild<QWidget*>("RadioGroup3")->isEnabled());
  EXPECT_FALSE(tab.findChild<QComboBox*>("ComboBox2")->isEnabled());
  tab.findChild<QPushButton*>("Button15")->click();
  EXPECT_FALSE(tab.Model().Conditions().all_departments);
  // With the choice locked, the search still finds the four lines of the screen's department.
  EXPECT_EQ(tab.Grid()->rowCount(), 4);
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, TheDepartmentBoxRefusesASubtotalAndKeepsItsChoice) {
  // The refusal below names department 2 as a subtotal, so kind 2 marks one, while 1 and 3 can be
  // chosen. Department 3 has to stay open to choice because the screen starts on it.
  std::array<int, kDeptCount> kinds{};
  kinds[1] = kinds[3] = 1;
  kinds[2] = 2;
  Program().ReloadDepartments(kinds, {});
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  auto* box = tab.findChild<QComboBox*>("ComboBox2");
  // setCurrentIndex alone doesn't send activated, so the test sends it as a user's choice would.
  // The box already stands on 2 at that moment, which makes the return to 3 below a real check.
  box->setCurrentIndex(2);
  emit box->activated(2);
  EXPECT_EQ(boxes_.texts().back(), "ここは[小計]であるので、選択できません。");
  EXPECT_EQ(box->currentIndex(), 3);
  EXPECT_EQ(state_.VoucherDept, 3);
  box->setCurrentIndex(1);
  emit box->activated(1);
  EXPECT_EQ(state_.VoucherDept, 1);
  // The empty result shows that the accepted choice reaches the search and not just the box.
  tab.findChild<QPushButton*>("Button15")->click();
  EXPECT_EQ(tab.Grid()->rowCount(), 0) << "department 1 has no lines";
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, DoubleClickOpensTheVoucherOnTheEntryTab) {
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  tab.findChild<QPushButton*>("Button15")->click();
  // Row 1 is the first line of the compound voucher 30002, which can't be edited in the grid. The
  // signal is sent directly; the way through the mouse and an open editor has a test of its own.
  emit tab.Grid()->cellDoubleClicked(1, 0);
  EXPECT_EQ(screen.PageControl1()->currentIndex(), static_cast<int>(TEntryTab::Entry));
  EXPECT_EQ(Text(screen, "EditEx1"), "30002");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "訂正モード");
  screen.done(QDialog::Accepted);
}

TEST_F(SearchTabTest, EnterInTheAccountConditionLooksUpOrPicks) {
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  auto* lcode = tab.findChild<QLineEdit*>("Lcode");
  auto* label = tab.findChild<QLabel*>("Label_L");
  platform::testing::ScriptedModalScreens screens_;
  // The four ways a code can go: a known code gets its name, an unknown one stays with the text
  // for no match, an empty one clears the name, and the start of a code opens the picker. There
  // "5" comes back as 50100 once the picker is answered.
  struct Case {
    const char* typed;
    const char* code;
    const char* label;
    bool picker;
  } cases[] = {
      {"50100", "50100", "人件費", false},
      {"77777", "77777", "該当なし", false},
      {"", "", "", false},
      {"5", "50100", "人件費", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The list of shown screens grows over the whole loop, so each case compares it with its own
    // starting length.
    const std::size_t shown = screens_.shown().size();
    // The user moves from the nearest code to the account wanted.
    screens_.OnShow("Tkamoku_SEL", [] {
      PickerInUse()->Table().FindNearest({platform::TVariant(Cp932String("50100"))});
      return platform::mrOk;
    });
    // The label isn't reset between cases, so the empty code also proves that the name of the case
    // before it is cleared.
    lcode->setText(QString::fromUtf8(c.typed));
    Enter(lcode);
    EXPECT_EQ(lcode->text().toStdString(), c.code);
    EXPECT_EQ(label->text().toStdString(), c.label);
    EXPECT_EQ(screens_.shown().size() > shown, c.picker);
  }
  screen.done(QDialog::Accepted);
}

// ---- Typing into the result: every way out of a cell keeps the correction
// once; it reaches the journal by 変更確定 or by the screen's close. ----

enum class TSearchLeaveBy { Enter, Tab, Click, Close };

struct TSearchTyping {
  const char* name;
  int column;
  const char* text;
  const char* refusal;  // the message of a text refused, else ""
  const char* stored;   // voucher 30001 as "Lcode Lkingaku Rkingaku FlgU tekiyou2"
};

// The columns are grid positions. "1O0" has a letter O in the middle, "501000" is one character
// too long, and -300 is accepted and stored on both sides. A refused text expects the voucher's
// original values, so the same check covers both outcomes.
const TSearchTyping kSearchTypings[] = {
    {"ChangedAmount", 5, "1,500", "", "10110 1500 1500 0 "},
    {"NegativeAmount", 5, "-300", "", "10110 -300 -300 0 "},
    {"NotAnAmount", 5, "1O0", "金額は数字で入力してください。", "10110 1000 1000 0 "},
    {"ChangedCode", 8, "50100", "", "50100 1000 1000 0 "},
    {"CodeTooLong", 8, "501000", "科目コードは5文字以内で入力してください。", "10110 1000 1000 0 "},
    {"NewDescription", 18, "前期分", "", "10110 1000 1000 0 前期分"},
    {"FlagNotZeroOrOne", 3, "2", "*1（決算整理伝票）と*2（未決済伝票）は0か1で入力してください。", "10110 1000 1000 0 "},
};

class SearchTypingTest : public SearchTabTest,
                         public ::testing::WithParamInterface<std::tuple<TSearchLeaveBy, TSearchTyping>> {
 protected:
  // The values are joined by single spaces, with one before each value after the first. An empty
  // second description therefore leaves a space at the end, which is why the expected texts end in
  // one.
  std::string StoredLine() {
    std::string line;
    for (const auto& row : Rows("AAA", "SELECT Lcode, Lkingaku, Rkingaku, FlgU, tekiyou2 FROM denpyou1 WHERE SNo = 30001"))
      for (const std::string& value : row) line += (line.empty() ? "" : " ") + value;
    return line;
  }
};

TEST_P(SearchTypingTest, KeepsTheCorrectionOnceOrRefusesIt) {
  const auto& [by, typed] = GetParam();
  const bool refused = *typed.refusal != 0;
  // Gives the flag a definite 0, so the stored line reads the same whichever field a case changes.
  testing::RunSql("AAA", "UPDATE denpyou1 SET FlgU = 0 WHERE SNo = 30001");
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  input.ClickButton("Button15");  // 検索実行
  QTableWidget& grid = *tab.Grid();
  ASSERT_EQ(grid.rowCount(), 4);
  input.ClickCell(grid, 0, typed.column);
  // The rest of the test types into this editor, so a cell that failed to open has to stop it
  // here.
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(typed.text);
  switch (by) {
    case TSearchLeaveBy::Enter: input.Enter(); break;
    case TSearchLeaveBy::Tab: input.Tab(); break;
    case TSearchLeaveBy::Click: input.ClickCell(grid, 3, typed.column); break;
    case TSearchLeaveBy::Close:
      if (!refused) boxes_.Answer(platform::mrYes);  // 入力されたデータはまだ保存されていませんので、保存します。
      // A refused text must keep the screen open, while an accepted one lets it close after the
      // question is answered.
      EXPECT_EQ(input.Close(), !refused);
      break;
  }
  if (refused) {
    // Comparing the whole list shows that the refusal was given exactly once, whichever way the
    // cell was left.
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.refusal});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    // Escape drops the refused text. Nothing is pending after it, so the close below asks no
    // question and the stored line is unchanged.
    input.Escape();
    EXPECT_FALSE(tab.Model().Pending());
    EXPECT_TRUE(input.Close());
  } else if (by != TSearchLeaveBy::Close) {
    if (by == TSearchLeaveBy::Enter) {
      EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(1, typed.column)) << "Enter goes down";
    }
    // After Enter and Tab no editor is open. The click on row 3 opens one there, and the write
    // below has to cope with it.
    EXPECT_EQ(testing::GridEditorOpen(grid), by == TSearchLeaveBy::Click) << "a click starts editing the cell clicked";
    if (by == TSearchLeaveBy::Tab)
      platform::testing::SaveScreenshot(screen, QString("voucher_search_") + QString::fromUtf8(typed.name) + ".png");
    boxes_.Answer(platform::mrYes);
    input.ClickButton("Button10");  // 変更確定
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"変更したデータを保存しますか。"});
    EXPECT_TRUE(input.Close());
  } else {
    // The close asks its single question and writes on yes, without the button being pressed.
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"入力されたデータはまだ保存されていませんので、保存します。"});
  }
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  // Checked after the screen has closed, so it covers what was written by the button as well as by
  // the close.
  EXPECT_EQ(StoredLine(), typed.stored);
}

std::string SearchTypingCaseName(const ::testing::TestParamInfo<SearchTypingTest::ParamType>& info) {
  // The order has to follow TSearchLeaveBy, whose value is the index. A case is named, for
  // example, Enter_ChangedAmount; the names must be unique and use only letters, digits and
  // underscores.
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Four ways out and seven texts make 28 cases, each with its own book and screen.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, SearchTypingTest,
                         ::testing::Combine(::testing::Values(TSearchLeaveBy::Enter, TSearchLeaveBy::Tab,
                                                              TSearchLeaveBy::Click, TSearchLeaveBy::Close),
                                            ::testing::ValuesIn(kSearchTypings)),
                         SearchTypingCaseName);

// The first click of a double-click opens the cell's editor; the second,
// which lands on the editor, still opens the voucher on the entry tab.
TEST_F(SearchTabTest, ADoubleClickOnAnEditableCellOpensTheVoucher) {
  TInput3 screen(Program(), state_);
  TVoucherSearchTab& tab = OpenSearch(screen);
  testing::TInputDriver input(screen);
  input.ClickButton("Button15");
  QTableWidget& grid = *tab.Grid();
  // The search already stands on row 3, so this click changes no row and just opens the editor on
  // voucher 30003.
  input.ClickCell(grid, 3, 5);
  QLineEdit* editor = testing::OpenGridEditor(grid);
  ASSERT_NE(editor, nullptr);
  // The double-click is sent to the editor and not to the grid, because the editor covers the cell
  // and gets the second click.
  QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, editor->rect().center());
  // Lets waiting events run before the page is checked, so the test doesn't rely on the handover
  // being finished inside the click.
  platform::testing::SettleEvents();
  EXPECT_EQ(screen.PageControl1()->currentIndex(), static_cast<int>(TEntryTab::Entry));
  EXPECT_EQ(Text(screen, "EditEx1"), "30003");
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
