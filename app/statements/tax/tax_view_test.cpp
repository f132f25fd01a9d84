// The consumption-tax screens as dialogs on the offscreen platform (or an X
// server): the totals screen's period and run opening the result screen on
// book T1, the result screen's computation tab under both methods and its
// lists, and the simplified screen. With KURA_SCREENSHOT_DIR set the screens
// are saved there as tax_totals.png, tax_standard_a.png, tax_standard_b.png,
// tax_accounts.png, tax_entries.png and tax_simplified.png.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/statements/tax/standard_tax_view.h"
#include "app/statements/tax/tax_period_view.h"
#include "app/testing/fixture_books.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The scripted boxes, cursor and modal screens are members, so they exist before a test body
// builds its first dialog and outlive every dialog the body creates.
class TaxViewTest : public platform::testing::TempFolderTest {
 protected:
  // TestQtApplication() is evaluated as the argument, so the QApplication exists before any test
  // builds a widget, which Qt requires.
  TaxViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
};

TEST_F(TaxViewTest, TheTotalsScreenOpensTheResultOfBookT1) {
  testing::TFixtureBooks books(Folder(), testing::TBookName::T1);
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  TStandardTaxRequest request;
  Tsyohizei totals(books.Program(), request);
  totals.show();
  platform::testing::SettleEvents();
  // The period fields come from the run period 2018-04-01 to 2019-03-31: its first year, 2018, and
  // its last month, 3.
  EXPECT_EQ(totals.findChild<QSpinBox*>("SpinEdit1")->value(), 2018);
  EXPECT_EQ(totals.findChild<QSpinBox*>("SpinEdit5")->value(), 3);
  platform::testing::SaveScreenshot(totals, "tax_totals.png");
  bool opened = false;
  // The handler must be registered before BitBtn1 is clicked. It captures `request` by reference,
  // so the result screen is built from what the request holds when the handler runs, not when it
  // is registered.
  screens_.OnShow("Tsyohizei_fm", [&] {
    opened = true;
    Tsyohizei_fm result(books.Program(), request);
    result.show();
    platform::testing::SettleEvents();
    EXPECT_EQ(result.Tabs().currentIndex(), 2);
    // findChildren walks the whole widget tree whether or not a widget is visible, so the grids on
    // tabs not yet opened are checked here too.
    for (TLibXGrid* grid : result.findChildren<TLibXGrid*>())
      EXPECT_TRUE(testing::FieldNameTitles(*grid).isEmpty())
          << grid->objectName().toStdString() << ": " << testing::FieldNameTitles(*grid).join(",").toStdString();
    // These compare the displayed text, so the thousands separators and the two decimals are
    // checked along with the amounts.
    EXPECT_EQ(result.findChild<QLineEdit*>("aa1a")->text(), "20,000,000");
    EXPECT_EQ(result.findChild<QLineEdit*>("E1")->text(), "4.76");
    EXPECT_EQ(result.findChild<QLineEdit*>("F15")->text(), "115,228");
    EXPECT_EQ(result.findChild<QLineEdit*>("E23")->text(), "1,453,500");
    // isVisible is true only when every ancestor is shown as well. Panel4 and Panel3 trade places
    // with the method chosen below, while Panel2 appears once tab 0 is current.
    EXPECT_TRUE(result.findChild<QWidget*>("Panel4")->isVisible());
    EXPECT_FALSE(result.findChild<QWidget*>("Panel3")->isVisible());
    EXPECT_FALSE(result.findChild<QWidget*>("Panel2")->isVisible());
    platform::testing::SaveScreenshot(result, "tax_standard_a.png");
    result.findChild<QRadioButton*>()->setChecked(false);
    // The button is found by its caption. click() is used because it emits clicked as a user's
    // press does; setChecked would emit only toggled.
    for (QRadioButton* button : result.findChildren<QRadioButton*>())
      if (button->text() == QString::fromUtf8("個別対応方式B")) button->click();
    platform::testing::SettleEvents();
    EXPECT_TRUE(result.findChild<QWidget*>("Panel3")->isVisible());
    EXPECT_EQ(result.findChild<QLineEdit*>("E15")->text(), "276,080");
    EXPECT_EQ(result.findChild<QLineEdit*>("E23")->text(), "1,249,300");
    platform::testing::SaveScreenshot(result, "tax_standard_b.png");
    result.Tabs().setCurrentIndex(0);
    platform::testing::SettleEvents();
    EXPECT_TRUE(result.findChild<QWidget*>("Panel2")->isVisible());
    EXPECT_GT(result.findChild<TLibXGrid*>("LibXGrid1")->model()->rowCount(), 0);
    platform::testing::SaveScreenshot(result, "tax_accounts.png");
    result.Tabs().setCurrentIndex(3);
    platform::testing::SettleEvents();
    EXPECT_GT(result.findChild<TLibXGrid*>("LibXGrid2")->model()->rowCount(), 0);
    platform::testing::SaveScreenshot(result, "tax_entries.png");
    return platform::mrCancel;
  });
  totals.findChild<QPushButton*>("BitBtn1")->click();
  platform::testing::SettleEvents();
  // Without this check the test would pass even if the click never ran the handler, because all
  // the result screen's expectations sit inside it.
  EXPECT_TRUE(opened);
}

TEST_F(TaxViewTest, TheSimplifiedScreen) {
  testing::TFixtureBooks books(Folder(), testing::TBookName::S1);
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  Tsyohizei2 dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.findChild<QSpinBox*>("SpinEdit4")->value(), 2019);
  platform::testing::SaveScreenshot(dialog, "tax_simplified.png");
  int printed = -1;
  // Printing is replaced by a recorder. Starting from -1 lets the expected report number 0 prove
  // that the click reached Print.
  dialog.Model().Print = [&](int report, const Cp932String&) { printed = report; };
  dialog.findChild<QPushButton*>("BitBtn1")->click();
  EXPECT_EQ(printed, 0);
  // Tax is already in yen, so no currency scale is divided out. The builder test gets the same
  // 200,000 from 5,400,000 yen at 8 %: net 5,000,000, base 2,500,000.
  EXPECT_NEAR(dialog.Model().Totals().Classes[5].Tax, 200000, 1e-6);
}

}  // namespace
}  // namespace app
