// The department register, the initial settings and the chart screen as
// dialogs: what they show after opening and what their buttons reach. Under
// an X server (xvfb-run with QT_QPA_PLATFORM=xcb) each leaves its picture in
// the working folder (department_register.png, initial_settings.png,
// chart_screen.png), as a person sees the screen.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/charts/chart_screen_view.h"
#include "app/masters/head/initial_settings_view.h"
#include "app/masters/register/department_register_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Drives the master screens as a user would, by clicks and keystrokes on real dialogs, then
// compares the widgets with what SQL reads back from the data folder. The fixture writes a chart
// book and chooses department 1 before a test body runs, so the screens open on known data. The
// first tests walk through one dialog at a time. The two parameterized suites type into a grid
// cell, leave it by Enter, Tab, a click elsewhere or closing the window, and check that the text
// is stored, or refused with the old value intact. Message box answers must be set before the
// click that raises the box.
class MastersScreensViewTest : public testing::MastersFolderTest {
 protected:
  // The application object has to exist before a widget is built, so the font call comes first.
  // The department name given here is what the chart screen test later expects as its window
  // title.
  MastersScreensViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
    Program().ChooseDepartment(1, platform::Cp932String::FromUtf8("高等学校"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  // The grab reads the screen rather than the widget, so it needs a real X display and a window
  // that is already shown; on other platforms it returns without a picture and the test goes on.
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save(file, "PNG"));
  }
};

TEST_F(MastersScreensViewTest, TheRegisterShowsTheDepartmentsAndClosesAcceptedAfterRun) {
  TBumonM screen(Program());
  screen.show();
  Settle(screen);
  EXPECT_EQ(screen.DBGrid1()->item(0, 1)->text().toStdString(), "高等学校");
  EXPECT_EQ(screen.DBGrid1()->item(2, 1)->text().toStdString(), "幼稚園");
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button1")->isVisible());
  Shoot(screen, "department_register.png");
  // A name typed into the grid is stored at once.
  testing::TInputDriver input(screen);
  // Grid rows count from 0 and department codes from 1, so row 3 is the department with code 4
  // queried below.
  input.ClickCell(*screen.DBGrid1(), 3, 1);
  input.Type("専門学校");
  input.Enter();
  EXPECT_EQ(Value("AAA", "SELECT Bumonmei FROM BUMON WHERE code = 4"), "専門学校");
  screen.findChild<QPushButton*>("Button2")->click();
  EXPECT_EQ(screen.result(), QDialog::Accepted);
}

TEST_F(MastersScreensViewTest, TheRegistersMoveButtonSwapsTheTypedDepartments) {
  TBumonM screen(Program());
  screen.show();
  Settle(screen);
  screen.findChild<QLineEdit*>("Edit1")->setText("1");
  screen.findChild<QLineEdit*>("Edit2")->setText("3");
  // click() runs the handler before it returns, so the answer to the confirmation must be waiting
  // beforehand.
  boxes_.Answer(platform::mrYes);
  screen.findChild<QPushButton*>("Button3")->click();
  EXPECT_EQ(screen.DBGrid1()->item(0, 1)->text().toStdString(), "幼稚園");
  EXPECT_EQ(screen.DBGrid1()->item(2, 1)->text().toStdString(), "高等学校");
  screen.findChild<QPushButton*>("BitBtn1")->click();
  EXPECT_EQ(screen.result(), QDialog::Rejected);
}

TEST_F(MastersScreensViewTest, InitialSettingsShowMaskedPasswordsAndStoreOnClosing) {
  Thead screen(Program());
  screen.show();
  Settle(screen);
  auto* password = screen.findChild<QLineEdit*>("MaskEdit1");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(screen.findChild<QLineEdit*>("MaskEdit2")->echoMode(), QLineEdit::Password);
  // The closing date is derived from this opening date as one year later less a day: 2024/04/01
  // gives 2025/03/31. Only the first ten characters are compared, which leaves out whatever
  // follows the date in the stored text.
  screen.findChild<QLineEdit*>("DBEdit1")->setText("2024/04/01");
  Shoot(screen, "initial_settings.png");
  screen.accept();
  EXPECT_EQ(Value("WWW", "SELECT 至期日 FROM head").substr(0, 10), "2025/03/31");
}

