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
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::TransferLine;

// Gives each test a journal with a single voucher and department 1 chosen, so a screen built in a
// test body finds its data already in place.
class TransferViewTest : public testing::TransferFolderTest {
 protected:
  TransferViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteJournal({TransferLine(1, 1, "2024-04-10", 1, "50210", "10110", 1200, "文具")});
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }
  // Does nothing unless the platform variable is exactly "xcb", so other runs neither show the
  // window nor check the picture. grabWindow copies what is on the screen, so the window has to be
  // shown and waited for before the picture is taken.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.show();
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

TEST_F(TransferViewTest, TheToolsWindowFindsEveryScreenByName) {
  platform::QtModalScreens screens;
  // Only the journal's own registration is called here, so the test fails if that call stops
  // bringing in the transfer screens.
  RegisterJournalScreens(screens, Program());
  for (const char* name : {"TCSV_Out", "TCSV_denpyo", "TdenpyoReNo", "Tdenpyo_Load", "Tdenpyo_Bhenkou"})
    EXPECT_TRUE(screens.Has(name)) << name;
}

TEST_F(TransferViewTest, TheVoucherCsvScreenKeepsItsMode) {
  {
    // The inner scope destroys the first dialog before the second is built. The mode set on its
    // model can then reach the second dialog only through what was stored when the first was
    // rejected.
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
  // The second dialog is never shown, so the stored mode must have been read by the time its
  // constructor returns.
  EXPECT_EQ(again.Model().ImportMode, kAppendMode);
}

TEST_F(TransferViewTest, TheOtherScreensShowTheirControls) {
  TCSV_denpyo customer(Program());
  EXPECT_EQ(customer.findChild<QComboBox*>("ComboBox1")->currentIndex(), 1);
  Shoot(customer, "customer_csv.png");

  TdenpyoReNo replacement(Program());
  EXPECT_FALSE(replacement.findChild<QComboBox*>("ComboBox1")->isEnabled());
  EXPECT_FALSE(replacement.findChild<QLineEdit*>("Edit6")->isEnabled());
  {
    // The input driver lives in its own scope and is gone before the dialog is photographed and
    // rejected.
    testing::TInputDriver input(replacement);
    input.ClickCell(*replacement.DBGrid1(), 0, 0);
    input.Type("50210");
    input.Tab();
    input.Type("50220");
    input.Enter();
  }
  Shoot(replacement, "code_replacement.png");
  replacement.reject();
  // The pair is looked up after reject(), which shows that leaving the dialog this way keeps what
  // was typed.
  EXPECT_EQ(Value("WWW", "SELECT NewCode FROM \"Conv$$\" WHERE OldCode = '50210'"), "50220");

  Tdenpyo_Load load(Program());
  load.findChild<QLineEdit*>("Edit1")->setText("returned/");
  Shoot(load, "voucher_load.png");

  Tdenpyo_Bhenkou change(Program());
  // isVisibleTo asks whether the box would appear if the dialog were shown, so the check holds
  // although the dialog has not been shown yet.
  EXPECT_TRUE(change.findChild<QComboBox*>("ComboBox1")->isVisibleTo(&change));
  EXPECT_EQ(change.findChild<QComboBox*>("ComboBox2")->itemText(1).toStdString(), "自動按分");
  Shoot(change, "dept_change.png");
}

// ---- Typing into the replacement list: every way out of a cell stores the pair once. ----

enum class TCodeLeaveBy { Enter, Tab, Click, Close };

// One text typed into one cell of a list that already holds a pair, with the message expected and
// the rows the table must hold once the screen is closed.
struct TTypedCode {
  const char* name;
  int row, column;     // the cell typed into, after the pair 50210 → 50220 was typed
  const char* text;
  const char* refusal;  // the message of a text refused, else ""
  std::vector<std::vector<std::string>> stored;
};

// A refused text must leave the first pair untouched, so those cases all expect 50210 → 50220.
// "502300" has six characters against a limit of five. NewPair fills only the old code, and its
// row is stored with an empty new code.
const TTypedCode kTypedCodes[] = {
    {"NewPair", 1, 0, "40100", "", {{"40100", ""}, {"50210", "50220"}}},
    {"ChangedCode", 0, 1, "50230", "", {{"50210", "50230"}}},
    {"TooLong", 0, 1, "502300", "コードは5文字以内で入力してください。", {{"50210", "50220"}}},
    {"OldCodeTwice", 1, 0, "50210", "変更前のコード「50210」は既に入力されています。", {{"50210", "50220"}}},
    {"NotCp932", 0, 1, "5한", "使えない文字が含まれています。", {{"50210", "50220"}}},
};

// Runs the five typed texts against each of the four ways of leaving a cell, twenty cases in all.
class CodeListTypingTest : public TransferViewTest,
                           public ::testing::WithParamInterface<std::tuple<TCodeLeaveBy, TTypedCode>> {};

TEST_P(CodeListTypingTest, StoresThePairOnceOrRefusesIt) {
  const auto& [by, typed] = GetParam();
  const bool refused = *typed.refusal != 0;
  TdenpyoReNo screen(Program());
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  input.ClickCell(grid, 0, 0);
  input.Type("50210");
  input.Tab();
  input.Type("50220");
  input.Enter();
  ASSERT_EQ(grid.rowCount(), 2) << "the pair and an empty row to add the next";
  // Row 1 can be clicked only because finishing the first pair added an empty row below it, which
  // the row count above makes sure of.
  input.ClickCell(grid, typed.row, typed.column);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(QString::fromUtf8(typed.text));
  switch (by) {
    case TCodeLeaveBy::Enter: input.Enter(); break;
    case TCodeLeaveBy::Tab: input.Tab(); break;
    // The click goes to the other row, row 1 when row 0 was typed into and row 0 otherwise, so it
    // always leaves the cell being edited.
    case TCodeLeaveBy::Click: input.ClickCell(grid, typed.row == 0 ? 1 : 0, 0); break;
    // Closing must fail while the text in the cell is refused and succeed otherwise.
    case TCodeLeaveBy::Close: EXPECT_EQ(input.Close(), !refused); break;
  }
  if (refused) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.refusal});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    // Escape drops the refused text. Only then can the window close, and the table is left with
    // the pair typed first.
    input.Escape();
    EXPECT_TRUE(input.Close());
  } else {
    EXPECT_TRUE(boxes_.texts().empty());
    if (by == TCodeLeaveBy::Close) {
      EXPECT_FALSE(screen.isVisible());
    } else {
      EXPECT_EQ(testing::GridEditorOpen(grid), by == TCodeLeaveBy::Click) << "a click starts editing the cell clicked";
      EXPECT_TRUE(input.Close());
    }
  }
  EXPECT_EQ(Rows("WWW", "SELECT OldCode, NewCode FROM \"Conv$$\" ORDER BY OldCode"), typed.stored);
}

