// The two basic-fund schedules' dialogs on the offscreen platform (or an X
// server), reached by their names: the rows in the grids, a remark typed
// into 基本金明細表 stored in the data folder, and the fund check boxes of
// 基本金明細表2 all ticked at start. With KURA_SCREENSHOT_DIR set they are
// saved as basic_fund_schedule.png and basic_fund_journal.png.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/statements/schedules/basic_fund_journal_view.h"
#include "app/statements/schedules/basic_fund_schedule_view.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/statements/statements_screens_view.h"
#include "app/testing/fixture_books.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class BasicFundViewTest : public platform::testing::TempFolderTest {
 protected:
  // Qt needs its application object before any widget is built, so it is obtained and given the
  // font here, ahead of the test bodies that build the dialogs.
  BasicFundViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(BasicFundViewTest, TheScheduleShowsItsRowsAndKeepsARemark) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  platform::QtModalScreens screens;
  RegisterStatementsScreens(screens, books.Program());
  // Only the registration of the two names is checked through `screens`; the dialog under test is
  // built directly.
  EXPECT_TRUE(screens.Has("Tkihonkinmeisai"));
  EXPECT_TRUE(screens.Has("Tkihonmeisai"));

  Tkihonkinmeisai dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("基本金明細表"));
  QAbstractItemModel& grid = *dialog.Grid().model();
  ASSERT_EQ(grid.rowCount(), 26);
  ASSERT_EQ(grid.columnCount(), 7);
  EXPECT_EQ(grid.data(grid.index(4, 3)).toString(), QString::fromUtf8("△200,000"));
  for (int column = 0; column < 7; ++column) EXPECT_TRUE(grid.flags(grid.index(0, column)) & Qt::ItemIsEditable);
  EXPECT_TRUE(grid.setData(grid.index(3, 6), QString::fromUtf8("増築工事"), Qt::EditRole));
  platform::testing::SaveScreenshot(dialog, "basic_fund_schedule.png");
  // `QDialog::reject()` ends in the virtual `done()`, which the dialog overrides, so the stored
  // remark is read only after the dialog has closed. Grid row 3 and the fourth stored row are
  // expected to be the same row.
  dialog.reject();
  EXPECT_EQ(testing::TableRows("AAA", "kihonkinmeisai", {"tekiyou"})[3], "増築工事");
}

TEST_F(BasicFundViewTest, TheJournalScheduleIsBuiltOnCreation) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  testing::WriteBasicFundRemarks();
  ASSERT_TRUE(books.RunPeriod({}));
  // Nothing but the constructor and `show()` runs before the rows are counted, so the test presses
  // no button to have them built.
  Tkihonmeisai dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), "kihonmeisai");
  QAbstractItemModel& grid = *dialog.Grid().model();
  ASSERT_EQ(grid.rowCount(), 44);
  EXPECT_EQ(grid.data(grid.index(1, 2)).toString(), QString::fromUtf8("3,500,000"));
  for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"})
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(name)->isChecked()) << name;
  dialog.findChild<QCheckBox*>("CheckBox3")->setChecked(false);
  // The names count from 1 and the model's array from 0: "CheckBox3" is `CheckBox[2]`.
  EXPECT_FALSE(dialog.Model().CheckBox[2]);
  platform::testing::SaveScreenshot(dialog, "basic_fund_journal.png");
  dialog.reject();
}

// The navigator's 削　除 asks first, on both schedules: Cancel keeps the
// row, OK deletes it (the stored rows read back).
TEST_F(BasicFundViewTest, TheNavigatorsDeleteAsksBeforeARowGoes) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  testing::WriteBasicFundRemarks();
  ASSERT_TRUE(books.RunPeriod({}));
  // The two tables have different columns, so the database name picks the ones that tell rows
  // apart.
  const auto rows_of = [](const char* database, const char* table) {
    return std::string(database) == "AAA" ? testing::TableRows(database, table, {"code", "Subcode", "kamoku"})
                                          : testing::TableRows(database, table, {"ID", "meisyo"});
  };
  // An ASSERT that fails in here returns from the lambda only; the test body still goes on to the
  // second dialog.
  const auto check = [&](QDialog& dialog, TLibXGrid& grid, const char* database, const char* table) {
    SCOPED_TRACE(table);
    dialog.resize(1024, 768);
    dialog.show();
    testing::TInputDriver input(dialog);
    const std::vector<std::string> before = rows_of(database, table);
    // At least four rows, so that the row at index 2 has neighbours on both sides and deleting a
    // wrong one would show.
    ASSERT_GT(before.size(), 3u);
    input.ClickCell(grid, 2, 1);
    input.Escape();  // the click opened no edit to keep
    // `boxes_` lives through both checks, so its texts are counted from here: if the first check
    // leaves 2, the second expects 3 and then 4.
    const std::size_t shown = boxes_.texts().size();
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    boxes_.Answer(platform::mrCancel);
    input.ClickButton("DBNavigator1Delete");
    ASSERT_EQ(boxes_.texts().size(), shown + 1);
    EXPECT_EQ(boxes_.texts().back(), "レコードを削除しますか？");
    EXPECT_EQ(rows_of(database, table), before);
    boxes_.Answer(platform::mrOk);
    // The cell is not clicked again: Cancel has to leave the same row current, or the comparison
    // below fails.
    input.ClickButton("DBNavigator1Delete");
    EXPECT_EQ(boxes_.texts().size(), shown + 2);
    std::vector<std::string> after = before;
    // Index 2 is the row clicked above; the other rows must remain, in their old order.
    after.erase(after.begin() + 2);
    EXPECT_EQ(rows_of(database, table), after);
    dialog.reject();
  };
  {
    // The inner block destroys the first dialog before the second one is built on the same
    // program.
    Tkihonkinmeisai schedule(books.Program());
    check(schedule, schedule.Grid(), "AAA", "kihonkinmeisai");
  }
  Tkihonmeisai journal(books.Program());
  check(journal, journal.Grid(), "WWW", "kihonkin");
}

}  // namespace
}  // namespace app
