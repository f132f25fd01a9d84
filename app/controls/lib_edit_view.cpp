/*
 * Fits a Qt line edit to editing rules kept in a separate object. Qt's key, input method, focus,
 * wheel and mouse events are passed to behaviour_ in its own terms, and it reaches the widget
 * again through Host. Every change of text ends in TextChanged, which accepts it or puts back
 * last_text_, the last text accepted. Two flags tell it where a change comes from: setting_text_
 * for the program, key_input_ for input that has already passed the key filter.
 */
#include "app/controls/lib_edit_view.h"

#include <utility>
#include <vector>

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/controls/edit_text_view.h"
#include "platform/data/abort.h"
#include "platform/os/beep.h"
#include "platform/ui/qt_auto_select.h"
#include "platform/ui/qt_text.h"

namespace app {

// The rules count positions in the CP932 text, Qt in UTF-16 units; the conversions between the two
// are made here.
class TLibEdit::Host : public EditHost {
 public:
  explicit Host(TLibEdit& edit) : edit_(edit) {}

  Cp932String HostText() const override { return edit_.Text(); }
  void SetHostText(const Cp932String& text) override {
    const QString shown = platform::ToQString(text);
    // Setting the same text again would move the caret to the start for nothing.
    if (shown == edit_.text()) return;
    edit_.setting_text_ = true;
    edit_.setText(shown);
    // As a native edit does when its text is set: the start stays in view.
    edit_.setCursorPosition(0);
    edit_.setting_text_ = false;
  }
  int SelStart() const override {
    // With a selection the start is its left end, whichever end the caret is at.
    const int position = edit_.hasSelectedText() ? edit_.selectionStart() : edit_.cursorPosition();
    return Cp932Offset(edit_.text(), position);
  }
  int SelLength() const override {
    if (!edit_.hasSelectedText()) return 0;
    const QString text = edit_.text();
    const int start = edit_.selectionStart();
    // Both ends are converted and then subtracted, because the number of UTF-16 units is not the
    // length in CP932.
    return Cp932Offset(text, start + static_cast<int>(edit_.selectedText().size())) - Cp932Offset(text, start);
  }
  void SetSelStart(int pos) override { edit_.setCursorPosition(TextPosition(edit_.text(), pos)); }
  void DeleteAfterCaret() override {
    // del() with a selection would remove the selection and not the character after the caret.
    if (!edit_.hasSelectedText()) edit_.del();
  }
  void MoveFocus(TFocusMove move) override {
    if (move != TFocusMove::None) edit_.focusNextPrevChild(move == TFocusMove::Next);
  }
  // False tells the caller that no usable target is set for the key and the focus has not moved.
  bool FocusJumpTarget(TEditKey key) override {
    QWidget* target = edit_.JumpTarget(key);
    if (target == nullptr) return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
  }

