// The new fiscal year's and the backup's screens as a person sees them:
// shown on an X server (Xvfb in the test run), grabbed from the screen and
// saved as new_fiscal_year.png and backup.png in the working folder; and
// the boxes that tell a full disk and a damaged source folder, as
// message_<what>.png.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "app/core/failure_message.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/upkeep/backup_model.h"
#include "app/upkeep/backup_view.h"
#include "app/upkeep/new_fiscal_year_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "engine/foundation/engine_error.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

void SettleUpkeepWindow(QWidget& window) {
  platform::testing::WaitUntilShown(window);
}

class UpkeepScreenshotTest : public platform::testing::TempFolderTest {};

TEST_F(UpkeepScreenshotTest, NewFiscalYearAndBackupScreens) {
  // The pictures are read off a real screen, so under another Qt platform plugin the test is
  // skipped, before an application is even asked for.
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  platform::UseIpaScreenFont(application);
  // The clock is fixed before the books and the screens are built, so a date they take from it is
  // the same in each run: 1 April 2025, 9:05.
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2025, 4, 1, 9, 5, 0, 0});
  testing::TBookProgram books(Folder());
  books.Write(testing::BookA());

  // The array owns both dialogs. Being declared after `books`, it is destroyed first, so no screen
  // outlives the program it was given.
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
    // The grab copies what the X server shows for this window id, so it has to come after the
    // wait: straight after show() the window may not be painted yet.
    const QPixmap picture = shot.screen->screen()->grabWindow(shot.screen->winId());
    EXPECT_TRUE(picture.save(shot.file, "PNG"));
    // A failed grab gives an empty pixmap of width 0, which fails here as well.
    EXPECT_GT(picture.width(), 600);
    // Both screens are placed at the same corner; the first is hidden so that it cannot cover the
    // next one's picture.
    shot.screen->hide();
  }
}

// Shows the box `show` brings up and saves it as `file`: its text.
QString GrabBox(const char* file, const std::function<void()>& show) {
  QString text;
  // A modal box keeps show() from returning while it runs its own event loop. The timer is
  // therefore armed beforehand and fires inside that loop, 200 ms on.
  QTimer::singleShot(200, [&text, file] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Without a message box in front nothing is saved and the returned text stays empty, which the
    // callers' `contains` checks then report.
    if (box == nullptr) return;
    platform::testing::WaitUntilShown(*box);
    box->screen()->grabWindow(box->winId()).save(file, "PNG");
    text = box->text();
    // Ends the box's loop, so that show() returns. The picture and the text must be taken before
    // this.
    box->done(0);
  });
  show();
  return text;
}

// Brings up three boxes in turn. The first two pass a raised engine error to ShowFailure directly;
// the third comes out of the backup model's own run, with a writer that reports a full disk.
TEST_F(UpkeepScreenshotTest, TheBoxesOfAFullDiskAndADamagedSource) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  ASSERT_TRUE(platform::InstallJapaneseQtTranslations(application));
  platform::UseIpaScreenFont(application);
  platform::QtMessageBoxes boxes;
  // `boxes` lives only as long as this test, so the service installed before it is kept and put
  // back at the end.
  platform::MessageBoxService* previous = platform::SetMessageBoxService(&boxes);
  // An engine error as a failed write or read raises it.
  const auto engine_error = [](std::uint16_t code, int os_error, const std::string& table) {
    try {
      // The system's error code has no argument of its own in the call below; it travels in errno
      // and is therefore set last before the raise.
      errno = os_error;
      kura::RaiseEngineError(code, {.table = table});
    } catch (const kura::EKuraEngineError& error) {
      // Returned by value: the copy outlives the handler, so it can be passed on like any other
      // argument.
      return error;
    }
    throw std::logic_error("no engine error");
  };
  const std::string books = "/home/u/.local/share/kura-accounting/2024/";
  const QString voucher = GrabBox("message_voucher_full_disk.png", [&] {
    ShowFailure(engine_error(kura::KURA_WRITEERR, ENOSPC, books + "denpyou1.JNL"),
                Cp932String::FromUtf8("書込み時のエラーB　　ヴェルミドにご連絡ください。"));
  });
  // The voucher's caption says nothing of the disk, so finding these words shows that ENOSPC came
  // through errno into the text.
  EXPECT_TRUE(voucher.contains(QString::fromUtf8("ディスクに空きがない"))) << voucher.toStdString();
  const QString load = GrabBox("message_damaged_source.png", [&] {
    ShowFailure(DescribeSourceFailure(engine_error(kura::KURA_OLDVERSION, 0, "/media/usb/2023/denpyou1.DAT"), "/media/usb/2023/",
                                      "このフォルダは今使っているデータではないため、このままでは「破損ファイルの修復」で直せません。"
                                      "「会計の登録＆変更」でこのフォルダを選んでから「補助作業メニュー」の「破損ファイルの修復」を"
                                      "実行し、元のデータパスに戻してから、もう一度読み込んでください。"),
                Cp932String::FromUtf8("読込先の伝票を読めないので、読み込みませんでした。"));
  });
  EXPECT_TRUE(load.contains(QString::fromUtf8("/media/usb/2023/"))) << load.toStdString();
  testing::TBookProgram program(Folder());
  program.Write(testing::BookA());
  BackupModel backup(program.Program(), [](QWidget*, const Cp932String&, const Cp932String&, int* os_error) {
    *os_error = ENOSPC;
    return false;
  });
  backup.FormShow();
  backup.SetFolder(Cp932String::FromUtf8("/media/usb/会計データBackup"));
  // No ShowFailure here: RunClick has to bring up the box itself.
  const QString full = GrabBox("message_backup_full_disk.png", [&] { backup.RunClick(nullptr); });
  EXPECT_TRUE(full.contains(QString::fromUtf8("ディスクに空きがない"))) << full.toStdString();
  platform::SetMessageBoxService(previous);
}

}  // namespace
}  // namespace app
