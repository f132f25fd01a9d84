/*
 * Gives each name in kMenuStandInNames that has no screen yet a factory for a small notice dialog
 * with OK and Close.
 */
#include "app/shell/menu_stand_ins_view.h"

#include <memory>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/menu_stand_ins.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterMenuStandIns(platform::QtModalScreens& screens) {
  for (const char* name : kMenuStandInNames) {
    // A screen registered earlier keeps its name; registering here would put the notice in its
    // place.
    if (screens.Has(name)) continue;
    // The factory runs after the loop has ended, so it copies the pointer, which refers to a
    // string literal and stays valid.
    screens.Register(name, [name](QWidget* owner) -> std::unique_ptr<QDialog> {
      auto dialog = std::make_unique<QDialog>(owner);
      dialog->setObjectName(name);
      dialog->setWindowTitle(QString::fromUtf8(name));
      auto* layout = new QVBoxLayout(dialog.get());
      layout->addWidget(new QLabel(QString::fromUtf8("この画面はまだ用意されていません。"), dialog.get()));
      auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, dialog.get());
      QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
      // Close has the reject role in Qt, so it arrives here as rejected.
      QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
      layout->addWidget(buttons);
      return dialog;
    });
  }
}

}  // namespace app
