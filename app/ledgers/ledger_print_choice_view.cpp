#include "app/ledgers/ledger_print_choice_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace app {

QGroupBox* LedgerPrintChoice(QWidget* parent, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int value, bool vertical,
                             const std::function<void(int)>& chosen) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
  group->setObjectName(name);
  QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(group)) : new QHBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  int index = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item), group);
    button->setChecked(index == value);
    buttons->addButton(button, index++);
    layout->addWidget(button);
  }
  QObject::connect(buttons, &QButtonGroup::idClicked, group, chosen);
  return group;
}

}  // namespace app
