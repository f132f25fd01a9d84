#include "platform/ui/testing/qt_shown_text.h"

#include <QLineEdit>
#include <QPixmap>

namespace platform::testing {

QString ShownText(QLineEdit& edit) {
  // The scroll of the text is worked out when the box is painted.
  edit.grab();
  const QRect box = edit.contentsRect();
  const int first = edit.cursorPositionAt(QPoint(box.left() + edit.textMargins().left(), box.center().y()));
  return edit.text().mid(first);
}

}  // namespace platform::testing