 private:
  TLibEdit& edit_;
};

// behaviour_ is built from *host_, so host_ must be initialised first; the order of the member
// declarations decides that.
TLibEdit::TLibEdit(QWidget* parent)
    : QLineEdit(parent), host_(std::make_unique<Host>(*this)), behaviour_(std::make_unique<EditBehaviour>(*host_)) {
  normal_color_ = enter_color_ = palette().color(QPalette::Active, QPalette::Base);
  // A disabled field stays readable: window text on the window colour.
  QPalette colours = palette();
  colours.setColor(QPalette::Disabled, QPalette::Text, colours.color(QPalette::Active, QPalette::WindowText));
  colours.setColor(QPalette::Disabled, QPalette::Base, colours.color(QPalette::Active, QPalette::Window));
  setPalette(colours);
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  // Its own rules decide what entering selects (AutoSelect, EnteringCursorTop).
  platform::KeepOwnEntrySelection(*this);
  ApplyHouseStyle();
  ApplyInputMethod();
}

// Defined here, where Host is a complete type, as the unique_ptr needs for deleting it.
TLibEdit::~TLibEdit() = default;

// Keeps exceptions of the rules from passing through Qt's event handlers. False can mean that the
// call answered false or that it threw, so a throwing PrepareEdit counts as a refusal.
template <typename Call>
bool TLibEdit::Guarded(Call call) {
  try {
    return call();
  } catch (...) {
    platform::HandleApplicationException();
    return false;
  }
}

// While a change is being judged the widget may hold a character that has no CP932 form; the last
// accepted text answers then.
Cp932String TLibEdit::Text() const {
  try {
    return platform::FromQString(text());
  } catch (const platform::ECp932ConversionError&) {
    return platform::FromQString(last_text_);
  }
}

// The flag makes TextChanged skip PrepareEdit, so the program can fill the field without putting
// it into edit mode. Changed is still called when the text differs.
void TLibEdit::SetText(const Cp932String& text) {
  setting_text_ = true;
  setText(platform::ToQString(text));
  setting_text_ = false;
}

void TLibEdit::TextChanged() {
  const QString now = text();
  // Also ends the nested call that comes from putting last_text_ back below.
  if (now == last_text_) return;
  // A character the books cannot hold, or a change by the menu or a drop on
  // a field that cannot change, is taken back.
  bool refused = !IsCp932Text(now);
  if (refused) platform::MessageBeep();
  // Typed input was asked about key by key already and the program needs no leave, so what remains
  // is a change by the menu, a drop or the like.
  if (!refused && !setting_text_ && !key_input_) {
    // Going into edit mode shows the field's value again; the change is put
    // back over it.
    const int cursor = cursorPosition();
    refused = !Guarded([this] { return behaviour_->PrepareEdit(); });
    // Say "100" becomes "1005" by a drop and PrepareEdit shows "100" again: "1005" is set once
    // more, with the caret where the drop left it.
    if (!refused && text() != now) {
      setting_text_ = true;
      setText(now);
      setCursorPosition(cursor);
      setting_text_ = false;
    }
  }
  if (refused) {
    // A refusal can happen inside a setText of the program; restoring the former value keeps the
    // outer caller's mark.
    const bool was_setting = std::exchange(setting_text_, true);
    setText(last_text_);
    setting_text_ = was_setting;
    return;
  }
  last_text_ = now;
  const bool by_user = key_input_;
  Guarded([this, by_user] {
    behaviour_->Changed(by_user);
    return true;
  });
}

// The rules take the type first, because alignment and input method are then read back from them.
void TLibEdit::SetEditType(TEditType type) {
  behaviour_->SetEditType(type);
  ApplyAlignment();
  ApplyInputMethod();
  update();
}

void TLibEdit::SetUsingText(const Cp932String& text) {
  behaviour_->SetUsingText(text);
  update();
}

// Turning the style off resets nothing: ApplyHouseStyle returns at once and font, height and
// colours stay as they are.
void TLibEdit::SetOriginalStyle(bool on) {
  behaviour_->SetOriginalStyle(on);
  ApplyHouseStyle();
}

void TLibEdit::SetAlignment(TAlignment alignment) {
  behaviour_->SetAlignment(alignment);
  ApplyAlignment();
}

// Sets the colour for a field without focus; a focused one goes on showing enter_color_ until it
// is left.
void TLibEdit::SetColor(const QColor& color) {
  normal_color_ = color;
  ApplyBackground();
}

void TLibEdit::SetImeMode(TImeMode mode) {
  behaviour_->ImeMode = mode;
  ApplyInputMethod();
}

// Qt's own flag blocks typing in the widget, while the rules keep a copy for their decisions.
void TLibEdit::SetReadOnly(bool read_only) {
  behaviour_->ReadOnly = read_only;
  setReadOnly(read_only);
}

// Replaces both background colours with the application's, so a colour given earlier by SetColor
// is lost; set colours after the style.
void TLibEdit::ApplyHouseStyle() {
  if (!behaviour_->OriginalStyle()) return;
  QFont shown = font();
  shown.setPointSize(12);
  setFont(shown);
  setFixedHeight(24);
  normal_color_ = enter_color_ = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
  ApplyBackground();
  ApplyAlignment();
}

void TLibEdit::ApplyAlignment() { setAlignment(QtAlignmentOf(behaviour_->Alignment())); }

// Active and Inactive get the same colour, so the field looks alike when its window is in the
// background. Disabled is left as the constructor set it.
void TLibEdit::ApplyBackground() {
  QPalette colours = palette();
  const QColor& background = hasFocus() ? enter_color_ : normal_color_;
  colours.setColor(QPalette::Active, QPalette::Base, background);
  colours.setColor(QPalette::Inactive, QPalette::Base, background);
  setPalette(colours);
}

// While the field is focused in the original style, its type decides and ImeMode is passed over;
// otherwise ImeMode does. The result depends on the focus, so it is worked out again on entering
// and leaving.
void TLibEdit::ApplyInputMethod() {
  const TEditType type = behaviour_->EditType();
  bool enabled = true;
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (behaviour_->OriginalStyle() && behaviour_->Focused() && type != TEditType::Strin) {
    // Numbers, codes and times take no composed text; dates may take the
    // era names, so their input method stays, closed.
    const bool date = type == TEditType::Dayin || type == TEditType::DayinWa || type == TEditType::DayinBi;
    enabled = date;
    hints = Qt::ImhPreferLatin | Qt::ImhPreferNumbers;
  } else {
    switch (behaviour_->ImeMode) {
      case TImeMode::imClose: hints = Qt::ImhPreferLatin; break;
      case TImeMode::imOpen:
      case TImeMode::imHira: hints = Qt::ImhNone; break;
      case TImeMode::imDontCare: hints = inputMethodHints(); break;
    }
  }
  setAttribute(Qt::WA_InputMethodEnabled, enabled);
  setInputMethodHints(hints);
  // The input method serves the focused widget, so there is nothing to tell it otherwise.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

// A target that is hidden, disabled or takes no focus counts as none, as does any key other than
// Enter, Up and Down.
QWidget* TLibEdit::JumpTarget(TEditKey key) const {
  QWidget* target = nullptr;
  if (key == TEditKey::Enter) target = tab_stop_enter_;
  if (key == TEditKey::Up) target = tab_stop_up_;
  if (key == TEditKey::Down) target = tab_stop_down_;
  if (target == nullptr || !target->isVisible() || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) {
    return nullptr;
  }
  return target;
}

void TLibEdit::UpdateCaretShape(bool block_allowed) {
  const bool block = hasFocus() && behaviour_->UpdateCaret(block_allowed).Block;
  // A block that stays a block is repainted too, since the caret may have moved to another
  // character.
  if (block != block_caret_ || block) update();
  block_caret_ = block;
}

// A key passes up to three stages: KeyDown may swallow it, KeyPress judges each character it
// types, and then QLineEdit carries it out. The caret is no block while the key is down.
void TLibEdit::keyPressEvent(QKeyEvent* event) {
  const TEditKey key = EditKeyOf(event->key());
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  UpdateCaretShape(false);
  // Starts as true so that a key whose KeyDown throws is dropped and does not reach the widget.
  bool dropped = true;
  Guarded([&] {
    dropped = behaviour_->KeyDown(key, shift);
    return true;
  });
  if (dropped) {
    event->accept();
    return;
  }

  // The characters the key types, as the rules see them.
  std::vector<Cp932String> characters;
  if (event->matches(QKeySequence::Cut)) {
    characters.emplace_back("\x18");
  } else if (event->matches(QKeySequence::Paste)) {
    // A paste is judged here as one control character; the pasted text itself is checked in
    // TextChanged.
    characters.emplace_back("\x16");
  } else if (event->key() == Qt::Key_Backspace) {
    characters.emplace_back("\x08");
  } else if (event->key() == Qt::Key_Escape) {
    characters.emplace_back("\x1b");
  } else if (!event->text().isEmpty() && event->text()[0].unicode() >= 32 &&
             (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
    const QString typed = event->text();
    for (int i = 0; i < typed.size();) {
      // A surrogate pair is taken as one character, as neither half could be converted alone.
      const int units = typed[i].isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
      try {
        characters.push_back(platform::FromQString(typed.mid(i, units)));
      } catch (const platform::ECp932ConversionError&) {
        platform::MessageBeep();
        event->accept();
        return;
      }
      i += units;
    }
  }
  // One refused character drops the whole key event, also the characters accepted before it.
  for (const Cp932String& character : characters) {
    bool go_on = false;
    Guarded([&] {
      go_on = behaviour_->KeyPress(character);
      return true;
    });
    if (!go_on) {
      event->accept();
      UpdateCaretShape(false);
      return;
    }
  }
  // Delete types no character but does change the text, so it is named separately. Arrow keys and
  // the like leave the flag false.
  key_input_ = !characters.empty() || key == TEditKey::Delete;
  QLineEdit::keyPressEvent(event);
  key_input_ = false;
  UpdateCaretShape(false);
}

void TLibEdit::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  UpdateCaretShape(true);
}

void TLibEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString committed = event->commitString();
  // Text still being composed is not filtered; the rules see it once it is committed.
  if (committed.isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // Composed text goes through the key filter character by character.
  QString accepted;
  // Unlike a key press, a refusal here costs just the one character: if the rules refuse the
  // second of three, the first and third are still committed.
  for (int i = 0; i < committed.size();) {
    const int units = committed[i].isHighSurrogate() && i + 1 < committed.size() ? 2 : 1;
    const QString one = committed.mid(i, units);
    i += units;
    bool go_on = false;
    try {
      const Cp932String character = platform::FromQString(one);
      Guarded([&] {
        go_on = behaviour_->KeyPress(character);
        return true;
      });
    } catch (const platform::ECp932ConversionError&) {
      platform::MessageBeep();
    }
    if (go_on) accepted += one;
  }
  // The commit string is replaced in a copy of the event, which keeps the composition and the
  // replacement range. The original is accepted at the end, since QLineEdit never sees it.
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(accepted, event->replacementStart(), event->replacementLength());
  key_input_ = !accepted.isEmpty();
  QLineEdit::inputMethodEvent(&filtered);
  key_input_ = false;
  event->accept();
}

// The rules hear of the focus before ApplyInputMethod runs, because that asks them whether the
// field is focused.
void TLibEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  Guarded([this] {
    behaviour_->FocusIn();
    return true;
  });
  // A click places the caret itself; the keyboard and the program select the
  // whole text, as every edit of the form layer does.
  if (behaviour_->AutoSelect && !behaviour_->EnteringCursorTop && platform::EntersOnFocusIn(*this, event->reason())) {
    selectAll();
  }
  ApplyBackground();
  ApplyInputMethod();
  UpdateCaretShape(true);
}

void TLibEdit::focusOutEvent(QFocusEvent* event) {
  // The leaving rules run before QLineEdit handles the event, while the field's text is still as
  // the user left it.
  LeaveFieldOrKeepFocus(this, event->reason(), [this] { behaviour_->FocusOut(); });
  QLineEdit::focusOutEvent(event);
  block_caret_ = false;
  ApplyBackground();
  ApplyInputMethod();
}

void TLibEdit::wheelEvent(QWheelEvent* event) {
  // Scrolling over a field without focus must not reach the rules.
  if (hasFocus()) {
    Guarded([&] {
      behaviour_->MouseWheel(event->angleDelta().y());
      return true;
    });
  }
  QLineEdit::wheelEvent(event);
}

// The block caret is off while the button is held, as it is for keys, and comes back on release.
void TLibEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  UpdateCaretShape(false);
}

void TLibEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  UpdateCaretShape(true);
}

void TLibEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!block_caret_ || !hasFocus()) return;
  // The block over the character under the caret, inverted so that the
  // character stays readable.
  const Cp932String under = behaviour_->UpdateCaret(true).CharUnderCaret;
  const QRect caret = cursorRect();
  const int width = fontMetrics().horizontalAdvance(platform::ToQString(under));
  QPainter painter(this);
  // Difference with white inverts each channel: a white ground (255) becomes 0 and black text (0)
  // becomes 255.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(QRect(caret.center().x(), caret.top(), width, caret.height()), Qt::white);
}

}  // namespace app
