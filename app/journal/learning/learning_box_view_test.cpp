// The learning box and the budget popup as dialogs: the box shows the
// pair's texts and Enter on a row chooses it; the popup is 510 × 310 and
// shows its figures. Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb)
// they also leave learning_box.png and budget_popup.png in the working
// folder, as a person sees them.

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/budget_popup_view.h"
#include "app/journal/learning/learning_box_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::RunSql;

// One book serves both dialogs: the pair (50220, 10110) has four remembered texts for the box, and
// account 50220 has a budget and one voucher line for the popup.
class LearningDialogsTest : public testing::MastersFolderTest {
 protected:
  LearningDialogsTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.fund_lines = {{1, "50220", "光熱水費支出", 0, 2, 0}};
    testing::TBookLine line;
    line.SNo = 1;
    line.date = "2024-05-01";
    line.Lcode = "50220";
    line.Rcode = "10110";
    // One debit of 300,000 on account 50220; it is the sum the popup has to show against the
    // budget.
    line.Lkingaku = line.Rkingaku = 300000;
    book.lines = {line};
    Write(book);
    // An update needs the account's row to be there, so the budget is set after the book is
    // written.
    RunSql("AAA", "Update Mkamoku2 Set 予算=1000000 Where code='50220'");
    int n = 0;
    // Numbers the texts 1 to 4 in the order of this list, which is therefore the order the grid
    // shows at first.
    for (const char* text : {"電気代", "ガス代", "水道代／", "電話代"})
      RunSql("WWW", std::string("Insert Into tekiyou (code1, code2, RenNo, 摘要名, BMNFlg) Values ('50220', '10110', ") +
                        std::to_string(++n) + ", '" + text + "', 1)");
    // The texts above belong to department 1, so the box is opened for that one.
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // Leaves a picture under the xcb platform and does nothing under another, so the tests run
  // without a display too; the wait comes first so that the window has been drawn.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    Settle(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

// Runs the path from the pick to the table with no editor open: the pair's four rows are read,
// Enter on row 1 chooses "ガス代", and that text becomes number 1.
TEST_F(LearningDialogsTest, TheLearningBoxShowsThePairAndEnterChoosesARow) {
  TAccountPick pick;
  pick.PickCode = Cp932String("50220");
  pick.PickCode2 = Cp932String("10110");
  Program().SetPick(pick);
  Ttekiyou box(Program());
  box.show();
  Settle(box);
  QTableWidget* grid = box.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->item(2, 0)->text().toStdString(), "水道代／");
  Shoot(box, "learning_box.png");
  grid->setFocus();
  // The change of cell moves the model's cursor to row 1 through the grid's signal.
  grid->setCurrentCell(1, 0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(grid, &enter);
  EXPECT_EQ(Program().Pick().PickText.ToUtf8(), "ガス代");
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(Value("WWW", "Select 摘要名 From tekiyou Where RenNo=1"), "ガス代");
}

// The caller gets "灯油代／１月分" whole while number 1 of the pair is the cut "灯油代／", this time typed
// through the real cell editor.
TEST_F(LearningDialogsTest, InsertThenTypingAndEnterChoosesTheNewText) {
  TAccountPick pick;
  pick.PickCode = Cp932String("50220");
  pick.PickCode2 = Cp932String("10110");
  Program().SetPick(pick);
  Ttekiyou box(Program());
  box.show();
  Settle(box);
  box.findChild<QPushButton*>("Button2")->click();
  // 挿入 puts an empty row above the four texts and makes it current, so the typing below lands in
  // row 0.
  ASSERT_EQ(box.DBGrid1()->rowCount(), 5);
  QTableWidget* grid = box.DBGrid1();
  grid->setFocus();
  // The character travels as the event's text, with no key code of its own, as it has none on a
  // keyboard.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("灯"));
  QApplication::sendEvent(grid, &letter);
  QApplication::processEvents();
  // The key opened an editor widget inside the grid; from here on the keys go to that widget and
  // not to the grid.
  QLineEdit* editor = testing::OpenGridEditor(*grid);
  ASSERT_NE(editor, nullptr) << "typing opened the grid's editor";
  editor->setText(QString::fromUtf8("灯油代／１月分"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  EXPECT_EQ(Program().Pick().PickText.ToUtf8(), "灯油代／１月分");
  EXPECT_EQ(Value("WWW", "Select 摘要名 From tekiyou Where RenNo=1"), "灯油代／");
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

// The figures follow from the fixture: a budget of 1,000,000 less the 300,000 booked leaves
// 700,000.
TEST_F(LearningDialogsTest, TheBudgetPopupIs510By310AndShowsItsFigures) {
  TBudgetPopupTarget target{Cp932String("50220"), 1};
  TInput_Work3 popup(Program(), target);
  popup.show();
  Settle(popup);
  EXPECT_EQ(popup.size(), QSize(510, 310));
  EXPECT_EQ(popup.findChild<QLabel*>("yosanLBL")->text().toStdString(), "1,000,000");
  EXPECT_EQ(popup.findChild<QLabel*>("ruikeiLBL")->text().toStdString(), "300,000");
  EXPECT_EQ(popup.findChild<QLabel*>("saiLBL")->text().toStdString(), "700,000");
  EXPECT_EQ(popup.findChild<QLabel*>("Label3")->text().toStdString(), "執　行　額");
  Shoot(popup, "budget_popup.png");
  popup.done(QDialog::Accepted);
}

// ---- Typing into the box: Enter chooses the text typed, every other way
// out of the cell stores it in its place; a row the grid appended is only
// stored by Enter. ----

enum class TTextLeaveBy { Enter, Tab, Click, Close };

// The row's origin decides what leaving does: a shown or an inserted row is in the table with its
// codes, an appended one has none until Enter chooses it.
enum class TTextRow { Shown, Appended, Inserted };

// One text with its outcome for Enter and for the other three ways out. The lists differ in order
// where Enter moves a lower row to the top, and in content where the other ways refuse the text.
struct TTypedText {
  const char* name;
  TTextRow start;  // a row shown, the row appended below the last, or the row 挿入 put on top
  int row;
  const char* text;
  const char* refusal;        // the message when Enter refuses too, else ""
  const char* other_refusal;  // the message when Tab, a click and the close refuse, else ""
  const char* picked;         // the text Enter returns
  std::vector<std::string> after_enter;  // the pair's texts in order
  std::vector<std::string> after_other;
};

// Has to stand before kTypedTexts, which copies it while being initialised; objects of one source
// file are initialised in the order they are defined.
const std::vector<std::string> kFourTexts = {"電気代", "ガス代", "水道代／", "電話代"};

// "LongText" is 18 full-width characters, 36 bytes, and keeps the 15 that fit in 30; as it sits in
// row 0, moving to the top changes nothing and both lists agree. "InsertedText" is stored by each
// way out since 挿入 has already written its row. "NotCp932" has no CP932 form and is refused
// whichever way the cell is left.
const TTypedText kTypedTexts[] = {
    {"ChangedText", TTextRow::Shown, 1, "ガス代／５月分", "", "", "ガス代／５月分",
     {"ガス代／", "電気代", "水道代／", "電話代"}, {"電気代", "ガス代／", "水道代／", "電話代"}},
    {"LongText", TTextRow::Shown, 0, "あいうえおかきくけこさしすせそたちつ", "", "", "あいうえおかきくけこさしすせそ",
     {"あいうえおかきくけこさしすせそ", "ガス代", "水道代／", "電話代"},
     {"あいうえおかきくけこさしすせそ", "ガス代", "水道代／", "電話代"}},
    {"AppendedText", TTextRow::Appended, 4, "灯油代", "", "エンターキーを押してください。", "灯油代",
     {"灯油代", "電気代", "ガス代", "水道代／", "電話代"}, kFourTexts},
    {"InsertedText", TTextRow::Inserted, 0, "灯油代／１月分", "", "", "灯油代／１月分",
     {"灯油代／", "電気代", "ガス代", "水道代／", "電話代"}, {"灯油代／", "電気代", "ガス代", "水道代／", "電話代"}},
    {"NotCp932", TTextRow::Shown, 1, "한", "使えない文字が含まれています。", "使えない文字が含まれています。", "", kFourTexts,
     kFourTexts},
};

// Each of the four ways out meets each of the five texts, which makes twenty runs, each with a
// fresh folder.
class LearningBoxTypingTest : public LearningDialogsTest,
                              public ::testing::WithParamInterface<std::tuple<TTextLeaveBy, TTypedText>> {
 protected:
  // Reads the table and leaves the grid aside, so the lists show what was stored and in which
  // order.
  static std::vector<std::string> PairTexts() {
    std::vector<std::string> texts;
    for (const auto& row :
         Rows("WWW", "Select RenNo, 摘要名 From tekiyou Where code1='50220' and code2='10110' Order By RenNo"))
      texts.push_back(row[1]);
    return texts;
  }
};

TEST_P(LearningBoxTypingTest, EnterChoosesTheTextAndTheOtherWaysStoreItInPlace) {
  const auto& [by, typed] = GetParam();
  const bool enter = by == TTextLeaveBy::Enter;
  const std::string refusal = enter ? typed.refusal : typed.other_refusal;
  TAccountPick pick;
  pick.PickCode = Cp932String("50220");
  pick.PickCode2 = Cp932String("10110");
  Program().SetPick(pick);
  Ttekiyou box(Program());
  testing::TInputDriver input(box);
  QTableWidget& grid = *box.DBGrid1();
  switch (typed.start) {
    case TTextRow::Shown: input.ClickCell(grid, typed.row, 0); break;
    case TTextRow::Appended:
      // Row 3 is the last of the four, so Down from it asks the grid for a fifth.
      input.ClickCell(grid, 3, 0);
      input.Press(Qt::Key_Down);  // below the last row the grid appends one
      ASSERT_EQ(grid.rowCount(), 5);
      break;
    case TTextRow::Inserted: input.ClickButton("Button2"); break;
  }
  ASSERT_EQ(grid.currentRow(), typed.row);
  input.Type(typed.text);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  // One way out is enough for a picture, as the box looks the same in all four before the cell is
  // left.
  if (by == TTextLeaveBy::Tab)
    platform::testing::SaveScreenshot(box, QString("learning_box_") + QString::fromUtf8(typed.name) + ".png");
  switch (by) {
    case TTextLeaveBy::Enter: input.Enter(); break;
    case TTextLeaveBy::Tab: input.Tab(); break;
    // The click has to land on another row to leave this one: row 1 when the text is in row 0,
    // otherwise row 0.
    case TTextLeaveBy::Click: input.ClickCell(grid, typed.row == 0 ? 1 : 0, 0); break;
    // A refused text also stops the dialog from closing; Close reports that as false.
    case TTextLeaveBy::Close: EXPECT_EQ(input.Close(), refusal.empty()); break;
  }
  if (!refusal.empty()) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{refusal});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    // Escape drops the refused text and ends the editing, so nothing is left to refuse the close
    // that follows.
    input.Escape();
    EXPECT_TRUE(input.Close());
  } else {
    EXPECT_TRUE(boxes_.texts().empty());
    if (enter) {
      EXPECT_EQ(box.result(), QDialog::Accepted);
    } else if (by != TTextLeaveBy::Close) {
      EXPECT_TRUE(box.isVisible());
      EXPECT_EQ(testing::GridEditorOpen(grid), by == TTextLeaveBy::Click) << "a click starts editing the row clicked";
      EXPECT_TRUE(input.Close());
    }
  }
  EXPECT_FALSE(box.isVisible());
  // Tab, a click and the close store the text but choose nothing, so the caller's text stays empty
  // for them.
  EXPECT_EQ(Program().Pick().PickText.ToUtf8(), enter && refusal.empty() ? typed.picked : "");
  EXPECT_EQ(PairTexts(), enter ? typed.after_enter : typed.after_other);
}

// Gives names such as "Tab_LongText". The ways stand in the order of TTextLeaveBy, whose value is
// the index; GoogleTest takes letters, digits and underscores here and needs each name to be
// unique.
std::string TypedTextCaseName(const ::testing::TestParamInfo<LearningBoxTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, LearningBoxTypingTest,
                         ::testing::Combine(::testing::Values(TTextLeaveBy::Enter, TTextLeaveBy::Tab,
                                                              TTextLeaveBy::Click, TTextLeaveBy::Close),
                                            ::testing::ValuesIn(kTypedTexts)),
                         TypedTextCaseName);

}  // namespace
}  // namespace app