TEST_F(MastersScreensViewTest, TheChartScreenShowsBothChartsAndSyncsOnClosing) {
  Tkamoku screen(Program());
  screen.showMaximized();
  Settle(screen);
  EXPECT_EQ(screen.windowTitle().toStdString(), "高等学校");
  QTableWidget* accounts = screen.Grid(0);
  ASSERT_GT(accounts->rowCount(), 10);
  EXPECT_EQ(accounts->item(0, 0)->text().toStdString(), "10000");
  // Account 10120 is looked up by its code, since its row depends on the chart; -1 means not found
  // and stops the test before the index is used.
  int deposit = -1;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "10120") deposit = r;
  ASSERT_GE(deposit, 0);
  EXPECT_EQ(accounts->item(deposit, 1)->foreground().color(), QColor(Qt::red));
  // Making the red account current is what has to bring up Panel3, so the window is given time to
  // react before the check.
  accounts->setCurrentCell(deposit, 1);
  Settle(screen);
  EXPECT_TRUE(screen.findChild<QWidget*>("Panel3")->isVisible());
  // The unlabeled spot opens the hidden tools after its warning.
  auto* spot = screen.findChild<QWidget*>("Label10");
  ASSERT_NE(spot, nullptr);
  // The double-click is built by hand and sent straight to the label; sendEvent returns after the
  // handler has run, so the warning is already recorded on the next line.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), spot->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(spot, &click);
  EXPECT_EQ(boxes_.texts().back(),
            "このボタンは、隠し機能です。万一このボタンが開いても絶対に実行しないでください。入力した伝票・予算等が失われます。");
  EXPECT_TRUE(screen.findChild<QWidget*>("Panel4")->isVisible());
  EXPECT_NO_THROW(platform::CaptionText("～⇒"));
  Settle(screen);
  Shoot(screen, "chart_screen.png");
  screen.findChild<QPushButton*>("Button6")->click();
  EXPECT_EQ(screen.PageControl1()->currentIndex(), 1);
  // The second grid gets a current cell before closing. Afterwards department 1 must have as many
  // rows in Mkamoku as the master chart has in kamoku.
  screen.Grid(1)->setCurrentCell(0, 0);
  screen.accept();
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM Mkamoku WHERE B_ID = 1"), Value("AAA", "SELECT COUNT(*) FROM kamoku"));
}

// ---- Typing names and classes: every way of leaving a cell stores the text once. ----

enum class TDeptCommitBy { Enter, Tab, Click, Close };

// In each case exactly one of `stored` and `message` is set, and the test chooses its accepted or
// refused path by whether `stored` is null. `row` counts from 0, so row 3 is code 4.
struct TTypedDeptCell {
  const char* name;
  int row;
  int column;  // 1 会計の名称, 2 集計区分
  const char* text;
  const char* stored;  // the field afterwards; nullptr: refused with `message`, the field as before
  const char* message;
};

// The refused name has 21 full-width characters, one over the limit of 20. The full-width digit is
// accepted but stored as its half-width form, and a minus sign is allowed in a class.
const TTypedDeptCell kTypedDeptCells[] = {
    {"NewName", 3, 1, "専門学校", "専門学校", nullptr},
    {"ChangedName", 0, 1, "中学校", "中学校", nullptr},
    {"NameTooLong", 0, 1, "あいうえおかきくけこさしすせそたちつてとな", nullptr,
     "会計の名称が長すぎます（全角20文字まで）。"},
    {"NewClass", 3, 2, "2", "2", nullptr},
    {"ChangedClass", 0, 2, "3", "3", nullptr},
    {"FullWidthClass", 0, 2, "２", "2", nullptr},
    {"NegativeClass", 0, 2, "-1", "-1", nullptr},
    {"ClassNotANumber", 0, 2, "2a", nullptr, "集計区分は数字で入力してください。"},
};

