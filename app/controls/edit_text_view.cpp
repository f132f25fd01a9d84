/*
 * Translates between Qt widgets and edit rules that count CP932 bytes. Cp932Offset and
 * TextPosition walk the text through the same per-character byte count, so a position on a
 * character boundary survives the trip to an offset and back. The other functions map keys and
 * alignments, and run the code for leaving a field, returning the focus when it throws.
 */
#include "app/controls/edit_text_view.h"

#include <exception>

#include <QTimer>
#include <QWidget>

#include "platform/data/abort.h"
#include "platform/os/cp932.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// The bytes of the character starting at `i` and its length in UTF-16
// units.
int EditCharBytes(const QString& text, int i, int& units) {
  // A surrogate pair is measured as one character, since neither half converts alone.
  units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
  try {
    return static_cast<int>(platform::FromQString(text.mid(i, units)).size());
  } catch (const platform::ECp932ConversionError&) {
    return 2;
  }
}

}  // namespace

bool IsCp932Text(const QString& text) {
  try {
    platform::FromQString(text);
    return true;
  } catch (const platform::ECp932ConversionError&) {
    return false;
  }
}

int Cp932Offset(const QString& text, int position) {
  int offset = 0;
  // For "a漢b" and position 2 the sum is 1 + 2 = 3 bytes.
  for (int i = 0; i < position && i < text.size();) {
    int units = 1;
    offset += EditCharBytes(text, i, units);
    i += units;
  }
  return offset;
}

int TextPosition(const QString& text, int offset) {
  int bytes = 0;
  int i = 0;
  // In "a漢b", offset 2 falls inside the kanji: the count goes from 1 to 3 and the result is
  // position 2, just after it.
  while (i < text.size() && bytes < offset) {
    int units = 1;
    bytes += EditCharBytes(text, i, units);
    i += units;
  }
  return i;
}

TEditKey EditKeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TEditKey::Enter;
    case Qt::Key_Up: return TEditKey::Up;
    case Qt::Key_Down: return TEditKey::Down;
    case Qt::Key_Home: return TEditKey::Home;
    case Qt::Key_Left: return TEditKey::Left;
    case Qt::Key_Right: return TEditKey::Right;
    case Qt::Key_Insert: return TEditKey::Insert;
    case Qt::Key_Delete: return TEditKey::Delete;
    default: return TEditKey::Other;
  }
}

Qt::Alignment QtAlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

void LeaveFieldOrKeepFocus(QWidget* widget, Qt::FocusReason reason, const std::function<void()>& leave) {
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  try {
    leave();
  } catch (...) {
    // Holds the exception beyond this catch block, because the timer runs only after control is
    // back in the event loop.
    std::exception_ptr failure = std::current_exception();
    // With the widget as context object, the timer call is dropped if the widget is destroyed
    // first.
    QTimer::singleShot(0, widget, [widget, failure] {
      widget->setFocus(Qt::OtherFocusReason);
      try {
        std::rethrow_exception(failure);
      } catch (...) {
        platform::HandleApplicationException();
      }
    });
  }
}

}  // namespace app
