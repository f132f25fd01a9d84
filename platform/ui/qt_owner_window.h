#pragma once
// The window a box or a screen belongs to. A window shown without an owner
// stands alone: it may fall behind the screen that opened it, and closing it
// would close the program's last visible window while the main window hides
// behind a screen.

class QWidget;

namespace platform {

// `named` when given; else the modal screen in front (the one that asked),
// else the active window, else the program's main window; nullptr only
// before the program has any window.
QWidget* OwnerWindow(QWidget* named);

}  // namespace platform
