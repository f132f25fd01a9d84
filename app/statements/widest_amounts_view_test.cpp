// The statements and the property inventories over a year with a
// fourteen-digit voucher, at 1024 × 768: every amount stands whole in its
// column, each column of amounts has room for the largest amount the books
// hold either way, and the amount columns show without scrolling sideways.
// With KURA_SCREENSHOT_DIR set each screen leaves widest_<screen>.png there.

#include <QApplication>
#include <QTabWidget>

#include <string>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory2_view.h"
#include "app/statements/schedules/property_inventory_view.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/statements/year_end/statements_view.h"
#include "app/testing/fixture_books.h"
#include "app/testing/widest_amounts_view.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The property inventory's book with equipment of 10,000,001,000,000 paid
// from 現金, whose balance falls to some -10,000,000,000,000.
testing::TBook LargeBook() {
  testing::TBook book = testing::WithClosingTotalLines(testing::InventoryBook());
  book.lines.push_back(testing::BalancedLine(9, "2024-05-25", "50210", "10110", 10'000'001'000'000, "設備一括"));
  return book;
}

class StatementsWidestAmountsViewTest : public platform::testing::TempFolderTest {
 protected:
  StatementsWidestAmountsViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }

  void ExpectWhole(const QTableView& grid, const std::string& where) {
    EXPECT_GT(testing::ExpectAmountsWhole(grid, where), 0) << where << " shows no fourteen-digit amount";
    testing::ExpectAmountColumnsInSight(grid, where);
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(StatementsWidestAmountsViewTest, TheStatementsAndThePropertyInventoriesShowEveryAmountWhole) {
  platform::testing::ScriptedModalScreens screens;
  testing::TFixtureBooks books(Folder(), LargeBook());
  ASSERT_TRUE(books.RunPeriod({}));
  {
    Tkessansyo1 screen(books.Program());
    testing::AtScreenSize(screen);
    auto* pages = screen.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(pages, nullptr);
    for (int tab = 0; tab < 3; ++tab) {
      pages->setCurrentIndex(tab);
      platform::testing::SettleEvents();
      ExpectWhole(screen.Grid(tab), "statements tab " + std::to_string(tab));
      platform::testing::SaveScreenshot(screen, QString("widest_statements_%1.png").arg(tab));
    }
    screen.reject();
  }
  {
    Tzaisan screen(books.Program());
    testing::AtScreenSize(screen);
    ExpectWhole(screen.Grid(), "property inventory");
    platform::testing::SaveScreenshot(screen, "widest_property_inventory1.png");
    screen.reject();
  }
  {
    TZaisan2 screen(books.Program());
    testing::AtScreenSize(screen);
    testing::ExpectAmountsWhole(screen.AccountGrid(), "property inventory 2");
    testing::ExpectAmountColumnsInSight(screen.AccountGrid(), "property inventory 2");
    platform::testing::SaveScreenshot(screen, "widest_property_inventory2.png");
    screen.reject();
  }
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
}

}  // namespace
}  // namespace app
