// The fund ledger's print options as a dialog on the offscreen platform:
// the range panel and the no-movements choice by choice, the range's start
// and end through the fund-line picker only while a range is chosen, the
// page options into the request. With KURA_SCREENSHOT_DIR set it saves
// fund_ledger_print.png there.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/ledgers/fund_ledger/fund_ledger_print_view.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundLedgerPrintViewTest : public platform::testing::TempFolderTest {};

TEST_F(FundLedgerPrintViewTest, ChoicesShowTheRangeAndTheOptionsFillTheRequest) {
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedModalScreens screens;
  PickerModel::ClearJumpBuffers();
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  TFundLedgerPrintRequest request;
  Tmotocyou2_P dialog(books.Program(), request);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "資金収支元帳の印刷");
  EXPECT_GE(dialog.height(), 370);
  auto visible = [&dialog](const char* name) { return dialog.findChild<QWidget*>(name)->isVisible(); };
  EXPECT_FALSE(visible("Panel1"));
  EXPECT_FALSE(visible("RadioGroup3"));
  // The range buttons act only while a range is chosen.
  dialog.Model().Button1Click();
  EXPECT_TRUE(screens.shown().empty());
  auto radio = [&dialog](const char* group, int index) {
    dialog.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(index)->click();
    platform::testing::SettleEvents();
  };
  radio("RadioGroup2", 1);
  EXPECT_TRUE(visible("Panel1"));
  EXPECT_TRUE(visible("RadioGroup3"));
  for (int sno : {11, 13}) {
    screens.OnShow("Tkamoku2_SEL", [sno] {
      PickerInUse()->Table().FindKey({platform::TVariant(sno)});
      return platform::mrOk;
    });
    dialog.findChild<QPushButton*>(sno == 11 ? "Button1" : "Button2")->click();
    platform::testing::SettleEvents();
  }
  EXPECT_EQ(request.Label1.bytes(), "11");
  EXPECT_EQ(request.Label2.ToUtf8(), "人件費支出");
  EXPECT_EQ(request.Label3.bytes(), "13");
  EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text().toStdString(), "人件費支出");
  if (const char* dir = std::getenv("KURA_SCREENSHOT_DIR"))
    dialog.grab().save(QDir(dir).filePath("fund_ledger_print.png"));
  radio("RadioGroup2", 2);
  EXPECT_FALSE(visible("Panel1"));
  EXPECT_TRUE(visible("RadioGroup3"));
  radio("RadioGroup3", 1);
  radio("RadioGroup1", 1);
  dialog.findChild<QCheckBox*>("CheckBox1")->click();
  dialog.findChild<QCheckBox*>("CheckBox2")->click();
  EXPECT_EQ(request.Mode, 2);
  EXPECT_EQ(request.LinesOption, 1);
  EXPECT_EQ(request.PageNumbers, 1);
  EXPECT_TRUE(request.Duplex);
  EXPECT_TRUE(request.NoBreak);
}

}  // namespace
}  // namespace app
