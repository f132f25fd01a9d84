/*
 * Drives the password dialog without a form: text changes recompute the button states, and the
 * click methods check those states before they touch the session's passwords. ShowPasswordDialog
 * hands a fresh dialog to the installed runner and reads the modal result the runner left in it.
 */
#include "engine/components/password_dialog.h"

#include "engine/components/kura_session.h"

namespace kura {

namespace {
TPasswordDialogRunner& PasswordRunner() {
  // Built on first call, so a runner can be installed even during static initialization.
  static TPasswordDialogRunner runner;
  return runner;
}
}  // namespace

void TKuraPasswordDialog::SetEditText(std::string text) {
  edit_text_ = std::move(text);
  EditChanged();
}

void TKuraPasswordDialog::EditChanged() {
  add_enabled_ = remove_enabled_ = !edit_text_.empty();
  // After an Add the text is empty, yet added_ keeps OK enabled.
  ok_enabled_ = !edit_text_.empty() || added_;
}

void TKuraPasswordDialog::ClickAdd() {
  if (!add_enabled_) return;
  session_.AddPassword(edit_text_);
  added_ = true;
  SetEditText({});
}

void TKuraPasswordDialog::ClickRemove() {
  if (!remove_enabled_) return;
  session_.RemovePassword(edit_text_);
  SetEditText({});
}

void TKuraPasswordDialog::ClickRemoveAll() { session_.RemoveAllPasswords(); }

void TKuraPasswordDialog::ClickOK() {
  if (!ok_enabled_) return;
  if (!edit_text_.empty()) session_.AddPassword(edit_text_);
  modal_result_ = pmrOK;
}

void TKuraPasswordDialog::ClickCancel() { modal_result_ = pmrCancel; }

TPasswordDialogRunner SetPasswordDialogRunner(TPasswordDialogRunner runner) {
  TPasswordDialogRunner previous = std::move(PasswordRunner());
  PasswordRunner() = std::move(runner);
  return previous;
}

bool ShowPasswordDialog(TKuraSession& session) {
  TKuraPasswordDialog dialog(session);
  if (PasswordRunner()) PasswordRunner()(dialog);
  return dialog.ModalResult() == pmrOK;
}

}  // namespace kura
