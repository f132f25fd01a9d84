// The schedule screens as dialogs on the offscreen platform (or an X
// server): the short and the detailed property inventory and the
// fixed-asset schedule over their fixture books (the schedule also over a
// year of the template chart), and their registration by name. With
// KURA_SCREENSHOT_DIR set each screen is saved there as
// property_inventory1.png, property_inventory2.png, fixed_asset_schedule.png
// and fixed_asset_schedule_template.png.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/statements/schedules/fixed_asset_schedule_view.h"
#include "app/statements/schedules/property_inventory2_view.h"
#include "app/statements/schedules/property_inventory_view.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/statements/year_end/testing/template_year.h"
#include "app/statements/statements_screens_view.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Shared ground for the dialog tests: a temporary folder for the books, the Qt application that
// must exist before a widget is made, and scripted message boxes and busy cursor that live for one
// test.
class ScheduleViewTest : public platform::testing::TempFolderTest {
 protected:
  ScheduleViewTest() : application_(platform::testing::TestQtApplication()) { platform::UseIpaScreenFont(application_); }
  QApplication& application_;
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Drives the short inventory from opening to closing, then opens its table separately to see what
// was stored. The checks depend on their order: the note goes in before the insertion, and the
// dialog is closed before the table is read.
TEST_F(ScheduleViewTest, ShortPropertyInventory) {
  testing::TFixtureBooks books(Folder(), testing::InventoryBook());
  ASSERT_TRUE(books.RunPeriod({}));
  Tzaisan dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  // The constructor's title has been replaced by the model's caption here, which shows that the
  // first show ran Reload.
  EXPECT_EQ(dialog.windowTitle().toStdString(), "データパス名【" + books.Program().Folders().DataPath + "】");
  // Eleven lines give rows 0 to 10, so the check of row 10 below looks at the last line.
  EXPECT_EQ(dialog.Grid().model()->rowCount(), 11);
  EXPECT_EQ(dialog.Grid().currentIndex().column(), 2) << "the cursor waits in the note column";
  EXPECT_EQ(dialog.Grid().model()->data(dialog.Grid().model()->index(10, 1)).toString(), QString::fromUtf8("正味財産"));
  // In the first line, column 2 takes typing and column 3 refuses it.
  EXPECT_TRUE(dialog.Grid().model()->flags(dialog.Grid().model()->index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(dialog.Grid().model()->flags(dialog.Grid().model()->index(0, 3)) & Qt::ItemIsEditable);
  // A note typed in the grid is stored.
  ASSERT_TRUE(dialog.Grid().model()->setData(dialog.Grid().model()->index(2, 2), QString::fromUtf8("手許現金")));
  // 注記印刷 しない hides the start-page choice's twin: 注記あり0円 goes to しない.
  dialog.findChild<QWidget*>("RadioGroup2")->findChildren<QAbstractButton*>().value(1)->click();
  // Nothing clicked RadioGroup1: its second button is checked by the RadioGroup2 callback, which
  // copies the model's value back to the screen.
  EXPECT_TRUE(dialog.findChild<QWidget*>("RadioGroup1")->findChildren<QAbstractButton*>().value(1)->isChecked());
  dialog.findChild<QWidget*>("RadioGroup5")->findChildren<QAbstractButton*>().value(1)->click();
  EXPECT_TRUE(dialog.findChild<QWidget*>("Panel3")->isHidden());
  // Both clicked choices go back to their first button, so the screenshot shows the page and note
  // options switched on.
  dialog.findChild<QWidget*>("RadioGroup5")->findChildren<QAbstractButton*>().value(0)->click();
  dialog.findChild<QWidget*>("RadioGroup2")->findChildren<QAbstractButton*>().value(0)->click();
  platform::testing::SaveScreenshot(dialog, "property_inventory1.png");
  // [+] of the navigator opens a new line at the end; its code posts it.
  auto* insert = dialog.findChild<QAbstractButton*>("nbInsert");
  ASSERT_NE(insert, nullptr);
  insert->click();
  platform::testing::SettleEvents();
  QAbstractItemModel& grid = *dialog.Grid().model();
  // The eleven lines become twelve, so the new one is row 11, the row the code is typed into next.
  ASSERT_EQ(grid.rowCount(), 12);
  ASSERT_TRUE(grid.setData(grid.index(11, 0), QString("10150")));
  platform::testing::SettleEvents();
  // Closing runs done and the model's FormClose, so the table is read below as the screen leaves
  // it.
  dialog.reject();
  // A table component of its own reads the rows back, so the checks don't lean on what the
  // dialog's grid or model holds.
  kura::TKuraTable zaisan;
  zaisan.SetSessionName("BBB");
  zaisan.SetDatabaseName("AAA");
  zaisan.SetTableName("zaisan");
  zaisan.Open();
  // 10110 is the code of row 2, the line whose note was typed above.
  ASSERT_TRUE(zaisan.FindKey({platform::TVariant(platform::Cp932String("10110"))}));
  EXPECT_EQ(zaisan.FieldByName(platform::Cp932String::FromUtf8("注記").bytes())->AsString().ToUtf8(), "手許現金");
  EXPECT_TRUE(zaisan.FindKey({platform::TVariant(platform::Cp932String("10150"))})) << "the inserted line";
  zaisan.Close();
}

// Follows the link from account grid to item grid, edits one item through its text boxes and reads
// it back from the table by its two-part key.
TEST_F(ScheduleViewTest, DetailedPropertyInventory) {
  testing::TFixtureBooks books(Folder(), testing::InventoryItemsBook());
  ASSERT_TRUE(books.RunPeriod({}));
  TZaisan2 dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.AccountGrid().model()->rowCount(), 5);
  // 建物: its items follow the account grid.
  dialog.AccountGrid().setCurrentIndex(dialog.AccountGrid().model()->index(3, 0));
  platform::testing::SettleEvents();
  // Selecting row 3 of the accounts narrows the item grid to that account's two items. Events are
  // settled first so the item grid can follow.
  EXPECT_EQ(dialog.ItemGrid().model()->rowCount(), 2);
  dialog.ItemGrid().setCurrentIndex(dialog.ItemGrid().model()->index(0, 0));
  platform::testing::SettleEvents();
  auto* school = dialog.findChild<QLineEdit*>("DBEdit1");
  ASSERT_NE(school, nullptr);
  school->setText(QString::fromUtf8("第一中学校"));
  // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for typing by the
  // user, so the signal is sent by hand.
  emit school->textEdited(school->text());
  dialog.findChild<QPlainTextEdit*>("DBMemo1")->setPlainText(QString::fromUtf8("鉄筋３階建\n昭和60年竣工"));
  // Calls the model's handler directly instead of clicking a button, before the screenshot and the
  // close.
  dialog.Model().Button6Click();
  platform::testing::SettleEvents();
  platform::testing::SaveScreenshot(dialog, "property_inventory2.png");
  dialog.reject();
  kura::TKuraTable items;
  items.SetSessionName("BBB");
  items.SetDatabaseName("WWW");
  items.SetTableName("zaisan2B");
  items.Open();
  // The key takes the account code and the item number: 11100 with 100 is the first item of the
  // account chosen above.
  ASSERT_TRUE(items.FindKey({platform::TVariant(platform::Cp932String("11100")), platform::TVariant(100)}));
  EXPECT_EQ(items.FieldByName(platform::Cp932String::FromUtf8("所属").bytes())->AsString().ToUtf8(), "第一中学校");
  // The memo's two lines must come back with the same line break between them.
  EXPECT_EQ(items.FieldByName(platform::Cp932String::FromUtf8("備考").bytes())->AsString().ToUtf8(),
            "鉄筋３階建\n昭和60年竣工");
  items.Close();
}

// Checks the shape of the schedule, six rows by nine columns, and which cells take typing. In row
// 4 the description in column 8 is editable and column 1 is not.
TEST_F(ScheduleViewTest, FixedAssetSchedule) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  Tkoteimeisai dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("固定資産明細書"));
  EXPECT_EQ(dialog.Grid().model()->rowCount(), 6);
  EXPECT_EQ(dialog.Grid().model()->columnCount(), 9);
  QAbstractItemModel& grid = *dialog.Grid().model();
  EXPECT_TRUE(grid.flags(grid.index(4, 8)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.flags(grid.index(4, 1)) & Qt::ItemIsEditable);
  ASSERT_TRUE(grid.setData(grid.index(4, 8), QString::fromUtf8("本館ほか")));
  EXPECT_EQ(grid.data(grid.index(4, 6)).toString(), QString::fromUtf8("4,000,000"));
  for (const char* caption : {"編　　　集", "登　　録", "キャンセル"}) {
    bool found = false;
    // The captions are looked for among the navigator's own buttons, so the same words elsewhere
    // on the dialog would not satisfy the check.
    for (QAbstractButton* button : dialog.findChild<QWidget*>("DBNavigator1")->findChildren<QAbstractButton*>())
      found = found || button->text() == QString::fromUtf8(caption);
    EXPECT_TRUE(found) << caption;
  }
  platform::testing::SaveScreenshot(dialog, "fixed_asset_schedule.png");
  dialog.reject();
}

// On a school's first year of the template chart with software and
// securities bought: the heading その他の固定資産 shows the software alone.
TEST_F(ScheduleViewTest, FixedAssetScheduleOnTheTemplateChart) {
  testing::TTemplateYear year(Folder(), 1);
  // Two purchases in the year: 600,000 to account 11910 and 2,000,000 to account 12010. Different
  // amounts make it plain which of them reaches the heading.
  testing::WriteJournal({testing::BalancedLine(11, "2024-10-01", "11910", "13130", 600000, "会計ソフト"),
                         testing::BalancedLine(12, "2024-10-01", "12010", "13130", 2000000, "投資有価証券の購入")});
  year.RunYear();
  Tkoteimeisai dialog(year.Program());
  dialog.resize(1024, 768);
  dialog.show();
  platform::testing::SettleEvents();
  QAbstractItemModel& grid = *dialog.Grid().model();
  std::vector<QString> codes;
  // Rows are found by the code in column 0, so the test does not depend on where the heading
  // stands in the grid.
  for (int row = 0; row < grid.rowCount(); ++row) codes.push_back(grid.data(grid.index(row, 0)).toString());
  const auto heading = std::find(codes.begin(), codes.end(), QString("11900"));
  ASSERT_NE(heading, codes.end());
  const int row = static_cast<int>(heading - codes.begin());
  // Were the securities counted too, the heading would show 2,600,000. The next column checked
  // must agree, and 12010 must have no row of its own.
  EXPECT_EQ(grid.data(grid.index(row, 3)).toString(), QString::fromUtf8("600,000"));
  EXPECT_EQ(grid.data(grid.index(row, 5)).toString(), QString::fromUtf8("600,000"));
  EXPECT_EQ(std::find(codes.begin(), codes.end(), QString("12010")), codes.end());
  platform::testing::SaveScreenshot(dialog, "fixed_asset_schedule_template.png");
  dialog.reject();
}

// Checks that the three screen names are registered, then opens one of them by name through the
// modal service and reads its title.
TEST_F(ScheduleViewTest, TheScreensOpenByName) {
  testing::TFixtureBooks books(Folder(), testing::FixedAssetScheduleBook());
  ASSERT_TRUE(books.RunPeriod({}));
  platform::QtModalScreens screens;
  RegisterStatementsScreens(screens, books.Program());
  for (const char* name : {kPropertyInventoryScreen, kPropertyInventory2Screen, kFixedAssetScheduleScreen})
    EXPECT_TRUE(screens.Has(name)) << name;
  // The service points at a local object, so the previous one is put back below before screens
  // goes out of scope.
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  QString title;
  // ShowModalScreen does not return until the dialog closes, so the closing step is queued
  // beforehand and runs inside the dialog's event loop.
  QTimer::singleShot(0, [&title] {
    // Waits for the dialog in at most 100 rounds of up to 10 ms each, about one second. If none
    // appears the title stays empty and the last check fails.
    for (int i = 0; i < 100 && QApplication::activeModalWidget() == nullptr; ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QWidget* shown = QApplication::activeModalWidget()) {
      title = shown->windowTitle();
      static_cast<QDialog*>(shown)->reject();
    }
  });
  platform::ShowModalScreen("Tkoteimeisai", nullptr);
  platform::SetModalScreenService(previous);
  EXPECT_EQ(title, QString::fromUtf8("固定資産明細書"));
}

}  // namespace
}  // namespace app
