// The chart screen's survey tab as a dialog: shown under its product code
// alone, the survey lines read from the program folder's files, and the
// double-clicks that map a run of accounts; the hidden tools' CSV buttons. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it leaves chart_survey.png in the working folder.

#include "app/masters/charts/chart_screen_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/masters/charts/chart_tools.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "app/tables/work_folder_tables.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;

class ChartScreenViewTest : public testing::MastersFolderTest {
 protected:
  ChartScreenViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
    Program().ChooseDepartment(1, Cp932String::FromUtf8("高等学校"));
  }
  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_TRUE(shot.save(file, "PNG"));
  }
  void WriteSurveyFile(const char* name, const char* lines_utf8) {
    std::string text = "FlgI,FlgA,FlgB,FlgC,部門合計";
    for (int d = 1; d <= 20; ++d) text += ",部門" + std::to_string(d);
    text += ",科目名\r\n";
    text += lines_utf8;
    std::ofstream(Program().Folders().ProgramDir + name, std::ios::binary) << Cp932String::FromUtf8(text).bytes();
  }
};

TEST_F(ChartScreenViewTest, WithoutTheProductCodeThereIsNoSurveyTab) {
  Program().SetProductCode(Cp932String("vesT7K3"));
  Tkamoku screen(Program());
  EXPECT_EQ(screen.PageControl1()->count(), 2);
  EXPECT_EQ(screen.SurveyGrid(TSurveySide::Accounts, false), nullptr);
}

TEST_F(ChartScreenViewTest, TheSurveyTabReadsTheLinesAndMapsAccountsByDoubleClicks) {
  Program().SetProductCode(Cp932String(kProductCodeQ7K3));
  RunScript("WWW", CBumonbetuTBQryWScript());
  const std::string blanks(21, ',');
  WriteSurveyFile("CBumonbetu.CSV",
                  ("10,0,0,0" + blanks + ",\"授業料収入\"\r\n20,0,0,0" + blanks + ",\"手数料収入\"\r\n").c_str());
  WriteSurveyFile("CBumonbetu2.CSV", ("5,0,0,0" + blanks + ",\"人件費支出\"\r\n").c_str());
  Tkamoku screen(Program());
  screen.showMaximized();
  Settle(screen);
  ASSERT_EQ(screen.PageControl1()->count(), 3);
  EXPECT_EQ(screen.PageControl1()->tabText(2).toStdString(), "私学財団基礎調査科目設定");
  screen.PageControl1()->setCurrentIndex(2);
  screen.findChild<QPushButton*>("Button15")->click();
  QTableWidget* lines = screen.SurveyGrid(TSurveySide::Accounts, true);
  ASSERT_EQ(lines->rowCount(), 2);
  EXPECT_EQ(lines->item(1, 1)->text().toStdString(), "手数料収入");
  QTableWidget* accounts = screen.SurveyGrid(TSurveySide::Accounts, false);
  int tuition = -1;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "40100") tuition = r;
  ASSERT_GE(tuition, 0);
  accounts->setCurrentCell(tuition, 0);
  emit lines->cellDoubleClicked(0, 0);
  emit lines->cellDoubleClicked(1, 0);
  EXPECT_EQ(accounts->item(tuition, 3)->text().toStdString(), "10");
  EXPECT_EQ(accounts->item(tuition + 1, 3)->text().toStdString(), "20");
  EXPECT_EQ(accounts->currentRow(), tuition + 2);
  EXPECT_EQ(Value("AAA", "SELECT FlgI FROM kamoku WHERE code = '40200'"), "20");
  Settle(screen);
  Shoot(screen, "chart_survey.png");
  screen.accept();
}

TEST_F(ChartScreenViewTest, TheToolsCsvButtonsWriteAndReadBothCharts) {
  Tkamoku screen(Program());
  screen.show();
  Settle(screen);
  auto* spot = screen.findChild<QWidget*>("Label10");
  ASSERT_NE(spot, nullptr);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), spot->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(spot, &click);
  screen.findChild<QPushButton*>("Button13")->click();
  const std::string folder = ChartTools(Program(), "AAA").CsvFolder();
  ASSERT_TRUE(std::filesystem::exists(folder + "kamoku.CSV"));
  ASSERT_TRUE(std::filesystem::exists(folder + "kamoku2.CSV"));
  testing::RunSql("AAA", "UPDATE kamoku SET 科目名 = '変えた名' WHERE code = '40100'");
  screen.findChild<QPushButton*>("Button14")->click();
  EXPECT_EQ(Value("AAA", "SELECT 科目名 FROM kamoku WHERE code = '40100'"), "授業料");
  QTableWidget* accounts = screen.Grid(0);
  bool shown = false;
  for (int r = 0; r < accounts->rowCount(); ++r)
    if (accounts->item(r, 0)->text() == "40100") shown = accounts->item(r, 1)->text().toStdString() == "授業料";
  EXPECT_TRUE(shown);
  screen.accept();
}

}  // namespace
}  // namespace app
