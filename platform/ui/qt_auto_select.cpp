#include "platform/ui/qt_auto_select.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVariant>

#include "platform/os/beep.h"

namespace platform {

namespace {

constexpr char kOwnsEntrySelection[] = "kuraOwnsEntrySelection";

bool AutoSelects(const QWidget& edit) { return !edit.property(kOwnsEntrySelection).toBool(); }

// The mark of an edit whose window lost the activation (a message box, a
// menu, another window) while the edit had the focus: getting it back is no
// entering.
constexpr char kAway[] = "kuraFocusAwayWithWindow";
// Whether the focus the edit took last was an entering.
constexpr char kEntering[] = "kuraFocusEntering";
// The text and selection an edit had as its window went away.
constexpr char kAwayText[] = "kuraAwayText";
constexpr char kAwaySelectionStart[] = "kuraAwaySelectionStart";
constexpr char kAwaySelectionLength[] = "kuraAwaySelectionLength";
// An edit whose refused keys beep.
constexpr char kBeeps[] = "kuraBeepsOnRefusal";

bool ForAWhile(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// The text part of a box that takes typing: the edit itself, or a spin or
// date box's own edit.
QLineEdit* TextOf(QWidget& box) {
  if (auto* edit = qobject_cast<QLineEdit*>(&box)) return edit;
  if (qobject_cast<QAbstractSpinBox*>(&box) != nullptr) return box.findChild<QLineEdit*>();
  return nullptr;
}

void SelectWhole(QWidget& box) {
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(&box)) spin->selectAll();
  else if (auto* edit = qobject_cast<QLineEdit*>(&box)) edit->selectAll();
}

// A key the edit refuses (its length is full, its box's rules say no) is
// never dropped without a sign: the standard beep of refused keys sounds.
void BeepOnRefusal(QLineEdit& edit) {
  if (edit.property(kBeeps).toBool()) return;
  edit.setProperty(kBeeps, true);
  QObject::connect(&edit, &QLineEdit::inputRejected, &edit, [] { MessageBeep(); });
}

// Seen before the box's own focus handling. A line edit keeps a selection
// made here; a spin or date box selects a part of its own (a date's year),
// so it handles the focus first and the whole text is selected after.
class AutoSelectFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
    auto* box = qobject_cast<QWidget*>(watched);
    QLineEdit* edit = box != nullptr ? TextOf(*box) : nullptr;
    if (edit == nullptr || dispatching_ == box) return false;
    auto* spin = qobject_cast<QAbstractSpinBox*>(box);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (event->type() == QEvent::FocusOut) {
      LeavingFor(*box, *edit, spin, reason);
      return false;
    }
    BeepOnRefusal(*edit);
    const bool back = ForAWhile(reason) && box->property(kAway).toBool();
    box->setProperty(kAway, false);
    // The activation of a window that shows for the first time enters its
    // first field.
    const bool entering = AutoSelectsOn(reason) || (reason == Qt::ActiveWindowFocusReason && !back);
    box->setProperty(kEntering, entering);
    if (!AutoSelects(*box)) return false;
    if (back) {
      Restore(*box, *edit);
      return false;
    }
    if (!entering) return false;
    if (spin == nullptr) {
      edit->selectAll();
      return false;
    }
    dispatching_ = box;
    QCoreApplication::sendEvent(box, event);
    dispatching_ = nullptr;
    spin->selectAll();
    return true;
  }

 private:
  static void LeavingFor(QWidget& box, QLineEdit& edit, QAbstractSpinBox* spin, Qt::FocusReason reason) {
    const bool away = ForAWhile(reason);
    box.setProperty(kAway, away);
    if (away) {
      box.setProperty(kAwayText, edit.text());
      box.setProperty(kAwaySelectionStart, edit.selectionStart());
      box.setProperty(kAwaySelectionLength, edit.selectedText().size());
      return;
    }
    // A spin or date box puts its old value back for a text it cannot take:
    // never without a sign.
    if (spin != nullptr && !spin->isReadOnly() && !spin->hasAcceptableInput()) MessageBeep();
  }

  // The window is back: the field is as the user left it, even when the
  // screen showed the same text again meanwhile; a field that shows another
  // text now is entered anew.
  static void Restore(QWidget& box, QLineEdit& edit) {
    const QVariant text = box.property(kAwayText);
    if (!text.isValid()) return;
    if (edit.text() != text.toString()) {
      SelectWhole(box);
      return;
    }
    const int start = box.property(kAwaySelectionStart).toInt();
    const int length = box.property(kAwaySelectionLength).toInt();
    if (start >= 0 && length > 0 && (edit.selectionStart() != start || edit.selectedText().size() != length))
      edit.setSelection(start, length);
  }

  QWidget* dispatching_ = nullptr;
};

}  // namespace

bool AutoSelectsOn(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      return true;
    default:
      return false;
  }
}

bool EntersOnFocusIn(const QWidget& edit, Qt::FocusReason reason) {
  const QVariant entering = edit.property(kEntering);
  return entering.isValid() ? entering.toBool() : AutoSelectsOn(reason);
}

void KeepOwnEntrySelection(QWidget& edit) { edit.setProperty(kOwnsEntrySelection, true); }

void InstallAutoSelect() {
  QCoreApplication* application = QCoreApplication::instance();
  constexpr char kInstalled[] = "kuraAutoSelect";
  if (application == nullptr || application->property(kInstalled).toBool()) return;
  application->installEventFilter(new AutoSelectFilter(application));
  application->setProperty(kInstalled, true);
}

void FocusByProgram(QWidget* widget) {
  if (widget == nullptr) return;
  if (!widget->hasFocus()) {
    widget->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (AutoSelects(*widget)) SelectWhole(*widget);
}

}  // namespace platform
