/*
 * Registers a simple dialog under the slip settings' screen name unless that name is already
 * taken. The registered function builds a new dialog on each call, fills both ends of the range
 * with the current voucher number and offers only a way to close it.
 */
#include "app/journal/tools/slip_settings_stand_in_view.h"

#include <memory>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/program/program.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterSlipSettingsStandIn(platform::QtModalScreens& screens, TProgram& program) {
  if (screens.Has(kSlipSettingsScreen)) return;
  // The function keeps a reference to the program, so the program must outlive the registration.
  screens.Register(kSlipSettingsScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto dialog = std::make_unique<QDialog>(owner);
    dialog->setObjectName(kSlipSettingsScreen);
    dialog->setWindowTitle(QString::fromUtf8("調書作成"));
    auto* layout = new QVBoxLayout(dialog.get());
    auto* range = new QHBoxLayout();
    range->addWidget(new QLabel(QString::fromUtf8("伝票番号"), dialog.get()));
    // Read when the dialog is built, not when it is registered, so it follows the voucher screen.
    const QString number = QString::number(program.Pick().CurrentVoucherNo);
    for (const char* name : {"Edit2", "Edit3"}) {
      auto* edit = new QLineEdit(number, dialog.get());
      edit->setObjectName(name);
      edit->setFixedWidth(80);
      range->addWidget(edit);
      if (std::string(name) == "Edit2") range->addWidget(new QLabel(QString::fromUtf8("～"), dialog.get()));
    }
    range->addStretch(1);
    layout->addLayout(range);
    layout->addWidget(new QLabel(QString::fromUtf8("この画面はまだ用意されていません。"), dialog.get()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    // Close has the reject role in Qt, so the button box emits rejected and the dialog ends as
    // rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
  });
}

}  // namespace app
