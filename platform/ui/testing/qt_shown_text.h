#pragma once
// What a line edit shows of its text: the text from the first character at
// the box's left edge, as the box is painted now (a text wider than the box
// may be scrolled).

#include <QString>

class QLineEdit;

namespace platform::testing {

QString ShownText(QLineEdit& edit);

}  // namespace platform::testing
