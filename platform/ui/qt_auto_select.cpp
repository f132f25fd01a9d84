#include "platform/ui/qt_auto_select.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVariant>

namespace platform {

namespace {

constexpr char kOwnsEntrySelection[] = "kuraOwnsEntrySelection";

bool AutoSelects(const QLineEdit& edit) { return !edit.property(kOwnsEntrySelection).toBool(); }

// The mark of an edit whose window lost the activation (a message box, a
// menu, another window) while the edit had the focus: getting it back is no
// entering.
constexpr char kAway[] = "kuraFocusAwayWithWindow";
// Whether the focus the edit took last was an entering.
constexpr char kEntering[] = "kuraFocusEntering";

bool ForAWhile(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Seen before the edit's own focus handling, which keeps a selection made
// here; an edit that sets its text on entry selects it again itself.
class AutoSelectFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (event->type() == QEvent::FocusOut) {
      edit->setProperty(kAway, ForAWhile(reason));
      return false;
    }
    const bool back = ForAWhile(reason) && edit->property(kAway).toBool();
    edit->setProperty(kAway, false);
    // The activation of a window that shows for the first time enters its
    // first field.
    const bool entering = AutoSelectsOn(reason) || (reason == Qt::ActiveWindowFocusReason && !back);
    edit->setProperty(kEntering, entering);
    if (entering && AutoSelects(*edit)) edit->selectAll();
    return false;
  }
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
  auto* edit = qobject_cast<QLineEdit*>(widget);
  if (edit != nullptr && AutoSelects(*edit)) edit->selectAll();
}

}  // namespace platform
