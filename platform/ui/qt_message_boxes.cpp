#include "platform/ui/qt_message_boxes.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/qt_owner_window.h"
#include "platform/ui/qt_text.h"

namespace platform {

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
  QMessageBox box(icon, ToQString(caption), ToQString(request.Text), QMessageBox::NoButton,
                  OwnerWindow(request.Owner));
  // Qt's own button shows and hides them, captioned by Qt's Japanese
  // translation ("詳細を表示...").
  if (!request.Details.empty()) box.setDetailedText(ToQString(request.Details));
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
