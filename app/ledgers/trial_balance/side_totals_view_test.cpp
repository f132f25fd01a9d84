// The trial balance's side screens as dialogs on the offscreen platform (or
// an X server): the account handed over, the rows and the sums. With
// KURA_SCREENSHOT_DIR set they are saved as subaccount_totals.png and
// description_totals.png there.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/trial_balance/side_totals_view.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Gives each test a fresh set of books in its own folder, with the period run already done so that
// the totals tables are filled.
class SideTotalsViewTest : public platform::testing::TempFolderTest {
 protected:
  SideTotalsViewTest() : books_(Folder(), testing::TBookName::A) {
    // Qt needs an application object before the first widget is made, so it is obtained here,
    // ahead of any dialog in a test body.
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    EXPECT_TRUE(books_.RunPeriod({}));
  }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(SideTotalsViewTest, SubAccountTotalsOfThePresetAccount) {
  const struct {
    const char* preset;
    int chosen;  // the chooser's entry
  } cases[] = {{"10120", 1}, {"10110", 0}};
  // 10110 has no sub-accounts, so the dialog falls back to entry 0, every account. Both cases show
  // the same two rows and the same closing sum; only the chooser's index tells them apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    Tshisanhyou2 dialog(books_.Program(), Cp932String(c.preset));
    dialog.show();
    // The data is loaded from showEvent, so the checks wait until the pending events have been
    // handled.
    platform::testing::SettleEvents();
    EXPECT_EQ(dialog.windowTitle(), platform::CaptionText("補助科目集計"));
    EXPECT_EQ(dialog.Chooser().currentIndex(), c.chosen);
    EXPECT_EQ(dialog.Grid().model()->rowCount(), 2);
    EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx4")->text(), "3,700,000");
    // Saved for one case only, since both would write to the same file name.
    if (c.chosen == 1) platform::testing::SaveScreenshot(dialog, "subaccount_totals.png");
    dialog.reject();
  }
}

TEST_F(SideTotalsViewTest, DescriptionTotalsOfTheAccount) {
  Tshisanhyou3 dialog(books_.Program(), Cp932String("50210"), Cp932String::FromUtf8("消 耗 品 費"));
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), platform::CaptionText("消耗品費"));
  EXPECT_GE(dialog.Grid().model()->rowCount(), 2);
  // EditEx2 is the second sum from the left, the debit total, shown with thousands separators.
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx2")->text(), "70,000");
  platform::testing::SaveScreenshot(dialog, "description_totals.png");
  dialog.reject();
  EXPECT_TRUE(boxes_.texts().empty());
}

}  // namespace
}  // namespace app