// Parameterized by the way of leaving the cell and the typed text, so a new entry in either list
// is tried against the whole of the other.
class DeptTypingTest : public MastersScreensViewTest,
                       public ::testing::WithParamInterface<std::tuple<TDeptCommitBy, TTypedDeptCell>> {};

TEST_P(DeptTypingTest, StoresTheTypedCellOnce) {
  const auto& [by, typed] = GetParam();
  const std::string field = typed.column == 1 ? "Bumonmei" : "F1";
  const std::string query = "SELECT " + field + " FROM BUMON WHERE code = " + std::to_string(typed.row + 1);
  // Read before the screen opens, so that a refused text can be shown to have left the field
  // untouched.
  const std::string before = Value("AAA", query);
  TBumonM screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  input.ClickCell(grid, typed.row, typed.column);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(typed.text);
  // The picture is wanted once, with the editor still open, so one cell reached by one way is
  // enough; the two Enter cases on that cell would otherwise be repeated for the other ways.
  if (by == TDeptCommitBy::Enter && typed.row == 3 && typed.column == 1)
    platform::testing::SaveScreenshot(screen, "department_register_typing.png");
  switch (by) {
    case TDeptCommitBy::Enter: input.Enter(); break;
    case TDeptCommitBy::Tab: input.Tab(); break;
    case TDeptCommitBy::Click: input.ClickCell(grid, 6, 1); break;
    // The close succeeds only if the pending text can be stored; a refused text must keep the
    // window open.
    case TDeptCommitBy::Close: EXPECT_EQ(input.Close(), typed.stored != nullptr); break;
  }
  // Comparing the whole list of messages also proves that the refusal is told just once. Escape
  // drops the refused text first, because a close with it still in the editor would be refused
  // again.
  if (typed.stored == nullptr) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.message});
    EXPECT_EQ(Value("AAA", query), before);
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    input.Escape();
    EXPECT_TRUE(input.Close());
    EXPECT_EQ(Value("AAA", query), before);
    return;
  }
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Value("AAA", query), typed.stored);
  if (by == TDeptCommitBy::Close) {
    EXPECT_FALSE(screen.isVisible());
    return;
  }
  EXPECT_EQ(grid.item(typed.row, typed.column)->text().toStdString(), typed.stored);
  const std::pair<int, int> at(grid.currentRow(), grid.currentColumn());
  if (by == TDeptCommitBy::Enter) {
    // This holds from either column: leaving (3, 1) or (3, 2) by Enter lands on (4, 1).
    EXPECT_EQ(at, std::pair(typed.row + 1, 1)) << "Enter goes to the next row's name";
  }
  if (by == TDeptCommitBy::Tab) {
    // From the name Tab goes to the class in the same row; from the class it wraps to column 0 of
    // the next row, so (3, 2) leads to (4, 0).
    EXPECT_EQ(at, typed.column == 1 ? std::pair(typed.row, 2) : std::pair(typed.row + 1, 0));
  }
  if (by == TDeptCommitBy::Click) {
    EXPECT_EQ(at, std::pair(6, 1));
    EXPECT_TRUE(testing::GridEditorOpen(grid)) << "the click starts editing the cell clicked";
  }
  // Leaving the cell may have opened an editor on the next one. Escape ends it, so the close has
  // no second text to store.
  input.Escape();
  EXPECT_TRUE(input.Close());
  EXPECT_EQ(Value("AAA", query), typed.stored) << "stored once, not cleared by the close";
}

// Builds names such as Enter_NewName. The array is indexed by the enum value, so its order must
// follow TDeptCommitBy, and gtest requires the results to be unique and free of spaces and
// punctuation.
std::string DeptCaseName(const ::testing::TestParamInfo<DeptTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Four ways times eight cells make 32 tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, DeptTypingTest,
                         ::testing::Combine(::testing::Values(TDeptCommitBy::Enter, TDeptCommitBy::Tab,
                                                              TDeptCommitBy::Click, TDeptCommitBy::Close),
                                            ::testing::ValuesIn(kTypedDeptCells)),
                         DeptCaseName);

