// The voucher print, journal book and template dialogs as widgets: they
// open on the stored choices, and the department box refuses a subtotal
// department. With KURA_SCREENSHOT_DIR set they leave their pictures there.

#include "app/journal/print/voucher_print_view.h"

#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/journal/learning/template_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Department 3 is given kind 2, which marks it as a subtotal, while 1 and 2 are ordinary
// departments. The Qt application must exist before any widget is created, so the constructor asks
// for it first.
class PrintDialogsTest : public testing::MastersFolderTest {
 protected:
  PrintDialogsTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "小計"}};
    book.accounts = testing::SharedChart();
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = 1;
    kinds[3] = 2;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(2, Cp932String::FromUtf8("中学"));
  }

  // The dialog is shown in every run, but a picture is saved only when the folder is set.
  static void Keep(QWidget& dialog, const char* name) {
    dialog.show();
    if (const char* folder = std::getenv("KURA_SCREENSHOT_DIR")) {
      EXPECT_TRUE(dialog.grab().save(QString::fromStdString(std::string(folder) + "/" + name), "PNG"));
    }
  }
  // Lives as long as the fixture, so messages raised while a dialog opens, works or closes in a
  // test are collected here.
  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(PrintDialogsTest, TheVoucherPrintOpensOnTheSingleVoucherAndRefusesASubtotalDepartment) {
  TInput3PForm dialog(Program(), true, 20015);
  EXPECT_EQ(dialog.findChild<QComboBox*>("RadioGroup2")->currentIndex(), 1);
  EXPECT_EQ(dialog.findChild<QSpinBox*>("SpinEdit1")->value(), 2024);
  // SpinEdit5 is the month of the end date: a fiscal year starting in April 2024 ends in March.
  EXPECT_EQ(dialog.findChild<QSpinBox*>("SpinEdit5")->value(), 3);
  auto* departments = dialog.findChild<QComboBox*>("ComboBox1");
  // Entry 3 is the subtotal. The model keeps department 2 and the box returns to it; the single
  // message shows that setting it back did not ask the model again.
  departments->setCurrentIndex(3);
  EXPECT_EQ(departments->currentIndex(), 2);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"ここは[小計]であるので、選択できません。"});
  Keep(dialog, "voucher_print.png");
}

TEST_F(PrintDialogsTest, TheJournalBookAndTheTemplateDialogOpen) {
  Tinput3PForm2 book(Program());
  // On a fresh folder the journal book opens with continuous printing, entry 1.
  EXPECT_EQ(book.findChild<QComboBox*>("RadioGroup1")->currentIndex(), 1);
  Keep(book, "journal_book.png");
  TEntryScreenState state;
  TemplateModel templates(Program(), state);
  TShiwakeMem3 dialog(templates, true, nullptr);
  EXPECT_NE(dialog.findChild<QPushButton*>("BitBtnSelect"), nullptr);
  Keep(dialog, "templates.png");
}

}  // namespace
}  // namespace app
