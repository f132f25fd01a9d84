/*
 * Handles keys, focus and typed text for a plain edit and a data-aware one. In the data-aware edit
 * each text change passes through TextChanged, which either accepts it and tells the behaviour
 * object, or puts back last_text_, the last accepted text. The behaviour reads and writes the edit
 * through Host, and setting_text_ marks text set by the program, which skips the checks on typing.
 */
#include "app/controls/r_edit_view.h"

#include <utility>

#include <QFocusEvent>
#include <QKeyEvent>

#include "app/controls/edit_text_view.h"
#include "app/controls/return_next.h"
#include "platform/data/abort.h"
#include "platform/os/beep.h"
#include "platform/ui/qt_text.h"

namespace app {
void TREdit::keyPressEvent(QKeyEvent* event) {
  const ReturnNextAction action = ReturnNextKey(EditKeyOf(event->key()), ReturnNext);
  if (action.Move != TFocusMove::None) focusNextPrevChild(action.Move == TFocusMove::Next);
  if (action.DropKey) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

class TRDBEdit::Host : public TextHost {
 public:
  explicit Host(TRDBEdit& edit) : edit_(edit) {}
  Cp932String HostText() const override {
    try {
      return platform::FromQString(edit_.text());
    } catch (const platform::ECp932ConversionError&) {
      // Text with characters outside CP932 cannot be handed over, so the last accepted text stands
      // in for it.
      return platform::FromQString(edit_.last_text_);
    }
  }
  void SetHostText(const Cp932String& text) override {
    const QString shown = platform::ToQString(text);
    // Setting equal text again would move the cursor for nothing.
    if (shown == edit_.text()) return;
    edit_.setting_text_ = true;
    edit_.setText(shown);
    edit_.setting_text_ = false;
  }

 private:
  TRDBEdit& edit_;
};

TRDBEdit::TRDBEdit(QWidget* parent)
    : QLineEdit(parent), host_(std::make_unique<Host>(*this)), behaviour_(std::make_unique<DBEditBehaviour>(*host_)) {
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

// Defined here because destroying the unique_ptr needs the complete Host type.
TRDBEdit::~TRDBEdit() = default;

void TRDBEdit::SetReadOnly(bool read_only) {
  behaviour_->ReadOnly = read_only;
  setReadOnly(read_only);
}

void TRDBEdit::TextChanged() {
  const QString now = text();
  // Also ends the nested call that comes from putting last_text_ back below.
  if (now == last_text_) return;
  bool refused = false;
  if (!setting_text_) {
    // Text the books cannot hold, longer than the field, or for a field
    // that cannot change is taken back.
    try {
      const int max_bytes = behaviour_->MaxBytes();
      // The limit counts CP932 bytes, not characters: a 10-byte field takes five kanji, and a
      // sixth makes 12 bytes and is refused. A limit of 0 or less means no check.
      refused = max_bytes > 0 && platform::FromQString(now).size() > static_cast<std::size_t>(max_bytes);
      if (refused) platform::MessageBeep();
      if (!refused) {
        // Going into edit mode shows the field's value again; the user's
        // change is put back over it.
        const int cursor = cursorPosition();
        // BeginEdit may call SetHostText, which re-enters this method with setting_text_ on and
        // changes last_text_; `now` keeps what the user typed.
        refused = !behaviour_->BeginEdit();
        if (!refused && text() != now) {
          setting_text_ = true;
          setText(now);
          setCursorPosition(cursor);
          setting_text_ = false;
        }
      }
    } catch (const platform::ECp932ConversionError&) {
      platform::MessageBeep();
      refused = true;
    } catch (...) {
      platform::HandleApplicationException();
      refused = true;
    }
  }
  if (refused) {
    // The former flag value is restored rather than false, as this call may be nested in another.
    const bool was_setting = std::exchange(setting_text_, true);
    setText(last_text_);
    setting_text_ = was_setting;
    return;
  }
  last_text_ = now;
  behaviour_->Changed();
}

void TRDBEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    behaviour_->Reset();
    event->accept();
    return;
  }
  const ReturnNextAction action = ReturnNextKey(EditKeyOf(event->key()), ReturnNext);
  if (action.Move != TFocusMove::None) focusNextPrevChild(action.Move == TFocusMove::Next);
  if (action.DropKey) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TRDBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  behaviour_->FocusIn();
}

void TRDBEdit::focusOutEvent(QFocusEvent* event) {
  LeaveFieldOrKeepFocus(this, event->reason(), [this] { behaviour_->FocusOut(); });
  QLineEdit::focusOutEvent(event);
}

}  // namespace app