// ---- Typing department passwords on the access rights: stored once, typed unseen. ----

struct TTypedPassword {
  // Becomes the second half of the test name, so it must be unique within the table and hold only
  // letters, digits or underscores.
  const char* name;
  const char* before;  // department 1's F2 before ("" none)
  const char* text;
  const char* stored;  // F2 afterwards; nullptr: refused, as before
};

// "Cleared" expects an empty field rather than a refusal, which is why its `stored` is "" and not
// null. The refused entries need no message of their own, as both get the same one.
const TTypedPassword kTypedPasswords[] = {
    {"NewValue", "", "1234", "1234"},
    {"ChangedValue", "77", "4321", "4321"},
    {"Cleared", "77", "", ""},
    {"NegativeValue", "77", "-5", nullptr},
    {"NotANumber", "", "12a", nullptr},
};

class DeptPasswordTypingTest : public MastersScreensViewTest,
                               public ::testing::WithParamInterface<std::tuple<TDeptCommitBy, TTypedPassword>> {};

// The starting password is put in through DeptAccessModel in a block of its own, so that model is
// gone before the screen opens on the same department.
TEST_P(DeptPasswordTypingTest, StoresTheTypedPasswordOnce) {
  const auto& [by, typed] = GetParam();
  {
    DeptAccessModel before(Program());
    before.FormActivate();
    ASSERT_TRUE(before.SetPassword(1, platform::Cp932String(typed.before)));
  }
  const std::string query = "SELECT F2 FROM BUMON WHERE code = 1";
  TBumonM3 screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  QTableWidget& grid = *screen.DBGrid1();
  EXPECT_TRUE(testing::FieldNameTitles(grid).isEmpty()) << testing::FieldNameTitles(grid).join(",").toStdString();
  input.ClickCell(grid, 0, 2);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  // The cell editor is reached through the keyboard focus, and its echo mode shows that the
  // password stays masked while it is being typed, not only in the grid.
  auto* editor = qobject_cast<QLineEdit*>(input.Focused());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  // An empty text has no keys to type and would leave the 77 standing, so this case presses Delete
  // once and expects the whole field to be emptied.
  if (std::string(typed.text).empty())
    input.Press(Qt::Key_Delete);
  else
    input.Type(typed.text);
  switch (by) {
    case TDeptCommitBy::Enter: input.Enter(); break;
    case TDeptCommitBy::Tab: input.Tab(); break;
    case TDeptCommitBy::Click: input.ClickCell(grid, 4, 2); break;
    case TDeptCommitBy::Close: EXPECT_EQ(input.Close(), typed.stored != nullptr); break;
  }
  if (typed.stored == nullptr) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"パスワードは数値で入力してください。"});
    EXPECT_EQ(Value("AAA", query), typed.before);
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    input.Escape();
    EXPECT_TRUE(input.Close());
    EXPECT_EQ(Value("AAA", query), typed.before);
    return;
  }
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Value("AAA", query), typed.stored);
  if (by == TDeptCommitBy::Enter) {
    // Unlike the register, where Enter returns to the name column, here it stays in the password
    // column: (0, 2) leads to (1, 2).
    EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(1, 2));
  }
  if (by == TDeptCommitBy::Click) {
    EXPECT_TRUE(testing::GridEditorOpen(grid));
  }
  // With Close the window has already gone, so only the other three ways still have an editor to
  // leave and a window to shut.
  if (by != TDeptCommitBy::Close) {
    input.Escape();
    EXPECT_TRUE(input.Close());
  }
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(Value("AAA", query), typed.stored);
}

// The order of the array must match TDeptCommitBy here as well, since the enum value is the index.
std::string PasswordCaseName(const ::testing::TestParamInfo<DeptPasswordTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, DeptPasswordTypingTest,
                         ::testing::Combine(::testing::Values(TDeptCommitBy::Enter, TDeptCommitBy::Tab,
                                                              TDeptCommitBy::Click, TDeptCommitBy::Close),
                                            ::testing::ValuesIn(kTypedPasswords)),
                         PasswordCaseName);

}  // namespace
}  // namespace app
