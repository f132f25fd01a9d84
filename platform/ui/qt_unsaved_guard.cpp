/*
 * Filters a dialog's Escape and close events so that unsaved data is dealt with before the dialog
 * goes. One callback tells whether data is held; at a close a second one settles it and decides
 * whether the close goes on. Closing a stack of modal screens sends each through its own close
 * event, and so through the same filter where one is installed.
 */
#include "platform/ui/qt_unsaved_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace platform {

namespace {

class UnsavedGuard : public QObject {
 public:
  UnsavedGuard(QDialog& screen, std::function<bool()> holds_unsaved, std::function<bool()> settle)
      : QObject(&screen), screen_(screen), holds_unsaved_(std::move(holds_unsaved)), settle_(std::move(settle)) {
    screen.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &screen_) return false;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->matches(QKeySequence::Cancel) || !holds_unsaved_()) return false;
      // Accepted and filtered together, the key neither reaches QDialog::reject nor travels on to
      // a parent widget.
      key->accept();
      return true;
    }
    // A close that settles asks once; the close it lets go on is not asked
    // about again.
    if (event->type() != QEvent::Close || !settle_ || settling_) return false;
    // Comes before the question below: text still in a cell editor is not in the grid yet, so
    // holds_unsaved_ could miss it.
    HandOverOpenEditor(screen_);
    if (!holds_unsaved_()) return false;
    settling_ = true;
    const bool go = settle_();
    settling_ = false;
    if (go) return false;
    // A close event starts out accepted; filtering it without this would still let close() hide
    // the screen.
    event->ignore();
    return true;
  }

 private:
  QDialog& screen_;
  std::function<bool()> holds_unsaved_;
  std::function<bool()> settle_;
  bool settling_ = false;
};

}  // namespace

void GuardUnsavedData(QDialog& screen, std::function<bool()> holds_unsaved, std::function<bool()> settle) {
  // Owned by the screen, its QObject parent, which deletes it.
  new UnsavedGuard(screen, std::move(holds_unsaved), std::move(settle));
}

void HandOverOpenEditor(QWidget& screen) {
  QWidget* focus = screen.focusWidget();
  for (QWidget* up = focus != nullptr ? focus->parentWidget() : nullptr; up != nullptr; up = up->parentWidget()) {
    auto* view = qobject_cast<QAbstractItemView*>(up);
    if (view == nullptr) continue;
    // Cell editors are children of the viewport; losing the focus makes the delegate commit their
    // text.
    if (view->viewport()->isAncestorOf(focus)) view->setFocus(Qt::OtherFocusReason);
    return;
  }
}

bool CloseScreensOver(QWidget& window) {
  for (;;) {
    // close() may delete the screen (WA_DeleteOnClose); the QPointer then reads null instead of
    // dangling.
    QPointer<QWidget> screen = QApplication::activeModalWidget();
    if (screen == nullptr || screen == &window || !screen->isVisible()) return true;
    if (!screen->close()) return false;
    // A screen that hides without closing would be met again.
    if (screen != nullptr && screen->isVisible()) return false;
  }
}

}  // namespace platform
