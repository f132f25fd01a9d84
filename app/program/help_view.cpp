/*
 * Builds the help dialog and registers a factory for it under the name the opener uses. The text
 * is read once, in the constructor, so it must be set before the dialog is made, and a later
 * change does not alter an open window. The factory keeps a reference to the program, which must
 * outlive its use.
 */
#include "app/program/help_view.h"

#include <memory>

#include <QLabel>
#include <QVBoxLayout>

#include "app/program/help_model.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

THelp::THelp(const TProgram& program, QWidget* owner) : QDialog(owner) {
  setObjectName("Help");
  setWindowTitle(platform::CaptionText("ヘルプ"));
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_->setWordWrap(true);
  // Plain text keeps Qt from guessing at rich text, so "<b>" in a help text appears as typed.
  label1_->setTextFormat(Qt::PlainText);
  label1_->setText(platform::ToQString(THelpModel(program).Text()));
  layout->addWidget(label1_);
}

void RegisterHelpScreen(platform::QtModalScreens& screens, const TProgram& program) {
  screens.Register("THelp", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<THelp>(program, owner);
  });
}

}  // namespace app
