#include "platform/ui/qt_window_fit.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

QScreen* ScreenOf(const QWidget& window) {
  QScreen* screen = window.screen();
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

constexpr char kKeptOnScreen[] = "keptOnScreen";

// Puts the window's frame back on the free area of its screen each time
// the window shows or its size changes (a screen that widens its grid once
// its rows are read grows past the edge Qt placed it against).
class OnScreenKeeper : public QObject {
 public:
  explicit OnScreenKeeper(QWidget& window) : QObject(&window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize) &&
        window_.isVisible())
      KeepOnScreen();
    return false;
  }

 private:
  void KeepOnScreen() {
    QScreen* screen = ScreenOf(window_);
    if (screen == nullptr) return;
    const QRect free = screen->availableGeometry();
    const QRect frame = ExpectedFrame(window_);
    const int x = std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y()) window_.move(window_.pos() + QPoint(x - frame.x(), y - frame.y()));
  }

  QWidget& window_;
};

}  // namespace

QRect ExpectedFrame(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  if (frame != window.geometry()) return frame;
  // The window system puts the frame where the window was placed, the
  // window below its title bar.
  return QRect(frame.topLeft(), QSize(frame.width(), frame.height() + kTitleBarAllowance));
}

void FitOnScreen(QWidget& window) {
  QScreen* screen = ScreenOf(window);
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry();
  const QRect frame = ExpectedFrame(window);
  const int extra_width = frame.width() - window.width();
  const int extra_height = frame.height() - window.height();
  const QSize room(free.width() - extra_width, free.height() - extra_height);
  // A window nobody sized yet takes its layout's size when shown.
  const QSize wanted = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
  // A window with no size of its own yet (no layout) is left to Qt.
  const QSize size = wanted.isValid() ? wanted.boundedTo(room).expandedTo(window.minimumSize()) : wanted;
  if (size != wanted) window.resize(size);
  if (!window.property(kKeptOnScreen).toBool()) {
    window.setProperty(kKeptOnScreen, true);
    window.installEventFilter(new OnScreenKeeper(window));
  }
}

}  // namespace platform
