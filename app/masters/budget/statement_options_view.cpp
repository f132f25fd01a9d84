/*
 * Creates radio groups, text boxes and date fields that are tied to variables of the caller. Input
 * is written to the variable by a connected handler, and the Show functions bring a value back
 * onto the widget. The handlers hold references, so each variable must outlive its widget.
 */
#include "app/masters/budget/statement_options_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/ui/qt_text.h"

namespace app {

QGroupBox* StatementOptionGroup(QWidget* parent, const char* name, const char* caption,
                                std::initializer_list<const char*> items, int& value,
                                const std::function<void()>& changed) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
  group->setObjectName(name);
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(6, 2, 6, 2);
  auto* buttons = new QButtonGroup(group);
  buttons->setObjectName(QString(name) + "Buttons");
  int index = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item), group);
    // The ids count from 0 in the order of the items, and the id is what the option stores.
    // Reordering the items therefore changes the meaning of values already stored.
    buttons->addButton(button, index++);
    layout->addWidget(button);
  }
  // A value with no button, such as 4 in a group of four, leaves the group with nothing checked.
  if (QAbstractButton* button = buttons->button(value)) button->setChecked(true);
  // idClicked follows clicks only, not setChecked, so ShowStatementOption never calls `changed`.
  // `changed` is copied because the parameter is gone by the time of a click.
  QObject::connect(buttons, &QButtonGroup::idClicked, group, [&value, changed](int id) {
    value = id;
    if (changed) changed();
  });
  return group;
}

void ShowStatementOption(QGroupBox* group, int value) {
  auto* buttons = group->findChild<QButtonGroup*>();
  if (buttons == nullptr) return;
  if (QAbstractButton* button = buttons->button(value)) button->setChecked(true);
}

QLineEdit* StatementOptionBox(QWidget* parent, const char* name, platform::Cp932String& value, int length) {
  auto* box = new QLineEdit(platform::ToQString(value), parent);
  box->setObjectName(name);
  box->setMaxLength(length);
  box->setFixedWidth(48);
  // Also fires when the text is set from code.
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [&value](const QString& text) { value = platform::FromQString(text); });
  return box;
}

QDateEdit* StatementDateBox(QWidget* parent, const char* name, platform::TDateTime& value) {
  auto* box = new QDateEdit(parent);
  box->setObjectName(name);
  box->setCalendarPopup(true);
  box->setDisplayFormat("yyyy/MM/dd");
  if (value == 0) {
    // Nothing chosen yet: the field starts on today.
    const QDate today = QDate::currentDate();
    // Today goes into the caller's variable too, so the option holds a date even if the field is
    // never touched.
    platform::TryEncodeDate(today.year(), today.month(), today.day(), value);
  }
  // Shown before the handler is connected, so this first display writes nothing back.
  ShowStatementDate(box, value);
  QObject::connect(box, &QDateEdit::dateChanged, box, [&value](const QDate& date) {
    platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  });
  return box;
}

// Zero or a value that does not decode shows today. On a field from StatementDateBox a changed
// date also reaches the bound variable.
void ShowStatementDate(QDateEdit* box, platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  if (value == 0 || !platform::TryDecodeDate(value, year, month, day)) {
    box->setDate(QDate::currentDate());
    return;
  }
  box->setDate(QDate(year, month, day));
}

}  // namespace app
