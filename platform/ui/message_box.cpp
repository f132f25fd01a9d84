#include "platform/ui/message_box.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<MessageBoxService> message_box_slot("message box service");

TMessageDetailsLog& DetailsLog() {
  static TMessageDetailsLog log;
  return log;
}
}  // namespace

TModalResult ShowMessageBox(const MessageRequest& request) {
  if ((request.Buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) {
    throw std::logic_error("a message box needs at least one button");
  }
  MessageBoxService& service = message_box_slot.Get();
  if (!request.Details.empty() && DetailsLog()) DetailsLog()(request);
  return service.Show(request);
}

void SetMessageDetailsLog(TMessageDetailsLog log) { DetailsLog() = std::move(log); }

TModalResult MessageDlg(const Cp932String& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  MessageRequest request;
  request.Type = type;
  request.Text = text;
  request.Buttons = buttons;
  return ShowMessageBox(request);
}

void ShowMessage(const Cp932String& text) {
  MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
  return message_box_slot.Set(service);
}

TModalResult MessageBoxEscapeResult(TMsgDlgButtons buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  return mrYes;
}


Cp932String MessageBoxCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return Cp932String::FromUtf8("警告");
    case TMsgDlgType::mtError: return Cp932String::FromUtf8("エラー");
    case TMsgDlgType::mtInformation: return Cp932String::FromUtf8("情報");
    case TMsgDlgType::mtConfirmation: return Cp932String::FromUtf8("確認");
  }
  return Cp932String();
}

}  // namespace platform
