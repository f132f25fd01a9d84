/*
 * Builds the export dialog and ties its two buttons to the model and to the dialog's result. The
 * run button calls the model under Guarded and then asks it whether to close: a finished export
 * ends the dialog as accepted, a failed one leaves it open. The close button rejects without
 * touching the model. Registration hands the modal screens a factory, so a new dialog is built for
 * each request.
 */
#include "app/upkeep/x_to_y_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

QPushButton* XtoYButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(platform::CaptionText(caption), parent);
  button->setObjectName(name);
  button->setMinimumSize(140, 40);
  return button;
}

}  // namespace

TXtoY::TXtoY(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("XtoY");
  setWindowTitle(platform::CaptionText(TXtoYModel::CaptionText()));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(platform::CaptionText(TXtoYModel::TitleText()), this);
  title->setObjectName("Label1");
  QFont font = title->font();
  font.setPointSize(16);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  run_ = XtoYButton(this, "Button1", "CSV出力");
  close_ = XtoYButton(this, "BitBtn1", "閉じる");
  // The equal stretches on both sides keep the pair of buttons centred as the dialog widens.
  buttons->addStretch(1);
  buttons->addWidget(run_);
  buttons->addWidget(close_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  connect(run_, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button1Click(); });
    // Reached after a failure too, since Guarded hands the exception to the application's handler;
    // the flag is then still false and the dialog stays for another try.
    if (model_.CloseRequested()) accept();
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void RegisterXtoYScreen(platform::QtModalScreens& screens, TProgram& program) {
  // The lambda keeps a reference to `program`, not a copy. The registered name has a leading T,
  // unlike the dialog's object name "XtoY".
  screens.Register("TXtoY", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TXtoY>(program, owner);
  });
}

}  // namespace app
