#pragma once
// The one QApplication of a test program. Tests that show widgets call
// TestQtApplication() first; without a display chosen by the environment the
// widgets render offscreen.

class QApplication;
class QWidget;

namespace platform::testing {

QApplication& TestQtApplication();

// Waits (at most ten seconds) until a shown window is on the screen, then
// lets its pending events run, so that what a test clicks has its size.
void WaitUntilShown(QWidget& window);

}  // namespace platform::testing
