/*
 * Sets the text first, since setText would move the cursor again.
 */
#include "platform/ui/qt_line_text.h"

#include <QLineEdit>

namespace platform {

void ShowTextFromStart(QLineEdit& edit, const QString& text) {
  edit.setText(text);
  edit.setCursorPosition(0);
}

}  // namespace platform
