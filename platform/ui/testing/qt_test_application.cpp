#include "platform/ui/testing/qt_test_application.h"

#include <cstdlib>

#include <QApplication>

namespace platform::testing {

QApplication& TestQtApplication() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    static int argc = 1;
    static char name[] = "kura-ui-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

}  // namespace platform::testing

// The test programs' copy of testing/qt_leaks.supp (the program's smoke run
// reads that file): fontconfig keeps its pattern caches until the process
// ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
