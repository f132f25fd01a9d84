// The main window as a person sees it: shown on an X server (Xvfb in the
// test run), grabbed from the screen and saved as main_window.png in the
// working folder. Checks the window's size and that the Japanese captions
// are drawn with glyphs of a Japanese font, not as the boxes of missing ones.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

void SettleScreenshotWindow(QWidget& window) {
  QDeadlineTimer deadline(10000);
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QImage GrabScreenArea(QWidget& window, const QWidget& part) {
  const QPoint origin = part.mapTo(&window, QPoint(0, 0));
  const QPixmap shot = window.screen()->grabWindow(window.winId(), origin.x(), origin.y(), part.width(),
                                                   part.height());
  return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels that differ clearly between two images of one size.
int CountDifferentPixels(const QImage& a, const QImage& b) {
  int different = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
      if (std::abs(qGray(pa) - qGray(pb)) > 48) ++different;
    }
  }
  return different;
}

TEST(MainWindowScreenshotTest, JapaneseCaptionsAreDrawnInTheIpaFont) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  UseJapaneseFont(application);
  TProgram program("/home/u/.local/share/kura-accounting/");
  program.OpenDataFolder("/home/u/.local/share/kura-accounting/2026/", "/home/u/.local/share/kura-accounting/WKData/");
  TProgramForms forms(program);
  Tmain window(program, forms);
  window.move(0, 0);
  window.show();
  SettleScreenshotWindow(window);

  const QPixmap screenshot = window.screen()->grabWindow(window.winId());
  ASSERT_TRUE(screenshot.save("main_window.png", "PNG"));
  EXPECT_EQ(screenshot.size(), kMainWindowSize);

  auto* title = window.findChild<QLabel*>("Panel1Caption");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(QFontInfo(title->font()).family().startsWith("IPA")) << QFontInfo(title->font()).family().toStdString();

  // Every caption's characters are in the font the screens use.
  QStringList captions = {title->text(), window.RadioGroup1()->title(), window.windowTitle()};
  for (QPushButton* button : window.findChildren<QPushButton*>()) captions << button->text();
  const QFontMetrics metrics(application.font());
  for (const QString& caption : captions) {
    for (const uint code : caption.toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(code)) << caption.toStdString() << " U+" << std::hex << code;
    }
  }

  // On the screen, the title differs from the same number of characters
  // that no font has (drawn as boxes).
  const QImage drawn = GrabScreenArea(window, *title);
  const QString text = title->text();
  title->setText(QString(text.size(), QChar(0x0378)));
  SettleScreenshotWindow(window);
  const QImage boxes = GrabScreenArea(window, *title);
  title->setText(text);
  boxes.save("main_window_title_boxes.png", "PNG");
  ASSERT_EQ(drawn.size(), boxes.size());
  EXPECT_GT(CountDifferentPixels(drawn, boxes), drawn.width() * drawn.height() / 50)
      << "the title looks like boxes of missing glyphs";
  // And the title is drawn at all: dark strokes on the light panel.
  int dark = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 96 ? 1 : 0;
  }
  EXPECT_GT(dark, 500);
}

}  // namespace
}  // namespace app
