/*
 * Keeps an amount readable with optional thousands separators: SetText adds them for display and
 * Text strips them again while grouping is on. A key press is handled by QLineEdit first and then
 * goes through Regroup, which turns text and selection into CP932 byte offsets, has the shared
 * rule rebuild the separators and maps the result back to widget positions. Switching grouping on
 * takes the same path.
 */
#include "app/controls/edit_ex_view.h"

#include <QKeyEvent>

#include "app/controls/edit_text_view.h"
#include "app/controls/thousands.h"
#include "platform/ui/qt_text.h"

namespace app {

TEditEx::TEditEx(QWidget* parent) : QLineEdit(parent) { setAlignment(QtAlignmentOf(alignment_)); }

void TEditEx::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  setAlignment(QtAlignmentOf(alignment));
}

void TEditEx::SetThousands(bool on) {
  if (on == thousands_) return;
  thousands_ = on;
  if (on) Regroup();
}

platform::Cp932String TEditEx::Text() const {
  const platform::Cp932String shown = platform::FromQString(text());
  return thousands_ ? RemoveThousands(shown) : shown;
}

void TEditEx::SetText(const platform::Cp932String& text) {
  setText(platform::ToQString(thousands_ ? InsertThousands(text) : text));
}

void TEditEx::Regroup() {
  const QString shown = text();
  int start = cursorPosition();
  int end = start;
  if (hasSelectedText()) {
    start = selectionStart();
    end = start + static_cast<int>(selectedText().size());
  }
  TextSelection selection{platform::FromQString(shown), Cp932Offset(shown, start), Cp932Offset(shown, end)};
  // Must be read before setText below, which moves the caret to the end and drops the selection.
  const bool caret_at_start = cursorPosition() == start;
  selection = app::Regroup(selection);
  const QString regrouped = platform::ToQString(selection.Text);
  if (regrouped != shown) setText(regrouped);
  const int new_start = TextPosition(regrouped, selection.SelStart);
  const int new_end = TextPosition(regrouped, selection.SelEnd);
  if (new_start == new_end) {
    setCursorPosition(new_start);
  } else if (caret_at_start) {
    // A negative length leaves the caret at the left end: positions 2 and 5 give setSelection(5,
    // -3), with the caret at 2.
    setSelection(new_end, new_start - new_end);
  } else {
    setSelection(new_start, new_end - new_start);
  }
}

void TEditEx::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  // After each typed character (Backspace included) the groups follow.
  if (thousands_ && !event->text().isEmpty() && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
      event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab) {
    Regroup();
  }
}

void TEditEx::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  // As after loading a form: the whole text is selected.
  if (!shown_once_) selectAll();
  // Showing the field again after it was hidden does not select the text anew.
  shown_once_ = true;
}

}  // namespace app
