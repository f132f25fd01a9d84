// The department totals and their print options as dialogs on the
// offscreen platform (or an X server): ten tabs titled by department, the
// subtotal column coloured, the zero choice, the print options' dependent
// controls and one preview per run. With KURA_SCREENSHOT_DIR set they are
// saved there as dept_totals.png and dept_breakdown_options.png.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/departments/breakdown_print_view.h"
#include "app/ledgers/departments/dept_totals_view.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/program/program.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_preview_screen.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Gives each test a temporary folder, scripted message boxes and a busy cursor that needs no real
// screen.
class DeptTotalsViewTest : public platform::testing::TempFolderTest {
 protected:
  // Reaching for the application here makes sure it exists before a test creates its first widget,
  // and sets the Japanese screen font before anything is laid out.
  DeptTotalsViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Follows one dialog from show to reject: captions and headers, the tuition line with a subtotal
// column in the book, then the zero choice on and off through the real radio buttons.
TEST_F(DeptTotalsViewTest, ShowsTenTabsWithDepartmentTitlesAndTheSubtotalColour) {
  testing::TBreakdownBook book(Folder(), "UPDATE BUMON SET F1=2 WHERE code=3");
  Tbumonbetu dialog(book.Program());
  // The constructor asks for a maximised window; clearing that lets the size below take effect, so
  // the screenshot does not depend on the screen.
  dialog.setWindowState(Qt::WindowNoState);
  dialog.resize(1024, 600);
  dialog.show();
  // Activation hangs on the show event, so pending events are worked off before titles and rows
  // are read.
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + book.Program().Folders().DataPath + "】"));
  QTabWidget* pages = dialog.Pages();
  ASSERT_EQ(pages->count(), 10);
  const char* captions[] = {"貸借対照表", "消費収支計算書", "資金収支計算書", "消費収支予算書", "資金収支予算書",
                            "次年度消費収支予算書", "次年度資金収支予算書", "人件費内訳表", "人件費予算書",
                            "次年度人件費予算書"};
  for (int tab = 0; tab < 10; ++tab) {
    SCOPED_TRACE(tab);
    EXPECT_EQ(pages->tabText(tab), platform::CaptionText(captions[tab]));
    auto* header = dialog.Grid(tab).model();
    EXPECT_EQ(header->headerData(0, Qt::Horizontal).toString(), QString("コード"));
    // Department column k stands at section k + 2: section 3 is column 1, section 5 is column 3,
    // and section 6 is column 4, which has no department and shows one blank.
    EXPECT_EQ(header->headerData(2, Qt::Horizontal).toString(), QString("学園合計"));
    EXPECT_EQ(header->headerData(3, Qt::Horizontal).toString(), QString("高等学校"));
    EXPECT_EQ(header->headerData(5, Qt::Horizontal).toString(), QString("幼稚園"));
    EXPECT_EQ(header->headerData(6, Qt::Horizontal).toString(), QString(" "));
  }
  pages->setCurrentIndex(1);
  platform::testing::SettleEvents();
  TLibXGrid& grid = dialog.Grid(1);
  // The row is searched by code because its position depends on the statement's order. -1 means
  // not found and stops the test before it is used as an index.
  int tuition = -1;
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == "40100") tuition = row;
  ASSERT_GE(tuition, 0);
  // Column 3 is a subtotal here, so the total is 1,000,000 + 500,000, shown with the thousands
  // separators of the tab's format.
  EXPECT_EQ(grid.model()->index(tuition, 2).data().toString(), "1,500,000");
  EXPECT_EQ(grid.model()->index(tuition, 3).data().toString(), "1,000,000");
  EXPECT_EQ(dialog.Model().ColumnColour(3), kSubtotalColumnColour);
  grid.setFocus();
  platform::testing::SettleEvents();
  platform::testing::SaveScreenshot(dialog, "dept_totals.png");

  const int all_rows = grid.model()->rowCount();
  auto* zero = dialog.findChild<QGroupBox*>("RadioGroup1");
  ASSERT_NE(zero, nullptr);
  // The buttons are found in the order they were created, so [1] hides the zero lines and [0]
  // shows them.
  zero->findChildren<QRadioButton*>()[1]->click();
  platform::testing::SettleEvents();
  EXPECT_LT(grid.model()->rowCount(), all_rows);
  zero->findChildren<QRadioButton*>()[0]->click();
  platform::testing::SettleEvents();
  EXPECT_EQ(grid.model()->rowCount(), all_rows);
  dialog.reject();
  // Checked last, so a message raised anywhere from activation to closing fails the test.
  EXPECT_TRUE(boxes_.texts().empty());
}

// Drives the print options with a request filled by hand, without opening the department totals
// first.
TEST_F(DeptTotalsViewTest, ThePrintOptionsFollowTheirChoicesAndShowOnePreviewPerRun) {
  testing::TBreakdownBook book(Folder());
  TBreakdownPrintRequest request;
  request.ColumnCountText = platform::Cp932String("2");
  request.Statement = 1;
  for (const char* name : {"高等学校", "中学校", "幼稚園"}) request.Titles.push_back(platform::Cp932String::FromUtf8(name));
  platform::testing::ScriptedModalScreens screens;
  int previews = 0;
  // Stands in for the preview screen: it checks that a report is set at the moment of showing,
  // counts the call and answers OK so that the run continues.
  screens.OnShow(std::string(platform::kReportPreviewScreen), [&previews] {
    EXPECT_NE(platform::ReportInPreview(), nullptr);
    ++previews;
    return platform::mrOk;
  });
  TBumonPForm form(book.Program(), request);
  form.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit4")->text(), "2");
  auto* zero_large = form.findChild<QGroupBox*>("RadioGroup7");
  ASSERT_NE(zero_large, nullptr);
  // isVisible is true just for widgets whose parents are shown too, so these checks rely on
  // form.show() above.
  EXPECT_TRUE(zero_large->isVisible());
  platform::testing::SaveScreenshot(form, "dept_breakdown_options.png");
  // Choosing the first entry of RadioGroup1 must hide RadioGroup7, and the second entry of
  // RadioGroup5 must hide Edit3.
  form.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[0]->click();
  platform::testing::SettleEvents();
  EXPECT_FALSE(zero_large->isVisible());
  form.findChild<QGroupBox*>("RadioGroup5")->findChildren<QRadioButton*>()[1]->click();
  platform::testing::SettleEvents();
  EXPECT_FALSE(form.findChild<QLineEdit*>("Edit3")->isVisible());

  form.findChild<QPushButton*>("Button2")->click();
  platform::testing::SettleEvents();
  // One click with the count at 2 brings two previews for the three titles.
  EXPECT_EQ(previews, 2);
  form.findChild<QLineEdit*>("Edit4")->setText("0");
  form.findChild<QPushButton*>("Button2")->click();
  platform::testing::SettleEvents();
  // A count of 0 is refused: the number of previews stays at 2 and a single message box appears.
  EXPECT_EQ(previews, 2);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  form.reject();
}

}  // namespace
}  // namespace app
