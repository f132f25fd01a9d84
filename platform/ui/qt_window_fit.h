#pragma once
// Windows on the small displays schools have (1024 × 768, 1366 × 768): a
// window is never made larger than the screen's free area, title bar
// included, and it is placed on that area. A screen whose controls need more
// room than that lays them out in a scroll area or in fewer columns itself;
// this only keeps the window's frame on the screen.

class QRect;
class QWidget;

namespace platform {

// The room a window system's title bar takes above a window, counted until
// the window system reports the real frame.
inline constexpr int kTitleBarAllowance = 30;

// The window's frame on the screen: the one the window system reports, or,
// before it reports one, the window with a title bar's room above it.
QRect ExpectedFrame(const QWidget& window);

// Shrinks `window` (down to its minimum size) so that its frame fits the free
// area of its screen, and keeps the frame on that area whenever the window
// shows or changes its size.
void FitOnScreen(QWidget& window);

}  // namespace platform
