/*
 * Watches one widget through an event filter and calls the action before the widget itself handles
 * the matching event.
 */
#include "platform/ui/qt_event_action.h"

#include <QWidget>
#include <utility>

namespace platform {

TEventAction::TEventAction(QWidget* watched, QEvent::Type type, std::function<void()> action)
    : QObject(watched), type_(type), action_(std::move(action)) {
  watched->installEventFilter(this);
}

bool TEventAction::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == type_) action_();
  // The base returns false, so delivery goes on.
  return QObject::eventFilter(watched, event);
}

}  // namespace platform
