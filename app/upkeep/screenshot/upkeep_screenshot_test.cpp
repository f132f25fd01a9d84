// The new fiscal year's and the backup's screens as a person sees them:
// shown on an X server (Xvfb in the test run), grabbed from the screen and
// saved as new_fiscal_year.png and backup.png in the working folder.

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/upkeep/backup_view.h"
#include "app/upkeep/new_fiscal_year_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

void SettleUpkeepWindow(QWidget& window) {
  platform::testing::WaitUntilShown(window);
}

class UpkeepScreenshotTest : public platform::testing::TempFolderTest {};

TEST_F(UpkeepScreenshotTest, NewFiscalYearAndBackupScreens) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2025, 4, 1, 9, 5, 0, 0});
  testing::TBookProgram books(Folder());
  books.Write(testing::BookA());

  struct {
    const char* file;
    std::unique_ptr<QDialog> screen;
  } shots[] = {{"new_fiscal_year.png", std::make_unique<TShinnendo>(books.Program())},
               {"backup.png", std::make_unique<TdataBackUpB>(books.Program())}};
  for (auto& shot : shots) {
    SCOPED_TRACE(shot.file);
    shot.screen->move(0, 0);
    shot.screen->show();
    SettleUpkeepWindow(*shot.screen);
    const QPixmap picture = shot.screen->screen()->grabWindow(shot.screen->winId());
    EXPECT_TRUE(picture.save(shot.file, "PNG"));
    EXPECT_GT(picture.width(), 600);
    shot.screen->hide();
  }
}

}  // namespace
}  // namespace app
