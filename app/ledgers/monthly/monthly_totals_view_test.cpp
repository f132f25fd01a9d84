// The monthly totals and their print window as dialogs on the offscreen
// platform (or an X server): the fiscal months as column titles, the switch
// to the running balances and back, the hidden zero rows, the Excel export
// of the front tab and the print window's options. With KURA_SCREENSHOT_DIR
// set it saves monthly_totals_<tab>.png and monthly_print.png there.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/monthly/monthly_print_view.h"
#include "app/ledgers/monthly/monthly_totals_view.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The grid's text of the row with `code` in column `column`; empty when the
// row is not shown.
QString MonthlyCell(TLibXGrid& grid, const QString& code, int column) {
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == code) return grid.model()->index(row, column).data().toString();
  return {};
}

class MonthlyTotalsViewTest : public platform::testing::TempFolderTest {
 protected:
  MonthlyTotalsViewTest() : books_(Folder(), testing::TBookName::A) {
    QApplication& application = platform::testing::TestQtApplication();
    platform::UseIpaScreenFont(application);
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(MonthlyTotalsViewTest, MonthsModesZeroRowsAndExport) {
  platform::testing::RecordingDesktopLauncher launcher;
  platform::testing::ScriptedProgressGauge gauge;
  Ttukibetu dialog(books_.Program());
  dialog.resize(1280, 720);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
  platform::testing::SaveScreenshot(dialog, "monthly_totals.png");
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books_.Books().DataDir() + "】本部"));
  auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 3);
  const char* captions[] = {"Ｂ／Ｓ科目表", "P/L科目", "C/F科目"};
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    pages->setCurrentIndex(tab);
    platform::testing::SettleEvents();
    EXPECT_EQ(pages->tabText(tab), platform::CaptionText(captions[tab]));
    QAbstractItemModel& grid = *dialog.Grid(tab).model();
    EXPECT_EQ(grid.columnCount(), 15);
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QString("コード"));
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal).toString(), platform::CaptionText(" 24年04月"));
    EXPECT_EQ(grid.headerData(13, Qt::Horizontal).toString(), platform::CaptionText(" 25年03月"));
    EXPECT_EQ(grid.headerData(14, Qt::Horizontal).toString(), platform::CaptionText("合　　計"));
    platform::testing::SaveScreenshot(dialog, QString("monthly_totals_%1.png").arg(tab));
  }
  pages->setCurrentIndex(0);
  platform::testing::SettleEvents();
  TLibXGrid& sheet = dialog.Grid(0);
  // Code and name stay in place while the months scroll.
  auto* fixed = sheet.findChild<QTableView*>("FixedColumns");
  ASSERT_NE(fixed, nullptr);
  int fixed_shown = 0;
  for (int column = 0; column < fixed->model()->columnCount(); ++column) fixed_shown += !fixed->isColumnHidden(column);
  EXPECT_EQ(fixed_shown, 2);
  EXPECT_TRUE(fixed->isVisible());
  EXPECT_EQ(fixed->width(), sheet.columnWidth(0) + sheet.columnWidth(1));
  sheet.horizontalScrollBar()->setValue(sheet.horizontalScrollBar()->maximum());
  platform::testing::SettleEvents();
  EXPECT_TRUE(fixed->isVisible());
  platform::testing::SaveScreenshot(dialog, "monthly_totals_scrolled.png");
  sheet.horizontalScrollBar()->setValue(0);
  EXPECT_EQ(MonthlyCell(sheet, "10110", 3), "35,000");
  EXPECT_EQ(MonthlyCell(sheet, "10110", 4), "-5,000");
  EXPECT_EQ(MonthlyCell(sheet, "10120", 2), "1,800,000");

  // 累計 and back.
  const QList<QRadioButton*> modes = dialog.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>();
  modes[1]->click();
  platform::testing::SettleEvents();
  EXPECT_EQ(MonthlyCell(sheet, "10110", 2), "500,000");
  EXPECT_EQ(MonthlyCell(sheet, "10110", 3), "535,000");
  EXPECT_EQ(MonthlyCell(sheet, "10110", 4), "530,000");
  EXPECT_EQ(MonthlyCell(sheet, "10110", 5), "");
  modes[0]->click();
  platform::testing::SettleEvents();
  EXPECT_EQ(MonthlyCell(sheet, "10110", 3), "35,000");

  // しない hides the rows whose months add up to nothing; the export takes
  // the front tab's rows as shown.
  const int all_rows = sheet.model()->rowCount();
  dialog.findChild<QGroupBox*>("RadioGroup2")->findChildren<QRadioButton*>()[1]->click();
  platform::testing::SettleEvents();
  EXPECT_LT(sheet.model()->rowCount(), all_rows);
  EXPECT_EQ(MonthlyCell(sheet, "10200", 1), "");
  EXPECT_FALSE(MonthlyCell(sheet, "10110", 1).isEmpty());
  sheet.Model().CsvFileName = File("TMP$$$.CSV");
  dialog.findChild<QPushButton*>("Button3")->click();
  platform::testing::SettleEvents();
  EXPECT_EQ(sheet.Model().LastLineCount, sheet.model()->rowCount() + 1);
  EXPECT_EQ(launcher.opened().size(), 1u);
  dialog.reject();
  // The only box names the sheet written.
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts().back().find("Ｅｘｃｅｌファイルを書き出しました。"), std::string::npos) << boxes_.texts().back();
}

TEST_F(MonthlyTotalsViewTest, PrintWindowShowsItsOptions) {
  TMonthlyPrintRequest request;
  request.ModeCaption = platform::Cp932String::FromUtf8("当月増減");
  request.Statement = 2;
  TtukibetuPForm form(books_.Program(), request);
  form.show();
  platform::testing::SettleEvents();
  auto* statement = form.findChild<QGroupBox*>("RadioGroup3");
  ASSERT_NE(statement, nullptr);
  EXPECT_TRUE(statement->findChildren<QRadioButton*>()[2]->isChecked());
  auto* large_zero = form.findChild<QGroupBox*>("RadioGroup1B");
  EXPECT_TRUE(large_zero->isVisible());
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit1")->text(), "5");
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit2")->text(), "9");
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit4")->text(), "10");
  platform::testing::SaveScreenshot(form, "monthly_print.png");
  // "印刷する" hides the choice on the large accounts.
  form.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[0]->click();
  platform::testing::SettleEvents();
  EXPECT_FALSE(large_zero->isVisible());
  form.reject();
  EXPECT_EQ(form.Model().Options().ZeroAccounts, 0);
}

}  // namespace
}  // namespace app
