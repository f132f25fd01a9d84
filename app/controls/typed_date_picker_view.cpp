#include "app/controls/typed_date_picker_view.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace app {

TTypedDatePicker::TTypedDatePicker(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat("yyyy/MM/dd");
  // A click in the text stops the typing over the selected date.
  lineEdit()->installEventFilter(this);
  // Asked for here, the calendar is made now and takes its day into the
  // picker before the picker reports it.
  for (auto picked : {&QCalendarWidget::clicked, &QCalendarWidget::activated}) {
    connect(calendarWidget(), picked, this, [this] {
      typing_ = false;
      Enter();
    });
  }
}

std::optional<QDate> TTypedDatePicker::ReadDate() const {
  const QString text = (typing_ ? typed_ : this->text()).trimmed();
  for (const char* format : {"yyyy/MM/dd", "yyyy/M/d", "yyyyMMdd"}) {
    const QDate date = QDate::fromString(text, format);
    if (date.isValid()) {
      if (date < minimumDate() || date > maximumDate()) return std::nullopt;
      return date;
    }
  }
  return std::nullopt;
}

bool TTypedDatePicker::WholeDateSelected() const {
  return !lineEdit()->text().isEmpty() && lineEdit()->selectedText() == lineEdit()->text();
}

void TTypedDatePicker::Enter() {
  if (OnDateEntered) OnDateEntered();
  typing_ = false;
  moved_on_ = false;
}

void TTypedDatePicker::focusInEvent(QFocusEvent* event) {
  QDateEdit::focusInEvent(event);
  typing_ = false;
  moved_on_ = false;
  // After the click that brought the focus has placed the cursor.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

void TTypedDatePicker::focusOutEvent(QFocusEvent* event) {
  // A message box or the calendar coming up is not a move away.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) Enter();
  QDateEdit::focusOutEvent(event);
}

void TTypedDatePicker::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Enter();
    selectAll();
    return;
  }
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
    QDateEdit::keyPressEvent(event);
    return;
  }
  const QString text = event->text();
  const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                         !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
  if (!printable) {
    // Stepping or deleting works on what is shown; that is what is read.
    typing_ = false;
    moved_on_ = false;
    QDateEdit::keyPressEvent(event);
    return;
  }
  if (WholeDateSelected()) {
    // A new date is typed from its year on.
    typing_ = true;
    typed_.clear();
    setSelectedSection(sectionAt(0));
  }
  if (!typing_) {
    QDateEdit::keyPressEvent(event);
    return;
  }
  typed_ += text;
  if (text == "/" && moved_on_) {
    // The picker went on to the next section when the last one was full.
    moved_on_ = false;
    return;
  }
  const int section = currentSectionIndex();
  QDateEdit::keyPressEvent(event);
  moved_on_ = text.at(0).isDigit() && currentSectionIndex() != section;
}

void TTypedDatePicker::mousePressEvent(QMouseEvent* event) {
  // The calendar's arrow: a day picked there is what is read.
  typing_ = false;
  QDateEdit::mousePressEvent(event);
}

bool TTypedDatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    if (event->type() == QEvent::MouseButtonPress) {
      typing_ = false;
      moved_on_ = false;
    } else if (event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()) {
      // A cursor inside a section would refuse the digits typed there.
      setSelectedSection(currentSection());
    }
  }
  return QDateEdit::eventFilter(watched, event);
}

bool TTypedDatePicker::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      QAbstractSpinBox::focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QDateEdit::event(event);
}

}  // namespace app
