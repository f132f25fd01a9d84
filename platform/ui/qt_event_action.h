#pragma once
// Runs an action when a widget gets one kind of event (a double-click on a
// label, the focus on an edit), for the screens whose captions and boxes
// react to more than their own signals. The event goes on to the widget.

#include <QEvent>
#include <QObject>
#include <functional>

class QWidget;

namespace platform {

class TEventAction : public QObject {
 public:
  // Owned by `watched`.
  TEventAction(QWidget* watched, QEvent::Type type, std::function<void()> action);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QEvent::Type type_;
  std::function<void()> action_;
};

// Shorthands for the two uses the screens have.
inline void OnDoubleClick(QWidget* watched, std::function<void()> action) {
  new TEventAction(watched, QEvent::MouseButtonDblClick, std::move(action));
}
inline void OnFocusIn(QWidget* watched, std::function<void()> action) {
  new TEventAction(watched, QEvent::FocusIn, std::move(action));
}

}  // namespace platform
