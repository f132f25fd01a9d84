// The general ledger's print options as a dialog on the offscreen platform:
// the range panel and the no-lines choice by mode, the page options into
// the request. With KURA_SCREENSHOT_DIR set it saves
// general_ledger_print.png there.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/ledgers/general_ledger/general_ledger_print_view.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class LedgerPrintViewTest : public platform::testing::TempFolderTest {};

TEST_F(LedgerPrintViewTest, ModesShowTheRangeAndTheOptionsFillTheRequest) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  TLedgerPrintRequest request;
  Tmotocyou_P dialog(books.Program(), request);
  dialog.show();
  platform::testing::SettleEvents();
  auto visible = [&dialog](const char* name) { return dialog.findChild<QWidget*>(name)->isVisible(); };
  EXPECT_FALSE(visible("Panel1"));
  EXPECT_FALSE(visible("RadioGroup3"));
  auto radio = [&dialog](const char* group, int index) {
    dialog.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(index)->click();
    platform::testing::SettleEvents();
  };
  radio("RadioGroup2", 1);
  EXPECT_TRUE(visible("Panel1"));
  EXPECT_TRUE(visible("RadioGroup3"));
  if (const char* dir = std::getenv("KURA_SCREENSHOT_DIR"))
    dialog.grab().save(QDir(dir).filePath("general_ledger_print.png"));
  radio("RadioGroup2", 3);
  EXPECT_FALSE(visible("Panel1"));
  EXPECT_TRUE(visible("RadioGroup3"));
  radio("RadioGroup3", 1);
  radio("RadioGroup1", 1);
  dialog.findChild<QCheckBox*>("CheckBox1")->click();
  dialog.findChild<QCheckBox*>("CheckBox2")->click();
  EXPECT_EQ(request.Mode, 3);
  EXPECT_EQ(request.LinesOption, 1);
  EXPECT_EQ(request.PageNumbers, 1);
  EXPECT_TRUE(request.Duplex);
  EXPECT_TRUE(request.NoBreak);
}

// In every mode the range choice shows each of its five choices whole: the
// dialog's height leaves room for them (a height too small squeezed them
// out of sight and left the group empty).
TEST_F(LedgerPrintViewTest, EveryModeShowsTheWholeRangeChoice) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  TLedgerPrintRequest request;
  Tmotocyou_P dialog(books.Program(), request);
  dialog.show();
  platform::testing::SettleEvents();
  const QList<QRadioButton*> choices = dialog.findChild<QGroupBox*>("RadioGroup2")->findChildren<QRadioButton*>();
  ASSERT_EQ(choices.size(), 5);
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE(mode);
    choices.at(mode)->click();
    platform::testing::SettleEvents();
    for (QRadioButton* choice : choices) {
      EXPECT_TRUE(choice->isVisible()) << choice->text().toStdString();
      EXPECT_GE(choice->height(), choice->sizeHint().height()) << choice->text().toStdString();
      EXPECT_EQ(choice->visibleRegion().boundingRect(), choice->rect()) << choice->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace app
