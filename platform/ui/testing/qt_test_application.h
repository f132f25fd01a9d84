#pragma once
// The one QApplication of a test program. Tests that show widgets call
// TestQtApplication() first; without a display chosen by the environment the
// widgets render offscreen.

class QApplication;

namespace platform::testing {

QApplication& TestQtApplication();

}  // namespace platform::testing
