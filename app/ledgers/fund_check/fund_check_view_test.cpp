// The check list of activity accounts against fund lines as a dialog on the
// offscreen platform (or an X server): Book A's list in the grid. With
// KURA_SCREENSHOT_DIR set it saves the screen as fund_check.png there.

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/fund_check/fund_check_view.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundCheckViewTest : public platform::testing::TempFolderTest {};

TEST_F(FundCheckViewTest, ShowsTheListOfBookA) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  Tshisanhyou_CHK dialog(books.Program());
  dialog.resize(960, 480);
  dialog.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("損益科目と資金科目のチェック一覧"));
  EXPECT_EQ(dialog.Grid().model()->rowCount(), 16);
  EXPECT_EQ(dialog.Grid().model()->columnCount(), 8);
  platform::testing::SaveScreenshot(dialog, "fund_check.png");
  dialog.reject();
}

}  // namespace
}  // namespace app
