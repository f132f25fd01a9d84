/*
 * Drives both converter dialogs against a book program in a temporary folder, with scripted
 * message boxes whose texts can be read back. The first test clicks through one refusal in each
 * dialog. The second grabs both windows from a real X screen and is skipped on any other platform.
 */
#include "app/upkeep/conv_older_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class ConvOlderViewTest : public platform::testing::TempFolderTest {
 protected:
  // A QApplication must exist before the first widget is built, so the fixture asks for it before
  // a test body runs.
  ConvOlderViewTest() { platform::testing::TestQtApplication(); }
  ~ConvOlderViewTest() override { kura::FinalizeSessions(); }
};

TEST_F(ConvOlderViewTest, TheScreensProposeTheirFoldersAndCloseAfterARefusal) {
  testing::TBookProgram books(Folder());
  platform::testing::ScriptedMessageBoxes boxes;
  TConvWtoX w9(books.Program());
  EXPECT_EQ(w9.Edit1()->text(), QString());
  EXPECT_EQ(w9.Edit2()->text(), QString::fromUtf8("/opt/学校法人ぽるて会計W9"));
  w9.show();
  w9.BitBtn1()->click();
  EXPECT_EQ(w9.result(), QDialog::Accepted);
  // The scripted boxes collect texts across both dialogs, so the count is 1 here and 2 after the
  // V9 run.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "変換元のデータの場所を入力してください。");

  TConvVtoX v9(books.Program());
  EXPECT_EQ(v9.Edit1()->text(), QString::fromUtf8("/home/share/17nen/"));
  // The test does not make this folder, so the refusal comes from reading the tables, past the
  // check for an empty field.
  v9.Edit1()->setText(QString::fromStdString(Folder() + "none/"));
  v9.show();
  v9.BitBtn1()->click();
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_NE(boxes.texts()[1].find("kamoku.DB が見つからないか、読めません。"), std::string::npos) << boxes.texts()[1];
  // The field shows the folder as it was used, without the final '/'.
  EXPECT_EQ(v9.Edit1()->text(), QString::fromStdString(Folder() + "none"));
}

// The W9 screen as a person sees it, saved as conv_w_to_x.png (run under
// xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(ConvOlderViewTest, Screenshot) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
  // The program's look: Qt's own texts in Japanese, the IPA screen font.
  platform::InstallJapaneseQtTranslations(platform::testing::TestQtApplication());
  platform::UseIpaScreenFont(platform::testing::TestQtApplication());
  testing::TBookProgram books(Folder());
  for (int which = 0; which < 2; ++which) {
    std::unique_ptr<QDialog> screen;
    if (which == 0) screen = std::make_unique<TConvWtoX>(books.Program());
    else screen = std::make_unique<TConvVtoX>(books.Program());
    screen->show();
    platform::testing::WaitUntilShown(*screen);
    // grabWindow copies pixels from the screen, so it has to follow WaitUntilShown.
    const QPixmap shot = screen->screen()->grabWindow(screen->winId());
    // The relative names put the pictures in the working directory, not in the test's temporary
    // folder.
    EXPECT_TRUE(shot.save(which == 0 ? "conv_w_to_x.png" : "conv_v_to_x.png", "PNG"));
  }
}

}  // namespace
}  // namespace app
