#pragma once
// A text put into a line edit so that it shows from its first character.
// QLineEdit::setText leaves the cursor at the end, and a line edit scrolls
// to keep its cursor in sight: a name wider than its box would show its end
// and lose its start ("研究経費／消耗品費" for "教育研究経費／消耗品費").

class QLineEdit;
class QString;

namespace platform {

void ShowTextFromStart(QLineEdit& edit, const QString& text);

}  // namespace platform
