/*
 * Runs both dialogs in a real Qt application, with message boxes and the folder picker answered
 * from scripts. An answer is queued before the click that asks for it, as the question comes up
 * inside that click. Results are then read from the widgets, the disk and the stored tables. The
 * last part types into the register's grid, crossing each way of leaving a cell with each kind of
 * text.
 */
#include "app/shell/data_path_view.h"

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/shell/testing/shell_fixture.h"
#include "app/tables/table_access.h"
#include "app/testing/input_driver_view.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class DataPathViewTest : public shell_testing::ShellTest {
 protected:
  // Qt needs its application object before the first widget exists, so it is made here, ahead of
  // the test bodies.
  DataPathViewTest() { platform::testing::TestQtApplication(); }
};

TEST_F(DataPathViewTest, TheScreenOffersTheYearAndMakesTheFolderAfterYes) {
  TDataPath screen(Program());
  screen.show();
  QApplication::processEvents();
  EXPECT_EQ(screen.windowTitle().toStdString(), "データパス名の設定");
  EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(screen.Edit1()->text().toStdString(), "2026/");
  EXPECT_EQ(screen.findChild<QLabel*>("Label3")->text().toStdString(), "(例１) 2026/");
  EXPECT_EQ(screen.findChild<QLabel*>("LabelDir")->text().toStdString(), ProgramDir());
  EXPECT_TRUE(screen.findChild<QPushButton*>("BitBtn3")->isHidden());
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) screen.grab().save(QString(keep) + "/data_path.png");

  // The picked folder is absolute and has no final slash. As it lies below the program folder, it
  // comes back relative and with one: "年度/2027/".
  picker_.Choose(Cp932String::FromUtf8(ProgramDir() + "年度/2027"));
  screen.Browse()->click();
  EXPECT_EQ(screen.Edit1()->text().toStdString(), "年度/2027/");

  // No leaves the dialog open, so the second click on OK asks again and Yes makes the folder.
  boxes_.Answer(platform::mrNo);
  screen.OK()->click();
  EXPECT_TRUE(screen.isVisible());
  boxes_.Answer(platform::mrYes);
  screen.OK()->click();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_TRUE(std::filesystem::is_directory(ProgramDir() + "年度/2027"));
  // The setting keeps the path relative to the program folder, while the running program holds the
  // full path.
  EXPECT_EQ(HeadMText("PathName1"), "年度/2027/");
  EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "年度/2027/");
}

TEST_F(DataPathViewTest, TheFirstFolderMadeHereIsOfferedByTheRegister) {
  {
    // The inner block destroys this dialog before the register is built, so the two are never open
    // together.
    TDataPath screen(Program());
    screen.show();
    QApplication::processEvents();
    screen.Edit1()->clear();
    QTest::keyClicks(screen.Edit1(), "2026");
    boxes_.Answer(platform::mrYes);
    QTest::mouseClick(screen.OK(), Qt::LeftButton);
    ASSERT_FALSE(screen.isVisible());
  }
  TPathRec screen(Program());
  screen.show();
  QApplication::processEvents();
  QAbstractItemModel* rows = screen.Grid()->model();
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(rows->data(rows->index(0, 1)).toString().toStdString(), "2026 年度会計");
  EXPECT_EQ(rows->data(rows->index(0, 2)).toString().toStdString(), "2026/");
  // QDialog::reject() ends in done(), which TPathRec overrides, so this leaves through the
  // register's own closing code.
  screen.reject();
}

TEST_F(DataPathViewTest, TheRegisterShowsItsRowsInTheGrid) {
  Program().SetDataPath(ProgramDir() + "2026/");
  TPathRec screen(Program());
  screen.show();
  QApplication::processEvents();
  EXPECT_EQ(screen.windowTitle().toStdString(), "データパス名の記録");
  EXPECT_EQ(screen.PreviousPath()->text().toStdString(), ProgramDir() + "2026/");
  EXPECT_TRUE(screen.PreviousPath()->isReadOnly());
  screen.AddButton()->click();
  screen.AddButton()->click();
  QApplication::processEvents();
  TLibXGrid* grid = screen.Grid();
  ASSERT_NE(grid->model(), nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  ASSERT_EQ(grid->model()->columnCount(), 3);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "会計年度");
  EXPECT_EQ(grid->columnWidth(0), 32);
  EXPECT_EQ(grid->columnWidth(1), 200);
  EXPECT_EQ(grid->columnWidth(2), 500);
  EXPECT_EQ(grid->model()->data(grid->model()->index(1, 0)).toString().toStdString(), "2");
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) screen.grab().save(QString(keep) + "/path_register.png");
  boxes_.Answer(platform::mrYes);
  screen.DeleteButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(grid->model()->rowCount(), 1);
  screen.reject();
}

