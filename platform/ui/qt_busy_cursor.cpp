/*
 * Pushes and pops Qt's stack of override cursors, so each Begin needs its End.
 */
#include "platform/ui/qt_busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace platform {

void QtBusyCursor::Begin() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtBusyCursor::End() { QApplication::restoreOverrideCursor(); }

}  // namespace platform
