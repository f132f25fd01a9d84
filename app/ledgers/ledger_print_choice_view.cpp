/*
 * Builds option controls that write the user's choices straight into variables of the caller. The
 * handlers hold those variables by reference, so they must live at least as long as the controls.
 * AddLedgerPrintOptions gets both of its radio groups from LedgerPrintChoice and gives each a
 * handler that stores the index; nothing is collected when the dialog closes.
 */
#include "app/ledgers/ledger_print_choice_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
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
    // The item's position is both its initial-state test and its button id: with value 1 the
    // second of two items starts checked. A value outside the list leaves no button checked.
    button->setChecked(index == value);
    buttons->addButton(button, index++);
    layout->addWidget(button);
  }
  // idClicked follows user clicks only, so setting the initial choice above does not call chosen.
  QObject::connect(buttons, &QButtonGroup::idClicked, group, chosen);
  return group;
}

QGroupBox* AddLedgerPrintOptions(QDialog* dialog, QVBoxLayout* layout, const char* lines_caption, int& lines_option,
                                 int& page_numbers, bool& duplex, bool& no_break) {
  QGroupBox* lines = LedgerPrintChoice(dialog, "RadioGroup3", lines_caption, {"印刷する", "印刷しない"}, lines_option,
                                       false, [&lines_option](int value) { lines_option = value; });
  layout->addWidget(lines);
  layout->addWidget(LedgerPrintChoice(dialog, "RadioGroup1", "ページ番号", {"印刷する", "印刷しない"}, page_numbers,
                                      false, [&page_numbers](int value) { page_numbers = value; }));
  auto* duplex_box = new QCheckBox(QString::fromUtf8("両面印刷時科目改頁"), dialog);
  duplex_box->setObjectName("CheckBox1");
  auto* no_break_box = new QCheckBox(QString::fromUtf8("科目改頁しないで印刷"), dialog);
  no_break_box->setObjectName("CheckBox2");
  QObject::connect(duplex_box, &QCheckBox::toggled, dialog, [&duplex](bool on) { duplex = on; });
  QObject::connect(no_break_box, &QCheckBox::toggled, dialog, [&no_break](bool on) { no_break = on; });
  layout->addWidget(duplex_box);
  layout->addWidget(no_break_box);
  auto* buttons = new QHBoxLayout();
  auto* print = new QPushButton(QString::fromUtf8("印　　刷"), dialog);
  print->setObjectName("BitBtn1");
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), dialog);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Both buttons only end the dialog with a result. Choices already made stay in the caller's
  // variables after a cancel too.
  QObject::connect(print, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return lines;
}

QLineEdit* LedgerPrintNumberBox(QWidget* parent, const char* name, std::string& value) {
  auto* box = new QLineEdit(QString::fromStdString(value), parent);
  box->setObjectName(name);
  box->setMaxLength(2);
  box->setFixedWidth(40);
  // Connected last, so filling the box and limiting its length do not write back to value. Later
  // changes do, whether typed or set by code.
  QObject::connect(box, &QLineEdit::textChanged, box, [&value](const QString& text) { value = text.toStdString(); });
  return box;
}

}  // namespace app
