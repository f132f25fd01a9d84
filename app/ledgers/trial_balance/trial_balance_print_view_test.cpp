// The trial balance's print options as a dialog on the offscreen platform:
// the buttons by statement, 大科目の印刷 shown only with ０円科目 しない, the
// options stored on closing. With KURA_SCREENSHOT_DIR set it saves
// trial_balance_print.png there.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/ledgers/trial_balance/trial_balance_print_view.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class TrialBalancePrintViewTest : public platform::testing::TempFolderTest {};

TEST_F(TrialBalancePrintViewTest, ButtonsFollowTheStatement) {
  // The application object must exist before any widget, and the font is set before the dialog is
  // built, so its layout is measured with that font.
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));

  Tshisanhyou1PForm dialog(books.Program(), 1);
  dialog.show();
  platform::testing::SettleEvents();
  // isVisible is true only while the dialog itself is shown, hence show and SettleEvents above.
  // The name must belong to a child, as the pointer is used unchecked.
  auto visible = [&dialog](const char* name) { return dialog.findChild<QWidget*>(name)->isVisible(); };
  EXPECT_TRUE(visible("Button2_2"));
  EXPECT_FALSE(visible("RadioGroup1B"));
  if (const char* dir = std::getenv("KURA_SCREENSHOT_DIR"))
    dialog.grab().save(QDir(dir).filePath("trial_balance_print.png"));

  // The index counts the group's radio buttons in the order of their captions, the same number the
  // option stores.
  auto radio = [&dialog](const char* group, int index) {
    dialog.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(index)->click();
    platform::testing::SettleEvents();
  };
  // From the activity statement to the fund statement, which keeps only A of the buttons checked,
  // then to the balance sheet, where B1 returns and B2 stays hidden.
  radio("RadioGroup3", 2);
  EXPECT_TRUE(visible("Button1"));
  EXPECT_FALSE(visible("Button2"));
  EXPECT_FALSE(visible("Button3"));
  radio("RadioGroup3", 0);
  EXPECT_TRUE(visible("Button2"));
  EXPECT_FALSE(visible("Button2_2"));
  radio("RadioGroup1", 1);
  EXPECT_TRUE(visible("RadioGroup1B"));
  // Closing stores the options. A second model on the same program then reads back しない as 1, which
  // shows that the choice outlives the dialog.
  dialog.reject();

  TrialBalancePrintModel again(books.Program(), 0);
  again.FormShow();
  EXPECT_EQ(again.Options().ZeroAccounts, 1);
}

}  // namespace
}  // namespace app
