// The department exchange and merge as dialogs: the marks grid keeps only
// 0 and 1, a view-only login finds the buttons disabled, and both register
// for the main menu. Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb)
// they also leave department_exchange.png and department_merge.png in the
// working folder.

#include <array>
#include <string>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/journal/department_exchange/department_exchange_view.h"
#include "app/journal/journal_screens_view.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class DepartmentExchangeViewTest : public testing::TransferFolderTest {
 protected:
  DepartmentExchangeViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteJournal({});
  }
  // Grabbing a window by its id needs a real screen, so on any platform but xcb this returns at
  // once and the test goes on without a picture.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.show();
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

// Marks department 2, has a wrong mark for department 3 refused, sets the folder and closes. A
// second dialog then has to find the same mark and folder.
TEST_F(DepartmentExchangeViewTest, MarksAreZeroOrOneAndKeptWhenTheScreenCloses) {
  platform::QtModalScreens screens;
  RegisterJournalScreens(screens, Program());
  EXPECT_TRUE(screens.Has("TBumonInOut"));
  EXPECT_TRUE(screens.Has("Tbumontougou"));
  {
    TBumonInOut screen(Program());
    screen.show();
    testing::TInputDriver input(screen);
    QTableWidget* grid = screen.DBGrid1();
    EXPECT_EQ(grid->item(1, 0)->text().toStdString(), "中学");
    input.ClickCell(*grid, 1, 1);
    input.Type("1");
    input.Enter();
    // Enter has moved the cursor from row 1 to row 2, so the 7 is typed for department 3.
    input.Type("7");
    input.Enter();
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"選択は 0 か 1 で入力してください。"});
    // Drops the refused text. With it still in the editor, done() would fail to commit and the
    // reject() below would leave the screen open.
    input.Escape();
    EXPECT_EQ(grid->item(2, 1)->text().toStdString(), "0");
    screen.findChild<QLineEdit*>("Edit1")->setText("/media/usb/2024nen/");
    Shoot(screen, "department_exchange.png");
    screen.reject();
  }
  // This dialog has a model of its own, so the values can only come from what the first one saved
  // on closing.
  TBumonInOut again(Program());
  EXPECT_EQ(again.Model().Marks[2], 1);
  EXPECT_EQ(again.Model().Folder.bytes(), "/media/usb/2024nen/");
  EXPECT_TRUE(again.findChild<QPushButton*>("Button1")->isEnabled());
}

TEST_F(DepartmentExchangeViewTest, AViewOnlyLoginFindsTheButtonsDisabled) {
  // A second argument of 1 makes the login view-only, and the 0 further down lifts that. New
  // dialogs are built after each change because the buttons are set in the constructors.
  Program().RecordLogin(Cp932String("6093"), 1);
  TBumonInOut exchange(Program());
  EXPECT_FALSE(exchange.findChild<QPushButton*>("Button1")->isEnabled());
  EXPECT_FALSE(exchange.findChild<QPushButton*>("Button2")->isEnabled());
  EXPECT_TRUE(testing::FieldNameTitles(*exchange.DBGrid1()).isEmpty())
      << testing::FieldNameTitles(*exchange.DBGrid1()).join(",").toStdString();
  Tbumontougou merge(Program());
  EXPECT_FALSE(merge.findChild<QPushButton*>("Button1")->isEnabled());
  Program().RecordLogin(Cp932String("6093"), 0);
  Tbumontougou open_merge(Program());
  // The numbers are there for the picture only; the run button is not pressed and nothing is
  // merged.
  open_merge.findChild<QLineEdit*>("Edit1")->setText("4");
  open_merge.findChild<QLineEdit*>("Edit2")->setText("1");
  Shoot(open_merge, "department_merge.png");
}

// ---- Typing marks: every way of leaving a cell keeps the mark, two rows in a row. ----

enum class TMarkCommitBy { Enter, Tab, Click, Close };

struct TTypedExchangeMark {
  const char* name;
  int before;  // the marks of departments 2 and 3 before
  const char* text;
  int stored;  // the marks afterwards; -1: refused with the message, as before
};

// The two refused texts start from different marks, 0 and 1, so a refusal is shown to keep either
// old value.
const TTypedExchangeMark kTypedExchangeMarks[] = {
    {"Mark", 0, "1", 1},
    {"FullWidthMark", 0, "１", 1},
    {"Unmark", 1, "0", 0},
    {"NotAMark", 0, "7", -1},
    {"NotANumber", 1, "x", -1},
};

