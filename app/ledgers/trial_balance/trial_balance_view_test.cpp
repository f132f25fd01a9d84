// The trial balance as a dialog on the offscreen platform (or an X server):
// its caption, tabs, totals and buttons working through the model. With
// KURA_SCREENSHOT_DIR set it saves each tab as trial_balance_<tab>.png there.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/trial_balance/trial_balance_view.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class TrialBalanceViewTest : public platform::testing::TempFolderTest {};

TEST_F(TrialBalanceViewTest, ShowsThreeTabsWithTheirTotals) {
  // The application and its font come before the dialog, since widgets need the one and are
  // measured with the other.
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::WithClosingTotalLines(testing::MakeBook(testing::TBookName::A)));
  ASSERT_TRUE(books.RunPeriod({}));

  Tshisanhyou1 dialog(books.Program());
  dialog.resize(1100, 600);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books.Books().DataDir() + "】本部"));
  auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 3);
  // What differs between the tabs. The third column is 予算 except on the balance sheet, which has
  // no budget column and goes straight on to 前残高; the fund statement alone lacks the side buttons.
  const struct {
    const char* caption;
    const char* amount_title;  // the third column
    bool side_buttons;
  } tabs[] = {{"貸借対照表", "前 残 高", true}, {"消費収支計算書", "予    算", true}, {"資金収支計算書", "予    算", false}};
  auto* debit = dialog.findChild<TEditEx*>("EditEx1");
  auto* credit = dialog.findChild<TEditEx*>("EditEx2");
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    // On the first pass tab 0 is already current, so nothing changes and the checks see the state
    // left by showing the dialog. The later passes go through the tab change handler.
    pages->setCurrentIndex(tab);
    platform::testing::SettleEvents();
    EXPECT_EQ(pages->tabText(tab), platform::CaptionText(tabs[tab].caption));
    EXPECT_EQ(dialog.Grid(tab).model()->headerData(2, Qt::Horizontal).toString(),
              platform::CaptionText(tabs[tab].amount_title));
    // text returns a copy, so removing the commas leaves the box itself untouched. What remains is
    // compared with the model's plain number.
    EXPECT_EQ(debit->text().remove(','), platform::ToQString(dialog.Model().Totals(tab).Debit));
    EXPECT_EQ(credit->text().remove(','), platform::ToQString(dialog.Model().Totals(tab).Credit));
    EXPECT_EQ(dialog.findChild<QPushButton*>("Button4")->isVisible(), tabs[tab].side_buttons);
    EXPECT_EQ(dialog.findChild<QPushButton*>("Button5")->isVisible(), tabs[tab].side_buttons);
    platform::testing::SaveScreenshot(dialog, QString("trial_balance_%1.png").arg(tab));
  }
  // Goes back to the first tab, so the totals below must have followed the change and not be left
  // from the fund statement.
  pages->setCurrentIndex(0);
  platform::testing::SettleEvents();
  // Debit and credit agree at 4,230,000, as they must on a balance sheet that balances.
  EXPECT_EQ(debit->text(), "4,230,000");
  EXPECT_EQ(credit->text(), "4,230,000");
  // 現金's closing balance in the balance sheet's format.
  TLibXGrid& grid = dialog.Grid(0);
  // Stays -1 if no row has the code 10110, and the ASSERT below then stops the test before the
  // index is used.
  int cash = -1;
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == "10110") cash = row;
  ASSERT_GE(cash, 0);
  // Column 5 is 残高合計 on the balance sheet: code, name, 前残高, 借方 and 貸方 come before it.
  EXPECT_EQ(grid.model()->index(cash, 5).data().toString(), "530,000");

  // "しない" hides the accounts without any figure.
  const int all_rows = grid.model()->rowCount();
  // Goes from the first radio button found to its group box and takes the second button there,
  // しない. click acts like the user's, so the handler runs, which setChecked alone would not bring
  // about.
  dialog.findChild<QRadioButton*>()->parentWidget()->findChildren<QRadioButton*>()[1]->click();
  platform::testing::SettleEvents();
  // The query has been filtered, and at least one account without a balance now or before the
  // period has left the grid.
  EXPECT_LT(grid.model()->rowCount(), all_rows);
  dialog.reject();
  // Checked after reject, so a message raised while closing would be caught as well.
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
}  // namespace app
