#include "platform/ui/testing/qt_test_application.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include "platform/ui/qt_auto_select.h"

namespace platform::testing {

QApplication& TestQtApplication() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    static int argc = 1;
    static char name[] = "kura-ui-test";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    // The screens' edits behave as in the program.
    InstallAutoSelect();
    return made;
  }();
  return *application;
}

void WaitUntilShown(QWidget& window) {
  QDeadlineTimer deadline(10000);
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  SettleEvents();
}

void SettleEvents() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void SaveScreenshot(QWidget& widget, const QString& file) {
  const QByteArray folder = qgetenv("KURA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  if (!widget.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(file)))
    ADD_FAILURE() << "could not save the screenshot " << file.toStdString();
}

}  // namespace platform::testing

// Leak reports from system libraries under Qt, not from our code: fontconfig
// keeps its pattern caches and the D-Bus library (reached on an X display)
// its connection data until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
