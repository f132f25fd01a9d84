/*
 * Runs a named screen while a timer watches for modal dialogs. ShowModal holds the caller until
 * the screen is left, so the timer's handler does its work inside the dialogs' event loops: it
 * takes the active modal dialog, waits for it to settle, passes it to the callback and closes what
 * is left open. The set of handled dialogs and the deadline last for one call.
 */
#include "app/shell/testing/each_dialog_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <set>

#include <gtest/gtest.h>

#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app::shell_testing {

void OnEachDialog(platform::QtModalScreens& screens, const std::string& name, QWidget& window,
                  const std::function<void(QDialog&)>& act) {
  std::set<QDialog*> handled;
  QTimer poll;
  // The time runs from here across the whole call, not afresh for each dialog; an expiry sets it
  // going again.
  QDeadlineTimer deadline(20000);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (deadline.hasExpired()) {
      // A window that is no screen, or one that does not close: named,
      // and closed, so that the sweep goes on.
      std::string in_way;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != &window)
          in_way += std::string(" ") + top->metaObject()->className() + " " + top->objectName().toStdString();
      ADD_FAILURE() << name << ": in the way:" << in_way;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == &window) continue;
        // The qualified call skips an override of done in the screen's own class, which could
        // refuse to close.
        if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->QDialog::done(QDialog::Rejected);
        else top->hide();
      }
      deadline.setRemainingTime(20000);
      return;
    }
    if (shown == nullptr || !shown->isVisible() || handled.count(shown) != 0) return;
    // Settling events below would otherwise fire the timer again and enter this handler twice.
    // Dialogs that act itself opens are therefore not picked up while it runs.
    poll.stop();
    handled.insert(shown);
    // The callback may close and delete the dialog; the guarded pointer is then null and the
    // closing below is skipped.
    QPointer<QDialog> held(shown);
    platform::testing::WaitUntilShown(*shown);
    shown->activateWindow();
    QApplication::setActiveWindow(shown);
    platform::testing::SettleEvents();
    act(*shown);
    if (held && held->isVisible()) {
      // A cell's editor holding a text the screen refused is let go first.
      QWidget* focus = QApplication::focusWidget();
      // An item view's editor is a child of the viewport, whose parent is the view, hence two
      // steps up.
      if (focus != nullptr && focus->parentWidget() != nullptr &&
          qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget()) != nullptr) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &escape);
      }
      held->QDialog::done(QDialog::Rejected);
    }
    platform::testing::SettleEvents();
    poll.start();
  });
  poll.start(20);
  try {
    screens.ShowModal(name, &window);
  } catch (const std::exception& error) {
    ADD_FAILURE() << name << " did not open: " << error.what();
  }
  poll.stop();
  platform::testing::SettleEvents();
}

}  // namespace app::shell_testing
