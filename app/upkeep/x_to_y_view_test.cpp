/*
 * Drives the export dialog through its real buttons against a book program in a temporary folder,
 * and judges it by the dialog's result and the files under program/Conv. One test covers closing
 * and a good export, one a failing export, one the registration, and the last saves a picture when
 * an X server is there. click() runs the connected slots before it returns, so results are checked
 * on the next line without an event loop.
 */
#include "app/upkeep/x_to_y_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "platform/data/abort.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class XtoYViewTest : public platform::testing::TempFolderTest {
 protected:
  // Qt widgets need an application object, so it is fetched before a test body builds a dialog.
  XtoYViewTest() { platform::testing::TestQtApplication(); }
};

TEST_F(XtoYViewTest, CsvOutputWritesTheFilesAndClosesCloseOnlyCloses) {
  testing::TBookProgram books(Folder());
  platform::testing::ScriptedMessageBoxes boxes;
  const std::string conv = Folder() + "program/Conv/";
  {
    TXtoY screen(books.Program());
    EXPECT_EQ(screen.findChild<QLabel*>("Label1")->text(), QString::fromUtf8("学校会計Y9への変換用CSV出力"));
    EXPECT_EQ(screen.Button1()->text(), QString::fromUtf8("CSV出力"));
    screen.show();
    screen.BitBtn1()->click();
    EXPECT_EQ(screen.result(), QDialog::Rejected);
    // Checked before the export below runs, while a missing folder still proves that closing wrote
    // nothing.
    EXPECT_FALSE(std::filesystem::exists(conv));
  }
  TXtoY screen(books.Program());
  screen.show();
  screen.Button1()->click();
  EXPECT_EQ(screen.result(), QDialog::Accepted);
  // Two of the written files stand for the set; their contents are not looked at here.
  EXPECT_TRUE(std::filesystem::exists(conv + "ConvBUMON.CSV"));
  EXPECT_TRUE(std::filesystem::exists(conv + "ConvDMem.CSV"));
  EXPECT_TRUE(boxes.texts().empty()) << "nothing is shown on success";
}

TEST_F(XtoYViewTest, AFailureIsToldAndTheScreenStays) {
  testing::TBookProgram books(Folder());
  // A file where the folder "Conv" belongs.
  { std::FILE* file = std::fopen((Folder() + "program/Conv").c_str(), "w"); std::fclose(file); }
  std::string told;
  // Takes the place of the handler that would tell the user, and keeps the message for the checks.
  // It refers to the local `told`, so it is removed again before the test ends.
  platform::SetApplicationExceptionHandler([&told](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& failure) {
      told = failure.what();
    }
  });
  TXtoY screen(books.Program());
  screen.show();
  screen.Button1()->click();
  platform::SetApplicationExceptionHandler(nullptr);
  // Still visible means accept() was not called, although the click handler ran to its end.
  EXPECT_TRUE(screen.isVisible());
  // The message has to name the path that stood in the way.
  EXPECT_NE(told.find("Conv"), std::string::npos) << told;
}

TEST_F(XtoYViewTest, RegisteredUnderItsName) {
  platform::QtModalScreens screens;
  testing::TBookProgram books(Folder());
  RegisterXtoYScreen(screens, books.Program());
  // Looks up the name only; the factory is not run.
  EXPECT_TRUE(screens.Has("TXtoY"));
}

// The screen as a person sees it, saved as x_to_y.png (run under xvfb-run
// with QT_QPA_PLATFORM=xcb).
TEST_F(XtoYViewTest, Screenshot) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
  // The program's look: Qt's own texts in Japanese, the IPA screen font.
  platform::InstallJapaneseQtTranslations(platform::testing::TestQtApplication());
  platform::UseIpaScreenFont(platform::testing::TestQtApplication());
  testing::TBookProgram books(Folder());
  TXtoY screen(books.Program());
  screen.show();
  // show() returns before the X server has the window on screen, so the grab has to wait for it.
  platform::testing::WaitUntilShown(screen);
  EXPECT_TRUE(screen.screen()->grabWindow(screen.winId()).save("x_to_y.png", "PNG"));
}

}  // namespace
}  // namespace app
