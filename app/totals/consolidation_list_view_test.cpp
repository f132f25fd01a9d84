// The consolidation list as a dialog on the offscreen platform (or an X
// server): its texts, the name box and grid working through the model, and
// closing applying the list. With KURA_SCREENSHOT_DIR set it saves what it
// shows as consolidation_list.png there.

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/totals/consolidation_list_view.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class ConsolidationListViewTest : public platform::testing::TempFolderTest {};

TEST_F(ConsolidationListViewTest, ShowsTheListAndAppliesItOnClosing) {
  QApplication& application = platform::testing::TestQtApplication();
  for (const char* family : {"IPAPGothic", "IPAGothic"}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont font(family);
      font.setPointSize(10);
      application.setFont(font);
      break;
    }
  }
  testing::TBookProgram books(Folder());
  books.Write(testing::BookD());
  books.Program().ChooseDepartment(0, platform::Cp932String::FromUtf8("学校法人見本学園"));

  Theigou dialog(books.Program());
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books.DataDir() + "】"));
  EXPECT_EQ(dialog.Edit1()->text(), platform::CaptionText("学校法人見本学園"));
  ASSERT_NE(dialog.findChild<QLabel*>("Panel1"), nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>("Panel1")->text(), platform::CaptionText("合計処理を取りたい会計の選択（最大20）"));
  EXPECT_EQ(dialog.findChild<QLabel*>("Label4")->text(), platform::CaptionText("選択は 1 を入れる"));
  TLibXGrid* grid = dialog.FixDBGrid1();
  ASSERT_EQ(grid->model()->rowCount(), 20);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), platform::CaptionText("選択"));
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), platform::CaptionText("非表示"));

  // A double click puts the department's name into the name box.
  grid->setCurrentIndex(grid->model()->index(1, 0));
  emit grid->doubleClicked(grid->model()->index(1, 0));
  EXPECT_EQ(dialog.Edit1()->text(), platform::CaptionText("中学校"));

  if (const QByteArray folder = qgetenv("KURA_SCREENSHOT_DIR"); !folder.isEmpty()) {
    dialog.resize(620, 720);
    platform::testing::SettleEvents();
    EXPECT_TRUE(dialog.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("consolidation_list.png")));
  }

  dialog.Edit1()->setText(platform::CaptionText("法人合計"));
  dialog.BitBtn1()->click();
  platform::testing::SettleEvents();
  const TDepartmentChoice& dept = books.Program().Department();
  EXPECT_EQ(dept.Columns.DeptColumnCount, 3);
  EXPECT_EQ(dept.DeptName.ToUtf8(), "法人合計");
}

}  // namespace
}  // namespace app