// The ways are indexed by the enum's value, so their order must follow TCodeLeaveBy. Google Test
// accepts only letters, digits and underscores in these names, which is why plain words are used.
std::string LeaveCaseName(TCodeLeaveBy by, const char* name) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(by)]) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, CodeListTypingTest,
                         ::testing::Combine(::testing::Values(TCodeLeaveBy::Enter, TCodeLeaveBy::Tab, TCodeLeaveBy::Click,
                                                              TCodeLeaveBy::Close),
                                            ::testing::ValuesIn(kTypedCodes)),
                         [](const auto& info) {
                           return LeaveCaseName(std::get<0>(info.param), std::get<1>(info.param).name);
                         });

TEST_F(TransferViewTest, TheListsMinusButtonRemovesThePairAndPlusGoesToTheEmptyRow) {
  TdenpyoReNo screen(Program());
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  input.ClickCell(grid, 0, 0);
  input.Type("50210");
  input.Tab();
  input.Type("50220");
  // Tab in the second column moves on to the first column of the next row, so 40100 starts the
  // second pair without a click.
  input.Tab();
  input.Type("40100");
  input.Tab();
  input.Type("40200");
  input.Enter();
  input.ClickButton("DBNavigator1");  // ＋
  // The two pairs fill rows 0 and 1, so the plus button must land on the empty row 2.
  EXPECT_EQ(grid.currentRow(), 2);
  input.Type("10110");
  // Leaving row 2 by this click stores 10110 with an empty new code and makes row 0 current. The
  // click also opens an editor, which Escape closes, so the minus button then removes 50210 →
  // 50220.
  input.ClickCell(grid, 0, 1);
  input.Escape();
  input.ClickButton("DBNavigator1Delete");  // －
  EXPECT_EQ(Rows("WWW", "SELECT OldCode, NewCode FROM \"Conv$$\" ORDER BY OldCode"),
            (std::vector<std::vector<std::string>>{{"10110", ""}, {"40100", "40200"}}));
  // Two pairs are left, plus the empty row. The grid keeps the order of typing, so its first row
  // is 40100, while the query above sorts by old code and puts 10110 first.
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.item(0, 0)->text().toStdString(), "40100");
  platform::testing::SaveScreenshot(screen, "code_replacement_typed.png");
  EXPECT_TRUE(input.Close());
}

}  // namespace
}  // namespace app
