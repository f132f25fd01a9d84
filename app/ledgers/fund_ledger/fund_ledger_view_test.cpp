// The fund ledger as a dialog on the offscreen platform (or an X server):
// the fund-line picker on the first showing, Book A's line of consumables
// in the grid with its sums. With KURA_SCREENSHOT_DIR set it saves the
// screen as fund_ledger.png there.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/fund_ledger/fund_ledger_view.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundLedgerViewTest : public platform::testing::TempFolderTest {};

TEST_F(FundLedgerViewTest, ShowsTheLedgerOfTheLinePicked) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedModalScreens screens;
  PickerModel::ClearJumpBuffers();
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  screens.OnShow("Tkamoku2_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(12)});
    return platform::mrCancel;
  });

  Tmotocyou2 dialog(books.Program());
  dialog.resize(1000, 500);
  dialog.show();
  platform::testing::SettleEvents();
  ASSERT_EQ(screens.shown().size(), 1u);
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books.Books().DataDir() + "】本部"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit1")->text(), QString::fromUtf8("消耗品費支出"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit3")->text(), "3");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("DBEdit2")->text(), "2024/06/30");
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx1")->text(), "70,000");
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx3")->text(), "70,000");
  EXPECT_EQ(dialog.Grid().model()->rowCount(), 7);

  platform::testing::SaveScreenshot(dialog, "fund_ledger.png");
  dialog.reject();
}

}  // namespace
}  // namespace app
