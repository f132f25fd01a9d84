/*
 * Filters a dialog's key presses and swallows Escape while a callback reports unsaved data, so the
 * dialog's own handling never closes it.
 */
#include "platform/ui/qt_escape_guard.h"

#include <QDialog>
#include <QKeyEvent>

namespace platform {

namespace {

class EscapeGuard : public QObject {
 public:
  EscapeGuard(QDialog& screen, std::function<bool()> holds_unsaved)
      : QObject(&screen), screen_(screen), holds_unsaved_(std::move(holds_unsaved)) {
    screen.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &screen_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The callback is asked only after the key has matched, so other keys don't run it.
    if (!key->matches(QKeySequence::Cancel) || !holds_unsaved_()) return false;
    key->accept();
    return true;
  }

 private:
  QDialog& screen_;
  std::function<bool()> holds_unsaved_;
};

}  // namespace

void KeepOpenOnEscapeWhile(QDialog& screen, std::function<bool()> holds_unsaved) {
  // Nothing is leaked: the dialog is the guard's QObject parent and deletes it.
  new EscapeGuard(screen, std::move(holds_unsaved));
}

}  // namespace platform
