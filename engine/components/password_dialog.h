#pragma once
// The table-password dialog as a model: its texts, which buttons are enabled
// and what each button does to the session's passwords. The form that shows
// it belongs to the UI layer, which installs itself as the runner; a test
// installs a script that answers as a user would.

#include <functional>
#include <string>
#include <string_view>

namespace kura {

class TKuraSession;

enum TPasswordModalResult { pmrNone, pmrOK, pmrCancel };

class TKuraPasswordDialog {
 public:
  static constexpr std::string_view Caption = "Enter password";
  static constexpr std::string_view GroupCaption = "Password";
  static constexpr std::string_view AddCaption = "&Add";
  static constexpr std::string_view RemoveCaption = "&Remove";
  static constexpr std::string_view RemoveAllCaption = "Re&move all";
  static constexpr std::string_view OKCaption = "&OK";
  static constexpr std::string_view CancelCaption = "Cancel";
  static constexpr int ClientWidth = 273;
  static constexpr int ClientHeight = 132;
  static constexpr char PasswordChar = '*';

  explicit TKuraPasswordDialog(TKuraSession& session) : session_(session) {}

  const std::string& EditText() const { return edit_text_; }
  // What the user typed; the buttons follow it.
  void SetEditText(std::string text);
  bool AddEnabled() const { return add_enabled_; }
  bool RemoveEnabled() const { return remove_enabled_; }
  bool OKEnabled() const { return ok_enabled_; }

  void ClickAdd();
  void ClickRemove();
  void ClickRemoveAll();
  // OK adds the typed text and closes with OK; a disabled button does
  // nothing.
  void ClickOK();
  void ClickCancel();
  TPasswordModalResult ModalResult() const { return modal_result_; }

 private:
  void EditChanged();

  TKuraSession& session_;
  std::string edit_text_;
  bool added_ = false;
  bool add_enabled_ = false;
  bool remove_enabled_ = false;
  bool ok_enabled_ = false;
  TPasswordModalResult modal_result_ = pmrNone;
};

// Shows the dialog modally until it has a modal result.
using TPasswordDialogRunner = std::function<void(TKuraPasswordDialog& dialog)>;
// Installs the runner (none: every request is cancelled); returns the
// previous one.
TPasswordDialogRunner SetPasswordDialogRunner(TPasswordDialogRunner runner);
// Shows a dialog bound to the session; true when it closed with OK.
bool ShowPasswordDialog(TKuraSession& session);

}  // namespace kura
