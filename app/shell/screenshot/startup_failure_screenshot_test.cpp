// What a Japanese user sees of Qt's own parts under any locale: the box of
// a start that cannot go on and Qt's folder picker, on an X server, saved
// as startup_failure_box.png and folder_picker.png in the working folder.

#include <cerrno>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/shell/main_window_view.h"
#include "app/shell/startup_failure.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

void SettleDialogForScreenshot(QWidget& widget) {
  platform::testing::WaitUntilShown(widget);
}

// One UTF-16 unit from U+3000 up is enough. Kana, kanji and full-width forms lie there: "開く(&O)"
// passes by its 開 (U+958B), while "Cancel" does not.
bool HasJapanese(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x3000) return true;
  }
  return false;
}

TEST(StartupFailureScreenshotTest, BoxAndFolderPickerSpeakJapanese) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  // The translations and the font go in before the box and the picker are made, since Qt looks its
  // button texts up as it builds them.
  ASSERT_TRUE(platform::InstallJapaneseQtTranslations(application));
  UseJapaneseFont(application);

  platform::QtMessageBoxes boxes;
  // The service is a plain pointer to the local `boxes`, so the previous one must be put back
  // before this test returns.
  platform::MessageBoxService* previous = platform::SetMessageBoxService(&boxes);
  QString box_text;
  QString box_details;
  // Queued before the report because the box's modal loop holds ReportStartupFailure until it is
  // answered; the timer fires inside that loop. If another kind of window or none is modal then,
  // the texts stay empty and the checks below fail.
  QTimer::singleShot(200, [&box_text, &box_details] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    SettleDialogForScreenshot(*box);
    box->screen()->grabWindow(box->winId()).save("startup_failure_box.png", "PNG");
    // The texts are copied out before done(0) ends the box's loop.
    box_text = box->text();
    box_details = box->detailedText();
    box->done(0);
  });
  ReportStartupFailure(FolderStartupFailure("/home/u/.local/share/kura-accounting", ENOTDIR,
                                            "/home/u/.local/share/kura-accounting/"),
                       true);
  platform::SetMessageBoxService(previous);
  EXPECT_TRUE(box_text.contains(QString::fromUtf8("はフォルダーではなくファイルです"))) << box_text.toStdString();
  // The system's own English line stays behind 詳細.
  EXPECT_FALSE(box_text.contains(" is a file")) << box_text.toStdString();
  EXPECT_TRUE(box_details.contains("/home/u/.local/share/kura-accounting is a file")) << box_details.toStdString();

  QFileDialog picker(nullptr, QString::fromUtf8("データディレクトリの選択"), "/tmp");
  // Keeps the picker a Qt widget tree, which the button and label searches below depend on.
  picker.setOption(QFileDialog::DontUseNativeDialog);
  picker.setFileMode(QFileDialog::Directory);
  picker.move(0, 0);
  picker.show();
  SettleDialogForScreenshot(picker);
  ASSERT_TRUE(picker.screen()->grabWindow(picker.winId()).save("folder_picker.png", "PNG"));
  auto* buttons = picker.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  for (QAbstractButton* button : buttons->buttons())
    EXPECT_TRUE(HasJapanese(button->text())) << button->text().toStdString();
  // One Japanese label is enough, whereas every button must have Japanese text.
  int japanese_labels = 0;
  for (QLabel* label : picker.findChildren<QLabel*>()) japanese_labels += HasJapanese(label->text()) ? 1 : 0;
  EXPECT_GT(japanese_labels, 0);
  picker.close();
}

}  // namespace
}  // namespace app
