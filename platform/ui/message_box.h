#pragma once
// Message boxes and confirmations. Every box of the program goes through
// ShowMessageBox, which hands it to the installed service: the Qt dialog in
// the program, a script in tests (platform/ui/testing/scripted_message_boxes.h).

#include <functional>

#include "platform/os/cp932.h"
#include "platform/ui/modal_result.h"

class QWidget;

namespace platform {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// The buttons of a box, as a set of flags.
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// One box: its kind, caption (empty: the kind's standard caption), text,
// buttons and owner window (nullptr: the modal screen in front, else the
// active window, else the main window). The texts are the program's CP932
// text. `Details` is what a failure said in its own words (the engine's
// text): kept behind the box's 詳細 button and written to the message log,
// never in the text itself.
struct MessageRequest {
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  Cp932String Caption;
  Cp932String Text;
  TMsgDlgButtons Buttons = mbOK;
  QWidget* Owner = nullptr;
  Cp932String Details;
};

// Shows boxes and returns the button pressed: mrYes, mrNo, mrOk or mrCancel
// (closing a box without a button answers mrCancel when it has a Cancel
// button, else mrOk; a question of Yes and No alone takes neither Escape nor
// the close box: only its buttons answer it).
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual TModalResult Show(const MessageRequest& request) = 0;
};

// The one function every message box goes through. Throws std::logic_error
// when no service is installed or the request has no buttons.
TModalResult ShowMessageBox(const MessageRequest& request);

// The common forms of a box.
TModalResult MessageDlg(const Cp932String& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const Cp932String& text);

// Installs `service` (nullptr removes it); returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

// Receives every box that has details, before it is shown, so that what a
// failure said is kept where it can be read later (the program writes it to
// a log file in its folder). Installing an empty one removes it.
using TMessageDetailsLog = std::function<void(const MessageRequest&)>;
void SetMessageDetailsLog(TMessageDetailsLog log);

// The standard caption of a kind of box ("警告", "エラー", "情報", "確認").
Cp932String MessageBoxCaption(TMsgDlgType type);

// The answer of a box closed without pressing a button (for a Yes/No
// question, which the user cannot close so, mrNo when its owner ends it).
TModalResult MessageBoxEscapeResult(TMsgDlgButtons buttons);

}  // namespace platform
