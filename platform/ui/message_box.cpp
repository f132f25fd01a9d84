#include "platform/ui/message_box.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/qt_text.h"
#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<MessageBoxService> message_box_slot("message box service");
}  // namespace

TModalResult ShowMessageBox(const MessageRequest& request) {
  if ((request.Buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) {
    throw std::logic_error("a message box needs at least one button");
  }
  return message_box_slot.Get().Show(request);
}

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

}  // namespace platform

namespace platform {

Cp932String MessageBoxCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return Cp932String::FromUtf8("警告");
    case TMsgDlgType::mtError: return Cp932String::FromUtf8("エラー");
    case TMsgDlgType::mtInformation: return Cp932String::FromUtf8("情報");
    case TMsgDlgType::mtConfirmation: return Cp932String::FromUtf8("確認");
  }
  return Cp932String();
}

TModalResult QtMessageBoxes::Show(const MessageRequest& request) {
  if (QApplication::instance() == nullptr) {
    throw std::logic_error("message boxes need a QApplication");
  }
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (request.Type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; break;
  }
  const Cp932String caption = request.Caption.empty() ? MessageBoxCaption(request.Type) : request.Caption;
  QMessageBox box(icon, ToQString(caption), ToQString(request.Text), QMessageBox::NoButton, request.Owner);
  struct ButtonChoice {
    TMsgDlgButtons Flag;
    const char* Caption;
    QMessageBox::ButtonRole Role;
    TModalResult Result;
  };
  static const ButtonChoice kMessageBoxButtons[] = {
      {mbYes, "はい(&Y)", QMessageBox::YesRole, mrYes},
      {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
      {mbNo, "いいえ(&N)", QMessageBox::NoRole, mrNo},
      {mbCancel, "キャンセル", QMessageBox::RejectRole, mrCancel},
  };
  std::vector<std::pair<QAbstractButton*, TModalResult>> buttons;
  for (const ButtonChoice& choice : kMessageBoxButtons) {
    if (request.Buttons & choice.Flag) {
      QPushButton* button = box.addButton(CaptionText(choice.Caption), choice.Role);
      buttons.emplace_back(button, choice.Result);
      if (buttons.size() == 1) box.setDefaultButton(button);
    }
  }
  box.exec();
  for (const auto& [button, result] : buttons) {
    if (box.clickedButton() == button) return result;
  }
  return MessageBoxEscapeResult(request.Buttons);
}

}  // namespace platform
