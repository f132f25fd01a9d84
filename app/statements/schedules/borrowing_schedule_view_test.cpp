// The borrowings schedule's dialog on the offscreen platform (or an X
// server), reached by its name: the rebuilt rows in the grid, the read-only
// columns, and a rate typed into the grid stored in the data folder. With
// KURA_SCREENSHOT_DIR set it saves the screen as borrowings_schedule.png.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/statements/schedules/borrowing_schedule_view.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/statements/statements_screens_view.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class BorrowingScheduleViewTest : public platform::testing::TempFolderTest {};

TEST_F(BorrowingScheduleViewTest, ShowsTheRebuiltRowsAndStoresARateTypedInTheGrid) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::BorrowingBook());
  ASSERT_TRUE(books.RunPeriod({}));
  platform::QtModalScreens screens;
  RegisterStatementsScreens(screens, books.Program());
  EXPECT_TRUE(screens.Has("Tkariiremeisai"));

  Tkariiremeisai dialog(books.Program());
  dialog.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("借入金明細書"));
  QAbstractItemModel& grid = *dialog.Grid().model();
  ASSERT_EQ(grid.rowCount(), 4);
  ASSERT_EQ(grid.columnCount(), 11);
  EXPECT_EQ(grid.headerData(8, Qt::Horizontal).toString(), QString::fromUtf8("利率"));
  EXPECT_EQ(grid.data(grid.index(0, 3)).toString(), QString::fromUtf8("1,200,000"));
  // 科目名 is the builder's; 利率 the user's.
  EXPECT_FALSE(grid.flags(grid.index(0, 2)) & Qt::ItemIsEditable);
  ASSERT_TRUE(grid.flags(grid.index(0, 8)) & Qt::ItemIsEditable);
  EXPECT_TRUE(grid.setData(grid.index(0, 8), QString::fromUtf8("１．５％"), Qt::EditRole));
  dialog.findChild<QLineEdit*>("Edit1")->setText("2");
  EXPECT_EQ(dialog.Model().Edit1, "2");
  platform::testing::SaveScreenshot(dialog, "borrowings_schedule.png");
  dialog.reject();
  EXPECT_EQ(testing::TableRows("AAA", "kariiremeisai", {"tekiyou1"}).front(), "１．５％");
}

}  // namespace
}  // namespace app
