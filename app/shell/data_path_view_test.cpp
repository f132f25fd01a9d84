#include "app/shell/data_path_view.h"

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/shell/testing/shell_fixture.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class DataPathViewTest : public shell_testing::ShellTest {
 protected:
  DataPathViewTest() { platform::testing::TestQtApplication(); }
};

TEST_F(DataPathViewTest, TheScreenOffersTheYearAndMakesTheFolderAfterYes) {
  TDataPath screen(Program());
  screen.show();
  QApplication::processEvents();
  EXPECT_EQ(screen.windowTitle().toStdString(), "データパス名の設定");
  EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(screen.Edit1()->text().toStdString(), "2026/");
  EXPECT_EQ(screen.findChild<QLabel*>("Label3")->text().toStdString(), "(例１) 2026/");
  EXPECT_EQ(screen.findChild<QLabel*>("LabelDir")->text().toStdString(), ProgramDir());
  EXPECT_TRUE(screen.findChild<QPushButton*>("BitBtn3")->isHidden());
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) screen.grab().save(QString(keep) + "/data_path.png");

  picker_.Choose(Cp932String::FromUtf8(ProgramDir() + "年度/2027"));
  screen.Browse()->click();
  EXPECT_EQ(screen.Edit1()->text().toStdString(), "年度/2027/");

  boxes_.Answer(platform::mrNo);
  screen.OK()->click();
  EXPECT_TRUE(screen.isVisible());
  boxes_.Answer(platform::mrYes);
  screen.OK()->click();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_TRUE(std::filesystem::is_directory(ProgramDir() + "年度/2027"));
  EXPECT_EQ(HeadMText("PathName1"), "年度/2027/");
  EXPECT_EQ(Program().Folders().DataPath, ProgramDir() + "年度/2027/");
}

TEST_F(DataPathViewTest, TheFirstFolderMadeHereIsOfferedByTheRegister) {
  {
    TDataPath screen(Program());
    screen.show();
    QApplication::processEvents();
    screen.Edit1()->clear();
    QTest::keyClicks(screen.Edit1(), "2026");
    boxes_.Answer(platform::mrYes);
    QTest::mouseClick(screen.OK(), Qt::LeftButton);
    ASSERT_FALSE(screen.isVisible());
  }
  TPathRec screen(Program());
  screen.show();
  QApplication::processEvents();
  QAbstractItemModel* rows = screen.Grid()->model();
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(rows->data(rows->index(0, 1)).toString().toStdString(), "2026 年度会計");
  EXPECT_EQ(rows->data(rows->index(0, 2)).toString().toStdString(), "2026/");
  screen.reject();
}

TEST_F(DataPathViewTest, TheRegisterShowsItsRowsInTheGrid) {
  Program().SetDataPath(ProgramDir() + "2026/");
  TPathRec screen(Program());
  screen.show();
  QApplication::processEvents();
  EXPECT_EQ(screen.windowTitle().toStdString(), "データパス名の記録");
  EXPECT_EQ(screen.PreviousPath()->text().toStdString(), ProgramDir() + "2026/");
  EXPECT_TRUE(screen.PreviousPath()->isReadOnly());
  screen.AddButton()->click();
  screen.AddButton()->click();
  QApplication::processEvents();
  TLibXGrid* grid = screen.Grid();
  ASSERT_NE(grid->model(), nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  ASSERT_EQ(grid->model()->columnCount(), 3);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "会計年度");
  EXPECT_EQ(grid->columnWidth(0), 32);
  EXPECT_EQ(grid->columnWidth(1), 200);
  EXPECT_EQ(grid->columnWidth(2), 500);
  EXPECT_EQ(grid->model()->data(grid->model()->index(1, 0)).toString().toStdString(), "2");
  if (const char* keep = std::getenv("KURA_KEEP_SCREENS")) screen.grab().save(QString(keep) + "/path_register.png");
  boxes_.Answer(platform::mrYes);
  screen.DeleteButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(grid->model()->rowCount(), 1);
  screen.reject();
}

}  // namespace
}  // namespace app