class ExchangeMarkTypingTest : public DepartmentExchangeViewTest,
                               public ::testing::WithParamInterface<std::tuple<TMarkCommitBy, TTypedExchangeMark>> {
 protected:
  // Loads the marks through a fresh model, so it returns what was saved and not what the open
  // dialog holds. The index is the department number.
  std::array<int, 21> StoredMarks() {
    DepartmentExchangeModel stored(Program());
    stored.FormActivate();
    return stored.Marks;
  }
};

// Types the same text in rows 1 and 2, leaving each cell in the way under test, then compares the
// saved marks. The second row shows that editing still works after a first commit. A refused text
// ends the case at row 1.
TEST_P(ExchangeMarkTypingTest, KeepsTheTypedMark) {
  const auto& [by, typed] = GetParam();
  {
    // The starting marks are saved through a separate model before the dialog exists, because the
    // dialog reads them only while it is built.
    DepartmentExchangeModel setup(Program());
    setup.FormActivate();
    setup.Marks[2] = setup.Marks[3] = typed.before;
    setup.FormClose();
  }
  TBumonInOut screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  for (int row = 1; row <= 2; ++row) {
    const bool last = row == 2;
    input.ClickCell(grid, row, 1);
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Type(typed.text);
    // Limited to one case, so the other combinations do not overwrite the same picture.
    if (row == 1 && by == TMarkCommitBy::Enter && std::string(typed.name) == "FullWidthMark")
      platform::testing::SaveScreenshot(screen, "department_exchange_typing.png");
    switch (by) {
      case TMarkCommitBy::Enter: input.Enter(); break;
      case TMarkCommitBy::Tab: input.Tab(); break;
      // Column 0 holds the names and cannot be edited, so this click only leaves the cell being
      // typed.
      case TMarkCommitBy::Click: input.ClickCell(grid, 6, 0); break;
      case TMarkCommitBy::Close:
        // Closing ends the dialog, so it can be tried on the last row only; row 1 is left with Tab
        // instead.
        if (!last) {
          input.Tab();
          break;
        }
        EXPECT_EQ(input.Close(), typed.stored >= 0);
        break;
    }
    // A refusal shows one message and keeps the editor open. Escape brings back the old mark, and
    // only then can the dialog close.
    if (typed.stored < 0) {
      EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"選択は 0 か 1 で入力してください。"});
      ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
      input.Escape();
      EXPECT_EQ(grid.item(row, 1)->text().toStdString(), std::to_string(typed.before));
      EXPECT_TRUE(input.Close());
      EXPECT_EQ(StoredMarks()[row + 1], typed.before);
      return;
    }
    EXPECT_TRUE(boxes_.texts().empty());
    if (by == TMarkCommitBy::Enter) {
      EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(row + 1, 1)) << "Enter goes one row down";
    }
    // After the closing case's last row the dialog is gone, so that mark is checked only in the
    // saved marks below.
    if (!(by == TMarkCommitBy::Close && last)) {
      EXPECT_EQ(grid.item(row, 1)->text().toStdString(), std::to_string(typed.stored));
    }
  }
  // The Close cases have already shut the dialog inside the loop.
  if (by != TMarkCommitBy::Close) {
    EXPECT_TRUE(input.Close());
  }
  EXPECT_FALSE(screen.isVisible());
  const std::array<int, 21> marks = StoredMarks();
  EXPECT_EQ(std::pair(marks[2], marks[3]), std::pair(typed.stored, typed.stored));
}

// Uses the enum value as an index, so ways must keep the order of TMarkCommitBy. A resulting name
// is Enter_FullWidthMark.
std::string ExchangeMarkCaseName(const ::testing::TestParamInfo<ExchangeMarkTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Four ways of leaving a cell times five typed texts give twenty cases.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExchangeMarkTypingTest,
                         ::testing::Combine(::testing::Values(TMarkCommitBy::Enter, TMarkCommitBy::Tab,
                                                              TMarkCommitBy::Click, TMarkCommitBy::Close),
                                            ::testing::ValuesIn(kTypedExchangeMarks)),
                         ExchangeMarkCaseName);

}  // namespace
}  // namespace app
