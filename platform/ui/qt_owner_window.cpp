#include "platform/ui/qt_owner_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace platform {

QWidget* OwnerWindow(QWidget* named) {
  if (named != nullptr) return named;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  // The program has one main window; it may be hidden behind a screen.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(window) != nullptr) return window;
  return nullptr;
}

}  // namespace platform