// ---- Typing into the register's grid: every way of leaving a cell stores the text once. ----

enum class TRegisterLeaveBy { Enter, Tab, Click, Close };

// One text to type and what must come of it. A refused text leaves the field as it was: "1X" typed
// over No 1 brings the message, and "1" stays stored.
struct TRegisterTyped {
  const char* name;
  int column;          // No, 会計年度, データパス名
  const char* before;  // typed and stored first, or null
  const char* text;
  const char* stored;  // the field afterwards
  const char* refusal;  // the message, or null
};

const TRegisterTyped kRegisterTyped[] = {
    {"NewYear", 1, nullptr, "2027年度", "2027年度", nullptr},
    {"ChangedYear", 1, "2026年度", "2027年度", "2027年度", nullptr},
    {"NewPath", 2, nullptr, "2027/", "2027/", nullptr},
    {"ChangedPath", 2, "2026/", "2027/", "2027/", nullptr},
    {"NumberNotANumber", 0, nullptr, "1X", "1", "Noは数字で入力してください。"},
};

// Indexed by TRegisterTyped::column, so the order must be that of the grid's columns.
const char* const kRegisterFields[] = {"No", "会計年度", "データパス名"};

// The field of the register's row No 1.
std::string RegisterField(const char* field) {
  // A table of its own reads what was stored, not what the dialog's editor holds. If two rows had
  // No 1 the later would win; with none the result is "(no row)", which matches no expected text.
  kura::TKuraTable path_rec;
  PointTable(path_rec, "HM", "PathRec");
  path_rec.Open();
  std::string text = "(no row)";
  for (path_rec.First(); !path_rec.Eof(); path_rec.Next())
    if (path_rec.FieldByName("No")->AsInteger() == 1) text = path_rec.FieldByName(Cp932Name(field))->AsString().ToUtf8();
  path_rec.Close();
  return text;
}

class RegisterTypingTest : public DataPathViewTest,
                           public ::testing::WithParamInterface<std::tuple<TRegisterLeaveBy, TRegisterTyped>> {};

TEST_P(RegisterTypingTest, StoresTheTypedTextOnce) {
  const auto& [by, typed] = GetParam();
  TPathRec screen(Program());
  screen.resize(1024, 768);
  screen.show();
  testing::TInputDriver input(screen);
  // BitBtn3 adds a row. The typing is done in the first; the second gives the Click way another
  // row to go to.
  input.ClickButton("BitBtn3");
  input.ClickButton("BitBtn3");
  QAbstractItemView& grid = *screen.Grid();
  ASSERT_EQ(grid.model()->rowCount(), 2);
  if (typed.before) {
    input.ClickCell(grid, 0, typed.column);
    input.Type(typed.before);
    input.Enter();
  }
  input.ClickCell(grid, 0, typed.column);
  ASSERT_TRUE(testing::GridEditorOpen(grid)) << "a click on the cell edits it";
  input.Type(typed.text);
  switch (by) {
    case TRegisterLeaveBy::Enter: input.Enter(); break;
    case TRegisterLeaveBy::Tab: input.Tab(); break;
    case TRegisterLeaveBy::Click: input.ClickCell(grid, 1, 1); break;
    // Close() has to report failure on a refused text, as the dialog must then stay open with its
    // editor.
    case TRegisterLeaveBy::Close: EXPECT_EQ(input.Close(), typed.refusal == nullptr); break;
  }
  // Exactly one message may appear, even where leaving the cell involves both a key and a loss of
  // focus.
  if (typed.refusal) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.refusal});
    EXPECT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    // Escape drops the refused text, so that the Close() below can succeed and "1" is still
    // stored.
    input.Escape();
  } else {
    EXPECT_TRUE(boxes_.texts().empty());
  }
  if (screen.isVisible()) {
    EXPECT_TRUE(input.Close());
  }
  EXPECT_EQ(RegisterField(kRegisterFields[typed.column]), typed.stored);
}

// Gives names such as NewYear_Enter, which must be unique within the suite. ways is indexed by the
// enum's value, so both must keep the same order.
std::string RegisterCaseName(const ::testing::TestParamInfo<RegisterTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(std::get<1>(info.param).name) + "_" + ways[static_cast<int>(std::get<0>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, RegisterTypingTest,
                         ::testing::Combine(::testing::Values(TRegisterLeaveBy::Enter, TRegisterLeaveBy::Tab,
                                                              TRegisterLeaveBy::Click, TRegisterLeaveBy::Close),
                                            ::testing::ValuesIn(kRegisterTyped)),
                         RegisterCaseName);

}  // namespace
}  // namespace app
