#pragma once
// The one QApplication of a test program. Tests that show widgets call
// TestQtApplication() first; without a display chosen by the environment the
// widgets render offscreen.

class QApplication;
class QString;
class QWidget;

namespace platform::testing {

QApplication& TestQtApplication();

// Waits (at most ten seconds) until a shown window is on the screen, then
// lets its pending events run, so that what a test clicks has its size.
void WaitUntilShown(QWidget& window);

// Lets the pending events run (paints, queued slots, timers due now).
void SettleEvents();

// Saves a picture of `widget` as `file` in the folder KURA_SCREENSHOT_DIR
// names, for a person to look at; does nothing when it is not set.
void SaveScreenshot(QWidget& widget, const QString& file);

}  // namespace platform::testing
