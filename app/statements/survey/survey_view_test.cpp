// The survey forms screen as a dialog: three tabs over the survey tables,
// department column titles from the consolidation columns and the four
// print buttons enabled once the totals are built. With KURA_SCREENSHOT_DIR
// set it is saved there as survey.png.

#include "app/statements/survey/survey_view.h"

#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class SurveyViewTest : public platform::testing::TempFolderTest {
 protected:
  // The font is set on the application before any widget exists, so the dialog's Japanese captions
  // are drawn with it.
  SurveyViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Runs the real dialog over a test book and reads the result from its widgets, found by object
// name.
TEST_F(SurveyViewTest, ShowsTheSurveyTablesWithDepartmentTitles) {
  testing::TBreakdownBook book(Folder());
  testing::RunBreakdownSql("WWW", "UPDATE Bumonbetu SET FlgI=1 WHERE code='40100'");
  TCyosa dialog(book.Program(), nullptr);
  // The constructor asks for a maximised window; taking that back before show() gives the
  // screenshot a fixed size.
  dialog.setWindowState(Qt::WindowNoState);
  dialog.resize(1024, 600);
  dialog.show();
  // The totals are built in the first show event, so the buttons checked below are not enabled
  // before it.
  platform::testing::WaitUntilShown(dialog);
  EXPECT_EQ(dialog.windowTitle(), QString("Cyosa"));
  auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 3);
  const char* captions[] = {"貸借対照表", "消費収支計算書", "資金収支計算書"};
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(pages->tabText(tab), platform::CaptionText(captions[tab]));
  for (const char* name : {"Button2", "Button3", "Button4", "Button7"}) {
    auto* button = dialog.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isEnabled()) << name;
  }
  pages->setCurrentIndex(1);
  platform::testing::SettleEvents();
  auto* grid = dialog.findChild<TLibXGrid*>("DBGrid2");
  ASSERT_NE(grid, nullptr);
  auto* model = grid->model();
  // Columns 0 to 2 are the name, `FlgI` and the total, which puts department 1 at index 3 and
  // department 3 at index 5.
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), platform::CaptionText("高等学校"));
  EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), platform::CaptionText("幼稚園"));
  ASSERT_EQ(model->rowCount(), 27);
  EXPECT_EQ(model->index(0, 1).data().toString(), "1");
  EXPECT_EQ(model->index(0, 2).data().toString(), "1,750,000");
  EXPECT_EQ(model->index(0, 3).data().toString(), "1,000,000");
  platform::testing::SaveScreenshot(dialog, "survey.png");
  // Closes through done(), so the check for message boxes covers the closing as well.
  dialog.reject();
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace app
